#pragma once

#include "vesk_gui_chat_window_export.h"

#include "veskbuddy.h"
#include "veskchatwindow.h"
#include "veskprotocol.h"
#include "vesktextformat.h"

#include "veskaction.h"
#include "veskcallout.h"

#include <QDateTime>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QMainWindow>
#include <QRect>
#include <QSize>
#include <QString>

class QAction;
class QComboBox;
class QDropEvent;
class QLabel;
class QMenu;
class QShortcut;
class QSplitter;
class QTimer;
class QToolButton;
class VeskAccountConnection;
class VeskChatBrowser;
class VeskChatWindow;
class VeskStyledChat;
class VeskTabChatWindowPrivate;
class VeskTextEdit;

// The one-to-one chat window proper, built from the theme's form "ChatWindow". Its facade
// VeskChatWindow creates it, calls setupGui once and deletes it.
class VESK_GUI_CHAT_WINDOW_EXPORT VeskChatWindowPrivate : public QMainWindow
{
    Q_OBJECT

    friend class VeskChatWindow;
    friend class VeskChatManager;
    friend class VeskChatManagerPrivate;
    friend class VeskTabChatWindowPrivate;
    friend class VeskChatWindowTestAccess;

public:
    enum ShowType { ShowNormal = 0, ShowMinimized = 1, ShowFront = 2 };

    explicit VeskChatWindowPrivate(VeskChatWindow *facade);
    ~VeskChatWindowPrivate() override;

    void showWindow(ShowType type);
    void show();
    // Remembers the geometry, then hides.
    void hide();
    void switchTab();
    bool canClose() const;
    // Whether the user is looking at this chat.
    bool isActive() const;
    void flashTaskbar(int msec);
    QIcon getBuddyIcon() const;
    QRect lastGeometry() const { return m_lastGeometry; }
    bool isMaximized() const { return m_maximized; }
    QSize getSize() const;

    // Messages typed from now on go privately to this chat-room participant.
    void setPrivateChatId(const QString &id) { m_privateChatId = id; }
    // Puts the text into the input, where the user reads it before sending it (or not).
    void setInputText(const QString &text);
    // An information line stamped now.
    void notifyMessage(const QString &text);
    // Resets the buddy's unread counter and tells the manager, when there was anything unread.
    void setMessageRead();
    // The buddy or its data changed: title, icon, settings and cipher indicator anew.
    void buddyChanged();
    // Shows (0) or clears (any other state) the buddy's typing indication.
    void typingNotify(VeskProtocol::TypingNotify state);

    // Plug-in entries of the three menu buttons: "send", "chat", any other location for
    // the third. Each runs its plug-in member with this window's handle first.
    void addToolbarAction(const VeskAction &action, const QString &location, const QString &id);
    void updateToolbarAction(const QString &id, const VeskAction &action);
    void removeToolbarAction(const QString &id);
    // Removes the entries of the plug-in with that id, which is going away.
    void removePluginActions(const QString &plugin);
    // A press of a key that several actions of the window share, which runs none of them:
    // says which they are.
    void tellKeyShared(const QShortcut *shortcut);

    // The conversation view; searched by quick find.
    VeskChatBrowser *chatBrowser() const { return m_chatBrowser; }

    // The chats the user closed, the latest last; not owned.
    static QList<VeskChatWindow *> closedChats;
    static QSize currentSize;

signals:
    void messageAboutToBeSend(VeskAccountConnection *account, QString id, QString text, QString resource);
    void messagePrivateAboutToBeSend(VeskAccountConnection *account, QString room, QString nick, QString text,
                                     QList<VeskTextFormat> formats);
    void messageRead(VeskBuddy buddy);
    void replaceBuddy(VeskBuddy from, VeskBuddy to);
    void addAttachChatWindow(VeskChatWindow *window);

public slots:
    void actionTriggered(QAction *action);
    void actionTriggered();
    void enterSendsButtonToggled(bool on);
    // Sends the input unless the account is offline or the input is blank. The input keeps
    // the text until the protocol reports it sent.
    void beforeSendMessage();
    // Empties the conversation view, after asking when "chat_clear_ask" is on.
    void clearMessages();
    void openEmoWindow();
    // A change of the input: state 0 at the start of a typing period; pushes both timers back.
    void sendTypingNotifyStart();
    // The pause timer sends 1, the stop timer (or a direct call) 2.
    void sendTypingNotifyStop();
    void resetTyping();
    static QSize lastSize();
    static void setLastSize(QSize size);

protected slots:
    void closeSelf();
    void accountChange(int index);
    void resourceChange(int index);
    void storeSplitter();
    void openLastClosedChat();

protected:
    bool event(QEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void hideEvent(QHideEvent *e) override;

    void setupGui();
    void reload();
    void readGeometry();
    void setClosed(bool closed);
    void sendMessage();
    void sendMessage(const QString &text);
    // Fills the account and resource lists; on every login and logout of an account.
    void updateAccounts();
    // `time` is UTC as "ddMMyyyyHHmmss"; empty or malformed means now.
    void appearMessage(const QString &text, VeskChatWindow::TextStyle style, const QString &time, bool parse);
    // Puts the end of the last archived conversation in front, once per window.
    void appendConversationHistory();
    // Where the recording keeps this chat: the meta-contact's shared history when that is
    // unified, else the buddy's own. False without the buddy's account.
    bool archiveKey(QString *recipientId, QString *ownerId, QString *protocolId) const;
    // The archived conversations of this chat started by a time (any time when null), newest
    // first: those that may hold a message shown then.
    QList<int> archivedConversationsUntil(const QDateTime &shownAt) const;
    // Asks the buddy's protocol for its public-directory data; the manager shows the answer.
    void appendPubdirInfo();
    void showCipher();

    QToolButton *m_emoticonsButton = nullptr;
    VeskChatBrowser *m_chatBrowser = nullptr;
    VeskTextEdit *m_input = nullptr;
    QTimer *m_typingPauseTimer = nullptr;
    QTimer *m_typingStopTimer = nullptr;
    QTimer *m_typingIndicationTimer = nullptr;
    VeskChatWindow *m_facade = nullptr;
    QLabel *m_accountLabel = nullptr;
    QComboBox *m_account = nullptr;
    QLabel *m_resourcesLabel = nullptr;
    QComboBox *m_resources = nullptr;
    QSplitter *m_splitter = nullptr;
    QWidget *m_comboFrame = nullptr;
    QRect m_lastGeometry;
    QHash<QString, QAction *> m_entries;
    QHash<QAction *, VeskAction> m_entryActions;
    QHash<QString, QString> m_entryOwners;
    QHash<QAction *, QShortcut *> m_entryShortcuts;
    VeskBuddy m_buddy;
    QString m_resource;
    QToolButton *m_sendMenuButton = nullptr;
    QToolButton *m_chatMenuButton = nullptr;
    QToolButton *m_menuMenuButton = nullptr;
    QMenu *m_sendMenu = nullptr;
    QMenu *m_chatMenu = nullptr;
    QMenu *m_menuMenu = nullptr;
    QToolButton *m_enterSendsButton = nullptr;
    QLabel *m_notifyLabel = nullptr;
    QLabel *m_cipherLabel = nullptr;
    QLabel *m_avatarLabel = nullptr;
    QWidget *m_buttonsFrame = nullptr;
    QWidget *m_bottomFrame = nullptr;
    bool m_enterSends = true;
    bool m_autoScrollOnRecv = false;
    bool m_changeAllAccounts = false;
    int m_avatarSize = 0;
    VeskTabChatWindowPrivate *m_tabContainer = nullptr;
    VeskStyledChat *m_styledChat = nullptr;
    QWidget *m_form = nullptr;
    QDateTime m_lastBuddyMessage;
    bool m_closed = false;
    QString m_privateChatId;
    bool m_sendTypingNotify = true;
    bool m_sendTypingNotifyRosterOnly = false;
    bool m_maximized = false;
    bool m_historyPending = true;
    bool m_pubdirRequested = false;
    bool m_autoScrollOnSend = true;
    QDateTime m_lastActivity;
    int m_inputPaneHeight = 0;
    QString m_ownName;

private:
    // A hidden widget that stands in for one the form lacks, so nothing meets null.
    template<typename T> T *required(const QString &name);
    QShortcut *addShortcut(const QKeySequence &key, const char *member);
    // The input pane keeps its height, the conversation takes what the window gains or
    // loses; in the tab container the container does this for every tab.
    void keepInputHeight();
    // Shares the given height of the two panes out so.
    void divideSplitter(int panes);
    void showEntryKeys();
    // The typing state goes out only when every gate holds; false when the call removed
    // the window.
    bool sendTypingState(VeskProtocol::TypingNotify state);
    // Hands dropped local files to the buddy protocol's picture or file services.
    bool dropFiles(QDropEvent *e);
    // Forgets the sends the protocol reported; puts those whose account dropped first back
    // into the input, ahead of what was typed since, and says so.
    void settlePendingSends();
    // Says that a message stays in the input for want of a connection.
    void notifyNotSent();

    // A message handed over and not reported sent yet.
    struct PendingSend
    {
        quint64 ticket;
        QString text;
        VeskAccountConnection *account;
        VeskLifeWatch life;
    };
    QList<PendingSend> m_pendingSends;
};
