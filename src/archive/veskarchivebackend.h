#pragma once

#include "vesk_archive_backend_export.h"

#include "veskarchivebackendconversation.h"
#include "veskarchivebackendsearchcriteria.h"
#include "veskarchivebuddy.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// A storage module of the message archive. Times are UTC; withEntries asks for each
// conversation's entries too. What a module returns when nothing matches or its storage
// fails is the module's own affair.
class VESK_ARCHIVE_BACKEND_EXPORT VeskArchiveBackend
{
public:
    VeskArchiveBackend() = default;
    VeskArchiveBackend(const VeskArchiveBackend &) = default;
    VeskArchiveBackend &operator=(const VeskArchiveBackend &) = default;
    virtual ~VeskArchiveBackend();

    virtual void removeAll() = 0;
    virtual int startConversation(VeskArchiveBackendConversation::Type type, QStringList recipients,
                                  const QString &ownerId, const QString &protocolId, const QString &properties) = 0;
    virtual QList<VeskArchiveBuddy> getBuddies() = 0;
    virtual void addEntry(int conversationId, const QString &sender, const QString &message, const QDateTime &timestamp,
                          const QString &properties, VeskArchiveBackendConversationEntry::Type type) = 0;
    virtual void addRecipient(int conversationId, const QString &recipientId) = 0;
    virtual void finishConversation(int conversationId) = 0;
    virtual QList<VeskArchiveBackendConversation> getAllConversations(bool withEntries) const = 0;
    virtual VeskArchiveBackendConversation getConversation(int id, bool withEntries) const = 0;
    virtual QList<VeskArchiveBackendConversation> getConversationsForProtocol(const QString &protocolId,
                                                                              bool withEntries) const = 0;
    virtual QList<VeskArchiveBackendConversation>
    getConversationsForAccount(const QString &protocolId, const QString &ownerId, bool withEntries) const = 0;
    virtual QList<VeskArchiveBackendConversation> getConversationsForRecipients(const QString &protocolId,
                                                                                const QString &ownerId,
                                                                                const QStringList &recipients,
                                                                                bool withEntries) const = 0;
    virtual QList<VeskArchiveBackendConversation> getConversationsForType(VeskArchiveBackendConversation::Type type,
                                                                          bool withEntries) const = 0;
    virtual QList<VeskArchiveBackendConversation>
    searchForConversations(const VeskArchiveBackendSearchCriteria &criteria, bool withEntries) const = 0;
    virtual VeskArchiveBackendConversation
    getLastConversationForRecipient(const QString &protocolId, const QString &ownerId, const QString &recipientId,
                                    bool withEntries, VeskArchiveBackendConversation::Type type) const = 0;
    virtual void removeConversations(const VeskArchiveBackendSearchCriteria &criteria) = 0;
    virtual void removeConversations(const QList<int> &ids) = 0;
    virtual QString backendId() const = 0;
    // Reclaims storage space; nothing to do unless a module says otherwise.
    virtual void compact();
    // The last conversation with the recipient (as getLastConversationForRecipient) holding
    // only its newest `count` entries that show in a conversation (received, sent and
    // notices), oldest first. Modules that can read fewer rows override it.
    virtual VeskArchiveBackendConversation getLastEntriesForRecipient(const QString &protocolId, const QString &ownerId,
                                                                      const QString &recipientId,
                                                                      VeskArchiveBackendConversation::Type type,
                                                                      int count) const;

    // Whether an entry of this type shows in a conversation.
    static bool isConversationEntry(VeskArchiveBackendConversationEntry::Type type);
};
