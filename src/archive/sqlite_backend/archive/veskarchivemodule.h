#pragma once

#include "vesk_archive_module_export.h"

#include "veskarchivebackend.h"
#include "veskarchivechatsset.h"
#include "veskarchivequery.h"
#include "veskarchiveusersset.h"

#include <QList>
#include <QString>

namespace VeskDatabase {
class VeskDBConnection;
}

namespace VeskArchive {

// The message archive in an SQLite file. Failures are never reported by message: the
// operations return -1, an empty list or an empty conversation. Each write or removal
// runs in one transaction. Every value is bound to its statement, never spliced in.
class VESK_ARCHIVE_MODULE_EXPORT VeskArchiveModule : public VeskArchiveBackend
{
public:
    static const QString ARCHIVE_ID;
    static const Qt::DateFormat ARCHIVE_TIME_FORMAT = Qt::ISODate;

    explicit VeskArchiveModule(const QString &databasePath);
    ~VeskArchiveModule() override;

    VeskArchiveModule(const VeskArchiveModule &) = delete;
    VeskArchiveModule &operator=(const VeskArchiveModule &) = delete;

    void removeAll() override;
    int startConversation(VeskArchiveBackendConversation::Type type, QStringList recipients, const QString &ownerId,
                          const QString &protocolId, const QString &properties) override;
    QList<VeskArchiveBuddy> getBuddies() override;
    void addEntry(int conversationId, const QString &sender, const QString &message, const QDateTime &timestamp,
                  const QString &properties, VeskArchiveBackendConversationEntry::Type type) override;
    void addRecipient(int conversationId, const QString &recipientId) override;
    // The same as addEntry and addRecipient, false when nothing was stored.
    bool storeEntry(int conversationId, const QString &sender, const QString &message, const QDateTime &timestamp,
                    const QString &properties, VeskArchiveBackendConversationEntry::Type type);
    bool storeRecipient(int conversationId, const QString &recipientId);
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
    QString backendId() const override;
    void compact() override;
    VeskArchiveBackendConversation getLastEntriesForRecipient(const QString &protocolId, const QString &ownerId,
                                                              const QString &recipientId,
                                                              VeskArchiveBackendConversation::Type type,
                                                              int count) const override;

    // Around direct writes of the file by other code (the importer): close() lets go of
    // the file, open() takes it again and reloads what the module keeps in memory.
    void open();
    void close();

    // A copy "<file>.backup" left by an import that never ended takes the file's place;
    // true when there was one. The constructor does this before it opens the file.
    static bool restoreBackup(const QString &databasePath);

    // The file's text form of a time, to the second and without a zone (as given, not
    // converted), and back as a UTC time; the empty text is an invalid time.
    static QString timeToText(const QDateTime &time);
    static QDateTime textToTime(const QString &text);

private:
    using ConversationList = QList<VeskArchiveBackendConversation>;

    static int strToInt(const QString &text);
    static VeskArchiveQuery createQuerySearchChats(const VeskArchiveBackendSearchCriteria &criteria,
                                                   bool useSearchIndex);
    static VeskArchiveQuery createQuerySearchChatsTypes(const QList<VeskArchiveBackendConversation::Type> &types);
    static VeskArchiveQuery createQuerySearchChatsRecipientsAny(const QStringList &uids);
    static VeskArchiveQuery createQuerySearchChatsRecipientsAll(const QStringList &uids);
    static VeskArchiveQuery createQuerySearchChatsWordsAll(const QStringList &words, bool useSearchIndex);
    static QString searchIndexMatch(const QString &word);

    bool createTables() const;
    bool ensureSearchIndex();
    // How many of the statements the file's schema holds word for word.
    int schemaObjects(const QStringList &statements) const;
    bool readAllUsersFromDB();
    void setCaseSensitive(bool on) const;
    void start();

    int insertUserRowToDB(const QString &uid, const QString &protocolId, int ownerIndex,
                          const QString &properties) const;
    int insertChatRowToDB(const QDateTime &time, int type, int ownerIndex, const QString &properties) const;
    int insertMessageRowToDB(const QString &text, const QDateTime &time, int userIndex, int chatId, int type,
                             const QString &properties) const;
    int insertUserToChatRowToDB(int userIndex, int chatId) const;
    bool updateChatTimeInDB(int chatId, const QDateTime &time) const;
    int insertRow(const QString &sql, const QVariantList &values) const;

    ConversationList readChatsFromDB(const VeskArchiveQuery &idQuery, bool withEntries, bool caseSensitive) const;
    bool readChatMessages(ConversationList &conversations) const;
    ConversationList searchWithCriteria(const VeskArchiveBackendSearchCriteria &criteria, bool withEntries,
                                        bool caseSensitive) const;

    QList<int> readChatsIndexesFromDB(const VeskArchiveQuery &idQuery) const;
    bool removeChatsFromDB(const QList<int> &ids) const;

    VeskDatabase::VeskDBConnection *m_connection = nullptr;
    // Conversations started and not yet finished; removing a conversation (a const
    // walk over the file) drops it here too.
    mutable VeskArchiveChatsSet m_chats;
    VeskArchiveUsersSet m_users;
    bool m_searchIndex = false;
};

} // namespace VeskArchive
