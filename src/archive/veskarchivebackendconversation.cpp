/*
 * Holds a conversation's fields and a list of heap entries it owns. Copying clones each entry, and
 * moving hands the list over by swap, leaving the source with none. Assignment and destruction
 * delete the current entries first, so no entry is owned by two conversations. The constructor
 * also derives the recipient id from the properties.
 */
#include "veskarchivebackendconversation.h"

namespace {
const QString conferencePrefix = QStringLiteral("confId=");
}

VeskArchiveBackendConversation::VeskArchiveBackendConversation(int id, const QString &protocolId,
                                                               const QString &ownerId, const QStringList &recipients,
                                                               QDateTime timestamp, Type type,
                                                               const QString &properties)
    : m_id(id)
    , m_protocolId(protocolId)
    , m_ownerId(ownerId)
    , m_recipients(recipients)
    , m_timestamp(std::move(timestamp))
    , m_type(type)
    , m_properties(properties)
{
    // Conference properties win: the room becomes the recipient id, and m_properties keeps only
    // the rest, replacing the full text copied above.
    if (splitConferenceProperties(properties, &m_recipientId, &m_properties))
        return;
    // Otherwise, non-empty properties become the recipient id; with empty properties only a sole
    // recipient gives it, and with several recipients it stays empty.
    if (!properties.isEmpty())
        m_recipientId = properties;
    else if (recipients.size() == 1)
        m_recipientId = recipients.first();
}

VeskArchiveBackendConversation::VeskArchiveBackendConversation(const VeskArchiveBackendConversation &other)
    : m_id(other.m_id)
    , m_protocolId(other.m_protocolId)
    , m_ownerId(other.m_ownerId)
    , m_recipients(other.m_recipients)
    , m_recipientId(other.m_recipientId)
    , m_timestamp(other.m_timestamp)
    , m_type(other.m_type)
    , m_properties(other.m_properties)
{
    copyEntriesFrom(other);
}

VeskArchiveBackendConversation::VeskArchiveBackendConversation(VeskArchiveBackendConversation &&other) noexcept
    : m_id(other.m_id)
    , m_protocolId(std::move(other.m_protocolId))
    , m_ownerId(std::move(other.m_ownerId))
    , m_recipients(std::move(other.m_recipients))
    , m_recipientId(std::move(other.m_recipientId))
    , m_timestamp(std::move(other.m_timestamp))
    , m_type(other.m_type)
    , m_properties(std::move(other.m_properties))
{
    // The new list starts empty, so the swap leaves the source with no entries and nothing shared
    // to delete.
    m_entries.swap(other.m_entries);
}

VeskArchiveBackendConversation &VeskArchiveBackendConversation::operator=(const VeskArchiveBackendConversation &other)
{
    if (this == &other)
        return *this;
    m_id = other.m_id;
    m_protocolId = other.m_protocolId;
    m_ownerId = other.m_ownerId;
    m_recipients = other.m_recipients;
    m_recipientId = other.m_recipientId;
    m_timestamp = other.m_timestamp;
    m_type = other.m_type;
    m_properties = other.m_properties;
    // The self-check above keeps this from deleting the very entries it is about to clone.
    deleteEntries();
    copyEntriesFrom(other);
    return *this;
}

VeskArchiveBackendConversation &
VeskArchiveBackendConversation::operator=(VeskArchiveBackendConversation &&other) noexcept
{
    if (this == &other)
        return *this;
    m_id = other.m_id;
    m_protocolId = std::move(other.m_protocolId);
    m_ownerId = std::move(other.m_ownerId);
    m_recipients = std::move(other.m_recipients);
    m_recipientId = std::move(other.m_recipientId);
    m_timestamp = std::move(other.m_timestamp);
    m_type = other.m_type;
    m_properties = std::move(other.m_properties);
    deleteEntries();
    // The old entries are already deleted, so the source receives an empty list.
    m_entries.swap(other.m_entries);
    return *this;
}

VeskArchiveBackendConversation::~VeskArchiveBackendConversation()
{
    deleteEntries();
}

void VeskArchiveBackendConversation::addEntry(const QString &sender, const QString &message, const QDateTime &timestamp,
                                              const QString &properties, VeskArchiveBackendConversationEntry::Type type)
{
    // The conversation owns the new entry and deletes it in deleteEntries.
    m_entries.append(new VeskArchiveBackendConversationEntry(sender, message, timestamp, properties, type));
}

bool VeskArchiveBackendConversation::splitConferenceProperties(const QString &properties, QString *roomId,
                                                               QString *rest)
{
    if (!properties.startsWith(conferencePrefix))
        return false;
    // For "confId=room1\tx=1" the TAB is at 12, giving room "room1" and rest "x=1". For
    // "confId=room1" the room is "room1" and the rest is the whole text.
    const int tab = properties.indexOf(QLatin1Char('\t'));
    if (roomId)
        *roomId =
            tab >= 0 ? properties.left(tab).mid(conferencePrefix.size()) : properties.mid(conferencePrefix.size());
    if (rest)
        *rest = tab >= 0 ? properties.mid(tab + 1) : properties;
    return true;
}

void VeskArchiveBackendConversation::copyEntriesFrom(const VeskArchiveBackendConversation &other)
{
    // Appends to m_entries rather than replacing it, so callers empty the list first.
    m_entries.reserve(other.m_entries.size());
    for (const VeskArchiveBackendConversationEntry *entry : other.m_entries)
        m_entries.append(new VeskArchiveBackendConversationEntry(*entry));
}

void VeskArchiveBackendConversation::deleteEntries()
{
    // Clearing after deleting leaves no dangling pointers for a later copy or swap.
    qDeleteAll(m_entries);
    m_entries.clear();
}
