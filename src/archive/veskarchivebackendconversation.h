#pragma once

#include "vesk_archive_backend_export.h"

#include "veskarchivebackendconversationentry.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// One archived conversation. It owns its entries: copies get entries of their own, and
// the pointers that getEntries() hands out live as long as the conversation.
class VESK_ARCHIVE_BACKEND_EXPORT VeskArchiveBackendConversation
{
public:
    // Values other than these are stored and read back unchanged.
    enum Type : int { Chat = 0, Conference = 2, Sms = 5, PresenceLog = 6 };

    VeskArchiveBackendConversation() = default;
    // Conference properties "confId=<room>\t<rest>" give the room as recipient id and
    // keep only the rest; other non-empty properties are the recipient id themselves;
    // with empty properties a single recipient is.
    VeskArchiveBackendConversation(int id, const QString &protocolId, const QString &ownerId,
                                   const QStringList &recipients, QDateTime timestamp, Type type,
                                   const QString &properties);
    VeskArchiveBackendConversation(const VeskArchiveBackendConversation &other);
    VeskArchiveBackendConversation(VeskArchiveBackendConversation &&other) noexcept;
    VeskArchiveBackendConversation &operator=(const VeskArchiveBackendConversation &other);
    VeskArchiveBackendConversation &operator=(VeskArchiveBackendConversation &&other) noexcept;
    ~VeskArchiveBackendConversation();

    int getId() const { return m_id; }
    QString getProtocolId() const { return m_protocolId; }
    QString getOwnerId() const { return m_ownerId; }
    QStringList getRecipients() const { return m_recipients; }
    QString getRecipientId() const { return m_recipientId; }
    QDateTime getTimestamp() const { return m_timestamp; }
    Type getType() const { return m_type; }
    QString getProperties() const { return m_properties; }
    QList<VeskArchiveBackendConversationEntry *> getEntries() const { return m_entries; }

    void addEntry(const QString &sender, const QString &message, const QDateTime &timestamp, const QString &properties,
                  VeskArchiveBackendConversationEntry::Type type);

    // Takes conference properties "confId=<room>\t<rest>" apart. False for properties
    // without the prefix; without a TAB the room is all after the prefix and the rest is
    // the whole text.
    static bool splitConferenceProperties(const QString &properties, QString *roomId, QString *rest);

private:
    void copyEntriesFrom(const VeskArchiveBackendConversation &other);
    void deleteEntries();

    int m_id = 0;
    QString m_protocolId;
    QString m_ownerId;
    QStringList m_recipients;
    QString m_recipientId;
    QList<VeskArchiveBackendConversationEntry *> m_entries;
    QDateTime m_timestamp;
    Type m_type = Chat;
    QString m_properties;
};
