#pragma once

#include "vesk_gui_chat_window_export.h"

#include <QHash>
#include <QIcon>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QRect>

class VeskChatWindow;
class VeskChatWindowPrivate;
class VeskTabWidget;

// The one window that holds one-to-one chats as tabs. A chat keeps its own object; only its
// page (the chat window's central widget) moves in, and goes back on a detach.
class VESK_GUI_CHAT_WINDOW_EXPORT VeskTabChatWindowPrivate : public QMainWindow
{
    Q_OBJECT

    friend class VeskChatWindowTestAccess;

public:
    explicit VeskTabChatWindowPrivate(QWidget *parent = nullptr);
    ~VeskTabChatWindowPrivate() override;

    void addChatWindow(VeskChatWindow *chat);
    // Takes the tab away and marks the chat closed; the chat stays linked to the container.
    void removeChatWindow(VeskChatWindow *chat);
    // Gives the page back and shows the chat on its own.
    void detachChatWindow(VeskChatWindow *chat);
    VeskChatWindow *currentChatWindow() const;
    void setCurrentTab(VeskChatWindow *chat);
    void setTabIcon(const QIcon &icon, VeskChatWindow *chat, bool remember);
    void restoreTabIcon(VeskChatWindow *chat);
    void setTabText(const QString &text, VeskChatWindow *chat);
    void setTabTooltip(const QString &text, VeskChatWindow *chat);
    void writingTab(VeskChatWindow *chat, bool writing);
    void blinkTab(VeskChatWindow *chat);
    QList<VeskChatWindow *> chatWindows() const { return m_pages.values(); }
    // A chat going away: its tab goes without marking it closed.
    void forgetChatWindow(VeskChatWindow *chat);
    QRect lastGeometry() const { return m_lastGeometry; }
    bool isMaxmimized() const { return m_maximized; }
    void setVisible(bool visible) override;

protected:
    bool event(QEvent *e) override;
    void moveEvent(QMoveEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void showEvent(QShowEvent *e) override;

protected slots:
    void tabClosed(QWidget *page);
    void tabDetached(QWidget *page);
    void tabChanged(QWidget *previous, QWidget *current);
    void enterSendsButtonToggled(bool on);
    void openEmoWindow();
    void clearChatBrowser();
    void hideOrClose();
    void openLastClosedChat();
    void beforeSendMessage();

private:
    QWidget *pageOf(VeskChatWindow *chat) const;
    // Title and icon from the current chat; false when there is none.
    bool takeTitleFromCurrent();
    // Brings the first chat that refuses to close to the front.
    bool canCloseOrHide();
    void clearWhenEmpty();
    // Every tab gets the current chat's input height.
    void keepInputHeight();

    VeskTabWidget *m_tabs;
    QHash<QWidget *, VeskChatWindow *> m_pages;
    QRect m_lastGeometry;
    // Every chat ever linked; their pages go back to them when the container goes first.
    QList<QPointer<VeskChatWindowPrivate>> m_linked;
    bool m_marginsToTake = true;
    bool m_maximized = false;
};
