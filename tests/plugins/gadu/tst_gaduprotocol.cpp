/*
 * Drives the Gadu-Gadu protocol object against an in-process fake server: each test builds a
 * World, adds accounts, logs them in, and then injects server frames or checks the frames the
 * client sent, looked up by type and payload. Client and fake server talk over real loopback
 * sockets, so checks that wait for traffic use QTRY_* or signal-spy waits rather than plain
 * comparisons. The time scale and the plug-in manager's service table are process-wide state: init
 * resets the scale before each test, and tests that register a service remove it again through a
 * scope guard. An HTTP stub, a silent scripted peer, a refusing port and TLS servers stand in for
 * the look-up service and for encrypted endpoints.
 */
#include "vesktest.h"

#include "veskgaduworld.h"

#include "veskaccountconnection.h"
#include "veskaccountconnection_p.h"
#include "veskaccountmanager.h"
#include "veskaccountmanager_p.h"
#include "veskblockinginterface.h"
#include "veskbuddycontact.h"
#include "veskbusrecorder.h"
#include "veskconstrange.h"
#include "veskgaduaccountsession.h"
#include "veskgaduprotocolnew.h"
#include "veskgaduserver.h"
#include "veskhttpstub.h"
#include "veskloopbackports.h"
#include "veskoauth.h"
#include "veskpluginmanager.h"
#include "veskpluginmanager_p.h"
#include "veskprofilefixture.h"
#include "veskroster.h"
#include "veskscriptedpeer.h"
#include "vesksettingsmanager.h"
#include "vesktestcerts.h"
#include "vesktimescale.h"

#include <QHostAddress>
#include <QNetworkProxy>
#include <QScopeGuard>
#include <QtEndian>

#include <memory>

namespace {

using namespace gaduworld;

// A plug-in offering "blocking" that reports the numbers it was given as blocked.
class TestBlocker : public VeskBusRecorder, public VeskBlockingInterface
{
public:
    // Registers on the bus under the id "blocker"; it answers block queries only once a test has
    // also put it in the manager's "blocking" providers.
    TestBlocker()
        : VeskBusRecorder(QStringLiteral("blocker"))
    { }
    // Matching is by exact string against the contact id, so "1003" is blocked but a differently
    // written number is not.
    bool isBlocked(VeskAccountConnection *, const QString &id) override { return blocked.contains(id); }
    // Filled by the test before login; the notify list built at login is what reads it.
    QStringList blocked;
};

// Reads a little-endian 32-bit value at a byte offset of a captured payload; offset + 4 must not
// exceed the payload size. For example, word(status, 8) on a 13-byte status payload reads bytes 8
// to 11.
quint32 word(const QByteArray &payload, int offset)
{
    return qFromLittleEndian<quint32>(payload.constData() + offset);
}

} // namespace

// Every slot except init builds its own World, so no account, connection or roster entry carries
// over from one test to the next.
class TestGaduProtocol : public QObject
{
    Q_OBJECT

private slots:
    // Several tests shrink the global time scale to make retries and pings fast; resetting it here
    // keeps a lowered factor from leaking into the next test.
    void init() { VeskTimeScale::setFactor(1.0); }

    void loginSendsHashedPasswordAndNotifyListBeforeLoggedIn();
    void refusedLoginRaisesOneAuthorizationError();
    void presenceAtWelcomeIsSent();
    void repeatedLoginKeepsOneSession();
    void trickledServerBytes_data();
    void trickledServerBytes();
    void notifyListAtLogin();
    void bigNotifyList();
    void statusReports_data();
    void statusReports();
    void ownNumberAndBlockedReports();
    void contactChanges();
    void blockAndHideServices();
    void ownStatusChanges();
    void multilogonSessions();
    void serverDisconnecting();
    void pings();
    void encryptedConnections_data();
    void encryptedConnections();
    void port443WithoutProxy_data();
    void port443WithoutProxy();
    void lookup_data();
    void lookup();
    void disablingDuringLookupAndLogin();
    void unreachableLookupIsToldOnceWithGrowingPauses_data();
    void unreachableLookupIsToldOnceWithGrowingPauses();
};

void TestGaduProtocol::loginSendsHashedPasswordAndNotifyListBeforeLoggedIn()
{
    World world;
    // A fixed seed makes the server's login check repeatable from run to run.
    world.server.setSeed(0xa1b2c3d4);
    VeskAccountConnection *account = world.addAccount();
    std::vector<int> order;
    QObject::connect(&world.server, &VeskGaduServer::frameReceived, &world.server,
                     [&](int, quint32 type) { order.push_back(int(type)); });
    // logIn returns only once the account counts as logged in, so the frame order checked below is
    // already complete or still arriving only through the QTRY.
    QVERIFY(world.logIn(account, QStringLiteral("hi")));

    const QList<VeskGaduServer::Login> logins = world.server.logins();
    QCOMPARE(logins.size(), 1);
    QVERIFY(logins.first().accepted);
    QCOMPARE(logins.first().uin, ownUin);
    // With Available and the description "hi" the login carries 0x4004; presenceAtWelcomeIsSent
    // shows Away with a description giving 0x4005.
    QCOMPARE(logins.first().statusWord, quint32(0x4004));
    QCOMPARE(logins.first().description, QStringLiteral("hi"));
    QCOMPARE(logins.first().flags, quint32(0x00800000)); // link censure off
    // The value comes from the account's maximum_picture_size setting left at its default.
    QCOMPARE(logins.first().maximumImageSize, 255);

    // The empty notify list goes out before the account counts as logged in; then the
    // user list is asked for.
    QTRY_COMPARE(world.server.frameTypes(world.conn()), (QList<quint32> {0x31, 0x12, 0x2f}));
    // The single-byte payload 0x02 is what the client sends for this frame type when it has no
    // contacts.
    QCOMPARE(world.payloads(world.conn(), 0x2f).constFirst(), QByteArray(1, '\x02'));
    QCOMPARE(world.loggedIn.log->size(), 1);
    QCOMPARE(world.server.acceptedCount(), 1);
    // A single accepted login must leave exactly one session and exactly one logged-in report.
    QCOMPARE(world.protocol->sessionCount(), 1);
    // The accepted login brings the client of the HTTP interface, idle until asked.
    QVERIFY(world.protocol->session(account)->oauth());
    QCOMPARE(world.protocol->session(account)->oauth()->state(), int(VeskOAuth::NoToken));
}

void TestGaduProtocol::refusedLoginRaisesOneAuthorizationError()
{
    // At 0.01 the retry pause is short enough that a second login attempt, if the refusal let one
    // happen, would arrive within the 500 ms wait below.
    VeskTimeScale::setFactor(0.01);
    World world;
    VeskAccountConnection *account = world.addAccount(ownUin, "wrong");
    QSignalSpy checked(&world.server, &VeskGaduServer::loginChecked);
    account->setPresence(VeskPresence::Available, QString());
    QVERIFY(checked.wait());
    // The second argument of loginChecked is whether the server accepted the password.
    QCOMPARE(checked.first().at(1).toBool(), false);
    QTRY_COMPARE(world.authErrors.log->size(), 1);
    QVERIFY(!account->isLoggedIn());
    // Retries run 40 ms apart at this scale: none comes.
    QVERIFY(!checked.wait(500));
    QCOMPARE(world.authErrors.log->size(), 1);
}

void TestGaduProtocol::presenceAtWelcomeIsSent()
{
    World world;
    // A silent server accepts connections but sends no seed, so the account stays between
    // connecting and logging in until the test injects one.
    world.server.setSilent(true);
    VeskAccountConnection *account = world.addAccount();
    account->setPresence(VeskPresence::Available, QString());
    QTRY_COMPARE(world.server.acceptedCount(), 1);
    // Not logged in yet: the change starts the login again.
    account->setPresence(VeskPresence::Away, QStringLiteral("x"));
    QTRY_COMPARE(world.server.acceptedCount(), 2);
    // The seed goes out as four little-endian bytes, the same layout the server itself would send.
    QByteArray seed(4, '\0');
    qToLittleEndian(world.server.seed(), seed.data());
    // Connection 1 is the second one the server accepted, the one opened after the presence
    // change; the first connection never gets a seed.
    world.server.inject(1, 0x01, seed);
    QTRY_COMPARE(world.server.logins().size(), 1);
    // The login must use the presence set last (Away, "x"), not the Available one that opened the
    // first connection.
    QCOMPARE(world.server.logins().constFirst().statusWord, quint32(0x4005));
    QCOMPARE(world.server.logins().constFirst().description, QStringLiteral("x"));
    QVERIFY(world.server.logins().constFirst().accepted);
}

void TestGaduProtocol::repeatedLoginKeepsOneSession()
{
    World world;
    world.server.setSilent(true);
    VeskAccountConnection *account = world.addAccount();
    // The server is silent, so neither call completes a login; only session bookkeeping is
    // checked.
    world.protocol->loginAccount(account);
    VeskGaduAccountSession *first = world.protocol->session(account);
    world.protocol->loginAccount(account);
    QCOMPARE(world.protocol->sessionCount(), 1);
    // The old session pointer is read after the replacement, so the retired session must still be
    // alive at this point, with only the new session counted.
    QVERIFY(world.protocol->session(account) != first);
    QVERIFY(first->isRetired());
}

void TestGaduProtocol::trickledServerBytes_data()
{
    QTest::addColumn<int>("step");
    QTest::newRow("1 byte") << 1;
    QTest::newRow("7 bytes") << 7;
}

void TestGaduProtocol::trickledServerBytes()
{
    QFETCH(int, step);
    World world;
    // The server writes its output a step of bytes at a time, so the client must put frames back
    // together across reads; the rows cover a single byte and a size that does not divide the
    // frame lengths.
    world.server.setTrickle(step);
    VeskAccountConnection *account = world.addAccount();
    QVERIFY(world.logIn(account));
    // The multilogon frame comes after login, so its bytes also arrive split up and must still
    // parse into one session entry.
    world.server.sendMultilogon(world.conn(), {{0x7f000001, 7, "other"}});
    QTRY_COMPARE(world.protocol->session(account)->otherSessions().size(), 1);
}

void TestGaduProtocol::notifyListAtLogin()
{
    // Declared before the World so it outlives it; the scope guard below drops the service entry
    // and leaves the table before the blocker itself is destroyed.
    TestBlocker blocker;
    World world;
    blocker.enterTable();
    // Inserted straight into the manager's private table, so the protocol finds a "blocking"
    // provider without a plug-in being loaded.
    VeskPluginManager::getInstance()->d->serviceProviders.insert(QStringLiteral("blocking"), &blocker);
    const auto cleanup = qScopeGuard([&blocker] {
        VeskPluginManager::getInstance()->d->serviceProviders.remove(QStringLiteral("blocking"));
        blocker.leaveTable();
    });
    VeskAccountConnection *account = world.addAccount();
    const VeskPresence offline = world.protocol->createPresenceWithFlag(VeskPresence::Unavailable, QString());
    const VeskSubscriptionType normal;
    // "nonumber" is not a number and must not appear in the notify list at all, which is why the
    // expected hash below has four entries for five contacts.
    for (const char *id : {"1001", "1002", "1003", "1004", "nonumber"})
        world.roster->addContact(account, QString::fromLatin1(id), QString(), offline, QString(), QString(), normal);
    world.roster->updateContactAttrib(world.contact(account, QStringLiteral("1002")), QStringLiteral("hide_status"),
                                      true);
    // Not a Bool: an ordinary contact.
    world.roster->updateContactAttrib(world.contact(account, QStringLiteral("1004")), QStringLiteral("hide_status"),
                                      QStringLiteral("true"));
    // Blocked wins over hidden.
    blocker.blocked = QStringList {QStringLiteral("1003")};
    world.roster->updateContactAttrib(world.contact(account, QStringLiteral("1003")), QStringLiteral("hide_status"),
                                      true);

    QVERIFY(world.logIn(account));
    // The kinds follow from the attributes set above: 3 for an ordinary contact, 1 for one hidden
    // with a Bool true, 4 for a blocked one even when it is also hidden; 1004 holds the string
    // "true", so it stays at 3.
    const QHash<quint32, int> expected {{1001, 3}, {1002, 1}, {1003, 4}, {1004, 3}};
    QTRY_COMPARE(world.server.notifyList(world.conn()), expected);
    QCOMPARE(world.payloads(world.conn(), 0x10).size(), 1);
    // Compare loginSendsHashedPasswordAndNotifyListBeforeLoggedIn, where an empty roster produced
    // this frame type and no 0x10.
    QCOMPARE(world.payloads(world.conn(), 0x2f).size(), 0); // the list was not empty
}

void TestGaduProtocol::bigNotifyList()
{
    World world;
    VeskAccountConnection *account = world.addAccount();
    const VeskPresence offline = world.protocol->createPresenceWithFlag(VeskPresence::Unavailable, QString());
    // 401 contacts is one more than fits in one frame, so the list must be split.
    for (int i = 0; i < 401; ++i)
        world.roster->addContact(account, QString::number(20000 + i), QString(), offline, QString(), QString(),
                                 VeskSubscriptionType());
    QVERIFY(world.logIn(account));
    QTRY_COMPARE(world.server.notifyList(world.conn()).size(), 401);
    QCOMPARE(world.payloads(world.conn(), 0x0f).size(), 1);
    // Each entry is 5 bytes, a 4-byte number and a 1-byte kind, as the 0x0d payload in
    // contactChanges shows; 2000 bytes is therefore 400 entries in the first frame.
    QCOMPARE(world.payloads(world.conn(), 0x0f).constFirst().size(), 2000);
    QCOMPARE(world.payloads(world.conn(), 0x10).size(), 1);
    // The one remaining entry, 401 − 400, goes out alone in the last frame, which takes the other
    // frame type; 5 bytes is that single entry.
    QCOMPARE(world.payloads(world.conn(), 0x10).constFirst().size(), 5);
    QCOMPARE(world.server.notifyList(world.conn()).size(), 401);
}

void TestGaduProtocol::statusReports_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("flag");
    QTest::addColumn<QString>("id");
    // Each row pairs a status code given to VeskGaduServer::statusWord with the presence flag the
    // contact must end up with; codes 4 and 5 both map to Extra and differ only in the presence
    // id.
    QTest::newRow("0") << 0 << int(VeskPresence::Unavailable) << QString();
    QTest::newRow("1") << 1 << int(VeskPresence::Available) << QString();
    QTest::newRow("2") << 2 << int(VeskPresence::Away) << QString();
    QTest::newRow("3") << 3 << int(VeskPresence::Invisible) << QString();
    QTest::newRow("4") << 4 << int(VeskPresence::Extra) << QStringLiteral("chat");
    QTest::newRow("5") << 5 << int(VeskPresence::Extra) << QStringLiteral("dnd");
}

void TestGaduProtocol::statusReports()
{
    QFETCH(int, code);
    QFETCH(int, flag);
    QFETCH(QString, id);
    World world;
    VeskAccountConnection *account = world.addAccount();
    world.roster->addContact(account, QStringLiteral("777"), QString(),
                             world.protocol->createPresenceWithFlag(VeskPresence::Unavailable, QString()), QString(),
                             QString(), VeskSubscriptionType());
    // The contact is in the roster before login, so it is on the notify list and the server will
    // send reports for it.
    QVERIFY(world.logIn(account));
    // Set after login so that the report goes out as a status change.
    world.server.setStatus(777, {VeskGaduServer::statusWord(code, true), QStringLiteral("d"), true});
    // Waiting on the description rather than the flag works for every row, including code 0, whose
    // flag equals the contact's starting presence.
    QTRY_COMPARE(world.contact(account, QStringLiteral("777")).getPresence().getDescription(), QStringLiteral("d"));
    const VeskBuddyContact contact = world.contact(account, QStringLiteral("777"));
    QCOMPARE(int(contact.getPresence().getFlag()), flag);
    if (!id.isEmpty())
        QCOMPARE(contact.getPresence().getId(), id);
    // The second argument of statusWord was true for every row, and it comes back as the contact's
    // "ciphered" attribute.
    QCOMPARE(contact.getAttrib(QStringLiteral("ciphered")).toBool(), true);
}

void TestGaduProtocol::ownNumberAndBlockedReports()
{
    World world;
    VeskAccountConnection *account = world.addAccount();
    world.roster->addContact(account, QStringLiteral("777"), QString(),
                             world.protocol->createPresenceWithFlag(VeskPresence::Unavailable, QString()), QString(),
                             QString(), VeskSubscriptionType());
    QVERIFY(world.logIn(account));
    // A number that is no contact is dropped; then blocked, then back to normal.
    world.server.inject(world.conn(), 0x36, QByteArray());
    world.server.setStatus(999, {VeskGaduServer::statusWord(1, false), QString(), false});
    world.server.setStatus(777, {VeskGaduServer::statusWord(2, true), QStringLiteral("busy"), false});
    QTRY_COMPARE(world.contact(account, QStringLiteral("777")).getPresence().getDescription(), QStringLiteral("busy"));
    world.server.setStatus(777, {VeskGaduServer::statusWord(6, false), QString(), false});
    // Code 6 turns the report into a blocked subscription while the presence, and with it the
    // description "busy", stays as it was.
    QTRY_COMPARE(world.contact(account, QStringLiteral("777")).getSubscription().getId(), QStringLiteral("blocked"));
    QCOMPARE(world.contact(account, QStringLiteral("777")).getPresence().getDescription(), QStringLiteral("busy"));
    world.server.setStatus(777, {VeskGaduServer::statusWord(1, true), QStringLiteral("back"), false});
    QTRY_COMPARE(world.contact(account, QStringLiteral("777")).getSubscription().getId(), QStringLiteral("normal"));
    QCOMPARE(world.contact(account, QStringLiteral("777")).getPresence().getDescription(), QStringLiteral("back"));
    // The report for 999, a number with no contact, must not create one in the roster.
    QVERIFY(!world.roster->getContactById(QStringLiteral("999"), account).isValid());

    // The own number sets the account's presence, which goes back to the server.
    QByteArray entry;
    // Appends one little-endian 32-bit value, building the report entry field by field.
    auto put = [&entry](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        entry.append(b, 4);
    };
    // The entry holds the own number, status 0x4005, further zero fields, a description length of
    // 1 and then the one byte 'z'; 7 × 4 + 1 = 29 bytes.
    put(ownUin);
    put(0x4005);
    put(0);
    put(0);
    entry.append(QByteArray(4, '\0'));
    put(0);
    put(1);
    entry.append('z');
    world.server.inject(world.conn(), 0x36, entry);
    // A report for the account's own number updates the account's presence, here to Away with "z",
    // instead of any contact.
    QTRY_COMPARE(account->getPresence().getDescription(), QStringLiteral("z"));
    QCOMPARE(account->getPresence().getFlag(), VeskPresence::Away);
    // Adopting the reported presence makes the client send it back once as a status frame.
    QTRY_COMPARE(world.payloads(world.conn(), 0x38).size(), 1);
}

void TestGaduProtocol::ownStatusChanges()
{
    World world;
    VeskAccountConnection *account = world.addAccount();
    QVERIFY(world.logIn(account));
    account->setPresence(VeskPresence::Invisible, QStringLiteral("x"));
    QTRY_COMPARE(world.payloads(world.conn(), 0x38).size(), 1);
    const QByteArray status = world.payloads(world.conn(), 0x38).constFirst();
    // 13 bytes are three 32-bit words (status, flags, description length 1) followed by the
    // one-byte description "x".
    QCOMPARE(status.size(), 13);
    // Invisible with a description gives 0x4016 as the first word.
    QCOMPARE(word(status, 0), quint32(0x4016));
    QCOMPARE(word(status, 4), quint32(0x00800000));
    QCOMPARE(word(status, 8), quint32(1));
    QCOMPARE(status.at(12), 'x');

    QList<VeskArg> args {VeskArg(account)};
    // The toggle flips the private_status account setting and sends the status again, so two
    // toggles add two status frames.
    world.protocol->togglePrivateStatus(args);
    QVERIFY(account->getAccountSetting(QStringLiteral("private_status")).isChecked());
    world.protocol->togglePrivateStatus(args);
    QVERIFY(!account->getAccountSetting(QStringLiteral("private_status")).isChecked());
    QTRY_COMPARE(world.payloads(world.conn(), 0x38).size(), 3);
    // With private status on, the same Invisible status carries the extra bit 0x8000 (0xc016);
    // turning it off again gives back 0x4016.
    QCOMPARE(word(world.payloads(world.conn(), 0x38).at(1), 0), quint32(0xc016));
    QCOMPARE(word(world.payloads(world.conn(), 0x38).at(2), 0), quint32(0x4016));

    // With link censure on the flags word is 0.
    VeskField censure = account->getAccountSetting(QStringLiteral("link_censure"));
    // The changed setting has to be written back with setAccountSetting; changing the copied field
    // alone would not reach the account.
    censure.setChecked(true);
    account->setAccountSetting(QStringLiteral("link_censure"), censure);
    account->setPresence(VeskPresence::Available, QString());
    QTRY_COMPARE(world.payloads(world.conn(), 0x38).size(), 4);
    // Available without a description gives 0x0002 in the first word.
    QCOMPARE(word(world.payloads(world.conn(), 0x38).at(3), 0), quint32(0x0002));
    QCOMPARE(word(world.payloads(world.conn(), 0x38).at(3), 4), quint32(0));
}

void TestGaduProtocol::multilogonSessions()
{
    World world;
    VeskAccountConnection *account = world.addAccount();
    QVERIFY(world.logIn(account));
    world.server.sendMultilogon(world.conn(),
                                {{0x7f000001, 0x1122334455667788ull, "phone\x07\x1b"}, {0x0a000002, 9, "desk"}});
    QTRY_COMPARE(world.protocol->session(account)->otherSessions().size(), 2);
    // The control bytes after "phone" are gone from the text, and one line per session follows the
    // heading.
    QTRY_VERIFY(world.notificationTexts().contains(
        QStringLiteral("Other gg sessions: \nphone ip:127.0.0.1\ndesk ip:10.0.0.2")));

    QList<VeskArg> args {VeskArg(account), VeskArg(qint64(0x1122334455667788ll))};
    world.protocol->logoutSession(args);
    QTRY_COMPARE(world.payloads(world.conn(), 0x62).size(), 1);
    // The session id goes out as 8 little-endian bytes: 0x1122334455667788 becomes 88 77 66 55 44
    // 33 22 11.
    QCOMPARE(world.payloads(world.conn(), 0x62).constFirst(), QByteArray::fromHex("8877665544332211"));

    // An empty list clears the sessions and tells nothing.
    const int notifications = world.notificationTexts().size();
    world.server.sendMultilogon(world.conn(), {});
    QTRY_COMPARE(world.protocol->session(account)->otherSessions().size(), 0);
    QCOMPARE(world.notificationTexts().size(), notifications);
}

void TestGaduProtocol::serverDisconnecting()
{
    VeskTimeScale::setFactor(0.01);
    World world;
    VeskAccountConnection *account = world.addAccount();
    QVERIFY(world.logIn(account, QStringLiteral("bye")));
    QSignalSpy connections(&world.server, &VeskGaduServer::loginChecked);
    // An empty frame of this type from the server makes the client send a last status before the
    // connection goes.
    world.server.inject(world.conn(), 0x0b, QByteArray());
    QTRY_COMPARE(world.payloads(world.conn(), 0x38).size(), 1);
    // The last status is unavailable with the description the account had.
    const QByteArray last = world.payloads(world.conn(), 0x38).constFirst();
    // Only the low byte is checked, 0x15; the third word is 3, the length of "bye", which ends the
    // payload.
    QCOMPARE(word(last, 0) & 0xff, quint32(0x15));
    QCOMPARE(word(last, 8), quint32(3));
    QVERIFY(last.endsWith("bye"));
    world.server.drop(world.conn());
    QTRY_VERIFY(!account->isLoggedIn());
    // At 0.01 a reconnection attempt would come well inside 500 ms; none may come after this
    // disconnection.
    QVERIFY(!connections.wait(500));
    // A login elsewhere takes the session, not the description: a status set again carries it.
    QCOMPARE(account->getPresence().getDescription(), QStringLiteral("bye"));
    QCOMPARE(account->getDesiredPresence().getDescription(), QStringLiteral("bye"));
}

void TestGaduProtocol::pings()
{
    VeskTimeScale::setFactor(0.05); // 45 s become 2.25 s
    World world;
    VeskAccountConnection *account = world.addAccount();
    QVERIFY(world.logIn(account));
    // At 0.05 two pings need about 4.5 s; 15 s leaves room on a busy machine.
    QTRY_VERIFY_WITH_TIMEOUT(world.payloads(world.conn(), 0x08).size() >= 2, 15000);
    // A ping frame carries no payload.
    QCOMPARE(world.payloads(world.conn(), 0x08).constFirst(), QByteArray());
}

void TestGaduProtocol::contactChanges()
{
    World world;
    VeskAccountConnection *account = world.addAccount();
    const VeskPresence offline = world.protocol->createPresenceWithFlag(VeskPresence::Unavailable, QString());
    VeskBuddyContact early(
        world.roster->addContact(account, QStringLiteral("500"), QString(), offline, QString(), QString(), {}));
    // Offline: nothing at all.
    world.protocol->addContact(early);
    QCOMPARE(early.getSubscription().getId(), QString());

    QVERIFY(world.logIn(account));
    const VeskBuddyContact added(
        world.roster->addContact(account, QStringLiteral("501"), QString(), offline, QString(), QString(), {}));
    // Once logged in, adding sets the subscription to "normal" at once and sends one add frame.
    world.protocol->addContact(added);
    QCOMPARE(world.contact(account, QStringLiteral("501")).getSubscription().getId(), QStringLiteral("normal"));
    QTRY_COMPARE(world.server.notifyList(world.conn()).value(501), 3);
    world.protocol->removeContact(world.contact(account, QStringLiteral("501")));
    QTRY_VERIFY(!world.server.notifyList(world.conn()).contains(501));
    const QList<VeskGaduServer::Frame> frames = world.server.notifyFrames(world.conn());
    // The login list with 500, then add and remove of 501; nothing for the offline add.
    QCOMPARE(frames.size(), 3);
    QCOMPARE(frames.at(0).type, 0x10u);
    QCOMPARE(frames.at(1).type, 0x0du);
    // The payload is 501 as four little-endian bytes (f5 01 00 00) followed by kind 3.
    QCOMPARE(frames.at(1).payload, QByteArray::fromHex("f501000003"));
    QCOMPARE(frames.at(2).type, 0x0eu);
}

void TestGaduProtocol::blockAndHideServices()
{
    World world;
    VeskAccountConnection *account = world.addAccount();
    world.roster->addContact(account, QStringLiteral("600"), QString(),
                             world.protocol->createPresenceWithFlag(VeskPresence::Unavailable, QString()), QString(),
                             QString(), VeskSubscriptionType());
    QVERIFY(world.logIn(account));
    QTRY_COMPARE(world.server.notifyList(world.conn()).value(600), 3);
    VeskService hide;
    VeskService block;
    for (const VeskService &service : vesk_constRange(world.protocol->getProvidedServices())) {
        if (service.getService() == QLatin1String("hide"))
            hide = service;
        else if (service.getService() == QLatin1String("block"))
            block = service;
    }
    QVERIFY(hide.isValid() && block.isValid());
    const int before = world.server.notifyFrames(world.conn()).size();

    // The hide action takes the contact and a Bool; the block action below takes the contact id as
    // a string, the Bool and the account.
    QList<VeskArg> hideArgs {VeskArg(world.roster->getContactById(QStringLiteral("600"), account)), VeskArg(true)};
    hide.getAction()(hideArgs);
    QVERIFY(world.contact(account, QStringLiteral("600")).getAttrib(QStringLiteral("italic")).toBool());
    QList<VeskArg> showArgs {VeskArg(world.roster->getContactById(QStringLiteral("600"), account)), VeskArg(false)};
    hide.getAction()(showArgs);
    QList<VeskArg> blockArgs {VeskArg(QStringLiteral("600")), VeskArg(true), VeskArg(account)};
    block.getAction()(blockArgs);
    QList<VeskArg> unblockArgs {VeskArg(QStringLiteral("600")), VeskArg(false), VeskArg(account)};
    block.getAction()(unblockArgs);

    // Each hide or show sends two frames, a remove of the old kind and an add of the new one,
    // while block and unblock send one each: 2 + 2 + 1 + 1 = 6.
    QTRY_COMPARE(world.server.notifyFrames(world.conn()).size(), before + 6);
    const QList<VeskGaduServer::Frame> frames = world.server.notifyFrames(world.conn()).mid(before);
    QStringList seen;
    for (const VeskGaduServer::Frame &frame : frames)
        seen << QStringLiteral("%1/%2").arg(frame.type == 0x0d ? "add" : "remove").arg(int(frame.payload.at(4)));
    // Byte 4 of each payload is the kind, so hiding swaps 3 for 1, showing swaps back, and
    // blocking adds and removes kind 4 without touching the kind-3 entry.
    QCOMPARE(seen, (QStringList {"remove/3", "add/1", "remove/1", "add/3", "add/4", "remove/4"}));
    const VeskBuddyContact contact = world.contact(account, QStringLiteral("600"));
    QCOMPARE(contact.getAttrib(QStringLiteral("hide_status")).toBool(), false);
    QCOMPARE(contact.getAttrib(QStringLiteral("italic")).toBool(), false);
}

void TestGaduProtocol::encryptedConnections_data()
{
    QTest::addColumn<int>("port");
    QTest::newRow("port 443") << 443;
    QTest::newRow("other port") << 8074;
}

// With a proxy set, any port becomes TLS to port 443 of the same host; the kit's
// certificate is not trusted here, and the connection fails rather than going on.
void TestGaduProtocol::encryptedConnections()
{
    QFETCH(int, port);
    World world;
    VeskGaduServer tls(VeskGaduServer::Tls);
    tls.addAccount(ownUin, password);
    QVERIFY(tls.listen());
    // Every connection now goes through this HTTP proxy, which is the TLS server itself; it
    // records the target named in each CONNECT.
    QNetworkProxy::setApplicationProxy(
        QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), tls.port()));
    const auto reset = qScopeGuard([] { QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy); });
    VeskAccountConnection *account = world.addAccount(ownUin, password, true, QStringLiteral("gg.gadu.invalid"), port);
    QSignalSpy logins(&tls, &VeskGaduServer::loginChecked);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("certificate .* did not verify")));
    account->setPresence(VeskPresence::Available, QString());
    QTRY_VERIFY(!tls.connectTargets().isEmpty());
    // The 8074 row also asks for port 443, so the configured port is replaced when a proxy is in
    // use.
    QCOMPARE(tls.connectTargets().constFirst(), QStringLiteral("gg.gadu.invalid:443"));
    // The certificate check fails, so no login frame ever reaches the server.
    QVERIFY(!logins.wait(1000));
    QCOMPARE(tls.logins().size(), 0);
    QVERIFY(!account->isLoggedIn());
}

void TestGaduProtocol::port443WithoutProxy_data()
{
    QTest::addColumn<bool>("trusted");
    QTest::addColumn<int>("octet");
    QTest::newRow("untrusted certificate") << false << 1;
    QTest::newRow("trusted certificate") << true << 2;
}

// Without a proxy, port 443 is TLS straight to port 443 of the server: no CONNECT. Each
// run listens on a loopback address of its own, so that parallel runs do not meet.
void TestGaduProtocol::port443WithoutProxy()
{
    QFETCH(bool, trusted);
    QFETCH(int, octet);
    World world;
    const qint64 pid = QCoreApplication::applicationPid();
    const QString host = QStringLiteral("127.%1.%2.%3").arg(100 + pid % 100).arg(1 + (pid / 100) % 250).arg(octet);
    VeskGaduServer tls(VeskGaduServer::TlsDirect);
    tls.addAccount(ownUin, password);
    // Binding port 443 can need privileges, so the test is skipped instead of failed when the bind
    // is refused.
    if (!tls.listen(QHostAddress(host), 443))
        QSKIP("this process may not bind port 443");
    // Trusting the test certificate for this host only lets the second row complete the handshake
    // and log in.
    if (trusted)
        VeskSocket::trustCertificates(host, {VeskTestCerts::localhostCertificate()});
    else
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("certificate .* did not verify")));
    VeskAccountConnection *account = world.addAccount(ownUin, password, true, host, 443);
    QSignalSpy logins(&tls, &VeskGaduServer::loginChecked);
    account->setPresence(VeskPresence::Available, QString());
    if (trusted) {
        QTRY_VERIFY(account->isLoggedIn());
        QCOMPARE(tls.encryptedCount(), 1);
        QCOMPARE(tls.logins().size(), 1);
        QVERIFY(tls.logins().constFirst().accepted);
    } else {
        QVERIFY(!logins.wait(1000));
        QCOMPARE(tls.encryptedCount(), 0);
        QVERIFY(!account->isLoggedIn());
    }
    // With no proxy, no CONNECT target is ever recorded, whether or not the handshake succeeds.
    QVERIFY(tls.connectTargets().isEmpty());
}

void TestGaduProtocol::lookup_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("connects");
    // %1 is replaced with the fake server's port before the answer is queued, so this row names a
    // real listener.
    QTest::newRow("host:port") << QStringLiteral("0 0 127.0.0.1:%1 127.0.0.1\n") << true;
    QTest::newRow("notoperating") << QStringLiteral("0 0 notoperating") << false;
    QTest::newRow("no colon") << QStringLiteral("0 0 127.0.0.1") << false;
    QTest::newRow("bad port") << QStringLiteral("0 0 127.0.0.1:80x") << false;
    // 70000 is above the largest TCP port, 65535, so the address must be rejected rather than
    // wrapped into range.
    QTest::newRow("port out of range") << QStringLiteral("0 0 127.0.0.1:70000") << false;
}

void TestGaduProtocol::lookup()
{
    QFETCH(QString, answer);
    QFETCH(bool, connects);
    World world;
    VeskHttpStub stub;
    QVERIFY(stub.listen());
    VeskSettingsManager::getInstance()->writeGlobalSetting(VeskField::lineEdit(
        QString(), QStringLiteral("gadu_lookup_url"), QStringLiteral("http://127.0.0.1:%1").arg(stub.port()), 32767));
    // The answer for the look-up path is queued before the account goes online, so the first
    // request gets it.
    stub.queue(
        QStringLiteral("/appsvc/appmsg_ver10.asp"),
        VeskHttpStub::Answer::ok(
            QString(answer).replace(QLatin1String("%1"), QString::number(world.server.port())).toUtf8(), "text/plain"));
    VeskAccountConnection *account = world.addAccount(ownUin, password, false);
    QSignalSpy accepted(&world.server, &VeskGaduServer::loginChecked);
    account->setPresence(VeskPresence::Available, QString());
    QTRY_COMPARE(stub.requestCount(), 1);
    const VeskHttpStub::Request request = stub.requests().constFirst();
    // The query string is fixed apart from the path, so any change to its parameters or their
    // order fails here.
    QCOMPARE(request.target, QByteArray("/appsvc/appmsg_ver10.asp?fmnumber=4242&fmt=0&lastmsg=0&version=10.1.1.11119"));
    if (connects) {
        QTRY_COMPARE(accepted.count(), 1);
        QVERIFY(accepted.first().at(1).toBool());
    } else {
        QVERIFY(!accepted.wait(500));
        QCOMPARE(accepted.count(), 0);
    }
}

void TestGaduProtocol::disablingDuringLookupAndLogin()
{
    World world;
    VeskHttpStub stub;
    QVERIFY(stub.listen());
    VeskSettingsManager::getInstance()->writeGlobalSetting(VeskField::lineEdit(
        QString(), QStringLiteral("gadu_lookup_url"), QStringLiteral("http://127.0.0.1:%1").arg(stub.port()), 32767));
    VeskHttpStub::Answer late =
        VeskHttpStub::Answer::ok(QStringLiteral("0 0 127.0.0.1:%1").arg(world.server.port()).toUtf8());
    // The delay keeps the answer in flight while the account is disabled, so it arrives for an
    // account that is gone.
    late.delayMs = 200;
    stub.queue(QStringLiteral("/appsvc/appmsg_ver10.asp"), late);
    VeskAccountConnection *looking = world.addAccount(5555, "x", false);
    looking->setPresence(VeskPresence::Available, QString());
    QTRY_COMPARE(stub.requestCount(), 1);
    // Disabling removes the session at once, before the look-up answer comes.
    VeskAccountManager::getInstance()->disableAccount(QStringLiteral("5555"), gadu);
    QCOMPARE(world.protocol->session(looking), nullptr);

    VeskAccountConnection *account = world.addAccount();
    QVERIFY(world.logIn(account));
    VeskAccountManager::getInstance()->disableAccount(QString::number(ownUin), gadu);
    // Server traffic sent after the account was disabled must be ignored and must not bring a
    // session back.
    world.server.sendMultilogon(world.conn(), {{0x7f000001, 1, "late"}});
    world.server.setStatus(777, {VeskGaduServer::statusWord(1, false), QString(), false});
    // The late look-up answer finds no account: nothing connects.
    QSignalSpy newLogins(&world.server, &VeskGaduServer::loginChecked);
    // 600 ms covers the 200 ms delay of the look-up answer with room to spare.
    QVERIFY(!newLogins.wait(600));
    QCOMPARE(world.protocol->sessionCount(), 0);
}

void TestGaduProtocol::unreachableLookupIsToldOnceWithGrowingPauses_data()
{
    QTest::addColumn<QString>("service");
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("reason");
    QTest::newRow("refused") << "refusing"
                             << "127.0.0.1"
                             << "the server refused the connection";
    QTest::newRow("no such name") << "nonexistent.invalid"
                                  << "nonexistent.invalid"
                                  << "no server has this name";
    QTest::newRow("silent") << "silent"
                            << "127.0.0.1"
                            << "the server did not answer in time";
}

// With no server to be reached, the account tells the run of failed attempts once, naming
// the server and why, and waits a longer pause before each next attempt, as every account does.
void TestGaduProtocol::unreachableLookupIsToldOnceWithGrowingPauses()
{
    QFETCH(QString, service);
    QFETCH(QString, server);
    QFETCH(QString, reason);
    VeskTimeScale::setFactor(0.02);
    World world;
    VeskScriptedPeer silent;
    QVERIFY(silent.listen());
    // A port on which connections are refused; 0 would mean none could be found, so the test stops
    // there.
    const quint16 refusing = vesk_refusingPort();
    QVERIFY(refusing);
    // "refusing" and "silent" are row names that stand for local ports; "nonexistent.invalid" is
    // used as given, so its name lookup fails.
    QString url = QStringLiteral("http://") + service;
    if (service == QLatin1String("refusing"))
        url = QStringLiteral("http://127.0.0.1:%1").arg(refusing);
    else if (service == QLatin1String("silent"))
        url = QStringLiteral("http://127.0.0.1:%1").arg(silent.port());
    VeskSettingsManager::getInstance()->writeGlobalSetting(
        VeskField::lineEdit(QString(), QStringLiteral("gadu_lookup_url"), url, 32767));
    VeskAccountConnection *account = world.addAccount(ownUin, password, false);
    VeskAccountConnectionPrivate *state = VeskAccountConnectionPrivate::get(account);
    QList<qint64> attempts;
    QElapsedTimer clock;
    clock.start();
    QObject context;
    // Each timeout of the account's retry timer marks one attempt, and the gaps between the
    // recorded times are checked below.
    QObject::connect(state->retryTimer, &QTimer::timeout, &context,
                     [&] { attempts << clock.elapsed(); }); // the context, declared after the locals, goes first; clazy:exclude=lambda-in-connect

    account->setPresence(VeskPresence::Available, QString());
    // Five attempts give four gaps to check; the notification must also have appeared by then.
    QTRY_VERIFY_WITH_TIMEOUT(attempts.size() >= 5 && !world.notificationTexts().isEmpty(), 20000);
    for (int attempt = 1; attempt < attempts.size(); ++attempt) {
        const qint64 gap = attempts.at(attempt) - attempts.at(attempt - 1);
        // The pause grows by 1000 ms of unscaled time per attempt, starting at 5000; at 0.02 the
        // first gap must reach 90 ms (5000 → 100 ms, less 10%) and the second 108 ms.
        QVERIFY2(gap >= VeskTimeScale::interval(5000 + 1000 * (attempt - 1)) * 9 / 10,
                 qPrintable(QStringLiteral("attempt %1 after %2 ms").arg(attempt + 2).arg(gap)));
    }
    const QStringList told = world.notificationTexts();
    // However many attempts fail, exactly one notification is shown for the run, naming the
    // account number, the server and the reason.
    QVERIFY2(told.size() == 1, qPrintable(told.join(QLatin1String(" | "))));
    QVERIFY2(told.constFirst().contains(QString::number(ownUin)) && told.constFirst().contains(server)
                 && told.constFirst().contains(reason),
             qPrintable(told.constFirst()));
    QVERIFY(!account->isLoggedIn());
}

VESK_TEST_MAIN(TestGaduProtocol)
#include "tst_gaduprotocol.moc"
