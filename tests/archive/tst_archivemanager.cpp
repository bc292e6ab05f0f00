/*
 * Tests the archive manager singleton against a real SQLite archive file and recording fake
 * modules. Before each test, init loads a fresh manager on an emptied archive.db, and cleanup
 * deletes it before the fakes it may still point to. ArchiveManagerAccess installs, uninstalls and
 * activates modules. A bus recorder hears the core plug-in's install and uninstall signals, and
 * takeSignals turns them into short strings. Each RecordingBackend logs every call it gets as one
 * line, and the tests compare those lines to show which module got which call, and in what order.
 */
#include "vesktest.h"

#include "archivemanageraccess.h"
#include "recordingbackend.h"
#include "veskarchiveconversation.h"
#include "veskbusrecorder.h"
#include "veskconstrange.h"
#include "veskcoreplugin.h"
#include "veskpluginmanager.h"
#include "veskpluginmanager_p.h"

#include <memory>

using Access = ArchiveManagerAccess;
using Conversation = VeskArchiveBackendConversation;
using Entry = VeskArchiveBackendConversationEntry;

namespace {
const QString sqliteId = QStringLiteral("VeskArchiveSQLite");
const QString installedSignal = QStringLiteral("archive_backend_installed");
const QString uninstalledSignal = QStringLiteral("archive_backend_uninstalled");

// A fixed UTC base time moved forward by whole minutes, so at(5) lies five minutes after at(0),
// and at(100) lies 100 minutes after it.
QDateTime at(int minute)
{
    return QDateTime(QDate(2012, 5, 1), QTime(10, 0), Qt::UTC).addSecs(minute * 60);
}

// Takes its list by value and sorts that copy, for comparing lists whose order the manager does
// not fix.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

QStringList buddyIds(const QList<VeskArchiveBuddy> &buddies)
{
    QStringList ids;
    for (const VeskArchiveBuddy &buddy : buddies)
        ids.append(buddy.getID());
    return ids;
}

// Builds a conversation that only names what to remove: the id, protocol "xmpp", owner "me", one
// recipient and type; it holds no entries.
Conversation chatWith(int id, const QString &recipient, Conversation::Type type = Conversation::Chat)
{
    return Conversation(id, QStringLiteral("xmpp"), QStringLiteral("me"), {recipient}, at(0), type, QString());
}
} // namespace

// The manager's life, its module registry and the calls it forwards to the active module.
class TestArchiveManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void lifeCycle();
    void loadReleasesTheEarlierManager();
    void registry();
    void uninstallingTheActiveModuleEmptiesReads();
    void readsGoToTheActiveModule();
    void detachedWhileAnotherWriterHasTheFile();
    void lastEntriesReadOnlyWhatIsShown();
    void removingOpenConversations();
    void removalsWithoutAnActiveModule();
    void removeAllDropsOpenConversations();
    void destroyingFinishesOpenConversations();

private:
    void message(const QString &recipient, int minute, const QString &text = QStringLiteral("hi"));
    // The backend signals seen since the last call, as "installed <id>" / "uninstalled <id>".
    QStringList takeSignals();
    RecordingBackend *fake(const QString &id);

    // The temporary directory holding archive.db; it goes away with the test object.
    QTemporaryDir m_dir;
    QString m_path;
    VeskBusRecorder *m_watcher = nullptr;
    // Owns every fake for one test; cleanup clears it only after the manager is deleted, so no
    // module is freed while still in use.
    std::vector<std::unique_ptr<RecordingBackend>> m_fakes;
};

void TestArchiveManager::initTestCase()
{
    // No manager may exist before the first init, or the singleton checks below would prove
    // nothing.
    QVERIFY(!VeskArchiveManager::getInstance());
    VeskPluginManagerPrivate *plugins = VeskPluginManager::getInstance()->d;
    // The core plug-in does not register these itself, so nobody could hear them.
    plugins->signalRegister(plugins->corePlugin, installedSignal, {VeskArg::String});
    plugins->signalRegister(plugins->corePlugin, uninstalledSignal, {VeskArg::String});
    m_watcher = new VeskBusRecorder(QStringLiteral("Watcher"));
    m_watcher->enterTable();
    QVERIFY(m_watcher->connectTo(QStringLiteral("__VeskPluginCore"), installedSignal));
    // takeSignals tells the two kinds apart only by whether the recorded receiver ends in "/2".
    QVERIFY(m_watcher->connectTo(QStringLiteral("__VeskPluginCore"), uninstalledSignal, true));
    m_path = m_dir.filePath(QStringLiteral("archive.db"));
}

void TestArchiveManager::init()
{
    // Removing the file makes each test start on an empty archive, whatever the last test wrote.
    QFile::remove(m_path);
    VeskArchiveManager::load(m_path, 30);
    QVERIFY(VeskArchiveManager::getInstance());
}

void TestArchiveManager::cleanup()
{
    // Modules must outlive the records that name them.
    delete VeskArchiveManager::getInstance();
    QVERIFY(!VeskArchiveManager::getInstance());
    m_fakes.clear();
    // Clearing here leaves the log holding only what the next init's load emits, which lifeCycle
    // expects as its single signal.
    m_watcher->log->clear();
}

void TestArchiveManager::cleanupTestCase()
{
    delete VeskPluginManager::instance;
    delete m_watcher;
}

void TestArchiveManager::message(const QString &recipient, int minute, const QString &text)
{
    // Every helper message is received from the recipient, for owner "me" over "xmpp", at the
    // given minute.
    VeskArchiveManager::getInstance()->addMessage(recipient, QStringLiteral("me"), QStringLiteral("xmpp"), text,
                                                  Entry::Received, at(minute), QString());
}

void TestArchiveManager::lastEntriesReadOnlyWhatIsShown()
{
    VeskArchiveManager *manager = VeskArchiveManager::getInstance();
    const QString me = QStringLiteral("me"), xmpp = QStringLiteral("xmpp"), ann = QStringLiteral("ann@host");
    // An older conversation, then the last one: sent, received, a kind no view shows, a notice
    // and a presence change between them.
    message(ann, 0, QStringLiteral("old"));
    const struct
    {
        const char *text;
        int type;
    } last[] = {{"a", Entry::Sent},   {"b", Entry::Received}, {"hidden", 2},
                {"c", Entry::Notice}, {"d", Entry::Received}, {"status", Entry::PresenceChange}};
    // The last conversation runs from minute 100: a=100, b=101, hidden=102, c=103, d=104,
    // status=105.
    int minute = 100;
    for (const auto &line : last)
        manager->addMessage(ann, me, xmpp, QLatin1String(line.text), static_cast<Entry::Type>(line.type), at(minute++),
                            QString());

    auto texts = [](const VeskArchiveBackendConversation &conversation) {
        QStringList result;
        for (const VeskArchiveBackendConversationEntry *entry : vesk_constRange(conversation.getEntries()))
            result << entry->getMessage();
        return result;
    };
    // The whole last conversation, read only to check that the trimmed read keeps its id and start
    // time.
    const VeskArchiveBackendConversation whole =
        manager->getLastConversationForBuddy(ann, me, xmpp, VeskArchiveBackendConversation::Chat);
    const VeskArchiveBackendConversation three =
        manager->getLastEntriesForBuddy(ann, me, xmpp, VeskArchiveBackendConversation::Chat, 3);
    // Counting back over shown kinds: d, c, b make three; hidden and status are skipped, and the
    // count stops before a.
    QCOMPARE(texts(three), QStringList({"b", "c", "d"}));
    QCOMPARE(three.getId(), whole.getId());
    QCOMPARE(three.getTimestamp(), whole.getTimestamp());
    QCOMPARE(three.getEntries().constFirst()->getType(), Entry::Received);
    // Ten asks for more than there is, so all four shown entries come back, in order; "old" is in
    // the earlier conversation and never appears.
    QCOMPARE(texts(manager->getLastEntriesForBuddy(ann, me, xmpp, VeskArchiveBackendConversation::Chat, 10)),
             QStringList({"a", "b", "c", "d"}));
    // A count of zero yields no entries.
    QVERIFY(
        manager->getLastEntriesForBuddy(ann, me, xmpp, VeskArchiveBackendConversation::Chat, 0).getEntries().isEmpty());
    // Nothing stored, or a part of the key missing: an empty conversation.
    QVERIFY(
        !manager->getLastEntriesForBuddy(QStringLiteral("bob@host"), me, xmpp, VeskArchiveBackendConversation::Chat, 4)
             .getTimestamp()
             .isValid());
    QVERIFY(!manager->getLastEntriesForBuddy(ann, QString(), xmpp, VeskArchiveBackendConversation::Chat, 4)
                 .getTimestamp()
                 .isValid());
}

QStringList TestArchiveManager::takeSignals()
{
    QStringList result;
    for (const VeskBusRecorder::Call &call : qAsConst(*m_watcher->log)) {
        // Each recorded call becomes "installed <id>" or "uninstalled <id>"; an argument that is
        // not a string shows as a marker instead of failing.
        const QString kind =
            call.receiver.endsWith(QLatin1String("/2")) ? QStringLiteral("uninstalled ") : QStringLiteral("installed ");
        QStringList args;
        for (const VeskArg &arg : call.args)
            args.append(arg.getType() == VeskArg::String ? arg.toString() : QStringLiteral("<not a string>"));
        result.append(kind + args.join(QLatin1Char(' ')));
    }
    // Clearing makes the next call report only the signals that come after this one.
    m_watcher->log->clear();
    return result;
}

RecordingBackend *TestArchiveManager::fake(const QString &id)
{
    // The fixture keeps ownership; tests get a plain pointer that stays valid until cleanup.
    m_fakes.emplace_back(new RecordingBackend(id));
    return m_fakes.back().get();
}

void TestArchiveManager::lifeCycle()
{
    // The only signal so far is the one init's load emitted when SQLite was installed.
    QCOMPARE(takeSignals(), QStringList {QStringLiteral("installed VeskArchiveSQLite")});
    QCOMPARE(Access::installed(), QStringList {sqliteId});
    QVERIFY(Access::active());
    // Right after load, the active module is the default SQLite one.
    QCOMPARE(Access::active(), static_cast<VeskArchiveBackend *>(Access::defaultModule()));
    QCOMPARE(Access::active()->backendId(), sqliteId);

    delete VeskArchiveManager::getInstance();
    QVERIFY(!VeskArchiveManager::getInstance());
    // Deleting clears the static pointer itself, not only what getInstance returns.
    QVERIFY(!VeskArchiveManager::instance);
    // Destroying emits nothing.
    QCOMPARE(takeSignals(), QStringList());
}

void TestArchiveManager::loadReleasesTheEarlierManager()
{
    RecordingBackend *other = fake(QStringLiteral("Other"));
    // Other is installed but not active, so the write below goes to SQLite and to Other; Other
    // gives it id 1.
    Access::install(other);
    message(QStringLiteral("bob"), 0, QStringLiteral("before"));
    VeskArchiveManager *earlier = VeskArchiveManager::getInstance();

    VeskArchiveManager::load(m_path, 30);
    QVERIFY(VeskArchiveManager::getInstance() != earlier);
    // The earlier manager finished what it was recording; its own module went with it
    // (a leak shows under the sanitizer), and the new one reads the same file.
    QCOMPARE(other->log.last(), QStringLiteral("finish 1"));
    QCOMPARE(Access::installed(), QStringList {sqliteId});
    const Conversation last = VeskArchiveManager::getInstance()->getLastConversationForBuddy(
        QStringLiteral("bob"), QStringLiteral("me"), QStringLiteral("xmpp"), Conversation::Chat);
    // The new SQLite module reads what the earlier one wrote to the same file.
    QCOMPARE(last.getEntries().size(), 1);
    QCOMPARE(last.getEntries().constFirst()->getMessage(), QStringLiteral("before"));

    // The new manager writes through its own module: the file takes writes again.
    message(QStringLiteral("bob"), 1, QStringLiteral("after"));
    // One entry, not two: "before" was finished with the earlier manager, so "after" begins a new
    // last conversation.
    QCOMPARE(VeskArchiveManager::getInstance()
                 ->getLastConversationForBuddy(QStringLiteral("bob"), QStringLiteral("me"), QStringLiteral("xmpp"),
                                               Conversation::Chat)
                 .getEntries()
                 .size(),
             1);
}

void TestArchiveManager::registry()
{
    VeskArchiveManager *manager = VeskArchiveManager::getInstance();
    VeskArchive::VeskArchiveModule *sqlite = Access::defaultModule();
    message(QStringLiteral("bob"), 0);
    // Drops the signal from init's load, so the checks below see only this test's signals.
    takeSignals();

    RecordingBackend *first = fake(QStringLiteral("Other"));
    // A second fake with the same id; it is never accepted, so its log must stay empty.
    RecordingBackend *sameId = fake(QStringLiteral("Other"));
    Access::install(first);
    QCOMPARE(takeSignals(), QStringList {QStringLiteral("installed Other")});
    QCOMPARE(sorted(Access::installed()), QStringList({QStringLiteral("Other"), sqliteId}));
    // Installing leaves the active module as it was.
    QCOMPARE(Access::active(), static_cast<VeskArchiveBackend *>(sqlite));

    // A second module under a taken id is refused silently, and cannot uninstall the first.
    Access::install(sameId);
    Access::uninstall(sameId);
    // Null is ignored on both install and uninstall, and emits nothing.
    Access::install(nullptr);
    Access::uninstall(nullptr);
    QCOMPARE(takeSignals(), QStringList());
    QCOMPARE(sorted(Access::installed()), QStringList({QStringLiteral("Other"), sqliteId}));

    Access::setActive(QStringLiteral("Other"));
    QCOMPARE(Access::active(), static_cast<VeskArchiveBackend *>(first));
    // Reads now come from the fake instead of SQLite, which holds bob, so the buddy list is
    // whatever Other reports.
    QCOMPARE(buddyIds(manager->getBuddies()), QStringList {QStringLiteral("Other")});
    // An unknown id leaves the active module unchanged.
    Access::setActive(QStringLiteral("Nobody"));
    QCOMPARE(Access::active(), static_cast<VeskArchiveBackend *>(first));

    // A module that is not active goes without touching the active one.
    Access::uninstall(sqlite);
    QCOMPARE(takeSignals(), QStringList {QStringLiteral("uninstalled VeskArchiveSQLite")});
    QCOMPARE(Access::installed(), QStringList {QStringLiteral("Other")});
    QCOMPARE(Access::active(), static_cast<VeskArchiveBackend *>(first));

    // Writes reach every installed module.
    message(QStringLiteral("carol"), 0);
    // The log line shows the type (0 for a chat), the recipients, owner, protocol and an empty
    // last field, then the id Other handed back.
    QVERIFY(first->log.contains(QStringLiteral("start 0 [carol] me xmpp '' -> 1")));
    QVERIFY(sameId->log.isEmpty());
}

// The importer's hand-over: the file is let go, written by another connection, and taken
// back with what that connection wrote.
void TestArchiveManager::detachedWhileAnotherWriterHasTheFile()
{
    VeskArchiveManager *manager = VeskArchiveManager::getInstance();
    message(QStringLiteral("bob"), 0);
    takeSignals();
    // A path that is not the open archive is refused, and the module stays active.
    QVERIFY(!manager->detachDatabase(m_dir.filePath(QStringLiteral("other.db"))));
    QVERIFY(Access::active());
    // The same file named through "/./" is accepted, so the path is compared after normalising.
    QVERIFY(manager->detachDatabase(m_dir.path() + QStringLiteral("/./archive.db")));
    // Once detached, the file is not attached, so detaching it again fails.
    QVERIFY(!manager->detachDatabase(m_path));
    QCOMPARE(takeSignals(), QStringList {QStringLiteral("uninstalled VeskArchiveSQLite")});
    // No module is active now, so reads come back empty.
    QVERIFY(manager->getBuddies().isEmpty());
    {
        // A separate writer on the same file, scoped so that it is closed before the manager takes
        // the file back.
        VeskArchive::VeskArchiveModule writer(m_path);
        const int id = writer.startConversation(Conversation::Chat, {QStringLiteral("carl")}, QStringLiteral("me"),
                                                QStringLiteral("xmpp"), QString());
        QVERIFY(id > 0);
        QVERIFY(writer.storeEntry(id, QStringLiteral("carl"), QStringLiteral("imported"), at(5), QString(),
                                  Entry::Received));
    }
    // Attaching installs the SQLite module again and makes it the active one, emitting one
    // installed signal.
    manager->attachDatabase();
    QCOMPARE(takeSignals(), QStringList {QStringLiteral("installed VeskArchiveSQLite")});
    QCOMPARE(Access::active(), static_cast<VeskArchiveBackend *>(Access::defaultModule()));
    QCOMPARE(sorted(buddyIds(manager->getBuddies())), QStringList({"bob", "carl"}));
    const Conversation carl = manager->getLastConversationForBuddy(QStringLiteral("carl"), QStringLiteral("me"),
                                                                   QStringLiteral("xmpp"), Conversation::Chat);
    QCOMPARE(carl.getEntries().size(), 1);
    // A second attach while already attached changes nothing and emits no signal.
    manager->attachDatabase();
    QVERIFY(takeSignals().isEmpty());
    // Minute 300 is checked only for where the entry lands: it must be the last entry of carl's
    // last conversation, so writes reach the file again.
    message(QStringLiteral("carl"), 300, QStringLiteral("after"));
    const Conversation after = manager->getLastConversationForBuddy(QStringLiteral("carl"), QStringLiteral("me"),
                                                                    QStringLiteral("xmpp"), Conversation::Chat);
    QVERIFY(!after.getEntries().isEmpty());
    QCOMPARE(after.getEntries().constLast()->getMessage(), QStringLiteral("after"));
}

void TestArchiveManager::uninstallingTheActiveModuleEmptiesReads()
{
    VeskArchiveManager *manager = VeskArchiveManager::getInstance();
    VeskArchive::VeskArchiveModule *sqlite = Access::defaultModule();
    message(QStringLiteral("bob"), 0);
    const QString recipient = QStringLiteral("bob"), owner = QStringLiteral("me"), protocol = QStringLiteral("xmpp");
    // The id is kept to read the same conversation back later, once the module is active again.
    const int id = manager->getLastConversationForBuddy(recipient, owner, protocol, Conversation::Chat).getId();
    QVERIFY(id > 0);
    takeSignals();

    // The importer's sequence: take the module offline, then back in and active.
    Access::uninstall(sqlite);
    QCOMPARE(takeSignals(), QStringList {QStringLiteral("uninstalled VeskArchiveSQLite")});
    QVERIFY(!Access::active());
    QVERIFY(Access::installed().isEmpty());
    // With nothing active, every read below returns an empty result, and compact is only checked
    // not to fail.
    QVERIFY(manager->getBuddies().isEmpty());
    const Conversation none = manager->getLastConversationForBuddy(recipient, owner, protocol, Conversation::Chat);
    QVERIFY(none.getEntries().isEmpty());
    QVERIFY(none.getTimestamp().isNull());
    QVERIFY(manager->getConversationWithMessages(id).getEntries().isEmpty());
    QVERIFY(manager->searchForConversations(VeskArchiveBackendSearchCriteria(), true).isEmpty());
    manager->compact();

    // An id that is no longer installed cannot be made active.
    Access::setActive(sqliteId);
    QVERIFY(!Access::active());
    // Installing alone does not make the module active; that needs the setActive call that
    // follows.
    Access::install(sqlite);
    QCOMPARE(takeSignals(), QStringList {QStringLiteral("installed VeskArchiveSQLite")});
    QVERIFY(!Access::active());
    Access::setActive(sqliteId);
    QCOMPARE(Access::active(), static_cast<VeskArchiveBackend *>(sqlite));
    // The module object and its file were kept while uninstalled, so bob and the conversation come
    // back unchanged.
    QCOMPARE(buddyIds(manager->getBuddies()), QStringList {QStringLiteral("bob")});
    QCOMPARE(manager->getConversationWithMessages(id).getEntries().size(), 1);
}

void TestArchiveManager::readsGoToTheActiveModule()
{
    VeskArchiveManager *manager = VeskArchiveManager::getInstance();
    RecordingBackend *other = fake(QStringLiteral("Other"));
    Access::install(other);
    Access::setActive(QStringLiteral("Other"));

    // PresenceLog is logged as 6, the same type addPresenceChange starts with below.
    manager->getLastConversationForBuddy(QStringLiteral("bob"), QStringLiteral("me"), QStringLiteral("xmpp"),
                                         Conversation::PresenceLog);
    manager->getConversationWithMessages(7);
    // false is logged as "search 0".
    manager->searchForConversations(VeskArchiveBackendSearchCriteria(), false);
    manager->compact();
    // An empty list is still passed on to the module.
    manager->removeConversations({});
    // The recipient, owner and protocol arrive in the module's order, with entries.
    QCOMPARE(other->log,
             QStringList({QStringLiteral("last xmpp me bob 1 6"), QStringLiteral("get 7"), QStringLiteral("search 0"),
                          QStringLiteral("compact"), QStringLiteral("remove []")}));
}

void TestArchiveManager::removingOpenConversations()
{
    VeskArchiveManager *manager = VeskArchiveManager::getInstance();
    RecordingBackend *other = fake(QStringLiteral("Other"));
    Access::install(other);
    Access::setActive(QStringLiteral("Other"));
    // "Bob" with a capital letter opens chat 1; the presence change for "bob" opens a separate
    // presence log, 2, and their entries are logged with types 0 and 4.
    message(QStringLiteral("Bob"), 0);
    manager->addPresenceChange(QStringLiteral("bob"), QStringLiteral("me"), QStringLiteral("xmpp"),
                               QStringLiteral("away"), at(0), QString());
    QCOMPARE(other->log,
             QStringList({QStringLiteral("start 0 [Bob] me xmpp '' -> 1"), QStringLiteral("entry 1 Bob hi 0"),
                          QStringLiteral("start 6 [bob] me xmpp '' -> 2"), QStringLiteral("entry 2 bob away 4")}));
    other->log.clear();

    // Removing the chat closes the open chat (letter case aside), not the presence log.
    manager->removeConversations({chatWith(10, QStringLiteral("BOB")), chatWith(11, QStringLiteral("dave"))});
    // "BOB" matches the open "Bob" chat, so record 1 is finished before the module is asked to
    // remove both ids; dave had nothing open.
    QCOMPARE(other->log, QStringList({QStringLiteral("finish 1"), QStringLiteral("remove [10,11]")}));
    other->log.clear();
    message(QStringLiteral("bob"), 1);
    // The chat was closed, so a new message starts conversation 3 instead of joining 1.
    QCOMPARE(other->log.first(), QStringLiteral("start 0 [bob] me xmpp '' -> 3"));
    other->log.clear();

    // Removing a presence log closes the open presence log, not the chat.
    manager->removeConversation(chatWith(12, QStringLiteral("bob"), Conversation::PresenceLog));
    QCOMPARE(other->log, QStringList({QStringLiteral("finish 2"), QStringLiteral("remove [12]")}));
}

void TestArchiveManager::removalsWithoutAnActiveModule()
{
    VeskArchiveManager *manager = VeskArchiveManager::getInstance();
    RecordingBackend *other = fake(QStringLiteral("Other"));
    Access::install(other);
    // SQLite is active and Other is only installed, so the chat starts in both; Other gives it id
    // 1.
    message(QStringLiteral("bob"), 0);
    Access::uninstall(Access::defaultModule());
    Access::uninstall(other);
    other->log.clear();

    manager->removeConversations({chatWith(1, QStringLiteral("bob"))});
    manager->compact();
    // Nothing was told, and the open chat goes on in the modules it started in.
    message(QStringLiteral("bob"), 1);
    // The uninstalled Other still gets the entry for its open record 1, and it never saw the
    // remove or the compact.
    QCOMPARE(other->log, QStringList {QStringLiteral("entry 1 bob hi 0")});
}

void TestArchiveManager::removeAllDropsOpenConversations()
{
    VeskArchiveManager *manager = VeskArchiveManager::getInstance();
    RecordingBackend *other = fake(QStringLiteral("Other"));
    // Other stays inactive; SQLite is the module that removeAll clears.
    Access::install(other);
    message(QStringLiteral("bob"), 0);
    other->log.clear();

    // Only the active module forgets its history; the open records go unfinished.
    manager->removeAll();
    // Other is neither asked to finish record 1 nor to remove anything.
    QCOMPARE(other->log, QStringList());
    message(QStringLiteral("bob"), 1);
    // The open record was dropped, so the next message starts conversation 2 instead of adding to
    // 1.
    QCOMPARE(other->log.first(), QStringLiteral("start 0 [bob] me xmpp '' -> 2"));

    // Without an active module the records are dropped all the same.
    Access::setActive(QStringLiteral("Other"));
    // Other is now active and then uninstalled, which leaves no active module.
    Access::uninstall(other);
    other->log.clear();
    manager->removeAll();
    message(QStringLiteral("bob"), 2);
    // Empty: record 2 was dropped, so nothing continues in Other, and a new conversation starts
    // only in installed modules, which Other no longer is.
    QCOMPARE(other->log, QStringList());
}

void TestArchiveManager::destroyingFinishesOpenConversations()
{
    VeskArchiveManager *manager = VeskArchiveManager::getInstance();
    RecordingBackend *other = fake(QStringLiteral("Other"));
    Access::install(other);
    message(QStringLiteral("bob"), 0);
    // The chat, the presence log and the conference each open their own record in Other, with ids
    // 1 to 3.
    manager->addPresenceChange(QStringLiteral("carol"), QStringLiteral("me"), QStringLiteral("xmpp"),
                               QStringLiteral("away"), at(0), QString());
    manager->conferenceAddMessage(QStringLiteral("room"), QStringLiteral("me"), QStringLiteral("xmpp"),
                                  QStringLiteral("alice"), QStringLiteral("hello"), Entry::Received, at(0), QString());
    // Uninstalled, the module still belongs to the conversations it started.
    Access::uninstall(other);
    other->log.clear();
    takeSignals();

    delete manager;
    QVERIFY(!VeskArchiveManager::getInstance());
    // Sorted because the order in which the records are finished is not fixed; each of the three
    // is finished exactly once.
    QCOMPARE(sorted(other->log),
             QStringList({QStringLiteral("finish 1"), QStringLiteral("finish 2"), QStringLiteral("finish 3")}));
    // Deleting the manager finishes records but emits no uninstall signal.
    QCOMPARE(takeSignals(), QStringList());
}

VESK_TEST_MAIN(TestArchiveManager)
#include "tst_archivemanager.moc"
