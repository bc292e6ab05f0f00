#pragma once

#include "vesk_gui_widgets_export.h"

#include <QFrame>
#include <QHash>
#include <QIcon>
#include <QList>

class QBoxLayout;
class QShortcut;
class QStackedLayout;
class QTimer;
class VeskTab;
class VeskTabBar;

// Pages (any widgets) under a bar of tabs that wrap into rows. Switches pages by click,
// wheel and keyboard, makes tabs blink for attention, and offers close, close-others and
// detach per tab. It never closes or detaches a page by itself: it emits tabClosed or
// tabDetached, and the owner decides and calls removeTab.
class VESK_GUI_WIDGETS_EXPORT VeskTabWidget : public QFrame
{
    Q_OBJECT

public:
    explicit VeskTabWidget(QWidget *parent = nullptr);
    ~VeskTabWidget() override;

    void addTab(const QString &label, QWidget *page);
    // index is the position in the bar; the page always joins the end of the page order.
    void insertTab(int index, const QString &label, QWidget *page);
    // The page is not deleted and stays the container's child until its owner takes it.
    // A page deleted while in the container leaves it as if removed.
    void removeTab(QWidget *page);

    void setCurrentWidget(QWidget *page);
    void setCurrentTab(int index);
    QWidget *currentWidget() const;
    int currentIndex() const;
    int tabCount() const;
    bool containsWidget(QWidget *page) const;

    // remember makes icon the tab's own icon, which restoreTabIcon brings back.
    void setTabIcon(const QIcon &icon, QWidget *page, bool remember);
    void restoreTabIcon(QWidget *page);
    void setTabText(const QString &text, QWidget *page);
    // Shown as text: markup in it is escaped.
    void setTabToolTip(const QString &text, QWidget *page);
    void writingTab(QWidget *page, bool writing);
    // Blinks the tab until it becomes current or is removed; not for the current page.
    void blinkTab(QWidget *page);

    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    void tabDetached(QWidget *page);
    void tabClosed(QWidget *page);
    void tabChanged(QWidget *from, QWidget *to);

public slots:
    // Pages cannot be dragged between containers; kept for owners that connect to it.
    void dragTargetChanged(QWidget *);

protected slots:
    void closeTab();
    void blinkTabs();
    void currentTabChanged(QWidget *from, QWidget *to);
    void closeCurrentTab();
    void switchTabInDirection();
    void switchTabByNumber();
    void closeAllOthersAction();
    void closeTabAction();
    void detachAction();

protected:
    void switchToNextTab(bool backwards);
    // The tab at a point of the bar, also through its labels and button.
    VeskTab *tabAt(const QPoint &point) const;
    VeskTab *tabOf(QWidget *page) const;
    VeskTabBar *tabBar() const { return m_bar; }
    QTimer *blinkTimer() const { return m_blinkTimer; }
    QList<QWidget *> history() const { return m_history; }

private:
    QWidget *pageOf(VeskTab *tab) const { return m_tabs.value(tab); }
    void makeShortcut(const QKeySequence &keys, const char *slot, bool ambiguousToo);
    void showTabMenu(VeskTab *tab, const QPoint &globalPos);
    void setParentWindowIcon(const QIcon &icon);

    QBoxLayout *m_layout;
    QStackedLayout *m_stack;
    VeskTabBar *m_bar;
    QHash<VeskTab *, QWidget *> m_tabs;
    QList<VeskTab *> m_blinking;
    QTimer *m_blinkTimer;
    QList<QWidget *> m_history;
    VeskTab *m_middlePressed;
    VeskTab *m_menuTab;
    QList<QKeySequence> m_shortcutKeys;
};
