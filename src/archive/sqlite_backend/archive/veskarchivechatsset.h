#pragma once

#include "vesk_archive_module_export.h"

#include "veskarchivechat.h"

#include <QDateTime>
#include <QHash>
#include <QString>

namespace VeskArchive {

// The open conversations, keyed by Chats.ID. Operations on an absent conversation
// answer false, 0, null or the empty text and change nothing.
class VESK_ARCHIVE_MODULE_EXPORT VeskArchiveChatsSet
{
public:
    bool addChat(int index, int ownerIndex, const QString &ownerUid, const QString &protocolId,
                 const QDateTime &startTime, int type);
    bool removeChat(int index);
    bool isChat(int index) const;
    bool isSetChatTime(int index) const;
    void setChatTime(int index);
    QDateTime getChatStartTime(int index) const;
    QString getChatProtocol(int index) const;
    int getChatOwnerIndex(int index) const;
    // The owner's index for the owner's UID, else the recipient's, else 0.
    int getUserIndexFromChat(int index, const QString &uid) const;
    bool isUserInChat(int index, const QString &uid) const;
    bool addRecipientToChat(int index, int userIndex, const QString &uid);
    void setChatRoom(int index, const QString &roomId);
    QString getChatRoom(int index) const;
    void clear();

private:
    QHash<int, VeskArchiveChat> m_chats;
};

} // namespace VeskArchive
