#pragma once

#include "vesk_archive_export.h"

#include "veskarchivebackendconversationentry.h"

#include <QDateTime>
#include <QHash>
#include <QString>

class VeskArchiveBackend;

// A conversation being recorded: its id in each module that was installed when it
// started, and the time of its last message. Modules installed later never join it, and
// uninstalling a module does not take it out, so the module keeps receiving the entries.
class VESK_ARCHIVE_EXPORT VeskArchiveConversation
{
public:
    VeskArchiveConversation();
    VeskArchiveConversation(const VeskArchiveConversation &) = default;
    VeskArchiveConversation &operator=(const VeskArchiveConversation &) = default;
    // Does not finish the conversation.
    ~VeskArchiveConversation();

    QDateTime getLastEntryDate() const { return m_lastEntryDate; }
    void setLastEntryDate(const QDateTime &date) { m_lastEntryDate = date; }

    void setModuleId(VeskArchiveBackend *module, int id) { m_moduleIds.insert(module, id); }
    QHash<VeskArchiveBackend *, int> moduleIds() const { return m_moduleIds; }

    // Leaves the last entry date alone: only the gap test of a chat moves it.
    void addEntry(VeskArchiveBackendConversationEntry::Type type, const QString &sender, const QString &message,
                  const QDateTime &time, const QString &properties);
    void finishConversation();

private:
    QHash<VeskArchiveBackend *, int> m_moduleIds;
    QDateTime m_lastEntryDate;
};
