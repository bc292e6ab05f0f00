#pragma once

#include "vesk_archive_module_export.h"

#include "veskarchiveuser.h"

#include <QDateTime>
#include <QHash>
#include <QString>

namespace VeskArchive {

// A conversation started in this run and not yet finished: its owner, its recipients
// (UID to Users row index) and whether Chats.Time has been written.
class VESK_ARCHIVE_MODULE_EXPORT VeskArchiveChat
{
public:
    VeskArchiveChat() = default;
    VeskArchiveChat(int index, int ownerIndex, const QString &ownerUid, const QString &protocolId,
                    const QDateTime &startTime, int type);

    int getIndex() const { return m_index; }
    int getOwnerIndex() const { return m_owner.getIndex(); }
    QString getOwnerID() const { return m_owner.getID(); }
    QString getOwnerProtocol() const { return m_owner.getProtocolID(); }
    bool isSetTime() const { return m_timeSet; }
    void setTime() { m_timeSet = true; }
    QDateTime getStartTime() const { return m_startTime; }
    int getType() const { return m_type; }
    // The room of a conference, which stands as the sender of its notices.
    QString getRoomID() const { return m_roomId; }
    void setRoomID(const QString &roomId) { m_roomId = roomId; }

    bool isRecipient(const QString &uid) const;
    bool isRecipient(int index) const;
    // 0 when the UID is no recipient.
    int getRecipientIndex(const QString &uid) const;
    // False when the UID or the index already is a recipient.
    bool addRecipient(int index, const QString &uid);

private:
    int m_index = 0;
    VeskArchiveUser m_owner;
    QHash<QString, int> m_recipients;
    QHash<int, QString> m_recipientsByIndex;
    bool m_timeSet = false;
    QDateTime m_startTime;
    int m_type = 0;
    QString m_roomId;
};

} // namespace VeskArchive
