/*
 * Keeps one process-wide archive manager over a database file and routes archive calls to storage
 * modules. load replaces the instance, and the constructor creates the owned default module and
 * installs it. Recording turns each call into a key from conversationKey, finds or starts a
 * VeskArchiveConversation under that key in m_conversations, and forwards the entry through it.
 * Reads and removals go to m_activeBackend only. detachDatabase and attachDatabase take the
 * default module out and bring it back, guarded by m_detached.
 */
#include "veskarchivemanager.h"

#include "veskarchivebackend.h"
#include "veskarchiveconversation.h"
#include "veskarchivemodule.h"
#include "veskarg.h"
#include "veskpluginmanager_p.h"

#include <QFileInfo>

// Set by load and cleared by the destructor of the manager it points to; null before the first
// load.
VeskArchiveManager *VeskArchiveManager::instance = nullptr;

namespace {
// Callers hand UTC times; a missing one is now.
QDateTime recordTime(const QDateTime &time)
{
    // Only a null time is replaced; a non-null time passes through unchanged, even an invalid one.
    return time.isNull() ? QDateTime::currentDateTime().toUTC() : time;
}

// Key suffix that keeps a correspondent's presence log apart from the chat with the same ids.
const QString presenceSuffix = QStringLiteral("presence");
} // namespace

void VeskArchiveManager::load(const QString &path, int conversationGap)
{
    // The earlier manager's module still holds its file open, perhaps the same file.
    delete instance;
    instance = new VeskArchiveManager(path, conversationGap);
}

VeskArchiveManager::VeskArchiveManager(const QString &path, int conversationGap)
    : m_databasePath(path)
    , m_conversationGap(conversationGap)
{
    m_defaultBackend = new VeskArchive::VeskArchiveModule(path);
    // Made active before it is installed, so the default module is already active when the install
    // signal goes out.
    m_activeBackend = m_defaultBackend;
    installArchiveBackend(m_defaultBackend);
}

VeskArchiveManager::~VeskArchiveManager()
{
    // Clears the global only while it still points here, so deleting some other manager leaves the
    // current one reachable.
    if (instance == this)
        instance = nullptr;
    // Records are finished before the default module is deleted, because each record calls into
    // its modules through raw pointers and the default module is one of them.
    for (VeskArchiveConversation *record : qAsConst(m_conversations)) {
        record->finishConversation();
        delete record;
    }
    m_conversations.clear();
    delete m_defaultBackend;
}

// Module registry ----------------------------------------------------------------------

void VeskArchiveManager::installArchiveBackend(VeskArchiveBackend *backend)
{
    if (!backend)
        return;
    const QString id = backend->backendId();
    // A second module with a taken id is refused silently, and no signal is emitted.
    if (m_backends.contains(id))
        return;
    m_backends.insert(id, backend);
    emitBackendSignal(QStringLiteral("archive_backend_installed"), id);
}

void VeskArchiveManager::uninstallArchiveBackend(VeskArchiveBackend *backend)
{
    if (!backend)
        return;
    const QString id = backend->backendId();
    // A module refused for its taken id must not take the installed one out.
    if (m_backends.value(id) != backend)
        return;
    m_backends.remove(id);
    if (m_activeBackend == backend)
        m_activeBackend = nullptr;
    emitBackendSignal(QStringLiteral("archive_backend_uninstalled"), id);
}

void VeskArchiveManager::setActiveBackend(const QString &backendId)
{
    // An unknown id finds no module and leaves the active one as it was.
    if (VeskArchiveBackend *backend = m_backends.value(backendId))
        m_activeBackend = backend;
}

bool VeskArchiveManager::detachDatabase(const QString &path)
{
    // Refuses when already detached, when there is no default module, or when the path names
    // another file than the one loaded.
    if (m_detached || !m_defaultBackend || QFileInfo(path) != QFileInfo(m_databasePath))
        return false;
    // Uninstalling first clears m_activeBackend when it is the default module, so reads answer
    // empty while the file is closed. Records already open keep the module pointer.
    uninstallArchiveBackend(m_defaultBackend);
    m_defaultBackend->close();
    m_detached = true;
    return true;
}

void VeskArchiveManager::attachDatabase()
{
    if (!m_detached)
        return;
    m_detached = false;
    // Reopened before it is installed again, so the install signal announces a module whose file
    // is open.
    m_defaultBackend->open();
    installArchiveBackend(m_defaultBackend);
    // A module made active during the detachment stays active.
    if (!m_activeBackend)
        m_activeBackend = m_defaultBackend;
}

QStringList VeskArchiveManager::installedArchiveBackends() const
{
    return m_backends.keys();
}

void VeskArchiveManager::emitBackendSignal(const QString &name, const QString &backendId)
{
    // Without a plug-in manager (a tool that only opens an archive) there is no bus.
    if (VeskPluginManagerPrivate::instance)
        VeskPluginManagerPrivate::instance->emitCoreSignal(name, {VeskArg(backendId)});
}

// Reads ---------------------------------------------------------------------------------

VeskArchiveBackendConversation
VeskArchiveManager::getLastConversationForBuddy(const QString &recipientId, const QString &ownerId,
                                                const QString &protocolId,
                                                VeskArchiveBackendConversation::Type type) const
{
    if (!m_activeBackend)
        return VeskArchiveBackendConversation();
    return m_activeBackend->getLastConversationForRecipient(protocolId, ownerId, recipientId, true, type);
}

VeskArchiveBackendConversation VeskArchiveManager::getLastEntriesForBuddy(const QString &recipientId,
                                                                          const QString &ownerId,
                                                                          const QString &protocolId,
                                                                          VeskArchiveBackendConversation::Type type,
                                                                          int count) const
{
    // Any empty id gives an empty conversation without asking the module; a negative count is
    // passed as zero.
    if (!m_activeBackend || recipientId.isEmpty() || ownerId.isEmpty() || protocolId.isEmpty())
        return VeskArchiveBackendConversation();
    return m_activeBackend->getLastEntriesForRecipient(protocolId, ownerId, recipientId, type, qMax(0, count));
}

VeskArchiveBackendConversation VeskArchiveManager::getConversationWithMessages(int id) const
{
    if (!m_activeBackend)
        return VeskArchiveBackendConversation();
    return m_activeBackend->getConversation(id, true);
}

QList<VeskArchiveBackendConversation>
VeskArchiveManager::searchForConversations(const VeskArchiveBackendSearchCriteria &criteria, bool withEntries) const
{
    if (!m_activeBackend)
        return {};
    return m_activeBackend->searchForConversations(criteria, withEntries);
}

QList<VeskArchiveBuddy> VeskArchiveManager::getBuddies() const
{
    if (!m_activeBackend)
        return {};
    return m_activeBackend->getBuddies();
}

// Removals and maintenance ----------------------------------------------------------------

void VeskArchiveManager::removeConversations(const QList<VeskArchiveBackendConversation> &conversations)
{
    if (!m_activeBackend)
        return;
    QList<int> ids;
    ids.reserve(conversations.size());
    for (const VeskArchiveBackendConversation &conversation : conversations) {
        // A presence log is recorded under a key of its own; without it, later presence
        // changes would go on into the removed conversation and be dropped.
        const QString suffix =
            conversation.getType() == VeskArchiveBackendConversation::PresenceLog ? presenceSuffix : QString();
        // The key names only the correspondent, so whatever record is open for that correspondent
        // is finished, even when the removed conversation is an older one.
        finishConversation(conversationKey(conversation.getRecipientId(), conversation.getOwnerId(),
                                           conversation.getProtocolId(), suffix));
        ids.append(conversation.getId());
    }
    // Only the active module removes them; other installed modules keep their copies.
    m_activeBackend->removeConversations(ids);
}

void VeskArchiveManager::removeConversation(const VeskArchiveBackendConversation &conversation)
{
    removeConversations({conversation});
}

void VeskArchiveManager::removeAll()
{
    qDeleteAll(m_conversations);
    // Emptied before the module wipes its history, so the next message from any correspondent
    // starts a new conversation.
    m_conversations.clear();
    if (m_activeBackend)
        m_activeBackend->removeAll();
}

void VeskArchiveManager::compact()
{
    if (m_activeBackend)
        m_activeBackend->compact();
}

// Recording -----------------------------------------------------------------------------

QString VeskArchiveManager::conversationKey(const QString &recipientId, const QString &ownerId,
                                            const QString &protocolId, const QString &suffix)
{
    // Each part goes in with its length, so no two sets of ids can give the same key
    // ("71" with "2345" against "7" with "12345"), whatever characters the ids hold.
    QString key;
    // Example: "Alice", "me", "xmpp" and no suffix give "5:alice2:me4:xmpp0:". Lower-casing makes
    // ids that differ only in case share one key.
    for (const QString &part : {recipientId, ownerId, protocolId, suffix}) {
        const QString lower = part.toLower();
        key += QString::number(lower.size()) + QLatin1Char(':') + lower;
    }
    return key;
}

VeskArchiveConversation *VeskArchiveManager::startConversation(QStringList recipients, const QString &ownerId,
                                                               const QString &protocolId,
                                                               VeskArchiveBackendConversation::Type type,
                                                               const QDateTime &time, const QString &properties)
{
    auto *record = new VeskArchiveConversation;
    // The given time becomes the last entry date, the starting point of the next gap test.
    record->setLastEntryDate(time);
    // Each module installed right now starts its own copy and returns its id for it, and that id
    // is kept per module. A module installed later never gets this record.
    for (VeskArchiveBackend *backend : qAsConst(m_backends))
        record->setModuleId(backend, backend->startConversation(type, recipients, ownerId, protocolId, properties));
    return record;
}

VeskArchiveConversation *VeskArchiveManager::openConversation(const QString &key, const QStringList &recipients,
                                                              const QString &ownerId, const QString &protocolId,
                                                              VeskArchiveBackendConversation::Type type,
                                                              const QDateTime &time, const QString &properties)
{
    VeskArchiveConversation *record = m_conversations.value(key);
    // A new record is started only when the key has none, and from then on m_conversations owns
    // it.
    if (!record) {
        record = startConversation(recipients, ownerId, protocolId, type, time, properties);
        m_conversations.insert(key, record);
    }
    return record;
}

void VeskArchiveManager::finishConversation(const QString &key)
{
    // Taken out of the table before it is finished and deleted, so no dangling pointer stays under
    // the key.
    VeskArchiveConversation *record = m_conversations.take(key);
    if (!record)
        return;
    record->finishConversation();
    delete record;
}

void VeskArchiveManager::addMessage(const QString &recipientId, const QString &ownerId, const QString &protocolId,
                                    const QString &text, VeskArchiveBackendConversationEntry::Type type, QDateTime time,
                                    const QString &properties)
{
    time = recordTime(time);
    const QString key = conversationKey(recipientId, ownerId, protocolId);
    // With a 30-minute gap the limit is 1800 s. From 12:00:00, a message at 12:30:00 differs by
    // 1800 and continues the conversation. One at 12:30:01 differs by 1801, so the old record is
    // finished and openConversation below starts a new one at this time.
    if (VeskArchiveConversation *record = m_conversations.value(key)) {
        const QDateTime last = record->getLastEntryDate();
        record->setLastEntryDate(time);
        // Whole seconds: exactly the gap still continues the conversation. A message
        // dated before the last one never starts a new conversation.
        if (last < time && time.toSecsSinceEpoch() - last.toSecsSinceEpoch() > qint64(m_conversationGap) * 60)
            finishConversation(key);
    }
    // The correspondent is the only recipient and the conversation gets no properties of its own;
    // the properties go into the entry.
    VeskArchiveConversation *record = openConversation(key, {recipientId}, ownerId, protocolId,
                                                       VeskArchiveBackendConversation::Chat, time, QString());
    record->addEntry(type, recipientId, text, time, properties);
}

void VeskArchiveManager::addPresenceChange(const QString &recipientId, const QString &ownerId,
                                           const QString &protocolId, const QString &description, QDateTime time,
                                           const QString &properties)
{
    time = recordTime(time);
    // No gap test: the presence log under this key keeps growing until it is removed or the
    // manager finishes it.
    const QString key = conversationKey(recipientId, ownerId, protocolId, presenceSuffix);
    VeskArchiveConversation *record = openConversation(key, {recipientId}, ownerId, protocolId,
                                                       VeskArchiveBackendConversation::PresenceLog, time, QString());
    record->addEntry(VeskArchiveBackendConversationEntry::PresenceChange, recipientId, description, time, properties);
}

void VeskArchiveManager::conferenceAddMessage(const QString &roomId, const QString &ownerId, const QString &protocolId,
                                              const QString &sender, const QString &text,
                                              VeskArchiveBackendConversationEntry::Type type, QDateTime time,
                                              const QString &properties)
{
    time = recordTime(time);
    const QString key = conversationKey(roomId, ownerId, protocolId);
    // Looked up first so that the properties text is built only when a conversation starts;
    // conferences have no gap test.
    VeskArchiveConversation *record = m_conversations.value(key);
    if (!record) {
        // arg with several arguments fills every placeholder in one pass, so a % in the room id or
        // in the properties is not read as a placeholder. Room r1 with properties a=b gives
        // confId=r1, a tab, then a=b.
        const QString conversationProperties =
            QStringLiteral("confId=%1%2%3").arg(roomId, QStringLiteral("\t"), properties);
        // The recipient list is empty; the room appears only in the conversation's properties.
        record = openConversation(key, {}, ownerId, protocolId, VeskArchiveBackendConversation::Conference, time,
                                  conversationProperties);
    }
    record->addEntry(type, sender, text, time, properties);
}

void VeskArchiveManager::conferenceAddReceipent(const QString &, const QString &, const QString &, const QString &) { }

void VeskArchiveManager::conferenceFinish(const QString &roomId, const QString &ownerId, const QString &protocolId)
{
    // Uses the same key as conferenceAddMessage, so it finishes that room's record; an unknown
    // room does nothing.
    finishConversation(conversationKey(roomId, ownerId, protocolId));
}
