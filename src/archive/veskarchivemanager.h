#pragma once

#include "vesk_archive_export.h"

#include "veskarchivebackendconversation.h"
#include "veskarchivebackendconversationentry.h"
#include "veskarchivebackendsearchcriteria.h"
#include "veskarchivebuddy.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

class VeskArchiveBackend;
class VeskArchiveConversation;
class VeskImporterThread;

namespace VeskArchive {
class VeskArchiveModule;
}

// The one way into the message archive. Writes go to every installed storage module,
// reads, removals and compaction to the active one only; without an active module reads
// give empty results. Nothing is reported: no return codes, no messages.
//
// Recording groups a correspondent's messages into conversations: a message more than
// the gap after the previous one starts a new conversation. Presence descriptions go to
// a presence log per correspondent and conference messages to a log per room, both
// without a gap; they stay open until finished or until the manager goes. Times are
// UTC; a null time means now.
class VESK_ARCHIVE_EXPORT VeskArchiveManager
{
public:
    // Makes a manager on the database file with the default module installed and
    // active, and releases the manager (and its database) that was current before.
    static void load(const QString &path, int conversationGap);
    static VeskArchiveManager *getInstance() { return instance; }

    // Finishes the open conversations and deletes the default module; other modules stay
    // with their owners, and no signal is emitted.
    ~VeskArchiveManager();

    VeskArchiveManager(const VeskArchiveManager &) = delete;
    VeskArchiveManager &operator=(const VeskArchiveManager &) = delete;

    // Reads (the active module). Note the order: recipient, owner, protocol.
    VeskArchiveBackendConversation getLastConversationForBuddy(const QString &recipientId, const QString &ownerId,
                                                               const QString &protocolId,
                                                               VeskArchiveBackendConversation::Type type) const;
    // The same conversation with only its newest `count` received, sent and notice entries
    // (of a presence log: presence changes), oldest first; read without loading the rest.
    VeskArchiveBackendConversation getLastEntriesForBuddy(const QString &recipientId, const QString &ownerId,
                                                          const QString &protocolId,
                                                          VeskArchiveBackendConversation::Type type, int count) const;
    VeskArchiveBackendConversation getConversationWithMessages(int id) const;
    QList<VeskArchiveBackendConversation> searchForConversations(const VeskArchiveBackendSearchCriteria &criteria,
                                                                 bool withEntries) const;
    QList<VeskArchiveBuddy> getBuddies() const;

    // Removals and maintenance (the active module). A removed conversation that is still
    // being recorded is finished first, so the next message starts a new one.
    void removeConversations(const QList<VeskArchiveBackendConversation> &conversations);
    void removeConversation(const VeskArchiveBackendConversation &conversation);
    // Drops the open conversations unfinished: the module forgets them with the history.
    void removeAll();
    void compact();

    // Recording (every installed module). The caller owns the returned record.
    VeskArchiveConversation *startConversation(QStringList recipients, const QString &ownerId,
                                               const QString &protocolId, VeskArchiveBackendConversation::Type type,
                                               const QDateTime &time, const QString &properties);
    // The entry's sender is the correspondent, for sent messages too.
    void addMessage(const QString &recipientId, const QString &ownerId, const QString &protocolId, const QString &text,
                    VeskArchiveBackendConversationEntry::Type type, QDateTime time, const QString &properties);
    void addPresenceChange(const QString &recipientId, const QString &ownerId, const QString &protocolId,
                           const QString &description, QDateTime time, const QString &properties);
    // The first message's properties become part of the conversation's own properties
    // ("confId=<room>\t<properties>"); later ones go only into their entries.
    void conferenceAddMessage(const QString &roomId, const QString &ownerId, const QString &protocolId,
                              const QString &sender, const QString &text,
                              VeskArchiveBackendConversationEntry::Type type, QDateTime time,
                              const QString &properties);
    // Participants are not recorded.
    void conferenceAddReceipent(const QString &roomId, const QString &ownerId, const QString &protocolId,
                                const QString &participant);
    void conferenceFinish(const QString &roomId, const QString &ownerId, const QString &protocolId);
    // Minutes; takes effect from the next message on.
    void setConversationGap(int minutes) { m_conversationGap = minutes; }
    int getConversationGap() const { return m_conversationGap; }

    // The importer writes the database file itself. detachDatabase takes the default
    // module out and lets go of the file (meanwhile reads answer nothing and what is
    // recorded is not kept); it answers false when the manager is on another file or is
    // detached already. attachDatabase opens the file again, reloads it and makes the
    // module active.
    bool detachDatabase(const QString &path);
    void attachDatabase();

    static VeskArchiveManager *instance;

protected:
    VeskArchiveManager(const QString &path, int conversationGap);

    // The module registry, keyed by each module's backendId(). Installing an id that is
    // taken changes nothing; uninstalling the active module leaves none active.
    void installArchiveBackend(VeskArchiveBackend *backend);
    void uninstallArchiveBackend(VeskArchiveBackend *backend);
    void setActiveBackend(const QString &backendId);
    QStringList installedArchiveBackends() const;

    VeskArchiveBackend *m_activeBackend = nullptr;
    // Owned, even while uninstalled.
    VeskArchive::VeskArchiveModule *m_defaultBackend = nullptr;
    QString m_databasePath;
    bool m_detached = false;
    QHash<QString, VeskArchiveBackend *> m_backends;
    // Owned records, keyed by conversationKey().
    QHash<QString, VeskArchiveConversation *> m_conversations;
    int m_conversationGap = 30;

private:
    // The importer takes the default module offline while it writes old history into
    // the file, then installs it again.
    friend class VeskImporterThread;

    static QString conversationKey(const QString &recipientId, const QString &ownerId, const QString &protocolId,
                                   const QString &suffix = QString());
    // The record under the key, started first when there is none.
    VeskArchiveConversation *openConversation(const QString &key, const QStringList &recipients, const QString &ownerId,
                                              const QString &protocolId, VeskArchiveBackendConversation::Type type,
                                              const QDateTime &time, const QString &properties);
    // Finishes and deletes the record under the key, when there is one.
    void finishConversation(const QString &key);
    static void emitBackendSignal(const QString &name, const QString &backendId);
};
