/*
 * Holds the default parts that storage modules share. compact does nothing.
 * getLastEntriesForRecipient is built on getLastConversationForRecipient: it loads the whole
 * conversation with its entries, then copies out only the newest shown ones.
 */
#include "veskarchivebackend.h"

VeskArchiveBackend::~VeskArchiveBackend() = default;

void VeskArchiveBackend::compact() { }

bool VeskArchiveBackend::isConversationEntry(VeskArchiveBackendConversationEntry::Type type)
{
    // Presence changes and types outside the enum are left out by getLastEntriesForRecipient.
    return type == VeskArchiveBackendConversationEntry::Received || type == VeskArchiveBackendConversationEntry::Sent
        || type == VeskArchiveBackendConversationEntry::Notice;
}

VeskArchiveBackendConversation VeskArchiveBackend::getLastEntriesForRecipient(const QString &protocolId,
                                                                              const QString &ownerId,
                                                                              const QString &recipientId,
                                                                              VeskArchiveBackendConversation::Type type,
                                                                              int count) const
{
    const VeskArchiveBackendConversation whole =
        getLastConversationForRecipient(protocolId, ownerId, recipientId, true, type);
    // Copies the header fields only, so the result starts without entries.
    VeskArchiveBackendConversation last(whole.getId(), whole.getProtocolId(), whole.getOwnerId(), whole.getRecipients(),
                                        whole.getTimestamp(), whole.getType(), whole.getProperties());
    QList<VeskArchiveBackendConversationEntry *> kept;
    const QList<VeskArchiveBackendConversationEntry *> entries = whole.getEntries();
    // Walks back from the newest entry and prepends each kept one. With count 2 and entries Sent,
    // PresenceChange, Received, Sent, it keeps the last Received and Sent in their original order.
    // A count of 0 or less keeps none.
    for (int i = entries.size() - 1; i >= 0 && kept.size() < count; --i) {
        if (isConversationEntry(entries.at(i)->getType()))
            kept.prepend(entries.at(i));
    }
    for (const VeskArchiveBackendConversationEntry *entry : qAsConst(kept))
        last.addEntry(entry->getSender(), entry->getMessage(), entry->getTimestamp(), entry->getProperties(),
                      entry->getType());
    return last;
}
