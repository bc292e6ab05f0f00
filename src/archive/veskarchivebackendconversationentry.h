#pragma once

#include "vesk_archive_backend_export.h"

#include <QDateTime>
#include <QString>

// One archived message or event of a conversation; its time is UTC.
class VESK_ARCHIVE_BACKEND_EXPORT VeskArchiveBackendConversationEntry
{
public:
    // Values other than these are stored and read back unchanged.
    enum Type : int { Received = 0, Sent = 1, Notice = 3, PresenceChange = 4 };

    VeskArchiveBackendConversationEntry(const QString &sender, const QString &message, const QDateTime &timestamp,
                                        const QString &properties, Type type);

    QString getSender() const { return m_sender; }
    QString getMessage() const { return m_message; }
    QDateTime getTimestamp() const { return m_timestamp; }
    QString getProperties() const { return m_properties; }
    Type getType() const { return m_type; }

private:
    QString m_sender;
    QString m_message;
    QDateTime m_timestamp;
    QString m_properties;
    Type m_type;
};
