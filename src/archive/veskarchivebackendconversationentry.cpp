/*
 * Stores the fields of one archived entry as given; nothing is converted, so callers pass the UTC
 * time themselves.
 */
#include "veskarchivebackendconversationentry.h"

VeskArchiveBackendConversationEntry::VeskArchiveBackendConversationEntry(const QString &sender, const QString &message,
                                                                         const QDateTime &timestamp,
                                                                         const QString &properties, Type type)
    : m_sender(sender)
    , m_message(message)
    , m_timestamp(timestamp)
    , m_properties(properties)
    , m_type(type)
{ }
