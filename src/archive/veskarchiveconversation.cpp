/*
 * Fans a recorded conversation out to storage modules. addEntry and finishConversation each walk
 * the module-to-id table and hand each module the id that module gave the conversation when it
 * started. The record holds the module pointers without owning them.
 */
#include "veskarchiveconversation.h"

#include "veskarchivebackend.h"

VeskArchiveConversation::VeskArchiveConversation()
    : m_lastEntryDate(QDateTime::currentDateTime())
{ }

VeskArchiveConversation::~VeskArchiveConversation() = default;

void VeskArchiveConversation::addEntry(VeskArchiveBackendConversationEntry::Type type, const QString &sender,
                                       const QString &message, const QDateTime &time, const QString &properties)
{
    for (auto it = m_moduleIds.cbegin(); it != m_moduleIds.cend(); ++it)
        it.key()->addEntry(it.value(), sender, message, time, properties, type);
}

void VeskArchiveConversation::finishConversation()
{
    for (auto it = m_moduleIds.cbegin(); it != m_moduleIds.cend(); ++it)
        it.key()->finishConversation(it.value());
}
