/*
 * Tests account connections and the account manager on a temporary profile. The tests reach into
 * private objects — the plug-in manager's, the account manager's and each connection's — to check
 * timers, retry delays, reconnect permission and stored presences directly. Protocol is a scripted
 * test protocol: it records each call the account code makes, and its reaction hook can answer,
 * usually by opening the account's socket to a VeskScriptedPeer. Listener records the bus signals
 * it is connected to. Retry and timeout tests shrink every timer with VeskTimeScale and measure
 * the gaps against scaled intervals.
 */
#include "veskloopbackports.h"
#include "vesktest.h"

#include "veskaccountconnection.h"
#include "veskaccountconnection_p.h"
#include "veskaccountinfo.h"
#include "veskaccountmanager.h"
#include "veskaccountmanager_p.h"
#include "veskbuslisteners.h"
#include "veskbusrecorder.h"
#include "veskpluginmanager.h"
#include "veskpluginmanager_p.h"
#include "veskprofilefixture.h"
#include "veskscriptedpeer.h"
#include "vesksettingsmanager.h"
#include "vesksettingsmanager_p.h"
#include "vesktestprotocol.h"
#include "vesktimescale.h"
#include "veskxmlnode.h"

#include <memory>

namespace {
// The sender name under which the tests connect to the core's bus signals: account_enabled,
// account_disabled, account_removed, protocol_unloaded and post_notification.
const QString coreId = QStringLiteral("__VeskPluginCore");

// The private side of the plug-in manager singleton. It is used for registering protocols and for
// the stored-presence state of suspend and resume.
VeskPluginManagerPrivate *manager()
{
    return VeskPluginManager::getInstance()->d;
}

VeskAccountManager *accounts()
{
    return VeskAccountManager::getInstance();
}

// The connection's private object. It exposes retryTimer, loginTimer, pingTimer, retryDelay,
// retryPending, reconnectAllowed and loginMoment to the tests.
VeskAccountConnectionPrivate *state(VeskAccountConnection *connection)
{
    return VeskAccountConnectionPrivate::get(connection);
}

QString accountFile(const QString &id, const QString &protocol)
{
    return VeskSettingsManager::getInstance()->d->accountFilePath(id, protocol);
}

// A test protocol with the standard presence types and an account form, unregistered
// (which deletes its connections) when it goes away.
class Protocol : public VeskTestProtocol
{
public:
    // Registers four presence types and a two-field account form: server with a default host, and
    // port with the default 5222. It then enters the plug-in table under its name, though it is
    // not registered as a protocol until registerProtocol.
    explicit Protocol(const QString &name = QStringLiteral("Test"))
        : VeskTestProtocol(name)
    {
        addPresenceType(QStringLiteral("available.png"), VeskPresence::Available);
        addPresenceType(QStringLiteral("away.png"), VeskPresence::Away);
        addPresenceType(QStringLiteral("invisible.png"), VeskPresence::Invisible);
        addPresenceType(QStringLiteral("unavailable.png"), VeskPresence::Unavailable);
        addAccountSettingsField(VeskField::lineEdit("", "server", "default.example.org"));
        addAccountSettingsField(VeskField::spinBox("", "port", 65535, 1, 5222));
        enterTable();
    }

    ~Protocol() override
    {
        // Unregisters only while the plug-in manager exists and this object is the protocol
        // registered under its lower-cased name. A protocol the test already unregistered, or one
        // never registered, is left alone.
        if (VeskPluginManagerPrivate::instance && manager()->protocols.value(name().toLower()) == this)
            manager()->protocolUnregister(this);
    }

    void registerProtocol() { manager()->protocolRegister(this); }
    void unregisterProtocol() { manager()->protocolUnregister(this); }

    VeskPresence presence(VeskPresence::Flag flag, const QString &description = QString())
    {
        return createPresenceWithFlag(flag, description);
    }

    // loginAccount opens the account's socket to the port on loopback.
    void connectOnLogin(quint16 port)
    {
        // Replaces any earlier reaction. Other calls are still recorded in calls but get no
        // answer.
        reaction = [port](const QString &call, VeskAccountConnection *connection) {
            if (call == QLatin1String("loginAccount"))
                connection->connectToHost(QStringLiteral("127.0.0.1"), port);
        };
    }

    // The alias is the uid plus " alias", and the default presence is Away with "later". Several
    // tests compare against exactly these values. Returns null when the manager refuses the
    // account.
    VeskAccountConnection *create(const QString &uid, const QString &password = QStringLiteral("secret"),
                                  bool remember = true, const QList<VeskField> &settings = {})
    {
        return accounts()->createAccount(uid + QStringLiteral(" alias"), uid, password, remember, this,
                                         presence(VeskPresence::Away, QStringLiteral("later")), settings);
    }

    int count(const QString &call) const { return calls.count(call); }
};

// A bus receiver that is in the plug-in table for its whole life.
class Listener : public VeskBusRecorder
{
public:
    // A shared log lets several listeners record into one list, so order() shows which signal came
    // first.
    explicit Listener(const QString &name, std::shared_ptr<Log> log = std::make_shared<Log>())
        : VeskBusRecorder(name, std::move(log))
    {
        enterTable();
    }
    // Leaves the plug-in table when destroyed, so a listener on the stack stops receiving at the
    // end of its test.
    ~Listener() override { leaveTable(); }
};

// Writes an account description straight into the accounts directory, bypassing the manager. The
// suffix of the file name decides which protocol reads it: ".test" files go to Test, ".other"
// files to Other.
void writeAccountFile(const QString &fileName, const QString &uid, const QString &alias, bool enabled)
{
    QSettings file(VeskSettingsManager::getInstance()->getAccountsDir() + fileName, QSettings::IniFormat);
    file.setValue(QStringLiteral("uid"), uid);
    file.setValue(QStringLiteral("alias"), alias);
    file.setValue(QStringLiteral("enabled"), enabled);
}

// Reads a key from the file as it is on disk now, to tell apart what has really been written from
// what is only held in memory.
QVariant storedValue(const QString &id, const QString &protocol, const QString &key)
{
    QSettings file(accountFile(id, protocol), QSettings::IniFormat);
    return file.value(key);
}

// Sorted, so comparisons do not depend on the order the manager lists descriptions in.
QStringList idsOf(const QList<VeskAccountInfo *> &infos)
{
    QStringList ids;
    for (const VeskAccountInfo *info : infos)
        ids.append(info->getId());
    ids.sort();
    return ids;
}
// Where an attempt is sent by name: "silent" never answers, "refusing" refuses, any other
// name is looked up as it stands.
struct FailingServers
{
    // Starts the silent peer and takes a port that refuses connections. Returns false if either
    // step fails.
    bool listen()
    {
        refusing = vesk_refusingPort();
        return silent.listen() && refusing != 0;
    }
    // Any other name is connected on port 5222, so "nonexistent.invalid" fails at name lookup.
    void connect(VeskAccountConnection *connection, const QString &name) const
    {
        if (name == QLatin1String("silent"))
            connection->connectToHost(QStringLiteral("127.0.0.1"), silent.port());
        else if (name == QLatin1String("refusing"))
            connection->connectToHost(QStringLiteral("127.0.0.1"), refusing);
        else
            connection->connectToHost(name, 5222);
    }

    // Listens with no script, so its only role is to accept a connection and send nothing.
    VeskScriptedPeer silent;
    quint16 refusing = 0;
};

} // namespace

// Account connections and the account manager, over a loaded profile; the connections
// that log in talk to a scripted peer on loopback.
class TestAccounts : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void accountFilesAreReadInNameOrder();
    void newAccountIsWrittenAndReadBack();
    void createRefusesExistingAccounts();
    void optionsReachTheFileOnlyWhenWritten();
    void presenceRules();
    void neededPresence();

    void offlineSetPresenceLogsInAndArmsRetry();
    void silentPeerIsDroppedAfterLoginTimeout();
    void refusedPortRetriesInOneGrowingChain();
    void retryDelayStopsGrowing();
    void authorizationErrorStopsRetriesUntilPasswordSet();
    void unreachableServerIsToldOncePerRun_data();
    void unreachableServerIsToldOncePerRun();
    void alternatingErrorsAreToldOncePerRun_data();
    void alternatingErrorsAreToldOncePerRun();
    void sessionsTheServerEnds_data();
    void sessionsTheServerEnds();
    void sessionsClosedAtOnceRetryWithGrowingPauses_data();
    void sessionsClosedAtOnceRetryWithGrowingPauses();
    void accountWithoutStoredPasswordNeverRetries();
    void loginStartsPingsAndLogoutStopsThem();
    void pingIntervalOfTheProtocol();
    void socketBytesPassThroughTheProtocol();

    void disablingLoggedInAccountLogsOutFirst();
    void accountDisabledByAReceiverOfItsLogout();
    void accountDisabledByAReceiverOfItsAnnouncement_data();
    void accountDisabledByAReceiverOfItsAnnouncement();
    void removeAccountForgetsItAndItsFile();
    void mainAccountRule_data();
    void mainAccountRule();
    void unregisteringWritesAndDisablesAccounts();
    void suspendAndResumeRestoreExactlyTheLoggedInAccounts();
    void debugPrinter();

private:
    std::unique_ptr<VeskProfileFixture> profile;
};

// Each test starts with a fresh profile directory and timers at their real length.
void TestAccounts::init()
{
    VeskTimeScale::setFactor(1);
    profile = std::make_unique<VeskProfileFixture>();
}

// QtTest runs this even after a failed test, so a test that changed the time factor or left
// accounts loaded does not affect the next one. The account manager goes first, then the plug-in
// manager, then the profile directory.
void TestAccounts::cleanup()
{
    delete VeskAccountManagerPrivate::amInstance;
    delete VeskPluginManager::instance;
    profile.reset();
    VeskTimeScale::setFactor(1);
}

// Five files and a folder. Only the two enabled ".test" files with a uid are loaded and announced,
// alice before bob even though bob's file was written first. carol is described but disabled, the
// file with an empty uid is not listed, dave belongs to Other, and the folder named like an
// account file is not listed.
void TestAccounts::accountFilesAreReadInNameOrder()
{
    writeAccountFile(QStringLiteral("bob.test"), QStringLiteral("Bob"), QStringLiteral("Bobby"), true);
    writeAccountFile(QStringLiteral("alice.test"), QStringLiteral("Alice"), QStringLiteral("Ally"), true);
    writeAccountFile(QStringLiteral("carol.test"), QStringLiteral("Carol"), QString(), false);
    writeAccountFile(QStringLiteral("dave.other"), QStringLiteral("Dave"), QString(), true);
    writeAccountFile(QStringLiteral("nobody.test"), QString(), QString(), true);
    QDir().mkpath(VeskSettingsManager::getInstance()->getAccountsDir() + QStringLiteral("folder.test"));

    Listener listener(QStringLiteral("Listener"));
    QStringList announced;
    listener.reaction = [&announced](VeskBusRecorder *, const QString &, QList<VeskArg> &args) {
        // Each account is enabled before the next file is read.
        const bool bobLoaded = accounts()->getAccount(QStringLiteral("bob"), QStringLiteral("test"));
        announced << args.at(0).toAccount()->getUid() + (bobLoaded ? QStringLiteral("+bob") : QString());
    };
    QVERIFY(listener.connectTo(coreId, QStringLiteral("account_enabled")));

    Protocol protocol;
    protocol.registerProtocol();
    // Alice carries no "+bob", so bob was not yet loaded when Alice was announced. Bob carries it,
    // because he is already findable during his own announcement.
    QCOMPARE(announced, QStringList({"Alice", "Bob+bob"}));

    const QList<VeskAccountInfo *> infos = accounts()->getAccountsInfo(QStringLiteral("TEST"));
    // Descriptions include disabled accounts, in name order: Alice, Bob, Carol.
    QCOMPARE(infos.size(), 3);
    QCOMPARE(infos.at(0)->getId(), QStringLiteral("Alice"));
    QCOMPARE(infos.at(0)->getAlias(), QStringLiteral("Ally"));
    QCOMPARE(infos.at(0)->getProtocol(), static_cast<VeskProtocol *>(&protocol));
    QVERIFY(infos.at(1)->isEnabled());
    QVERIFY(!infos.at(2)->isEnabled());
    QCOMPARE(idsOf(accounts()->getDisabledAccountsInfo()), QStringList {"Carol"});
    // Lookups ignore letter case in both the id and the protocol name.
    QVERIFY(accounts()->accountEnabled(QStringLiteral("ALICE"), QStringLiteral("test")));
    QCOMPARE(accounts()->getAccounts().size(), 2);
    QCOMPARE(accounts()->getAccountsForProtocol(QStringLiteral("Test")).size(), 2);

    // Another protocol reads only its own files; an empty name lists every description.
    Protocol other(QStringLiteral("Other"));
    other.registerProtocol();
    QCOMPARE(idsOf(accounts()->getAccountsInfo(QStringLiteral("other"))), QStringList {"Dave"});
    QCOMPARE(idsOf(accounts()->getAccountsInfo(QString())), QStringList({"Alice", "Bob", "Carol", "Dave"}));
}

// A new account is announced once with account_enabled. It can be found under a lower-cased id and
// protocol, and is written to a file named after the lower-cased id that only its owner can read
// and whose raw bytes do not contain the password text. Changes made after creation must survive
// unregistering and registering the protocol again.
void TestAccounts::newAccountIsWrittenAndReadBack()
{
    Protocol protocol;
    protocol.registerProtocol();
    Listener listener(QStringLiteral("Listener"));
    QVERIFY(listener.connectTo(coreId, QStringLiteral("account_enabled")));

    VeskAccountConnection *created = protocol.create(QStringLiteral("Me@Example.org"));
    QVERIFY(created);
    QCOMPARE(listener.log->size(), 1);
    QCOMPARE(listener.log->at(0).args.at(0).toAccount(), created);
    QCOMPARE(accounts()->getAccount(QStringLiteral("me@example.org"), QStringLiteral("TEST")), created);
    QCOMPARE(created->getProtocolName(), QStringLiteral("Test"));
    QVERIFY(created->isEnabled());
    QVERIFY(!created->isLoggedIn());

    const QString path = accountFile(QStringLiteral("Me@Example.org"), QStringLiteral("Test"));
    QVERIFY(path.endsWith(QStringLiteral("/me@example.org.test")));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray raw = file.readAll();
    QVERIFY(raw.contains("uid=Me@Example.org"));
    QVERIFY(!raw.contains("secret"));
    // The group and other read bits must both be clear.
    QCOMPARE(file.permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());

    created->setAccountSetting(QStringLiteral("server"), VeskField::lineEdit("", "server", "chat.example.org"));
    created->setRestoreLastPresence(true);
    created->setAlias(QStringLiteral("Myself"));

    protocol.unregisterProtocol();
    protocol.registerProtocol();
    // Fetched again after registering anew. The checks that follow show what made it through the
    // round trip, with the original letter case of the uid kept.
    VeskAccountConnection *read = accounts()->getAccount(QStringLiteral("ME@example.org"), QStringLiteral("test"));
    QVERIFY(read);
    QCOMPARE(read->getUid(), QStringLiteral("Me@Example.org"));
    QCOMPARE(read->getAlias(), QStringLiteral("Myself"));
    QCOMPARE(read->getPassword(), QStringLiteral("secret"));
    QVERIFY(read->rememberPassword());
    QVERIFY(read->isEnabled());
    QVERIFY(read->restoreLastPresence());
    QVERIFY(!read->restoreLastDescription());
    QCOMPARE(read->getDefaultPresence(), protocol.presence(VeskPresence::Away, QStringLiteral("later")));
    // An account with a remembered password starts with reconnecting allowed.
    // accountWithoutStoredPasswordNeverRetries checks the opposite case.
    QVERIFY(state(read)->reconnectAllowed);
    const QList<VeskField> settings = read->getAccountSettingsInOrder();
    QCOMPARE(settings.size(), 2);
    QCOMPARE(settings.at(0).getText(), QStringLiteral("chat.example.org"));
    QCOMPARE(settings.at(1).getIntValue(), 5222);
}

// createAccount refuses a null protocol, and an id that is already loaded under any letter case.
// It also refuses an id whose account is disabled and unloaded but still described. None of the
// refused attempts changes the first account's file. Ids need to be unique only within one
// protocol.
void TestAccounts::createRefusesExistingAccounts()
{
    Protocol protocol;
    protocol.registerProtocol();
    QVERIFY(!accounts()->createAccount("x", "x", "", false, nullptr, VeskPresence(), {}));
    VeskAccountConnection *bob = protocol.create(QStringLiteral("Bob"));
    QVERIFY(bob);
    bob->setAlias(QStringLiteral("The first Bob"));

    // The same id in another letter case is refused while the account is loaded.
    QVERIFY(!protocol.create(QStringLiteral("BOB")));
    accounts()->disableAccount(QStringLiteral("bob"), QStringLiteral("test"));
    QVERIFY(!accounts()->getAccount(QStringLiteral("bob"), QStringLiteral("test")));
    // Described but not loaded: the same id, in any letter case, names the same file.
    QVERIFY(!protocol.create(QStringLiteral("Bob")));
    // Refused without touching the file: the alias written for the first Bob is still there.
    QVERIFY(!protocol.create(QStringLiteral("bOB")));
    QCOMPARE(storedValue(QStringLiteral("bob"), QStringLiteral("test"), QStringLiteral("alias")).toString(),
             QStringLiteral("The first Bob"));
    QCOMPARE(accounts()->getAccountsInfo(QStringLiteral("test")).size(), 1);

    // Another protocol may have an account of the same id.
    Protocol other(QStringLiteral("Other"));
    other.registerProtocol();
    QVERIFY(other.create(QStringLiteral("Bob")));
}

// Options given at creation and presence changes are held in memory. They reach the account file
// only when some other write saves it, and that write then carries all of them.
void TestAccounts::optionsReachTheFileOnlyWhenWritten()
{
    Protocol protocol;
    protocol.registerProtocol();
    VeskAccountConnection *account =
        protocol.create(QStringLiteral("bob"), QStringLiteral("secret"), true,
                        {VeskField::lineEdit("", "server", "chat.example.org"), VeskField::lineEdit("", "x", "y")});
    // Only ids of the protocol's form are taken.
    QCOMPARE(account->getAccountSettings().size(), 2);
    // The "x" field is not in the protocol's form and was dropped, while server took the given
    // value.
    QCOMPARE(account->getAccountSetting(QStringLiteral("server")).getText(), QStringLiteral("chat.example.org"));
    const QString server = QStringLiteral("protofields/server");
    // The file still holds the form's default, because creation wrote the file before the options
    // were applied or without them.
    QCOMPARE(storedValue("bob", "test", server).toString(), QStringLiteral("default.example.org"));

    account->setPresence(protocol.presence(VeskPresence::Invisible, QStringLiteral("hidden")));
    // setPresence alone writes no last presence.
    QVERIFY(!storedValue("bob", "test", QStringLiteral("presence/last/type")).isValid());

    // Any other write takes both along.
    account->setRememberPassword(true);
    QCOMPARE(storedValue("bob", "test", server).toString(), QStringLiteral("chat.example.org"));
    QCOMPARE(storedValue("bob", "test", QStringLiteral("presence/last/type")).toString(), QStringLiteral("invisible"));
    QCOMPARE(storedValue("bob", "test", QStringLiteral("presence/last/description")).toString(),
             QStringLiteral("hidden"));

    // An unknown id is added as an empty field and listed from then on.
    QVERIFY(account->getAccountSetting(QStringLiteral("proxy")).getText().isEmpty());
    // Asking for an unknown id creates the field, so the count goes from 2 to 3.
    QCOMPARE(account->getAccountSettings().size(), 3);

    // Enabling an enabled account writes nothing; a change does.
    QVERIFY(QFile::remove(accountFile("bob", "test")));
    // With the file removed first, any write would show up as the file reappearing.
    account->setEnabled(true);
    QVERIFY(!QFile::exists(accountFile("bob", "test")));
    account->setEnabled(false);
    QCOMPARE(storedValue("bob", "test", QStringLiteral("enabled")).toBool(), false);
}

// Covers what setPresence does in each state. An Extra flag is ignored. On an offline account it
// calls loginAccount, announces the change and arms the 4000 ms retry. The same presence again is
// ignored. On a logged-in account it only forwards the change through changePresence. Also covers
// the default presence, the resource suffix and which default presences are accepted.
void TestAccounts::presenceRules()
{
    Protocol protocol;
    protocol.registerProtocol();
    Listener listener(QStringLiteral("Listener"));
    QVERIFY(listener.connectTo(QStringLiteral("Test"), QStringLiteral("account_presence_changed")));
    VeskAccountConnection *account = protocol.create(QStringLiteral("bob"));

    QVERIFY(!account->getDesiredPresence().isValid());
    // Before any login the presence is Unavailable with no description.
    QCOMPARE(account->getPresence(), protocol.presence(VeskPresence::Unavailable));
    // No last presence yet: the default one stands in.
    QCOMPARE(account->getLastPresence(), protocol.presence(VeskPresence::Away, QStringLiteral("later")));

    // An Extra presence reaches neither the protocol nor the retry machinery.
    account->setPresence(VeskPresence::Extra, QStringLiteral("ignored"));
    QVERIFY(protocol.calls.isEmpty());

    const VeskPresence available = protocol.presence(VeskPresence::Available, QStringLiteral("hi"));
    account->setPresence(available);
    QCOMPARE(protocol.calls, QStringList {"loginAccount"});
    QCOMPARE(listener.log->size(), 1);
    // The retry timer is armed by the login attempt itself, not by a failure.
    QVERIFY(state(account)->retryTimer->isActive());
    QCOMPARE(state(account)->retryTimer->interval(), 4000);
    QVERIFY(!state(account)->retryPending);
    // The same presence again does nothing at all.
    account->setPresence(available);
    QCOMPARE(protocol.calls.size(), 1);
    // While logging in, getPresence keeps the Unavailable flag but already shows the requested
    // description.
    QCOMPARE(account->getPresence(), protocol.presence(VeskPresence::Unavailable, QStringLiteral("hi")));

    protocol.accountLoggedIn(account);
    QVERIFY(account->isLoggedIn());
    QCOMPARE(account->getPresence(), available);
    QVERIFY(account->getLoginTime().isValid());
    // A login resets the delay to 2500. retryDelayStopsGrowing counts up from this value.
    QCOMPARE(state(account)->retryDelay, 2500);
    // Nothing names an avatar file yet: the protocol is asked for it.
    QCOMPARE(protocol.count("getAccountAvatar"), 1);

    // While logged in a new presence only goes to the server.
    protocol.calls.clear();
    const VeskPresence away = protocol.presence(VeskPresence::Away, QStringLiteral("brb"));
    // The presence is named by its id string, "away", and is resolved through the protocol's
    // presence types.
    account->setPresence(QStringLiteral("away"), QStringLiteral("brb"));
    QCOMPARE(protocol.calls, QStringList {"changePresence"});
    QCOMPARE(account->getDesiredPresence(), away);

    account->logoutAccount();
    // Logging out sets the desired presence to Unavailable and keeps the presence it replaced as
    // the last one.
    QCOMPARE(account->getDesiredPresence().getFlag(), VeskPresence::Unavailable);
    QCOMPARE(account->getLastPresence(), away);

    QCOMPARE(account->getUidWithResource(), QStringLiteral("bob"));
    // After a resource is set, the uid shows it after a slash.
    protocol.accountResourceChanged(account, QStringLiteral("desk"));
    QCOMPARE(account->getUidWithResource(), QStringLiteral("bob/desk"));

    // An invalid presence and one built by another protocol are both refused, so the default stays
    // Away. A valid presence of this protocol is written to the file at once.
    account->setDefaultPresence(VeskPresence());
    Protocol other(QStringLiteral("Other"));
    account->setDefaultPresence(other.presence(VeskPresence::Invisible));
    QCOMPARE(account->getDefaultPresence().getId(), QStringLiteral("away"));
    account->setDefaultPresence(protocol.presence(VeskPresence::Invisible));
    QCOMPARE(storedValue("bob", "test", QStringLiteral("presence/default/type")).toString(),
             QStringLiteral("invisible"));
}

void TestAccounts::neededPresence()
{
    Protocol protocol;
    protocol.registerProtocol();
    VeskAccountConnection *account = protocol.create(QStringLiteral("bob"));
    const VeskPresence invisible = protocol.presence(VeskPresence::Invisible, QStringLiteral("gone"));
    // Sets invisible with "gone" as the last presence, left in place by the logout below.
    account->setPresence(invisible);
    account->logoutAccount();

    // By default the needed presence is the default presence as it stands.
    QCOMPARE(account->getNeededPresence(), protocol.presence(VeskPresence::Away, QStringLiteral("later")));
    account->setRestoreLastDescription(true);
    // restoreLastDescription puts the last description on the default type.
    QCOMPARE(account->getNeededPresence(), protocol.presence(VeskPresence::Away, QStringLiteral("gone")));
    account->setRestoreLastPresence(true);
    // restoreLastPresence takes the whole last presence, type and description.
    QCOMPARE(account->getNeededPresence(), invisible);

    // Read back from the file, a presence type the protocol does not know is unavailable.
    protocol.unregisterProtocol();
    // The temporary writes the file when it goes.
    QSettings(accountFile("bob", "test"), QSettings::IniFormat)  // clazy:exclude=writing-to-temporary
        .setValue(QStringLiteral("presence/default/type"), QStringLiteral("sleeping"));
    // Reloading reads the edited file. The type "sleeping", unknown to the protocol, becomes
    // Unavailable, while the last presence comes back as it was written.
    protocol.registerProtocol();
    account = accounts()->getAccount(QStringLiteral("bob"), QStringLiteral("test"));
    QCOMPARE(account->getDefaultPresence(), protocol.presence(VeskPresence::Unavailable));
    QCOMPARE(account->getLastPresence(), invisible);
}

// setPresence on an offline account calls loginAccount, whose reaction opens the socket. After the
// connect the protocol gets socketConnected. The account is still not logged in, because only the
// protocol can say so, and the 20000 ms login timer is running.
void TestAccounts::offlineSetPresenceLogsInAndArmsRetry()
{
    VeskScriptedPeer peer;
    QVERIFY(peer.listen());
    Protocol protocol;
    protocol.registerProtocol();
    protocol.connectOnLogin(peer.port());
    VeskAccountConnection *account = protocol.create(QStringLiteral("bob"));
    QSignalSpy accepted(&peer, &VeskScriptedPeer::connectionAccepted);

    account->setPresence(VeskPresence::Available, QString());
    QCOMPARE(protocol.calls, QStringList {"loginAccount"});
    QVERIFY(state(account)->retryTimer->isActive());
    QCOMPARE(state(account)->retryTimer->interval(), 4000);

    // wait() spins the event loop until the peer accepts the connection.
    QVERIFY(accepted.wait());
    QTRY_COMPARE(protocol.count("socketConnected"), 1);
    QVERIFY(account->isConnectedToHost());
    QVERIFY(!account->isLoggedIn());
    QVERIFY(state(account)->loginTimer->isActive());
    QCOMPARE(state(account)->loginTimer->interval(), 20000);
}

// A peer that accepts and never answers. The connection is closed about one login timeout after
// socketConnected, within a tolerance of one tenth. socketDisconnected follows, and then an
// automatic retry makes a second connection.
void TestAccounts::silentPeerIsDroppedAfterLoginTimeout()
{
    // Long enough for a loopback connect to finish before the first retry.
    VeskTimeScale::setFactor(0.05);
    VeskScriptedPeer peer;
    QVERIFY(peer.listen());
    Protocol protocol;
    protocol.registerProtocol();
    QElapsedTimer sinceConnected;
    // Starting the clock on socketConnected means the closing time is measured from the same point
    // the login timer starts.
    protocol.reaction = [&](const QString &call, VeskAccountConnection *connection) {
        if (call == QLatin1String("loginAccount"))
            connection->connectToHost(QStringLiteral("127.0.0.1"), peer.port());
        else if (call == QLatin1String("socketConnected"))
            sinceConnected.start();
    };
    VeskAccountConnection *account = protocol.create(QStringLiteral("bob"));
    QSignalSpy closed(&peer, &VeskScriptedPeer::connectionClosed);

    account->setPresence(VeskPresence::Available, QString());
    QVERIFY(closed.wait());
    QVERIFY(sinceConnected.isValid());
    // The bound is nine tenths of the scaled login timeout, so a timer that fires slightly early
    // still passes.
    QVERIFY2(sinceConnected.elapsed() >= VeskTimeScale::interval(20000) * 9 / 10,
             qPrintable(QString::number(sinceConnected.elapsed())));
    QTRY_COMPARE(protocol.count("socketDisconnected"), 1);
    // The drop arms a retry, which logs in again.
    QTRY_COMPARE(peer.connectionCount(), 2);
    // Two logins: the one setPresence asked for and the retry after the drop.
    QCOMPARE(protocol.count("loginAccount"), 2);
}

// Against a refusing port, each failure leads to the next attempt. The delay read at each
// loginAccount grows by 1000 from 4000: 4000, 5000, 6000, 7000, 8000. Timestamps show that
// attempts are spaced by the delays, not doubled up.
void TestAccounts::refusedPortRetriesInOneGrowingChain()
{
    VeskTimeScale::setFactor(0.02);
    const quint16 port = vesk_refusingPort();
    QVERIFY(port);
    Protocol protocol;
    protocol.registerProtocol();
    QList<int> delays;
    QList<qint64> times;
    QElapsedTimer clock;
    clock.start();
    protocol.reaction = [&](const QString &call, VeskAccountConnection *connection) {
        if (call != QLatin1String("loginAccount"))
            return;
        // The value read here is the delay armed for the wait after this attempt. That is why the
        // gap loop pairs gap i with delay i-1.
        delays << state(connection)->retryDelay;
        times << clock.elapsed();
        connection->connectToHost(QStringLiteral("127.0.0.1"), port);
    };
    VeskAccountConnection *account = protocol.create(QStringLiteral("bob"));

    account->setPresence(VeskPresence::Available, QString());
    QTRY_COMPARE_WITH_TIMEOUT(delays.size(), 5, 10000);
    QCOMPARE(delays, QList<int>({4000, 5000, 6000, 7000, 8000}));
    // One chain: each attempt waits the whole delay after the one before.
    for (int i = 1; i < times.size(); ++i) {
        // Example: the gap between attempts 1 and 2 must reach nine tenths of the scaled 4000.
        const qint64 gap = times.at(i) - times.at(i - 1);
        QVERIFY2(gap >= VeskTimeScale::interval(delays.at(i - 1)) * 9 / 10,
                 qPrintable(QStringLiteral("attempt %1 after %2 ms").arg(i).arg(gap)));
    }
    QVERIFY(protocol.count("socketError") >= 4);
    // Still failing after five attempts, so a retry is pending.
    QVERIFY(state(account)->retryPending);
}

// Calls tryReconnect directly. Each call adds 1000 to the delay and logs in again, up to a cap of
// 25000: from 24000 one call reaches 25000 and the next stays there. A login resets the delay to
// 2500, so the first retry after the logout gives 3500.
void TestAccounts::retryDelayStopsGrowing()
{
    Protocol protocol;
    protocol.registerProtocol();
    VeskAccountConnection *account = protocol.create(QStringLiteral("bob"));
    account->setPresence(VeskPresence::Available, QString());
    VeskAccountConnectionPrivate *connection = state(account);

    connection->retryDelay = 24000;
    connection->tryReconnect();
    QCOMPARE(connection->retryDelay, 25000);
    connection->tryReconnect();
    QCOMPARE(connection->retryDelay, 25000);
    // Three logins: the one from setPresence and the two retries.
    QCOMPARE(protocol.count("loginAccount"), 3);

    // After a login the delays start again from 2500.
    protocol.accountLoggedIn(account);
    protocol.accountLoggedOut(account);
    connection->tryReconnect();
    QCOMPARE(connection->retryDelay, 3500);

    // No retry while the account is meant to be offline.
    account->setPresence(VeskPresence::Unavailable, QString());
    // With Unavailable desired, tryReconnect neither logs in nor leaves a retry pending.
    connection->tryReconnect();
    QCOMPARE(protocol.count("loginAccount"), 4);
    QVERIFY(!connection->retryPending);
}

// Three ways to fail before any connection exists, each with the phrase its notification must
// contain.
void TestAccounts::unreachableServerIsToldOncePerRun_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("reason");
    QTest::newRow("refused") << "refusing"
                             << "the server refused the connection";
    QTest::newRow("no such name") << "nonexistent.invalid"
                                  << "no server has this name";
    QTest::newRow("silent") << "silent"
                            << "the server did not answer in time";
}

// A server that cannot be reached is named with the reason, once for a run of attempts,
// whichever protocol's account it is: the account connection tells it.
void TestAccounts::unreachableServerIsToldOncePerRun()
{
    QFETCH(QString, server);
    QFETCH(QString, reason);
    // Scales every account timer down to a fiftieth, so several retries fit within the macros'
    // 20000 ms waits.
    VeskTimeScale::setFactor(0.02);
    FailingServers servers;
    QVERIFY(servers.listen());
    // Records the calls made to the core's post_notification, which is where the account
    // connection reports an unreachable server.
    VeskBusListeners core(coreId);
    core.listen({QStringLiteral("post_notification")});
    Protocol protocol;
    protocol.registerProtocol();
    protocol.reaction = [&](const QString &call, VeskAccountConnection *connection) {
        if (call == QLatin1String("loginAccount"))
            servers.connect(connection, server);
    };
    VeskAccountConnection *account = protocol.create(QStringLiteral("bob"));
    const auto told = [&] { return core.calls(QStringLiteral("post_notification")); };

    for (int run = 1; run <= 2; ++run) {
        account->setPresence(VeskPresence::Available, QString());
        // Run n must end with n notifications in total: one for the first run, one more for the
        // second.
        QTRY_COMPARE_WITH_TIMEOUT(told().size(), run, 20000);
        // Further failed attempts of the same run tell nothing more.
        const int attempts = protocol.count("loginAccount");
        QTRY_VERIFY_WITH_TIMEOUT(protocol.count("loginAccount") >= attempts + 2, 20000);
        QCOMPARE(told().size(), run);
        // Argument 0 is the notification kind and argument 2 its text, which must name the account
        // and the reason.
        const QList<VeskArg> args = told().constLast().args;
        QCOMPARE(args.value(0).toString(), QStringLiteral("error_notify"));
        const QString text = args.value(2).toString();
        QVERIFY2(text.contains(QStringLiteral("bob")) && text.contains(reason), qPrintable(text));
        // Offline ends the run: the next one is told afresh.
        account->setPresence(VeskPresence::Unavailable, QString());
    }
}

// Four ways a run of failures ends: a successful login, or the user setting a status, a password
// or the options.
void TestAccounts::alternatingErrorsAreToldOncePerRun_data()
{
    QTest::addColumn<QString>("runEnd");
    QTest::newRow("login succeeds") << "login";
    QTest::newRow("user sets a status") << "status";
    QTest::newRow("user changes the password") << "password";
    QTest::newRow("user changes the options") << "options";
}

// A flapping network fails each attempt for another reason: the run is still told once,
// and only a login or something the user does starts a new one.
void TestAccounts::alternatingErrorsAreToldOncePerRun()
{
    // Failure reasons cycle with the attempt number as (attempt - 1) % 4. Attempt 1 fails at name
    // lookup, 2 on silence, 3 at name lookup, 4 on refusal, 6 on silence again. Only the "login"
    // row sends attempt 5 to the welcoming peer. After the run ends, a second notification must
    // arrive and then stay the only new one over four more attempts.
    QFETCH(QString, runEnd);
    VeskTimeScale::setFactor(0.02);
    FailingServers servers;
    QVERIFY(servers.listen());
    VeskScriptedPeer welcoming;
    // Its script is only a close, so a login on it is followed by the end of the connection, and
    // the attempts after it fail again.
    welcoming.close();
    QVERIFY(welcoming.listen());
    VeskBusListeners core(coreId);
    core.listen({QStringLiteral("post_notification")});
    Protocol protocol;
    protocol.registerProtocol();
    // Name not found, timed out, name not found, refused, over and over; the fifth attempt
    // of the "login" row gets through.
    const QStringList failures {"nonexistent.invalid", "silent", "nonexistent.invalid", "refusing"};
    QString server;
    int logins = 0;
    // socketConnected from the welcoming peer logs the account in from inside the reaction, the
    // way a protocol would after a successful handshake.
    protocol.reaction = [&](const QString &call, VeskAccountConnection *connection) {
        if (call == QLatin1String("socketConnected") && server == QLatin1String("welcoming")) {
            ++logins;
            protocol.accountLoggedIn(connection);
            return;
        }
        if (call != QLatin1String("loginAccount"))
            return;
        const int attempt = protocol.count("loginAccount");
        // Example: in any row other than "login", attempt 5 takes failures.at(0), the name lookup
        // again.
        server = runEnd == QLatin1String("login") && attempt == 5 ? QStringLiteral("welcoming")
                                                                  : failures.at((attempt - 1) % 4);
        if (server == QLatin1String("welcoming"))
            connection->connectToHost(QStringLiteral("127.0.0.1"), welcoming.port());
        else
            servers.connect(connection, server);
    };
    VeskAccountConnection *account = protocol.create(QStringLiteral("bob"));
    const auto told = [&] { return core.calls(QStringLiteral("post_notification")); };

    account->setPresence(VeskPresence::Available, QString());
    QTRY_COMPARE_WITH_TIMEOUT(protocol.count("loginAccount"), 5, 20000);
    // Five attempts and one notification, carrying the first run's first reason.
    QCOMPARE(told().size(), 1);
    QVERIFY2(told().constFirst().args.value(2).toString().contains(QStringLiteral("no server has this name")),
             qPrintable(told().constFirst().args.value(2).toString()));

    if (runEnd == QLatin1String("status")) {
        account->setPresence(VeskPresence::Away, QString());
    } else if (runEnd == QLatin1String("password")) {
        account->setPassword(QStringLiteral("new secret"));
    } else if (runEnd == QLatin1String("options")) {
        // Changing the server field and setting the list back counts as the user changing the
        // options.
        QList<VeskField> options = account->getAccountSettings();
        for (VeskField &field : options) {
            if (field.getId() == QLatin1String("server"))
                field.setText(QStringLiteral("other.example.org"));
        }
        account->setAccountSettings(options);
    } else {
        // In the "login" row nothing is done by hand: the fifth attempt's login ends the run.
        QTRY_COMPARE_WITH_TIMEOUT(logins, 1, 20000);
    }
    // The next run is told once again, however its reasons alternate.
    QTRY_COMPARE_WITH_TIMEOUT(told().size(), 2, 20000);
    // Four more attempts after the second notification must add nothing.
    const int attempts = protocol.count("loginAccount");
    QTRY_VERIFY_WITH_TIMEOUT(protocol.count("loginAccount") >= attempts + 4, 20000);
    QCOMPARE(told().size(), 2);
}

// Whether the server ends the session right after the login, or after a session made to look an
// hour long.
void TestAccounts::sessionsTheServerEnds_data()
{
    QTest::addColumn<bool>("lasted");
    QTest::newRow("ended soon after the login") << false;
    QTest::newRow("ended after an hour") << true;
}

// A server that lets the account in and ends each session with an error: a session ended at
// once is one more failed attempt of the run before it, told once and retried at the growing
// pause; a session that lasted starts a run of its own from the short pause.
void TestAccounts::sessionsTheServerEnds()
{
    // Drives the cycle by hand. tryReconnect stands for one failed attempt, and
    // accountSessionRefused for the server ending the session with an error. Without the time
    // shift a session ends immediately and belongs to the failed run before it; with the shift it
    // starts a run of its own.
    QFETCH(bool, lasted);
    VeskBusListeners core(coreId);
    core.listen({QStringLiteral("post_notification")});
    Protocol protocol;
    protocol.registerProtocol();
    VeskAccountConnection *account = protocol.create(QStringLiteral("bob"));
    VeskAccountConnectionPrivate *connection = state(account);
    account->setPresence(VeskPresence::Available, QString());
    // A failed attempt before the first login.
    connection->tryReconnect();
    for (int session = 1; session <= 3; ++session) {
        // The delay grown by the failed attempts, taken before this session's login.
        const int delayBeforeLogin = connection->retryDelay;
        protocol.accountLoggedIn(account);
        // Moves the recorded login time back 3600 × 1000 ms, so the end looks an hour after the
        // login.
        if (lasted)
            connection->loginMoment -= 3600 * 1000;
        // The protocol base reports whether it handled the refusal; here it must.
        QVERIFY(protocol.accountSessionRefused(account, QStringLiteral("the server is shutting down")));
        protocol.accountLoggedOut(account);
        // Short sessions belong to the run of the first failure, so one notification stays the
        // total. Each lasting session starts its own run, so session n leaves n notifications.
        QCOMPARE(core.calls(QStringLiteral("post_notification")).size(), lasted ? session : 1);
        // A lasting session leaves the short delay after login. A short one keeps the grown delay,
        // so the next pause does not drop back to the start.
        QCOMPARE(connection->retryDelay,
                 lasted ? int(VeskAccountConnectionPrivate::retryDelayAfterLogin) : delayBeforeLogin);
        connection->tryReconnect();
    }
}

// The server either closes the connection or sends BYE, after which the client closes.
void TestAccounts::sessionsClosedAtOnceRetryWithGrowingPauses_data()
{
    QTest::addColumn<bool>("closedByTheServer");
    QTest::newRow("the server closes the connection") << true;
    QTest::newRow("the server ends the stream without an error") << false;
}

// A server that lets the account in and ends the session at once, without a stream error:
// each such session is one more failed attempt, so the pauses keep growing as they do
// while the server cannot be reached at all.
void TestAccounts::sessionsClosedAtOnceRetryWithGrowingPauses()
{
    // The peer sends WELCOME and waits for LOGGED IN; the reaction logs in on WELCOME and writes
    // that line. Four attempts must show the delays 4000, 5000, 6000, 7000, exactly as with an
    // unreachable server. No notification is posted, and the desired presence stays Available.
    QFETCH(bool, closedByTheServer);
    VeskTimeScale::setFactor(0.05);
    VeskScriptedPeer peer;
    peer.send("WELCOME").expect("LOGGED IN");
    if (closedByTheServer)
        peer.close();
    else
        peer.send("BYE");
    QVERIFY(peer.listen());
    VeskBusListeners core(coreId);
    core.listen({QStringLiteral("post_notification")});
    Protocol protocol;
    protocol.registerProtocol();
    QList<int> delays;
    QList<qint64> times;
    QElapsedTimer clock;
    clock.start();
    protocol.reaction = [&](const QString &call, VeskAccountConnection *connection) {
        if (call == QLatin1String("loginAccount")) {
            delays << state(connection)->retryDelay;
            times << clock.elapsed();
            connection->connectToHost(QStringLiteral("127.0.0.1"), peer.port());
        } else if (call == QLatin1String("socketReadyRead") && protocol.received.endsWith("WELCOME")) {
            protocol.accountLoggedIn(connection);
            protocol.writeData(connection, QByteArrayLiteral("LOGGED IN"), -1);
        } else if (call == QLatin1String("socketReadyRead") && protocol.received.endsWith("BYE")) {
            // The end of the stream: the client closes its side.
            connection->disconnectFromHost();
        }
    };
    VeskAccountConnection *account = protocol.create(QStringLiteral("bob"));

    account->setPresence(VeskPresence::Available, QString());
    QTRY_COMPARE_WITH_TIMEOUT(delays.size(), 4, 20000);
    // At least three sessions got as far as the welcome, so the delays grew after logins, not only
    // after failed connects.
    QVERIFY(protocol.received.count("WELCOME") >= 3);
    QCOMPARE(delays, QList<int>({4000, 5000, 6000, 7000}));
    for (int i = 1; i < times.size(); ++i) {
        const qint64 gap = times.at(i) - times.at(i - 1);
        QVERIFY2(gap >= VeskTimeScale::interval(delays.at(i - 1)) * 9 / 10,
                 qPrintable(QStringLiteral("attempt %1 after %2 ms").arg(i + 1).arg(gap)));
    }
    // A closed session has nothing to tell beyond its status.
    QVERIFY(core.calls(QStringLiteral("post_notification")).isEmpty());
    QCOMPARE(account->getDesiredPresence().getFlag(), VeskPresence::Available);
}

// An authorization error stops automatic retries. The armed retry still fires but makes no login,
// reconnectAllowed is cleared, and the error is announced once. A presence the user sets still
// logs in. An empty password keeps retries off, while a non-empty one turns them on again, after
// which a drop by the server is retried automatically.
void TestAccounts::authorizationErrorStopsRetriesUntilPasswordSet()
{
    // Long enough for a loopback connect to finish before the first retry.
    VeskTimeScale::setFactor(0.05);
    VeskScriptedPeer peer;
    QVERIFY(peer.listen());
    Protocol protocol;
    protocol.registerProtocol();
    bool reject = true;
    // While reject is set, each connection reports an authorization error and closes from the
    // client side.
    protocol.reaction = [&](const QString &call, VeskAccountConnection *connection) {
        if (call == QLatin1String("loginAccount")) {
            connection->connectToHost(QStringLiteral("127.0.0.1"), peer.port());
        } else if (call == QLatin1String("socketConnected") && reject) {
            protocol.accountAuthorizationError(connection);
            connection->disconnectFromHost();
        }
    };
    Listener listener(QStringLiteral("Listener"));
    QVERIFY(listener.connectTo(QStringLiteral("Test"), QStringLiteral("account_authorization_error")));
    VeskAccountConnection *account = protocol.create(QStringLiteral("bob"));
    QTimer *retryTimer = state(account)->retryTimer;
    QSignalSpy retries(retryTimer, &QTimer::timeout);

    // The retry armed by the drop finds the account without permission and stops.
    account->setPresence(VeskPresence::Available, QString());
    // Waits until the single drop has happened and the retry timer is idle again.
    QTRY_VERIFY(protocol.count("socketDisconnected") == 1 && !retryTimer->isActive());
    QCOMPARE(listener.log->size(), 1);
    // The timer did fire, but found no permission and started no login.
    QVERIFY(retries.count() >= 1);
    QCOMPARE(protocol.count("loginAccount"), 1);
    QVERIFY(!state(account)->reconnectAllowed);

    // The user may still ask for a login.
    account->setPresence(VeskPresence::Away, QString());
    QTRY_VERIFY(protocol.count("socketDisconnected") == 2 && !retryTimer->isActive());
    QCOMPARE(protocol.count("loginAccount"), 2);

    // An empty password does not restore permission.
    account->setPassword(QString());
    QVERIFY(!state(account)->reconnectAllowed);
    account->setPassword(QStringLiteral("better"));
    QVERIFY(state(account)->reconnectAllowed);
    reject = false;
    account->setPresence(VeskPresence::Available, QString());
    QTRY_COMPARE(peer.connectionCount(), 3);
    QTRY_COMPARE(protocol.count("socketConnected"), 3);
    // Now a drop by the server is retried by itself.
    peer.closeNow();
    // Four logins: three asked for by the user and one automatic retry after closeNow.
    QTRY_COMPARE(protocol.count("loginAccount"), 4);
    QTRY_COMPARE(peer.connectionCount(), 4);
}

// A password that is not remembered is not written to the file, so the reloaded account has none
// and reconnecting is not allowed. After one refused connect, the retry timer fires and stops
// without another loginAccount.
void TestAccounts::accountWithoutStoredPasswordNeverRetries()
{
    // Scaled down to a hundredth, so the 4000 ms retry fires well within QTRY's wait.
    VeskTimeScale::setFactor(0.01);
    Protocol protocol;
    protocol.registerProtocol();
    QVERIFY(protocol.create(QStringLiteral("bob"), QStringLiteral("secret"), false));
    QVERIFY(storedValue("bob", "test", QStringLiteral("password")).toString().isEmpty());
    protocol.unregisterProtocol();
    protocol.registerProtocol();
    VeskAccountConnection *account = accounts()->getAccount(QStringLiteral("bob"), QStringLiteral("test"));
    QVERIFY(account);
    QVERIFY(account->getPassword().isEmpty());
    QVERIFY(!state(account)->reconnectAllowed);

    protocol.connectOnLogin(vesk_refusingPort());
    QTimer *retryTimer = state(account)->retryTimer;
    QSignalSpy retries(retryTimer, &QTimer::timeout);
    account->setPresence(VeskPresence::Available, QString());
    // The timeout shows the timer did fire; the count of one loginAccount below shows it did
    // nothing.
    QTRY_VERIFY(protocol.count("socketError") == 1 && retries.count() >= 1 && !retryTimer->isActive());
    QCOMPARE(protocol.count("loginAccount"), 1);
}

// With pingSeconds 1, a login starts a ping timer at the scaled 1000 ms. Logging out deletes the
// timer, and a ping() called directly while logged out is not passed to the protocol.
void TestAccounts::loginStartsPingsAndLogoutStopsThem()
{
    // Long enough for a loopback connect to finish before the first retry.
    VeskTimeScale::setFactor(0.05);
    VeskScriptedPeer peer;
    QVERIFY(peer.listen());
    Protocol protocol;
    protocol.registerProtocol();
    protocol.pingSeconds = 1;
    // Each ping writes only the first 5 bytes of "PING\nnot this", so the peer receives "PING\n"
    // and never "not this".
    protocol.reaction = [&](const QString &call, VeskAccountConnection *connection) {
        if (call == QLatin1String("loginAccount"))
            connection->connectToHost(QStringLiteral("127.0.0.1"), peer.port());
        else if (call == QLatin1String("ping"))
            protocol.writeData(connection, QByteArray("PING\nnot this"), 5);
    };
    VeskAccountConnection *account = protocol.create(QStringLiteral("bob"));
    account->setPresence(VeskPresence::Available, QString());
    QTRY_COMPARE(protocol.count("socketConnected"), 1);

    QElapsedTimer clock;
    clock.start();
    protocol.accountLoggedIn(account);
    QTimer *pingTimer = state(account)->pingTimer;
    QVERIFY(pingTimer);
    QCOMPARE(pingTimer->interval(), VeskTimeScale::interval(1000));
    QTRY_VERIFY(peer.received().count("PING\n") >= 3);
    // Three pings took at least about three intervals, so they were spread out rather than sent in
    // one burst.
    QVERIFY(clock.elapsed() >= 3 * VeskTimeScale::interval(1000) * 9 / 10);
    QVERIFY(!peer.received().contains("not this"));

    protocol.accountLoggedOut(account);
    // The ping timer is gone, not just stopped.
    QVERIFY(!state(account)->pingTimer);
    QVERIFY(!account->isLoggedIn());
    // A ping that is due anyway is not sent while logged out.
    const int pings = protocol.count("ping");
    state(account)->ping();
    QCOMPARE(protocol.count("ping"), pings);
}

// With no protocol ping interval, no timer is made. With 30 seconds the timer runs at 30000. A
// later login with 0 keeps the running timer, while one with 30 replaces it, and the QPointer
// shows the old timer being deleted.
void TestAccounts::pingIntervalOfTheProtocol()
{
    Protocol protocol;
    protocol.registerProtocol();
    VeskAccountConnection *account = protocol.create(QStringLiteral("bob"));

    protocol.accountLoggedIn(account);
    QVERIFY(!state(account)->pingTimer);

    protocol.pingSeconds = 30;
    protocol.accountLoggedIn(account);
    QPointer<QTimer> first = state(account)->pingTimer;
    QVERIFY(first);
    QVERIFY(first->isActive());
    QCOMPARE(first->interval(), 30000);

    // A protocol without pings leaves a running timer alone; with pings a fresh one
    // replaces it.
    protocol.pingSeconds = 0;
    protocol.accountLoggedIn(account);
    QCOMPARE(state(account)->pingTimer, first.data());
    protocol.pingSeconds = 30;
    protocol.accountLoggedIn(account);
    QVERIFY(state(account)->pingTimer != first.data());
    // QTRY allows for the old timer being deleted on a later pass of the event loop.
    QTRY_VERIFY(!first);
}

// Bytes from the peer reach the protocol's received buffer. The node the protocol writes reaches
// the peer, whose script finishes once it sees "<presence".
void TestAccounts::socketBytesPassThroughTheProtocol()
{
    VeskScriptedPeer peer;
    peer.send("hello").expect("<presence");
    QVERIFY(peer.listen());
    Protocol protocol(QStringLiteral("Xml"));
    protocol.registerProtocol();
    protocol.connectOnLogin(peer.port());
    VeskAccountConnection *account = protocol.create(QStringLiteral("bob"));
    QSignalSpy finished(&peer, &VeskScriptedPeer::scriptFinished);

    account->setPresence(VeskPresence::Available, QString());
    QTRY_COMPARE(protocol.received, QByteArray("hello"));
    protocol.writeData(account, VeskXmlNode(QStringLiteral("presence")));
    QVERIFY(finished.wait());
}

// Disabling a logged-in account first logs it out through changePresence and announces
// account_logged_out. It then announces account_disabled while the object still exists but is no
// longer listed. An unknown id announces nothing. The description remains, the file gets
// enabled=false, and there is no main account until the account is enabled and read back.
void TestAccounts::disablingLoggedInAccountLogsOutFirst()
{
    Protocol protocol;
    protocol.registerProtocol();
    VeskAccountConnection *account = protocol.create(QStringLiteral("Bob"));
    account->setPresence(VeskPresence::Available, QString());
    protocol.accountLoggedIn(account);
    protocol.calls.clear();

    const auto log = std::make_shared<VeskBusRecorder::Log>();
    Listener loggedOut(QStringLiteral("LoggedOut"), log);
    Listener disabled(QStringLiteral("Disabled"), log);
    QVERIFY(loggedOut.connectTo(QStringLiteral("Test"), QStringLiteral("account_logged_out")));
    QVERIFY(disabled.connectTo(coreId, QStringLiteral("account_disabled")));
    // Checks run inside the announcement: the object is still usable but no longer listed.
    disabled.reaction = [](VeskBusRecorder *, const QString &, QList<VeskArg> &args) {
        // Still alive, and no longer listed.
        QCOMPARE(args.at(0).toAccount()->getUid(), QStringLiteral("Bob"));
        QVERIFY(!accounts()->getAccount(QStringLiteral("bob"), QStringLiteral("test")));
    };

    accounts()->disableAccount(QStringLiteral("nobody"), QStringLiteral("test"));
    QVERIFY(log->isEmpty());
    accounts()->disableAccount(QStringLiteral("BOB"), QStringLiteral("TEST"));
    // Both listeners write into one log, so its order is the order of the two signals.
    QCOMPARE(loggedOut.order(), QStringList({"LoggedOut", "Disabled"}));
    // Logged out through the protocol; on a disabled account the drop is only announced.
    QCOMPARE(protocol.calls, QStringList {"changePresence"});
    QCOMPARE(idsOf(accounts()->getDisabledAccountsInfo()), QStringList {"Bob"});
    QCOMPARE(storedValue("bob", "test", QStringLiteral("enabled")).toBool(), false);
    // The only account is disabled, so no main account is left.
    QVERIFY(!accounts()->getMainAccount());

    // Enabled again, it is read from its file.
    accounts()->enableAccount(QStringLiteral("bob"), QStringLiteral("test"));
    // Enabling loads the account back from its file as a new connection, which becomes the main
    // account again.
    VeskAccountConnection *again = accounts()->getAccount(QStringLiteral("bob"), QStringLiteral("test"));
    QVERIFY(again);
    QVERIFY(again->isEnabled());
    QCOMPARE(accounts()->getMainAccount(), again);
    QVERIFY(accounts()->getDisabledAccountsInfo().isEmpty());
}

// A bus receiver disables the account while its logout is being announced after the server dropped
// the connection. The account is deleted inside its own callback, the protocol never gets
// socketDisconnected, and the description stays, as disabled.
void TestAccounts::accountDisabledByAReceiverOfItsLogout()
{
    VeskScriptedPeer peer;
    QVERIFY(peer.listen());
    Protocol protocol;
    protocol.registerProtocol();
    protocol.connectOnLogin(peer.port());
    VeskAccountConnection *account = protocol.create(QStringLiteral("bob"));
    account->setPresence(VeskPresence::Available, QString());
    QTRY_COMPARE(protocol.count("socketConnected"), 1);
    protocol.accountLoggedIn(account);

    Listener listener(QStringLiteral("Listener"));
    QVERIFY(listener.connectTo(QStringLiteral("Test"), QStringLiteral("account_logged_out")));
    // The receiver deletes the account while the account's own logout announcement is still
    // running.
    listener.reaction = [](VeskBusRecorder *, const QString &, QList<VeskArg> &) {
        accounts()->disableAccount(QStringLiteral("bob"), QStringLiteral("test"));
    };
    // The server drops the connection; the connection goes away inside its own callback.
    peer.closeNow();
    QTRY_VERIFY(!accounts()->getAccount(QStringLiteral("bob"), QStringLiteral("test")));
    // Zero: the deleted connection did not go on to tell the protocol about the drop.
    QCOMPARE(protocol.count("socketDisconnected"), 0);
    QCOMPARE(idsOf(accounts()->getDisabledAccountsInfo()), QStringList {"bob"});
}

void TestAccounts::accountDisabledByAReceiverOfItsAnnouncement_data()
{
    QTest::addColumn<QString>("signal");
    QTest::newRow("logged in") << QStringLiteral("account_logged_in");
    QTest::newRow("authorization error") << QStringLiteral("account_authorization_error");
}

// The protocol base goes on with the connection after announcing it; a receiver that
// disables the account has deleted it by then.
void TestAccounts::accountDisabledByAReceiverOfItsAnnouncement()
{
    QFETCH(QString, signal);
    Protocol protocol;
    protocol.registerProtocol();
    VeskAccountConnection *account = protocol.create(QStringLiteral("bob"));
    Listener listener(QStringLiteral("Listener"));
    QVERIFY(listener.connectTo(QStringLiteral("Test"), signal));
    listener.reaction = [](VeskBusRecorder *, const QString &, QList<VeskArg> &) {
        accounts()->disableAccount(QStringLiteral("bob"), QStringLiteral("test"));
    };

    if (signal == QLatin1String("account_logged_in"))
        protocol.accountLoggedIn(account);
    else
        protocol.accountAuthorizationError(account);
    QVERIFY(!accounts()->getAccount(QStringLiteral("bob"), QStringLiteral("test")));
    // The avatar request that normally follows a login did not reach the deleted account.
    QCOMPARE(protocol.count("getAccountAvatar"), 0);
    QCOMPARE(idsOf(accounts()->getDisabledAccountsInfo()), QStringList {"bob"});
}

// removeAccount first disables the account, then announces account_removed with the uid and the
// protocol name as given, deletes the file and forgets the description. For an account nobody
// knows, only the removal is announced.
void TestAccounts::removeAccountForgetsItAndItsFile()
{
    Protocol protocol;
    protocol.registerProtocol();
    QVERIFY(protocol.create(QStringLiteral("Bob")));
    const auto log = std::make_shared<VeskBusRecorder::Log>();
    Listener disabled(QStringLiteral("Disabled"), log);
    Listener removed(QStringLiteral("Removed"), log);
    QVERIFY(disabled.connectTo(coreId, QStringLiteral("account_disabled")));
    QVERIFY(removed.connectTo(coreId, QStringLiteral("account_removed")));

    accounts()->removeAccount(QStringLiteral("Bob"), QStringLiteral("Test"));
    QCOMPARE(disabled.order(), QStringList({"Disabled", "Removed"}));
    // The removal carries the strings passed in, in their original letter case.
    QCOMPARE(log->at(1).args.at(0).toString(), QStringLiteral("Bob"));
    QCOMPARE(log->at(1).args.at(1).toString(), QStringLiteral("Test"));
    QVERIFY(!QFile::exists(accountFile("bob", "test")));
    QVERIFY(accounts()->getAccountsInfo(QString()).isEmpty());
    QVERIFY(!accounts()->getAccount(QStringLiteral("bob"), QStringLiteral("test")));

    // An account nobody knows is still announced.
    log->clear();
    accounts()->removeAccount(QStringLiteral("nobody"), QStringLiteral("Test"));
    QCOMPARE(disabled.order(), QStringList {"Removed"});
}

// main_account takes the form uid@@protocol in any letter case. If it names no loaded account or
// has three parts, the home network account, net under VeskNet, is chosen. If there is no home
// network account, an enabled account is.
void TestAccounts::mainAccountRule_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<bool>("homeNetwork");
    QTest::addColumn<QString>("expected");

    QTest::newRow("no setting: the home network account") << QString() << true << "net";
    QTest::newRow("named in any letter case") << "Other1@@OTHER" << true << "other1";
    QTest::newRow("names no loaded account") << "nobody@@other" << true << "net";
    QTest::newRow("three parts") << "other1@@other@@x" << true << "net";
    QTest::newRow("without a home network account: an enabled one") << QString() << false << "other1";
}

void TestAccounts::mainAccountRule()
{
    QFETCH(QString, setting);
    QFETCH(bool, homeNetwork);
    QFETCH(QString, expected);

    VeskSettingsManager::getInstance()->writeGlobalSetting(
        VeskField::lineEdit("", "main_account", setting.isEmpty() ? QStringLiteral("") : setting));
    Protocol home(QStringLiteral("VeskNet"));
    Protocol other(QStringLiteral("Other"));
    home.registerProtocol();
    other.registerProtocol();
    // No account is loaded yet, so there is no main account.
    QVERIFY(!accounts()->getMainAccount());

    QVERIFY(other.create(QStringLiteral("other1")));
    if (homeNetwork)
        QVERIFY(home.create(QStringLiteral("net")));
    // The rule is applied again as accounts are created, so a main account exists without any
    // further call.
    QVERIFY(accounts()->getMainAccount());
    QCOMPARE(accounts()->getMainAccount()->getUid(), expected);

    // The main account gone, the rule picks another one.
    const QString protocol = accounts()->getMainAccount()->getProtocolName();
    // In the homeNetwork rows two accounts exist, so the remaining one takes over after the main
    // account is disabled. Otherwise nothing is left and the main account is null.
    accounts()->disableAccount(expected, protocol);
    VeskAccountConnection *main = accounts()->getMainAccount();
    QCOMPARE(main != nullptr, homeNetwork);
    QVERIFY(!main || main->getUid() != expected);
}

// Unregistering a protocol writes each account's unsaved options before announcing it disabled, in
// the manager's order. It then announces protocol_unloaded and drops the protocol's accounts and
// descriptions, and the main account with them.
void TestAccounts::unregisteringWritesAndDisablesAccounts()
{
    Protocol protocol;
    protocol.registerProtocol();
    VeskAccountConnection *alice = protocol.create(QStringLiteral("alice"));
    VeskAccountConnection *bob = protocol.create(QStringLiteral("bob"));
    const VeskField changed = VeskField::lineEdit("", "server", "changed.example.org");
    // Held only in memory until something writes the file; the announcement below checks that
    // unregistering does.
    alice->setAccountSettings({changed});
    bob->setAccountSettings({changed});
    const QList<VeskAccountConnection *> order = accounts()->getAccountsForProtocol(QStringLiteral("test"));

    const auto log = std::make_shared<VeskBusRecorder::Log>();
    Listener disabled(QStringLiteral("Disabled"), log);
    Listener unloaded(QStringLiteral("Unloaded"), log);
    QVERIFY(disabled.connectTo(coreId, QStringLiteral("account_disabled")));
    QVERIFY(unloaded.connectTo(coreId, QStringLiteral("protocol_unloaded")));
    QStringList writtenWhenAnnounced;
    // Reads the file from inside each announcement, so it sees only what was written before that
    // announcement.
    disabled.reaction = [&writtenWhenAnnounced](VeskBusRecorder *, const QString &, QList<VeskArg> &args) {
        const QString uid = args.at(0).toAccount()->getUid();
        writtenWhenAnnounced
            << storedValue(uid, QStringLiteral("test"), QStringLiteral("protofields/server")).toString();
    };

    protocol.unregisterProtocol();
    QCOMPARE(disabled.order(), QStringList({"Disabled", "Disabled", "Unloaded"}));
    QCOMPARE(log->at(0).args.at(0).toAccount(), order.at(0));
    QCOMPARE(log->at(1).args.at(0).toAccount(), order.at(1));
    QCOMPARE(writtenWhenAnnounced, QStringList({"changed.example.org", "changed.example.org"}));
    QVERIFY(!VeskAccountManagerPrivate::ampInstance->accounts.contains(QStringLiteral("test")));
    QVERIFY(!VeskAccountManagerPrivate::ampInstance->infos.contains(QStringLiteral("test")));
    QVERIFY(!accounts()->getMainAccount());
}

// storeAccountsPresence keeps the presences of the logged-in accounts and logs them out.
// restoreAccountsPresence logs exactly those accounts in again with their stored presences and
// empties the store. carol, never logged in, is not touched. An account disabled between store and
// restore is skipped.
void TestAccounts::suspendAndResumeRestoreExactlyTheLoggedInAccounts()
{
    Protocol protocol;
    protocol.registerProtocol();
    QList<VeskAccountConnection *> logins;
    // Going offline calls changePresence with Unavailable desired. The reaction answers with
    // accountLoggedOut, so the logout finishes before store returns.
    protocol.reaction = [&](const QString &call, VeskAccountConnection *connection) {
        if (call == QLatin1String("loginAccount"))
            logins << connection;
        // Going offline closes the connection at once.
        if (call == QLatin1String("changePresence")
            && connection->getDesiredPresence().getFlag() == VeskPresence::Unavailable)
            protocol.accountLoggedOut(connection);
    };
    VeskAccountConnection *alice = protocol.create(QStringLiteral("alice"));
    VeskAccountConnection *bob = protocol.create(QStringLiteral("bob"));
    VeskAccountConnection *carol = protocol.create(QStringLiteral("carol"));
    const VeskPresence available = protocol.presence(VeskPresence::Available);
    const VeskPresence away = protocol.presence(VeskPresence::Away, QStringLiteral("brb"));
    const auto logIn = [&](VeskAccountConnection *account, const VeskPresence &presence) {
        account->setPresence(presence);
        protocol.accountLoggedIn(account);
    };
    logIn(alice, available);
    logIn(bob, away);

    // Restoring with an empty store must change nothing; two presences are stored only by the call
    // after it.
    manager()->restoreAccountsPresence();
    manager()->storeAccountsPresence();
    QCOMPARE(manager()->storedPresences.size(), 2);
    QCOMPARE(manager()->storedPresences.value(bob), away);
    QVERIFY(!alice->isLoggedIn());
    QVERIFY(!bob->isLoggedIn());
    QCOMPARE(bob->getLastPresence(), away);

    logins.clear();
    // Each account logs in again with its stored presence, and the store is emptied.
    manager()->restoreAccountsPresence();
    QCOMPARE(QSet<VeskAccountConnection *>(logins.cbegin(), logins.cend()),
             QSet<VeskAccountConnection *>({alice, bob}));
    QCOMPARE(alice->getDesiredPresence(), available);
    QCOMPARE(bob->getDesiredPresence(), away);
    QVERIFY(!carol->getDesiredPresence().isValid());
    QVERIFY(manager()->storedPresences.isEmpty());

    // An account disabled while the computer sleeps is not touched on resume.
    logIn(alice, available);
    // bob still wants away from the restore, so logging him in is enough.
    protocol.accountLoggedIn(bob);
    manager()->storeAccountsPresence();
    // alice's connection is deleted here, so the restore below must skip her entry.
    accounts()->disableAccount(QStringLiteral("alice"), QStringLiteral("test"));
    logins.clear();
    manager()->restoreAccountsPresence();
    QCOMPARE(logins, QList<VeskAccountConnection *> {bob});
}

// The QDebug output lists the pointer, the quoted protocol name, the uid, the alias, the login
// state and two presence ids, one per tab-indented line inside parentheses. The password does not
// appear in it, and a null pointer prints as NULL.
void TestAccounts::debugPrinter()
{
    Protocol protocol;
    protocol.registerProtocol();
    VeskAccountConnection *account = protocol.create(QStringLiteral("bob"));
    account->setPresence(VeskPresence::Away, QString());
    QString text;
    QDebug(&text) << account;
    // The expected text is built around this account's own address.
    const QString address = QString::asprintf("%p", static_cast<const void *>(account));
    QCOMPARE(text,
             QStringLiteral("VeskAccountConnection (\n\t%1\n\t\"Test\"\n\tbob\n\tbob alias\n\tlogged in: No\n\t"
                            "\"unavailable\"\n\taway\n) ")
                 .arg(address));
    QCOMPARE(account->getPassword(), QStringLiteral("secret"));
    QVERIFY(!text.contains(QStringLiteral("secret")));
    text.clear();
    // A null pointer prints as NULL and is not dereferenced.
    QDebug(&text) << static_cast<VeskAccountConnection *>(nullptr);
    QCOMPARE(text, QStringLiteral("NULL "));
}

VESK_TEST_MAIN(TestAccounts)
#include "tst_accounts.moc"
