/*
 * Every write and search call appends one formatted line to the public log, so a test can read
 * back what the archive manager sent this module and in what order. startConversation also numbers
 * conversations from a counter that starts at 1. Reads that take no part in the log return empty
 * conversations or lists. getBuddies answers with one buddy carrying the module's own id. Lists in
 * log lines are written with listText.
 */
#include "recordingbackend.h"

namespace {
// Brackets a comma-joined list: {"a","b"} gives "[a,b]", and an empty list gives "[]".
QString listText(const QStringList &items)
{
    return QLatin1Char('[') + items.join(QLatin1Char(',')) + QLatin1Char(']');
}
} // namespace

RecordingBackend::RecordingBackend(const QString &id)
    : m_id(id)
{ }

void RecordingBackend::removeAll()
{
    log.append(QStringLiteral("removeAll"));
}

int RecordingBackend::startConversation(VeskArchiveBackendConversation::Type type, QStringList recipients,
                                        const QString &ownerId, const QString &protocolId, const QString &properties)
{
    // The counter is pre-incremented, so the first conversation gets 1 and each later one the next
    // number, and the logged id always equals the returned one. Recipients, owner, protocol and
    // properties are filled in by one arg() call, so text containing "%1" in one of them is not
    // replaced by a later value. Empty properties show as ''.
    log.append(QStringLiteral("start %1 %2 %3 %4 '%5' -> %6")
                   .arg(int(type))
                   .arg(listText(recipients), ownerId, protocolId, properties)
                   .arg(++m_lastId));
    return m_lastId;
}

QList<VeskArchiveBuddy> RecordingBackend::getBuddies()
{
    // The buddy's id is the module's id, which lets a test see which installed module answered.
    // Its protocol and owner are null strings.
    return {VeskArchiveBuddy(m_id, QString(), QString())};
}

void RecordingBackend::addEntry(int conversationId, const QString &sender, const QString &message, const QDateTime &,
                                const QString &, VeskArchiveBackendConversationEntry::Type type)
{
    // The timestamp and properties are not logged. The type is logged as its integer value, e.g.
    // "entry 1 bob hi 1".
    log.append(QStringLiteral("entry %1 %2 %3 %4").arg(conversationId).arg(sender, message).arg(int(type)));
}

void RecordingBackend::addRecipient(int conversationId, const QString &recipientId)
{
    log.append(QStringLiteral("recipient %1 %2").arg(conversationId).arg(recipientId));
}

void RecordingBackend::finishConversation(int conversationId)
{
    log.append(QStringLiteral("finish %1").arg(conversationId));
}

QList<VeskArchiveBackendConversation> RecordingBackend::getAllConversations(bool) const
{
    return {};
}

VeskArchiveBackendConversation RecordingBackend::getConversation(int id, bool) const
{
    // This method is const, which is why log is mutable: reads can be recorded too.
    log.append(QStringLiteral("get %1").arg(id));
    return VeskArchiveBackendConversation();
}

QList<VeskArchiveBackendConversation> RecordingBackend::getConversationsForProtocol(const QString &, bool) const
{
    return {};
}

QList<VeskArchiveBackendConversation> RecordingBackend::getConversationsForAccount(const QString &, const QString &,
                                                                                   bool) const
{
    return {};
}

QList<VeskArchiveBackendConversation> RecordingBackend::getConversationsForRecipients(const QString &, const QString &,
                                                                                      const QStringList &, bool) const
{
    return {};
}

QList<VeskArchiveBackendConversation> RecordingBackend::getConversationsForType(VeskArchiveBackendConversation::Type,
                                                                                bool) const
{
    return {};
}

QList<VeskArchiveBackendConversation> RecordingBackend::searchForConversations(const VeskArchiveBackendSearchCriteria &,
                                                                               bool withEntries) const
{
    log.append(QStringLiteral("search %1").arg(withEntries));
    return {};
}

VeskArchiveBackendConversation
RecordingBackend::getLastConversationForRecipient(const QString &protocolId, const QString &ownerId,
                                                  const QString &recipientId, bool withEntries,
                                                  VeskArchiveBackendConversation::Type type) const
{
    log.append(
        QStringLiteral("last %1 %2 %3 %4 %5").arg(protocolId, ownerId, recipientId).arg(withEntries).arg(int(type)));
    return VeskArchiveBackendConversation();
}

void RecordingBackend::removeConversations(const VeskArchiveBackendSearchCriteria &)
{
    log.append(QStringLiteral("remove criteria"));
}

void RecordingBackend::removeConversations(const QList<int> &ids)
{
    QStringList texts;
    // Ids are logged in the order given: {1,2} gives "remove [1,2]".
    for (int id : ids)
        texts.append(QString::number(id));
    log.append(QStringLiteral("remove ") + listText(texts));
}

void RecordingBackend::compact()
{
    // compact is overridden only to be logged, so a test can see whether the manager asked this
    // module to compact.
    log.append(QStringLiteral("compact"));
}
