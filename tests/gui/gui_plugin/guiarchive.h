/*
 * Gathers all archived chat conversations through the archive manager and flattens their entries
 * into one text line each, so GUI tests can compare the archive with a plain string list.
 */
#pragma once

#include "veskarchivebackendconversation.h"
#include "veskarchivebackendconversationentry.h"
#include "veskarchivebackendsearchcriteria.h"
#include "veskarchivemanager.h"
#include "veskconstrange.h"

#include <QStringList>

#include <algorithm>

// Every archived chat line as "recipient|owner|protocol|type|text", oldest first.
inline QStringList archivedChatLines()
{
    using Conversation = VeskArchiveBackendConversation;
    VeskArchiveBackendSearchCriteria criteria;
    criteria.types = {Conversation::Chat};
    QList<Conversation> stored = VeskArchiveManager::getInstance()->searchForConversations(criteria, true);
    // Sorted by conversation id so the lines come in a fixed order whatever order the search
    // returns.
    std::sort(stored.begin(), stored.end(),
              [](const Conversation &a, const Conversation &b) { return a.getId() < b.getId(); });
    QStringList lines;
    for (const Conversation &conversation : stored) {
        // The message is inserted last, so any % markers in its text are left untouched.
        for (const VeskArchiveBackendConversationEntry *entry : vesk_constRange(conversation.getEntries()))
            lines << QStringLiteral("%1|%2|%3|%4|%5")
                         .arg(conversation.getRecipientId(), conversation.getOwnerId(), conversation.getProtocolId())
                         .arg(int(entry->getType()))
                         .arg(entry->getMessage());
    }
    return lines;
}
