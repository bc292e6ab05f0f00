/*
 * Declares a VeskArchiveBackend whose overrides of the storage calls record what they are sent, so
 * a test can install it in the archive manager and compare log lines. The log is public and
 * mutable: const read methods can append to it, and tests can read or clear it directly. m_id is
 * handed back both as backendId and as the id of the single buddy. m_lastId numbers started
 * conversations.
 */
#pragma once

#include "veskarchivebackend.h"

#include <QStringList>

// A storage module that writes every call it gets into a log, one line a call, and
// answers reads with a single buddy named after itself (so a test sees which module
// answered) and an empty conversation.
class RecordingBackend : public VeskArchiveBackend
{
public:
    // The id names the module for backendId and for the buddy getBuddies returns.
    explicit RecordingBackend(const QString &id);

    void removeAll() override;
    int startConversation(VeskArchiveBackendConversation::Type type, QStringList recipients, const QString &ownerId,
                          const QString &protocolId, const QString &properties) override;
    QList<VeskArchiveBuddy> getBuddies() override;
    void addEntry(int conversationId, const QString &sender, const QString &message, const QDateTime &timestamp,
                  const QString &properties, VeskArchiveBackendConversationEntry::Type type) override;
    void addRecipient(int conversationId, const QString &recipientId) override;
    void finishConversation(int conversationId) override;
    QList<VeskArchiveBackendConversation> getAllConversations(bool withEntries) const override;
    VeskArchiveBackendConversation getConversation(int id, bool withEntries) const override;
    QList<VeskArchiveBackendConversation> getConversationsForProtocol(const QString &protocolId,
                                                                      bool withEntries) const override;
    QList<VeskArchiveBackendConversation> getConversationsForAccount(const QString &protocolId, const QString &ownerId,
                                                                     bool withEntries) const override;
    QList<VeskArchiveBackendConversation> getConversationsForRecipients(const QString &protocolId,
                                                                        const QString &ownerId,
                                                                        const QStringList &recipients,
                                                                        bool withEntries) const override;
    QList<VeskArchiveBackendConversation> getConversationsForType(VeskArchiveBackendConversation::Type type,
                                                                  bool withEntries) const override;
    QList<VeskArchiveBackendConversation> searchForConversations(const VeskArchiveBackendSearchCriteria &criteria,
                                                                 bool withEntries) const override;
    VeskArchiveBackendConversation
    getLastConversationForRecipient(const QString &protocolId, const QString &ownerId, const QString &recipientId,
                                    bool withEntries, VeskArchiveBackendConversation::Type type) const override;
    void removeConversations(const VeskArchiveBackendSearchCriteria &criteria) override;
    void removeConversations(const QList<int> &ids) override;
    // Returns the constructor's id, the same text getBuddies reports as the buddy id. Two modules
    // built with different ids can therefore be told apart.
    QString backendId() const override { return m_id; }
    void compact() override;

    // e.g. "start 0 [bob] me xmpp '' -> 1", "entry 1 bob hi 1", "finish 1", "remove [1,2]".
    mutable QStringList log;

private:
    // Set once at construction and never changed afterwards.
    QString m_id;
    // Last id handed out by startConversation. At 0 none has been started yet, and the first one
    // gets 1. removeAll only logs, so ids keep rising across it.
    int m_lastId = 0;
};
