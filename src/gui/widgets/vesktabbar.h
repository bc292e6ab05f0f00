#pragma once

#include "vesk_gui_widgets_export.h"

#include <QFrame>

class VeskFlowLayout;
class VeskTab;

// The row of tabs above the pages of a VeskTabWidget; tabs wrap into more rows instead of
// scrolling. Its current tab is the whole container's current tab.
class VESK_GUI_WIDGETS_EXPORT VeskTabBar : public QFrame
{
    Q_OBJECT

public:
    explicit VeskTabBar(QWidget *parent = nullptr);
    ~VeskTabBar() override;

    // A new tab at the end, or at a position of the layout (-1: the end). The first tab of
    // an empty bar becomes current and selected.
    VeskTab *addTab(const QString &title);
    VeskTab *insertTab(int index, const QString &title);
    // Takes the tab out of the layout; the tab itself stays.
    void takeTab(VeskTab *tab);

    VeskTab *currentTab() const { return m_current; }
    void setCurrentTab(VeskTab *tab) { m_current = tab; }

private:
    VeskFlowLayout *m_layout;
    VeskTab *m_current;
};
