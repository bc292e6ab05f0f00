#pragma once

#include "vesk_gui_chat_manager_export.h"

#include "veskarg.h"
#include "veskbuddy.h"
#include "vesktextformat.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

class VeskAccountConnection;
class VeskChatManager;
class VeskChatWindow;
class VeskTabChatWindowPrivate;

// The chat manager's working half. Other libraries reach it through `instance`: the GUI
// plug-in feeds messages and re-keys windows, the main window opens the new-chat dialog,
// the settings window re-attaches windows to the tab container.
class VESK_GUI_CHAT_MANAGER_EXPORT VeskChatManagerPrivate : public QObject
{
    Q_OBJECT

    friend class VeskChatManager;
    friend class VeskChatManagerTestAccess;

public:
    explicit VeskChatManagerPrivate(QObject *parent = nullptr);
    ~VeskChatManagerPrivate() override;

    // Makes and registers a new window unless re-keying already put one under the buddy.
    void createChatWindow(const VeskBuddy &buddy);
    // Moves a counterpart's window (roster contact <-> temporary contact of the same account
    // and id) under this buddy.
    void updateChatWindow(const VeskBuddy &buddy);
    // Closed windows are deleted, the others go into the tab container, shown when any is left.
    void attachWindows();
    // One received line: an optional info line first, then the buddy's text; `stamp` is UTC
    // "ddMMyyyyHHmmss" (empty: now); replies go to `resource` from then on.
    void messageReceived(const VeskBuddy &buddy, const QString &text, const QString &stamp, const QString &resource,
                         const QString &info);

    // The one tab container; the main window stores its geometry.
    VeskTabChatWindowPrivate *tabContainer() const { return m_tabWindow; }

    static VeskChatManagerPrivate *instance;

signals:
    void chatWindowCreated(VeskChatWindow *window);

public slots:
    void newChat();
    void newChat(const QString &protoId, const QString &bid);
    void messageAboutToBeSend(VeskAccountConnection *owner, const QString &buddyid, const QString &msg,
                              const QString &resource = QString());
    void messagePrivateAboutToBeSend(VeskAccountConnection *owner, const QString &chatId, const QString &buddyid,
                                     const QString &msg, const QList<VeskTextFormat> &param);
    void messageRead(VeskBuddy buddy);
    // The arguments of "pubdir_search_result_received": Account, Int, FieldList, Bool.
    void showSearchResults(const QList<VeskArg> &args);
    void replaceBuddy(const VeskBuddy &oldBuddy, const VeskBuddy &newBuddy);

private:
    void removeChatWindow(VeskChatWindow *window);
    void emitCoreSignal(const QString &name, const QList<VeskArg> &args);

    QHash<VeskBuddy, VeskChatWindow *> m_chatWindows;
    VeskTabChatWindowPrivate *m_tabWindow;
    VeskChatManager *m_manager = nullptr;
};
