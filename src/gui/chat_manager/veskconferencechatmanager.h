#pragma once

#include "vesk_gui_chat_manager_export.h"

#include <QList>
#include <QString>
#include <QStringList>

class VeskAccountConnection;
class VeskBuddy;
class VeskConferenceChatManagerPrivate;
class VeskConferenceChatWindow;

// The one registry of open chat-room windows, keyed by room id. It owns every window it
// made; a window goes when its room is left, its account goes away or the manager is
// destroyed (by the main window).
class VESK_GUI_CHAT_MANAGER_EXPORT VeskConferenceChatManager
{
public:
    static VeskConferenceChatManager *getInstance();
    ~VeskConferenceChatManager();

    VeskConferenceChatManager(const VeskConferenceChatManager &) = delete;
    VeskConferenceChatManager &operator=(const VeskConferenceChatManager &) = delete;

    // Makes and registers the room's window from the values given, which the window takes
    // as they are. Callers ask getConferenceChatWindow first.
    VeskConferenceChatWindow *createConferenceChatWindow(VeskAccountConnection *account, const QString &roomId,
                                                         const QString &ownNick, const QString &roomName,
                                                         const QString &roomCaption, const QList<VeskBuddy> &members);
    VeskConferenceChatWindow *getConferenceChatWindow(const QString &roomId) const;
    QStringList listConferences() const;
    // The room name the window was made with, the id when that is empty or the id is unknown.
    QString getConferenceName(const QString &roomId) const;
    QList<VeskConferenceChatWindow *> getConferencesForAccount(VeskAccountConnection *account);
    // Unregisters and deletes the room's window, without leaving the room.
    void removeConference(const QString &roomId);

    static VeskConferenceChatManager *instance;

private:
    friend class VeskConferenceChatManagerTestAccess;

    VeskConferenceChatManager();

    VeskConferenceChatManagerPrivate *d;
};
