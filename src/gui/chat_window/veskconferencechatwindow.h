#pragma once

#include "vesk_gui_chat_window_export.h"

#include "veskarg.h"
#include "veskbuddy.h"
#include "vesktextformat.h"

#include <QList>
#include <QString>

class VeskAccountConnection;
class VeskConferenceChatWindowPrivate;

// The handle of one chat-room window. The conference manager alone creates and deletes
// handles; the GUI plug-in feeds room events into them. Deleting the handle deletes the
// window.
class VeskStyledChat;

class VESK_GUI_CHAT_WINDOW_EXPORT VeskConferenceChatWindow
{
public:
    ~VeskConferenceChatWindow();
    // One handle owns its window: a copy would delete it twice.
    VeskConferenceChatWindow(const VeskConferenceChatWindow &) = delete;
    VeskConferenceChatWindow &operator=(const VeskConferenceChatWindow &) = delete;

    void show();
    // False while the window is minimized, else whether it is the active window.
    bool hasFocus() const;
    void flashTaskbar(int msec);
    QString getName() const;
    QString getId() const;
    // The view that renders the conference.
    VeskStyledChat *styledChat() const;

private:
    friend class VeskChatManager;
    friend class VeskChatManagerPrivate;
    friend class VeskConferenceChatManager;
    friend class VeskConferenceChatManagerPrivate;
    friend class VeskGuiPlugin;
    friend class VeskGuiPluginHelper;
    friend class VeskConferenceChatWindowTestAccess;

    VeskConferenceChatWindow(VeskAccountConnection *account, const QString &roomId, const QString &ownNick,
                             const QString &roomName, const QString &roomCaption, const QList<VeskBuddy> &members);

    void addBuddy(const VeskBuddy &participant, int role, const QString &extra);
    void changeBuddy(const VeskBuddy &participant, int role);
    void removeBuddy(const VeskBuddy &participant, const QString &extra);
    void setTopic(const QString &topic);
    void receivedMessage(const VeskBuddy &sender, const QString &text, const QString &stamp,
                         const QList<VeskTextFormat> &formats);
    void sentMessage(const QString &text);
    void changePrivileges(int privileges);
    void showUsers(int kind, const QList<VeskArg> &users);

    VeskConferenceChatWindowPrivate *d;
};
