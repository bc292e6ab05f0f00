#pragma once

#include "vesk_gui_widgets_export.h"

#include <QFrame>
#include <QIcon>

class QHBoxLayout;
class QLabel;
class QPushButton;

// One tab of VeskTabBar: icon, title and close button. Its look comes from the style sheet,
// which can test the properties selected, blink and writing; the close button's object
// name is "VeskTab_CloseButton".
class VESK_GUI_WIDGETS_EXPORT VeskTab : public QFrame
{
    Q_OBJECT
    Q_PROPERTY(bool selected READ isSelected WRITE setSelected)
    Q_PROPERTY(bool blink READ isBlink WRITE setBlink)
    Q_PROPERTY(bool writing READ isWriting WRITE setWriting)

public:
    explicit VeskTab(const QString &title, QWidget *parent = nullptr);
    ~VeskTab() override;

    bool isSelected() const { return m_selected; }
    bool isBlink() const { return m_blink; }
    bool isWriting() const { return m_writing; }
    void setSelected(bool selected);
    void setBlink(bool blink);
    // Re-applies the style sheet even when the value stays.
    void setWriting(bool writing);

    QString text() const;
    // Shown as plain text: titles are names from the network.
    void setText(const QString &text);
    // Escaped and wrapped in a paragraph, so no markup from a peer is rendered.
    void setTitleToolTip(const QString &text);
    QString titleToolTip() const;

    // The icon the tab shows now, and its own icon that restoreIcon brings back.
    QIcon displayedIcon() const { return m_displayedIcon; }
    QIcon ownIcon() const { return m_ownIcon; }
    void setDisplayedIcon(const QIcon &icon, bool remember);
    void restoreIcon();

signals:
    void closeTab();

private:
    void repolish();

    bool m_selected;
    bool m_blink;
    bool m_writing;
    QIcon m_ownIcon;
    QHBoxLayout *m_layout;
    QLabel *m_title;
    QLabel *m_iconLabel;
    QPushButton *m_closeButton;
    QIcon m_displayedIcon;
};
