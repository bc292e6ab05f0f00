#pragma once

#include "vesk_gui_chat_window_export.h"

#include "veskbuddy.h"
#include "veskcallout.h"
#include "veskprotocol.h"

#include <QDateTime>
#include <QString>

class VeskAccountConnection;
class VeskAction;
class VeskChatWindowPrivate;

// One one-to-one chat window, as every other library sees it: a handle that forwards to
// the window proper. Only the chat manager creates and deletes chat windows; everybody
// else gets a pointer from it.
class VeskStyledChat;

class VESK_GUI_CHAT_WINDOW_EXPORT VeskChatWindow
{
    friend class VeskChatManager;
    friend class VeskChatManagerPrivate;
    friend class VeskConferenceChatManager;
    friend class VeskConferenceChatManagerPrivate;
    friend class VeskTabChatWindowPrivate;
    friend class VeskChatWindowPrivate;
    friend class VeskGuiPlugin;
    friend class VeskGuiPluginHelper;
    // Defined only in the tests, which create and delete windows as the manager does.
    friend class VeskChatWindowTestAccess;
    friend VESK_GUI_CHAT_WINDOW_EXPORT VeskLifeWatch vesk_watch(const VeskChatWindow *window);

public:
    // Bit flags, passed as int. The value 8 has no name: it only occurs with
    // HistoryMessage, for archived entries of one kind, and no chat style renders it.
    enum TextStyle {
        BuddyMessage = 1,
        MyMessage = 2,
        InfoMessage = 4,
        HistoryMessage = 0x10,
        HistoryBorder = 0x20,
        PubdirInfo = 0x40
    };

    VeskChatWindow(const VeskChatWindow &) = delete;
    VeskChatWindow &operator=(const VeskChatWindow &) = delete;

    void show();
    // A chat that opens in the background: minimized when not visible yet; the task bar
    // flashes.
    void showMinimized();
    void bringToFront();
    // Brings the chat to the front and makes its tab the current one. The raise runs
    // pending events, which may delete the chat: answers whether it is still there, and
    // only then may the caller use it again.
    static bool bringToFrontWithTab(VeskChatWindow *window);
    void hide();
    void switchTab();
    bool isVisible() const;
    bool hasFocus() const;
    bool isClosed() const;
    VeskBuddy getBuddy() const;
    // The view that renders the conversation.
    VeskStyledChat *styledChat() const;
    // The construction time, renewed by every line appended.
    QDateTime getLastActivity() const;
    void flashTaskbar(int msec);
    // Shows one line; `time` is UTC as "ddMMyyyyHHmmss", empty for now. Renews the last
    // activity.
    void appendText(const QString &text, TextStyle style, const QString &time, bool parse);
    // An information line stamped now.
    void notifyMessage(const QString &text);
    // A typing state the buddy sent.
    void typingNotify(VeskProtocol::TypingNotify state);
    // Offers the accounts and resources the chat may go through; after a login or logout.
    void updateAccounts();
    // Plug-in entries in the window's menus; `location` "send", "chat" or any other for
    // the third menu.
    void addToolbarAction(const VeskAction &action, const QString &location, const QString &id);
    void removeToolbarAction(const QString &id);
    void updateToolbarAction(const QString &id, const VeskAction &action);
    // Reads all chat settings again and applies them.
    void reload();

    // The title of a chat with this buddy, plain text.
    static QString formatWindowTitle(const VeskBuddy &buddy);
    // The name above the user's own lines: the nick set in the settings, else the account's
    // alias, else the part of its id before "@".
    static QString ownName(const QString &nick, const VeskAccountConnection *account);
    // Shows the chat closed last again; it stays listed until a tab container takes it.
    static void openLastClosed();

private:
    explicit VeskChatWindow(const VeskBuddy &buddy);
    ~VeskChatWindow();

    VeskChatWindowPrivate *const d;
};

// A chat may be deleted by whatever its showing runs: see vesk_callOut.
VESK_GUI_CHAT_WINDOW_EXPORT VeskLifeWatch vesk_watch(const VeskChatWindow *window);
