/*
 * Runs the XMPP protocol plug-in inside an XmppWorld against a real prosody server on loopback,
 * with time-outs scaled down through VeskTimeScale. Each test starts its own server with the users
 * it needs, adds accounts through the world and sets them available. It then waits on the bus
 * calls and XML nodes the world records, such as account_logged_in and xml_protocol_node_sent.
 * Certificates come from VeskTestCerts: either trusted up front for "localhost", or left for the
 * certificate question to settle. cleanup restores the time factor and closes every top-level
 * window, so one test's dialogs and scaling do not reach the next.
 */
#include "vesktest.h"

#include "veskprosody.h"
#include "veskscriptedpeer.h"
#include "vesktestcerts.h"
#include "vesktimescale.h"
#include "veskxmpppeerclient.h"
#include "xmppworld.h"

#include "veskconstrange.h"
#include "veskplugindata.h"
#include "veskstandardpluginloader.h"

#include <QDialogButtonBox>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QSslConfiguration>
#include <QTimer>

namespace {

// Returns null while no certificate question is visible, so it also serves as a QTRY wait
// condition.
QWidget *certificateWindow()
{
    for (QWidget *widget : vesk_constRange(QApplication::topLevelWidgets())) {
        if (widget->isVisible() && widget->inherits("VeskCertificateWidget"))
            return widget;
    }
    return nullptr;
}

// A TLS connection that only notes how the handshake went.
class TrustProbe : public VeskSocket
{
public:
    // The handlers below set these flags; the test polls them with QTRY instead of connecting to
    // signals.
    bool refused = false;
    bool encrypted = false;

protected:
    // Any verify error counts as a refusal, whatever the list holds.
    void peerVerifyError(const QList<VeskSocket::SslError> &) override { refused = true; }
    void connectionEncrypted() override { encrypted = true; }
};

// Every file and folder below the data root, with its size and time.
QStringList snapshot(const QString &root)
{
    QStringList entries;
    // Hidden entries and subdirectories are included, so a new dot-file anywhere under the root
    // changes the snapshot.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        // Each entry is path, size and modification time to the millisecond, so rewriting a file
        // at the same size still changes its entry.
        entries << it.filePath() + QLatin1Char(' ') + QString::number(it.fileInfo().size()) + QLatin1Char(' ')
                + it.fileInfo().lastModified().toString(Qt::ISODateWithMs);
    }
    // Sorting makes two snapshots comparable whatever order the iterator walks the tree in.
    entries.sort();
    return entries;
}

bool sentContains(const XmppWorld &world, const QString &text)
{
    // A plain substring match over each sent node's text; for example "PLAIN" also matches inside
    // a mechanism attribute.
    for (const QString &node : vesk_constRange(world.nodes(QStringLiteral("xml_protocol_node_sent")))) {
        if (node.contains(text))
            return true;
    }
    return false;
}

} // namespace

// The plug-in against a real prosody on loopback.
class TestXmppProsody : public QObject
{
    Q_OBJECT

private slots:
    // Every test starts at a factor of 0.01; some tests raise it, and cleanup sets it back.
    void initTestCase() { VeskTimeScale::setFactor(0.01); }
    void cleanup()
    {
        VeskTimeScale::setFactor(0.01);
        for (QWidget *widget : vesk_constRange(QApplication::topLevelWidgets()))
            widget->close();
        // Closed windows may be queued for deferred deletion; flushing them here keeps them from
        // outliving the test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void loadNeedsTheGuiPlugin();
    void scanWritesNothing();
    void tables();
    void untrustedCertificateAsksThenLogsIn();
    void startTlsPlainBindSessionLogin_data();
    void startTlsPlainBindSessionLogin();
    void discoInfoAnsweredToAnotherAccount();
    void wrongPasswordOneErrorNoRetry();
    void withoutTls_data();
    void withoutTls();
    void conflictKeepsTheAccountOffline();
    void streamErrorLoopIsToldOnceAndRetriedWithGrowingPauses();
};

void TestXmppProsody::loadNeedsTheGuiPlugin()
{
    {
        // This world lives in its own block, so its plug-ins are torn down before the world
        // without the GUI plug-in is built.
        XmppWorld world;
        QVERIFY(world.loaded);
        QCOMPARE(world.protocol()->name(), QStringLiteral("XMPP"));
        QCOMPARE(world.protocol()->getPluginId(), QStringLiteral("VeskPluginLoader.XMPP"));
    }
    // With false, the world is built without the GUI plug-in, and the XMPP plug-in must then fail
    // to load.
    XmppWorld withoutGui(false);
    QVERIFY(!withoutGui.loaded);
}

void TestXmppProsody::scanWritesNothing()
{
    VeskProfileFixture profile;
    // Taken before the loader exists, so anything written while the library is described shows up
    // as a difference.
    const QStringList before = snapshot(profile.dataDir());
    VeskStandardPluginLoader loader;
    const QList<_VeskPluginData *> records = loader.describeLibrary(QStringLiteral(VESK_XMPP_PLUGIN));
    QCOMPARE(records.size(), 1);
    QCOMPARE(records.first()->name, QStringLiteral("XMPP"));
    // The records returned by describeLibrary are deleted here by the caller.
    qDeleteAll(records);
    QCOMPARE(snapshot(profile.dataDir()), before);
    // Because the two snapshots are equal, no entry with "avatars" in it exists afterwards either.
    for (const QString &entry : before)
        QVERIFY2(!entry.contains(QLatin1String("avatars")), qPrintable(entry));
}

void TestXmppProsody::tables()
{
    XmppWorld world;
    VeskProtocol *xmpp = world.protocol();
    // QCOMPARE on lists checks order as well as content.
    QCOMPARE(xmpp->predefinedConfigurations(), QStringList({"Facebook", "GTalk", "AQQ", "NKTalk"}));
    auto ids = [](const QList<VeskField> &fields) {
        QStringList found;
        for (const VeskField &field : fields)
            found << field.getId();
        return found;
    };
    const QList<VeskField> gtalk = xmpp->predefinedConfiguration(QStringLiteral("GTalk"));
    // The ids are compared in order, so index 0 is "login" and index 5 is "tls_req" in the checks
    // that follow.
    QCOMPARE(ids(gtalk), QStringList({"login", "host", "port", "allow_plain", "tls", "tls_req"}));
    QVERIFY(gtalk.at(0).getText().startsWith(QLatin1Char('@')));
    QVERIFY(gtalk.at(5).isChecked());
    QCOMPARE(xmpp->predefinedConfiguration(QStringLiteral("AQQ")).at(2).getIntValue(), 5223);
    QVERIFY(!xmpp->predefinedConfiguration(QStringLiteral("Facebook")).at(5).isChecked());
    // Configuration names are case-sensitive: "gtalk" gives an empty list.
    QVERIFY(xmpp->predefinedConfiguration(QStringLiteral("gtalk")).isEmpty());
    QCOMPARE(ids(xmpp->getAccountSettings()),
             QStringList({"host", "port", "allow_plain", "tls", "tls_req", "resource", "disable_roster_sync"}));
    QCOMPARE(ids(xmpp->getPubdirResultColumns()), QStringList({"NICKNAME", "FAMILY", "FN", "GIVEN", "BDAY", "URL"}));
    QCOMPARE(ids(xmpp->getPubdirAccountFields()), QStringList({"NICKNAME", "FAMILY", "FN", "GIVEN", "BDAY", "URL"}));
    QCOMPARE(xmpp->icon(0), QStringLiteral(":/Xmpp_icon.png"));
    QCOMPARE(xmpp->icon(2), QStringLiteral(":/Xmpp_icon_big.png"));
    // The big icon must exist as a resource while the library is loaded, not just be named.
    QVERIFY(QFile::exists(xmpp->icon(2)));
    QCOMPARE(xmpp->protocolFeatures(), 40);
    QCOMPARE(xmpp->getProtocolUrl(), QStringLiteral("xmpp"));
    QCOMPARE(xmpp->maxDescriptionLength(), 255);
    QCOMPARE(xmpp->pingInterval(), 30u);
}

void TestXmppProsody::untrustedCertificateAsksThenLogsIn()
{
    VeskProsody server;
    QVERIFY(server.addUser(QStringLiteral("alice"), QStringLiteral("secret")));
    // No certificate is trusted in this test, so the login has to stop at the certificate
    // question.
    QVERIFY(server.start());
    XmppWorld world;
    QVERIFY(world.loaded);
    VeskAccountConnection *account =
        world.addAccount(QStringLiteral("alice@localhost"), QStringLiteral("secret"), server.port());
    QVERIFY(account);
    account->setPresence(VeskPresence::Available, QString());

    // Twenty seconds allows for prosody's start and the TLS handshake before the window appears.
    QTRY_VERIFY_WITH_TIMEOUT(certificateWindow(), 20000);
    QWidget *window = certificateWindow();
    QVERIFY(window->findChild<QLabel *>() != nullptr);
    // No button may be the default, so pressing Enter cannot answer the question.
    for (QPushButton *button : vesk_constRange(window->findChildren<QPushButton *>()))
        QVERIFY2(!button->isDefault(), qPrintable(button->text()));
    // The question names the account's domain, not the loopback address it was reached on.
    bool named = false;
    for (QLabel *label : vesk_constRange(window->findChildren<QLabel *>()))
        named = named || label->text().contains(QLatin1String("localhost"));
    QVERIFY(named);
    // While the question is open, nothing is logged in and no PLAIN authentication has been sent.
    QCOMPARE(world.count(QStringLiteral("account_logged_in")), 0);
    QVERIFY(!sentContains(world, QStringLiteral("PLAIN")));

    QPushButton *proceed = nullptr;
    // The "Continue" button is found by its text among the dialog button box's buttons.
    for (QAbstractButton *button : vesk_constRange(window->findChild<QDialogButtonBox *>()->buttons())) {
        if (button->text() == QLatin1String("Continue"))
            proceed = static_cast<QPushButton *>(button);
    }
    QVERIFY(proceed);
    proceed->click();
    // The login continues only after the click, through to account_logged_in.
    QTRY_COMPARE_WITH_TIMEOUT(world.count(QStringLiteral("account_logged_in")), 1, 20000);
    QVERIFY(account->isLoggedIn());

    // The answer trusts that certificate for "localhost" alone, and not the authority that
    // signed it: the same server under another name is still refused.
    QVERIFY(!QSslConfiguration::defaultConfiguration().caCertificates().contains(VeskTestCerts::caCertificate()));
    // A second TLS server lets the trust decision be tested apart from prosody.
    VeskScriptedPeer tlsPeer;
    // The certificate alone, as prosody presents it.
    tlsPeer.setCertificate(VeskTestCerts::localhostCertificate(), VeskTestCerts::localhostKey());
    tlsPeer.startEncryption();
    QVERIFY(tlsPeer.listen());
    TrustProbe trusted;
    // With the peer name set to "localhost", the handshake must succeed on the trust the answer
    // stored.
    trusted.overridePeerName(QStringLiteral("localhost"));
    trusted.connectToHostEncrypted(QStringLiteral("127.0.0.1"), tlsPeer.port());
    QTRY_VERIFY_WITH_TIMEOUT(trusted.encrypted, 10000);
    QVERIFY(!trusted.refused);
    TrustProbe other;
    other.overridePeerName(QStringLiteral("127.0.0.1"));
    other.connectToHostEncrypted(QStringLiteral("127.0.0.1"), tlsPeer.port());
    QTRY_VERIFY_WITH_TIMEOUT(other.refused, 10000);
    QVERIFY(!other.encrypted);
}

void TestXmppProsody::startTlsPlainBindSessionLogin_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    // The first row has a password with a space; the second uses non-ASCII letters to check UTF-8
    // encoding in the PLAIN payload.
    QTest::newRow("ascii") << QStringLiteral("bob") << QStringLiteral("pass word");
    QTest::newRow("polish letters") << QStringLiteral("ala")
                                    << QStringLiteral("za\u017c\u00f3\u0142\u0107 g\u0119\u015bl\u0105");
}

void TestXmppProsody::startTlsPlainBindSessionLogin()
{
    QFETCH(QString, name);
    QFETCH(QString, password);
    VeskSocket::trustCertificates(QStringLiteral("localhost"),
                                  {VeskTestCerts::localhostCertificate(), VeskTestCerts::caCertificate()});
    VeskProsody server;
    QVERIFY(server.addUser(name, password));
    QVERIFY(server.start());
    XmppWorld world;
    // The address as a user types it.
    VeskAccountConnection *account = world.addAccount(name + QStringLiteral("@localhost"), password, server.port());
    account->setPresence(VeskPresence::Available, QString());

    QTRY_COMPARE_WITH_TIMEOUT(world.count(QStringLiteral("account_logged_in")), 1, 20000);
    QVERIFY(sentContains(world, QStringLiteral("<starttls")));
    // The simple user name as authentication identity, no authorization identity, UTF-8.
    QByteArray payload;
    for (const QString &node : vesk_constRange(world.nodes(QStringLiteral("xml_protocol_node_sent")))) {
        // The last sent node that carries mechanism="PLAIN" wins.
        if (node.contains(QLatin1String("mechanism=\"PLAIN\""))) {
            // The payload is the text between the node's first '>' and the next '<',
            // base64-decoded.
            const int start = node.indexOf(QLatin1Char('>')) + 1;
            payload = QByteArray::fromBase64(node.mid(start, node.indexOf(QLatin1Char('<'), start) - start).toLatin1());
        }
    }
    // Expected layout: NUL, user name, NUL, password. For "bob" that is NUL "bob" NUL "pass word".
    QCOMPARE(payload, QByteArray(1, '\0') + name.toUtf8() + QByteArray(1, '\0') + password.toUtf8());
    // The resource is announced exactly once, and argument 1 holds its name, "Vesk".
    const QList<VeskBusRecorder::Call> resources = world.listeners->calls(QStringLiteral("account_resource_changed"));
    QCOMPARE(resources.size(), 1);
    QCOMPARE(resources.first().args.value(1).toString(), QStringLiteral("Vesk"));
    QVERIFY(certificateWindow() == nullptr);

    // Pings go out on the scaled 30 s period with ids of their own, and the server answers
    // each of them; it never finds one malformed.
    auto pongs = [&] {
        int found = 0;
        for (const QString &node : vesk_constRange(world.nodes(QStringLiteral("xml_protocol_on_node")))) {
            // A pong is a received node with type="result" whose id begins with "ping".
            if (node.contains(QLatin1String("type=\"result\"")) && node.contains(QLatin1String("id=\"ping")))
                ++found;
        }
        return found;
    };
    // Three pongs within ten seconds show that pings repeat on the scaled period.
    QTRY_VERIFY_WITH_TIMEOUT(pongs() >= 3, 10000);
    // On failure, the last 2000 characters of the server log are printed.
    QVERIFY2(!server.log().contains(QLatin1String("bad-request")), qPrintable(server.log().right(2000)));
    QCOMPARE(world.count(QStringLiteral("account_logged_in")), 1);
    QVERIFY(account->isLoggedIn());
}

void TestXmppProsody::discoInfoAnsweredToAnotherAccount()
{
    VeskSocket::trustCertificates(QStringLiteral("localhost"),
                                  {VeskTestCerts::localhostCertificate(), VeskTestCerts::caCertificate()});
    VeskProsody server;
    QVERIFY(server.addUser(QStringLiteral("bob"), QStringLiteral("one")));
    QVERIFY(server.addUser(QStringLiteral("eve"), QStringLiteral("two")));
    QVERIFY(server.start());
    XmppWorld world;
    VeskAccountConnection *bob =
        world.addAccount(QStringLiteral("bob@localhost"), QStringLiteral("one"), server.port());
    VeskAccountConnection *eve =
        world.addAccount(QStringLiteral("eve@localhost"), QStringLiteral("two"), server.port());
    bob->setPresence(VeskPresence::Available, QString());
    eve->setPresence(VeskPresence::Available, QString());
    QTRY_COMPARE_WITH_TIMEOUT(world.count(QStringLiteral("account_logged_in")), 2, 20000);

    // The disco#info query is built by hand and sent over eve's connection to bob's full address,
    // so bob's client answers another account.
    VeskXmlNode iq(QStringLiteral("iq"), QStringLiteral("jabber:client"));
    iq.setAttribute(QStringLiteral("type"), QStringLiteral("get"));
    iq.setAttribute(QStringLiteral("id"), QStringLiteral("info42"));
    iq.setAttribute(QStringLiteral("to"), QStringLiteral("bob@localhost/Vesk"));
    iq.addChild(QStringLiteral("query"), QStringLiteral("http://jabber.org/protocol/disco#info"));
    world.protocol()->writeData(eve, iq);
    QString answer;
    // The lambda is called inside the macro, so it runs again on every poll. It keeps the latest
    // node eve received with id info42.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (const VeskBusRecorder::Call &call :
                 vesk_constRange(world.listeners->calls(QStringLiteral("xml_protocol_on_node")))) {
                const VeskXmlNode node = call.args.value(1).toXmlNode();
                if (call.args.value(0).toAccount() == eve
                    && node.getAttribute(QStringLiteral("id")) == QLatin1String("info42"))
                    answer = node.toString();
            }
            return !answer.isEmpty();
        }(),
        10000);
    QVERIFY2(answer.contains(QLatin1String("type=\"result\"")), qPrintable(answer));
    // The identity first, then the features in their fixed order.
    QStringList order;
    for (const char *mark : {"<identity", "urn:xmpp:attention:0", "http://jabber.org/protocol/chatstates",
                             "\"vcard-temp\"", "\"urn:xmpp:ping\""}) {
        QVERIFY2(answer.contains(QLatin1String(mark)), mark);
        // Each position is zero-padded to eight digits so that string sorting matches numeric
        // order; for example 95 and 120 become 00000095 and 00000120.
        order << QString::number(answer.indexOf(QLatin1String(mark))).rightJustified(8, QLatin1Char('0'));
    }
    QStringList sorted = order;
    sorted.sort();
    // If the order list is unchanged by sorting, the marks appear in the listed order.
    QCOMPARE(order, sorted);
    QVERIFY(answer.contains(QLatin1String("category=\"client\"")));
    QVERIFY(answer.contains(QLatin1String("type=\"pc\"")));
    QVERIFY(answer.contains(QLatin1String("name=\"Vesk\"")));
}

void TestXmppProsody::wrongPasswordOneErrorNoRetry()
{
    VeskProsody server;
    QVERIFY(server.addUser(QStringLiteral("carol"), QStringLiteral("right")));
    QVERIFY(server.start());
    XmppWorld world;
    VeskAccountConnection *account =
        world.addAccount(QStringLiteral("carol@localhost"), QStringLiteral("wrong"), server.port());
    // The account uses the wrong password, so prosody rejects the PLAIN authentication.
    account->setPresence(VeskPresence::Available, QString());
    QTRY_COMPARE_WITH_TIMEOUT(world.count(QStringLiteral("account_authorization_error")), 1, 20000);
    // The login time-out ends the connection; no second attempt follows it.
    const int streams = world.nodes(QStringLiteral("xml_protocol_node_sent")).size();
    QTRY_VERIFY_WITH_TIMEOUT(!account->isConnectedToHost(), 20000);
    QCOMPARE(world.count(QStringLiteral("account_authorization_error")), 1);
    QCOMPARE(world.nodes(QStringLiteral("xml_protocol_node_sent")).size(), streams);
    QCOMPARE(world.count(QStringLiteral("account_logged_in")), 0);
}

void TestXmppProsody::withoutTls_data()
{
    QTest::addColumn<bool>("tlsRequired");
    QTest::addColumn<bool>("allowPlain");
    QTest::addColumn<bool>("logsIn");
    QTest::addColumn<bool>("plainSent");
    // The server offers no TLS but accepts PLAIN in the clear. Requiring TLS sends no auth at all,
    // forbidding plain gives up, and allowing both logs in with PLAIN.
    QTest::newRow("tls required") << true << true << false << false;
    QTest::newRow("plain not allowed") << false << false << false << false;
    QTest::newRow("both allow") << false << true << true << true;
}

void TestXmppProsody::withoutTls()
{
    QFETCH(bool, tlsRequired);
    QFETCH(bool, allowPlain);
    QFETCH(bool, logsIn);
    QFETCH(bool, plainSent);
    VeskProsody::Options options;
    // With TLS off on the server and PLAIN allowed without it, only the account's settings decide
    // the outcome.
    options.tls = false;
    options.plainWithoutTls = true;
    VeskProsody server(options);
    QVERIFY(server.addUser(QStringLiteral("dave"), QStringLiteral("secret")));
    QVERIFY(server.start());
    XmppWorld world;
    VeskAccountConnection *account =
        world.addAccount(QStringLiteral("dave@localhost"), QStringLiteral("secret"), server.port(),
                         {{QStringLiteral("tls_req"), tlsRequired}, {QStringLiteral("allow_plain"), allowPlain}});
    account->setPresence(VeskPresence::Available, QString());
    if (logsIn) {
        QTRY_COMPARE_WITH_TIMEOUT(world.count(QStringLiteral("account_logged_in")), 1, 20000);
    } else {
        // The account gives up by itself: unavailable is what it wants now.
        QTRY_COMPARE_WITH_TIMEOUT(account->getDesiredPresence().getFlag(), VeskPresence::Unavailable, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!account->isConnectedToHost(), 20000);
        QCOMPARE(world.count(QStringLiteral("account_logged_in")), 0);
    }
    QCOMPARE(sentContains(world, QStringLiteral("PLAIN")), plainSent);
    // With TLS required, not even an auth element is sent.
    if (tlsRequired)
        QVERIFY(!sentContains(world, QStringLiteral("<auth")));
}

// Two computers log in to one account with the same resource: the server ends the older
// session with a conflict, and that client stays offline and says why, instead of taking the
// session back and so ending the other one, which would do the same.
void TestXmppProsody::conflictKeepsTheAccountOffline()
{
    VeskSocket::trustCertificates(QStringLiteral("localhost"),
                                  {VeskTestCerts::localhostCertificate(), VeskTestCerts::caCertificate()});
    VeskProsody server;
    QVERIFY(server.addUser(QStringLiteral("carol"), QStringLiteral("pw")));
    QVERIFY(server.start());
    XmppWorld world;
    // This listener records the notifications the account posts to the core.
    VeskBusListeners core(QStringLiteral("__VeskPluginCore"));
    core.listen({QStringLiteral("post_notification")});
    VeskAccountConnection *account =
        world.addAccount(QStringLiteral("carol@localhost"), QStringLiteral("pw"), server.port());
    const QString description = QStringLiteral("w pracy");
    account->setPresence(VeskPresence::Available, description);
    QTRY_COMPARE_WITH_TIMEOUT(world.count(QStringLiteral("account_logged_in")), 1, 20000);
    // A scaled minute long enough for a fight over the resource to show. Scaled from the
    // start, the first login's time-outs ran out on a busy machine, which told of it too.
    VeskTimeScale::setFactor(0.05);
    // Only notifications after this point count, so anything from the first login is left out.
    const int toldBefore = core.calls(QStringLiteral("post_notification")).size();

    // The other computer's client, with the default resource too, takes the session back
    // whenever it loses it.
    VeskXmppPeerClient other;
    QSignalSpy otherLogins(&other, &VeskXmppPeerClient::loggedIn);
    // On a conflict, the other client logs in again with the same resource, which takes the
    // session back from the account.
    connect(&other, &VeskXmppPeerClient::stanzaReceived, &other, [&](const QString &stanza) {
        if (!stanza.contains(QLatin1String("<conflict")))
            return;
        // The re-login is posted to the next event-loop turn, so the connection is not closed
        // inside its own stanza signal.
        QTimer::singleShot(0, &other, [&] {
            other.close();
            other.logIn(server.port(), QStringLiteral("carol"), QStringLiteral("pw"), QStringLiteral("Vesk"));
        });
    });
    other.logIn(server.port(), QStringLiteral("carol"), QStringLiteral("pw"), QStringLiteral("Vesk"));
    QVERIFY(otherLogins.wait(20000));

    // Logins on both sides are counted; "before" already includes the other client's first login.
    const auto logins = [&] { return world.count(QStringLiteral("account_logged_in")) + otherLogins.count(); };
    const int before = logins();
    const int minute = VeskTimeScale::interval(60000);
    QElapsedTimer clock;
    clock.start();
    // The wait ends early once there are two or more extra logins, otherwise after one scaled
    // minute. The timeout adds 20 s of margin.
    QTRY_VERIFY_WITH_TIMEOUT(logins() > before + 1 || clock.hasExpired(minute), minute + 20000);
    // A single extra login at most: one side taking the session back is tolerated, a
    // back-and-forth is not.
    QVERIFY2(logins() <= before + 1, qPrintable(QStringLiteral("%1 logins in a minute").arg(logins() - before)));
    QCOMPARE(world.count(QStringLiteral("account_logged_in")), 1);
    QVERIFY(other.isLoggedIn());

    // The account now wants to be unavailable, so it does not reconnect by itself.
    QCOMPARE(account->getDesiredPresence().getFlag(), VeskPresence::Unavailable);
    QTRY_VERIFY(!account->isConnectedToHost());
    const QList<VeskBusRecorder::Call> told = core.calls(QStringLiteral("post_notification")).mid(toldBefore);
    QStringList toldTexts;
    for (const VeskBusRecorder::Call &call : told)
        toldTexts << call.args.value(2).toString();
    // The conflict is reported exactly once; on failure all texts are joined for the message.
    QVERIFY2(told.size() == 1, qPrintable(toldTexts.join(QLatin1String(" | "))));
    // Argument 0 is the notification kind, and argument 2 is its text.
    QCOMPARE(told.first().args.value(0).toString(), QStringLiteral("error_notify"));
    const QString text = told.first().args.value(2).toString();
    QVERIFY2(text.contains(QLatin1String("carol@localhost")) && text.contains(QLatin1String("same resource"))
                 && text.contains(QLatin1String("\"Vesk\"")),
             qPrintable(text));
    // Why stays on the account for a user who missed the pop-up.
    QVERIFY2(text.contains(account->getEndReason()) && account->getEndReason().contains(QLatin1String("same resource")),
             qPrintable(account->getEndReason()));
    // The account keeps its description, which a status the user sets again carries on.
    QCOMPARE(account->getPresence().getDescription(), description);
    QCOMPARE(account->getLastPresence().getDescription(), description);
}

// A server that ends every session it lets in with a stream error: the loop is told once, in
// words, and the account comes back after a pause that grows from one attempt to the next.
void TestXmppProsody::streamErrorLoopIsToldOnceAndRetriedWithGrowingPauses()
{
    // A factor of 0.1 keeps the growing pauses short but still measurable.
    VeskTimeScale::setFactor(0.1);
    VeskSocket::trustCertificates(QStringLiteral("localhost"),
                                  {VeskTestCerts::localhostCertificate(), VeskTestCerts::caCertificate()});
    VeskProsody server;
    QVERIFY(server.addUser(QStringLiteral("dave"), QStringLiteral("pw")));
    QVERIFY(server.start());
    XmppWorld world;
    VeskBusListeners core(QStringLiteral("__VeskPluginCore"));
    core.listen({QStringLiteral("post_notification")});
    VeskAccountConnection *account =
        world.addAccount(QStringLiteral("dave@localhost"), QStringLiteral("pw"), server.port());
    QList<qint64> attempts;
    int sessions = 0;
    QElapsedTimer clock;
    clock.start();
    VeskBusRecorder recorder(QStringLiteral("attempts and sessions"));
    recorder.enterTable();
    // The scope guard leaves the table on every exit, including a failed QVERIFY that returns
    // early.
    const auto leave = qScopeGuard([&] { recorder.leaveTable(); });
    QVERIFY(recorder.connectTo(world.protocol()->getPluginId(), QStringLiteral("xml_protocol_node_sent")));
    QVERIFY(recorder.connectTo(world.protocol()->getPluginId(), QStringLiteral("account_logged_in"), true));
    recorder.reaction = [&](VeskBusRecorder *, const QString &, QList<VeskArg> &args) {
        // Calls with more than one argument are handled as sent nodes; the rest count as logins.
        if (args.size() > 1) {
            // The request for encryption follows each connection by one round trip.
            if (args.value(1).toXmlNode().name() == QLatin1String("starttls"))
                attempts << clock.elapsed();
            return;
        }
        // Each session breaks its stream at once, which prosody ends as not well-formed.
        ++sessions;
        // Raw bytes that close an element never opened, written into the session right after
        // login.
        world.protocol()->writeData(account, QByteArrayLiteral("</broken>"), -1);
    };
    const auto told = [&] { return core.calls(QStringLiteral("post_notification")); };

    account->setPresence(VeskPresence::Available, QString());
    // At least four attempts give three gaps to check, and at least three sessions show that the
    // loop kept going.
    QTRY_VERIFY_WITH_TIMEOUT(attempts.size() >= 4 && sessions >= 3 && !told().isEmpty(), 30000);
    for (int attempt = 1; attempt < attempts.size(); ++attempt) {
        const qint64 gap = attempts.at(attempt) - attempts.at(attempt - 1);
        // The first gap must reach nine tenths of interval(4000), the next of interval(5000), and
        // so on, growing by 1000 unscaled ms per attempt.
        QVERIFY2(gap >= VeskTimeScale::interval(4000 + 1000 * (attempt - 1)) * 9 / 10,
                 qPrintable(QStringLiteral("attempt %1 after %2 ms").arg(attempt + 1).arg(gap)));
    }
    QStringList texts;
    for (const VeskBusRecorder::Call &call : vesk_constRange(told()))
        texts << call.args.value(2).toString();
    // However many sessions broke, only one notification is posted.
    QVERIFY2(texts.size() == 1, qPrintable(texts.join(QLatin1String(" | "))));
    QCOMPARE(told().constFirst().args.value(0).toString(), QStringLiteral("error_notify"));
    QVERIFY2(texts.constFirst().contains(QLatin1String("dave@localhost"))
                 && texts.constFirst().contains(QLatin1String("not well-formed XML")),
             qPrintable(texts.constFirst()));
    // Unlike a conflict, the stream error leaves the account wanting to be available, so it keeps
    // retrying.
    QCOMPARE(account->getDesiredPresence().getFlag(), VeskPresence::Available);
}

VESK_TEST_MAIN(TestXmppProsody)
#include "tst_xmppprosody.moc"
