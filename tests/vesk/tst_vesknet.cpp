/*
 * Tests the VeskNet protocol plug-in: its static coding helpers for text and ids, its identity and
 * account settings, and whole logins against a Veskd server that VeskNetFixture runs. The fixture
 * supplies the plug-in, the accounts and the server, whose per-connection records the tests read
 * by index. RecordingPlugin wraps the plug-in and keeps every element it writes and every stanza
 * it parses. With it, chunkingGivesSamePlaintext can call socketReadyRead by hand with a server
 * stream produced by VeskdAesStream and compare the parsed results across chunkings.
 */
#include "vesktest.h"

#include "veskaccountconnection.h"
#include "veskaccountmanager.h"
#include "veskcipher.h"
#include "veskconstrange.h"
#include "veskd.h"
#include "veskemaillauncher.h"
#include "vesknetfixture.h"
#include "veskprotocolplugin.h"
#include "veskxmlnode.h"

#include <QRegExp>
#include <QTextCodec>
#include <QTimer>

// A plug-in that keeps the elements it writes and the stanzas it is handed.
class RecordingPlugin : public VeskProtocolPlugin
{
public:
    // Records the element before the base class sends it, so a test can read k1 from the key
    // frame.
    void writeData(VeskAccountConnection *connection, const VeskXmlNode &node) override
    {
        written.append(node);
        VeskProtocolPlugin::writeData(connection, node);
    }
    using VeskProtocol::accountLoggedIn;
    using VeskProtocolPlugin::onRootClose;
    using VeskProtocolPlugin::writeData;

    // Stanzas handed to onNode, serialized, in arrival order.
    QList<QByteArray> nodes;
    // Elements passed to writeData, in order.
    QList<VeskXmlNode> written;

protected:
    // Records each parsed stanza as bytes, then lets the base class handle it as usual.
    void onNode(const VeskXmlNode &node, VeskAccountConnection *connection) override
    {
        nodes.append(node.toByteArray(-1));
        VeskProtocolPlugin::onNode(node, connection);
    }
};

class TestVeskNet : public QObject
{
    Q_OBJECT

private slots:
    void encodeString_data();
    void encodeString();
    void decodeString_data();
    void decodeString();
    void percentDecoded_data();
    void percentDecoded();
    void ids_data();
    void ids();
    void idMask_data();
    void idMask();
    void roles();
    void customHostAndPort_data();
    void customHostAndPort();
    void identity();
    void loadWithoutGui();

    void streamRootAndLogin();
    void loginFields_data();
    void loginFields();
    void wrongPasswordReachesRefusal();
    void pingIsOneBlock();
    void failures_data();
    void failures();
    void deliveryModes_data();
    void deliveryModes();
    void chunkingGivesSamePlaintext();
    void serverEndOfStreamGoesOffline();
    void disabledAccountLeavesNoCipher();
};

// Text is coded as ISO 8859-2 bytes. Letters, digits and .-_ stay as they are, a blank becomes
// '+', and every other byte becomes upper-case %XX, including '+' and '%'. A character with no
// Latin-2 byte becomes '?' and then %3F.
void TestVeskNet::encodeString_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("coded");
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("blank") << "a b"
                           << "a+b";
    QTest::newRow("plus") << "a+b"
                          << "a%2Bb";
    QTest::newRow("percent") << "50%"
                             << "50%25";
    QTest::newRow("kept") << "Az09.-_"
                          << "Az09.-_";
    QTest::newRow("polish") << QString::fromUtf8("ąŁź") << "%B1%A3%BC";
    QTest::newRow("outside latin-2") << QString::fromUtf8("€") << "%3F";
    QTest::newRow("control and markup") << QString::fromUtf8("<\n>") << "%3C%0A%3E";
}

void TestVeskNet::encodeString()
{
    QFETCH(QString, text);
    QFETCH(QString, coded);
    QCOMPARE(VeskProtocolPlugin::encodeString(text), coded);
    // The '?' substitution loses the character, so only the other rows must decode back to the
    // input.
    if (!coded.contains(QLatin1String("%3F")))
        QCOMPARE(VeskProtocolPlugin::decodeString(coded), text);
}

// Decoding takes hex digits in either case, keeps malformed escapes as literal text and turns '+'
// into a blank. Characters above Latin-1 become '?'. Raw Latin-1 characters are read as bytes of
// the Latin-2 table, so U+00E9 stays as it is while U+00B1 becomes ą.
void TestVeskNet::decodeString_data()
{
    QTest::addColumn<QString>("coded");
    QTest::addColumn<QString>("text");
    QTest::newRow("lower-case digits") << "%b1" << QString::fromUtf8("ą");
    QTest::newRow("upper-case digits") << "%B1" << QString::fromUtf8("ą");
    QTest::newRow("trailing percent") << "100%"
                                      << "100%";
    QTest::newRow("one digit") << "%4"
                               << "%4";
    QTest::newRow("not hex") << "%zz1"
                             << "%zz1";
    QTest::newRow("plus") << "a+b"
                          << "a b";
    QTest::newRow("above latin-1") << QString::fromUtf8("a€") << "a?";
    QTest::newRow("latin-1 unescaped") << QString::fromUtf8("caf\u00e9 \u00b1")
                                       << QString::fromUtf8("caf\u00e9 \u0105");
    QTest::newRow("plain") << "Group 1"
                           << "Group 1";
    // Every byte above ASCII, escaped and raw, as the codec itself reads them.
    QByteArray upper;
    QString escaped;
    QString raw;
    // Builds the bytes 0x80 to 0xFF in three forms: raw bytes for the codec, %XX escapes, and
    // QChars of the same codes. Both coded forms must decode to what Qt's ISO 8859-2 codec gives
    // for the raw bytes.
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
        upper += char(byte);
        escaped += QString::asprintf("%%%02X", byte);
        raw += QChar(byte);
    }
    const QString expected = QTextCodec::codecForName("ISO 8859-2")->toUnicode(upper);
    QTest::newRow("upper bytes escaped") << escaped << expected;
    QTest::newRow("upper bytes raw") << raw << expected;
}

void TestVeskNet::decodeString()
{
    QFETCH(QString, coded);
    QFETCH(QString, text);
    QCOMPARE(VeskProtocolPlugin::decodeString(coded), text);
}

// The rows keep malformed escapes both at the end and in the middle, where the text must pass
// through unchanged.
void TestVeskNet::percentDecoded_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("empty") << QString();
    QTest::newRow("plain") << "abc.-_~";
    QTest::newRow("escapes") << "%3CMetaGroups%20a%3D%22x%40vesk.example%22%2F%3E";
    QTest::newRow("lower-case digits") << "%3c%c5%81";
    QTest::newRow("percent at the end") << "a%";
    QTest::newRow("percent and one digit at the end") << "a%4";
    QTest::newRow("percent before the last two") << "a%41";
    QTest::newRow("not hex digits") << "%zz%4g%G4%%41";
    QTest::newRow("plus stays") << "a+b";
    QTest::newRow("non-ASCII") << QString::fromUtf8("%3C\u0141%3E");
    QTest::newRow("non-ASCII after percent") << QString::fromUtf8("%\u0141%4\u0141x");
    // Long values go eight units at a time: escapes at every place of a block and across
    // blocks, runs without any, and the quirks near the end and beyond ASCII late in a value.
    QString mixed;
    // Run i has i % 9 letters before its %3C, so the escapes shift through every offset of an
    // eight-unit block: i = 0 gives "%3C", 1 gives "b%3C", 2 gives "cc%3C".
    for (int i = 0; i < 40; ++i)
        mixed += QString(i % 9, QLatin1Char('a' + i % 26)) + QStringLiteral("%3C");
    QTest::newRow("long, escapes everywhere") << mixed;
    QTest::newRow("long, no escapes") << QString(100, QLatin1Char('x'));
    QTest::newRow("long, percent at the end") << mixed + QStringLiteral("abcdefgh%");
    QTest::newRow("long, percent and one digit at the end") << mixed + QStringLiteral("%4");
    QTest::newRow("long, not hex digits") << mixed + QStringLiteral("%zz%4g%G4%%41abcdefghijk");
    QTest::newRow("long, non-ASCII late") << mixed + QString::fromUtf8("%3C\u0141") + mixed;
    QTest::newRow("long, non-ASCII digit after percent")
        << QStringLiteral("abcdefg%4") + QString::fromUtf8("\u0141") + mixed;
}

// Undoes the stored values' coding exactly as Qt does, quirks included.
void TestVeskNet::percentDecoded()
{
    // The reference is QByteArray::fromPercentEncoding of the UTF-8 form. Non-ASCII characters
    // therefore compare as their UTF-8 bytes, and '+' is left alone.
    QFETCH(QString, value);
    QCOMPARE(VeskProtocolPlugin::percentDecoded(value), QByteArray::fromPercentEncoding(value.toUtf8()));
}

// The short id lowercases and strips the own domain only when it is the whole tail after the last
// at sign; any other domain stays. The full id lowercases and adds the own domain only when there
// is no at sign.
void TestVeskNet::ids_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("shortId");
    QTest::addColumn<QString>("fullId");
    QTest::newRow("bare") << "Alice"
                          << "alice"
                          << "alice@vesk.example";
    QTest::newRow("own domain") << "Alice@Vesk.Example"
                                << "alice"
                                << "alice@vesk.example";
    QTest::newRow("other domain") << "Bob@Other.org"
                                  << "bob@other.org"
                                  << "bob@other.org";
    QTest::newRow("domain inside") << "x@vesk.example.org"
                                   << "x@vesk.example.org"
                                   << "x@vesk.example.org";
    QTest::newRow("two at signs") << "a@b@vesk.example"
                                  << "a@b"
                                  << "a@b@vesk.example";
}

void TestVeskNet::ids()
{
    QFETCH(QString, id);
    QFETCH(QString, shortId);
    QFETCH(QString, fullId);
    VeskNetFixture fixture;
    QCOMPARE(fixture.plugin()->toShortId(id), shortId);
    QCOMPARE(fixture.plugin()->toFullId(id), fullId);
}

void TestVeskNet::idMask_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("valid");
    QTest::newRow("name") << "alice_1.x-y" << true;
    QTest::newRow("with domain") << "alice@host.org" << true;
    QTest::newRow("pipe admitted") << "a|b" << true;
    QTest::newRow("blank") << "ali ce" << false;
    QTest::newRow("two at signs") << "a@b@c" << false;
    QTest::newRow("empty domain") << "alice@" << false;
}

// validIdMask is a QRegExp pattern that must match the whole id: name characters including '|', at
// most one at sign, and a non-empty domain after it. Blanks fail.
void TestVeskNet::idMask()
{
    QFETCH(QString, id);
    QFETCH(bool, valid);
    VeskNetFixture fixture;
    QCOMPARE(QRegExp(fixture.plugin()->validIdMask()).exactMatch(id), valid);
}

// idToStatus and statusToId are inverses over the table: ids 1 to 5 map to statuses 2 to 6, and 7
// maps to 7. Unknown ids and statuses give 0.
void TestVeskNet::roles()
{
    const QList<QPair<int, int>> table = {{1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {7, 7}};
    for (const auto &row : table) {
        QCOMPARE(int(VeskProtocolPlugin::idToStatus(row.first)), row.second);
        QCOMPARE(VeskProtocolPlugin::statusToId(VeskConferenceUserStatus::Status(row.second)), row.first);
    }
    for (int unknown : {0, 6, 8, -1})
        QCOMPARE(int(VeskProtocolPlugin::idToStatus(unknown)), 0);
    for (int unknown : {0, 1, 8})
        QCOMPARE(VeskProtocolPlugin::statusToId(VeskConferenceUserStatus::Status(unknown)), 0);
}

// An empty host keeps the default host, and a port of -1 keeps port 443. Any other port, 0
// included, is used as given.
void TestVeskNet::customHostAndPort_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("expectedHost");
    QTest::addColumn<int>("expectedPort");
    QTest::newRow("nothing") << QString() << -1 << "s1.vesk.example" << 443;
    QTest::newRow("port only") << QString() << 5222 << "s1.vesk.example" << 5222;
    QTest::newRow("host only") << "other.host" << -1 << "other.host" << 443;
    QTest::newRow("both") << "other.host" << 0 << "other.host" << 0;
}

void TestVeskNet::customHostAndPort()
{
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, expectedHost);
    QFETCH(int, expectedPort);
    // getInstance returns the singleton, here without a fixture. Deleting it must clear
    // VeskProtocolPlugin::instance so the next row starts afresh.
    VeskProtocolPlugin *plugin = VeskProtocolPlugin::getInstance();
    plugin->setCustomHostAndPort(host, port);
    QCOMPARE(plugin->serverHost(), expectedHost);
    QCOMPARE(plugin->serverPort(), expectedPort);
    delete plugin;
    QVERIFY(!VeskProtocolPlugin::instance);
}

void TestVeskNet::identity()
{
    VeskNetFixture fixture;
    VeskProtocolPlugin *plugin = fixture.plugin();
    // The fixture's plug-in is the singleton.
    QCOMPARE(VeskProtocolPlugin::getInstance(), plugin);
    QCOMPARE(plugin->name(), QStringLiteral("VeskNet"));
    QCOMPARE(plugin->getPluginId(), QStringLiteral("VeskNet"));
    QCOMPARE(plugin->protocolFeatures(), 0x5F);
    QCOMPARE(plugin->pingInterval(), 30u);
    QCOMPARE(plugin->maxDescriptionLength(), 255);
    // Index 0 gives the small icon; any other index, negative ones included, gives the large icon.
    QVERIFY(plugin->icon(0).endsWith(QLatin1String("icons/veskico_small.png")));
    QVERIFY(plugin->icon(1).endsWith(QLatin1String("icons/veskico.png")));
    QVERIFY(plugin->icon(-1).endsWith(QLatin1String("icons/veskico.png")));
    QVERIFY(fixture.loadResult());

    // Three account settings in a fixed order: an editable resource that defaults to Vesk, roster
    // sync left unchecked, and mail checking checked.
    const QList<VeskField> settings = plugin->getAccountSettings();
    QCOMPARE(settings.size(), 3);
    QCOMPARE(settings.at(0).getId(), QStringLiteral("resource"));
    QCOMPARE(settings.at(0).getSelectedId(), QStringLiteral("Vesk"));
    QVERIFY(!settings.at(0).isReadOnly());
    QCOMPARE(settings.at(1).getId(), QStringLiteral("disable_roster_sync"));
    QVERIFY(!settings.at(1).isChecked());
    QCOMPARE(settings.at(2).getId(), QStringLiteral("check_mail"));
    QVERIFY(settings.at(2).isChecked());

    QStringList presences;
    for (const VeskPresence &p : vesk_constRange(plugin->getAllPresences()))
        presences << p.getId();
    // The presences in the order the plug-in lists them.
    QCOMPARE(presences, QStringList({"available", "chat", "away", "xa", "dnd", "invisible", "unavailable"}));
}

void TestVeskNet::loadWithoutGui()
{
    // Loaded with the fixture's second argument false, load reports failure but still registers
    // its signal, creates an email launcher tied to the plug-in and creates an idle resend timer.
    // unload must release both.
    VeskNetFixture fixture(nullptr, false);
    QVERIFY(!fixture.loadResult());
    QVERIFY(fixture.plugin()->getRegisteredSignals().contains(QStringLiteral("vesk_sms_received")));
    QVERIFY(fixture.plugin()->emailLauncher());
    QCOMPARE(fixture.plugin()->emailLauncher()->plugin, fixture.plugin());
    QVERIFY(fixture.plugin()->resendTimerObject());
    QVERIFY(!fixture.plugin()->resendTimerObject()->isActive());
    fixture.plugin()->unload();
    QVERIFY(!fixture.plugin()->emailLauncher());
    QVERIFY(!fixture.plugin()->resendTimerObject());
}

void TestVeskNet::streamRootAndLogin()
{
    VeskNetFixture fixture;
    VeskAccountConnection *account = fixture.addAccount(QStringLiteral("alice"), QStringLiteral("secret"));
    QSignalSpy loggedIn(&fixture.server(), &Veskd::loggedIn);
    fixture.connect(account);
    QVERIFY(loggedIn.wait());
    QCOMPARE(loggedIn.at(0).at(1).toString(), QStringLiteral("alice@vesk.example"));

    const QList<VeskdLogEntry> log = fixture.server().log(0);
    QVERIFY(!log.isEmpty());
    // The first log entry is the client's stream root in clear.
    QCOMPARE(log.first().kind, VeskdLogEntry::Raw);
    QCOMPARE(log.first().data, QByteArray("<s s=\"1\" v=\"16\" t=\"07000000\">"));

    // Key, then the echo as the first encrypted element, then the login.
    const QList<VeskdElement> stanzas = fixture.server().stanzasReceived(0);
    QCOMPARE(stanzas.size(), 3);
    QCOMPARE(stanzas.at(0).name, QStringLiteral("cipher"));
    // k2 in the key frame is the client's vector, 32 hex digits.
    QCOMPARE(stanzas.at(0).attribute(QStringLiteral("k2")).size(), 32);
    QCOMPARE(stanzas.at(1).toXml(), QByteArray("<cipher type=\"ok\"/>"));
    QCOMPARE(stanzas.at(2).name, QStringLiteral("iq"));
    const QByteArray raw = fixture.server().rawReceived(0);
    // After the key frame, the echoed ok and the login are ciphertext: no "<cipher type" appears
    // past k2 and no "<iq" appears anywhere in the raw bytes.
    QVERIFY(!raw.mid(raw.indexOf("k2=")).contains("<cipher type"));
    QVERIFY(!raw.contains("<iq"));
    // Once the exchange succeeds, the plug-in keeps a cipher for the account.
    QVERIFY(fixture.plugin()->getCipher(account));
    // The account stores the session id from the server's root.
    QCOMPARE(account->getSID(), fixture.server().sessionId(0));
}

// The username drops the own domain but keeps any other domain whole. The host is the own domain,
// or else the text after the last at sign.
void TestVeskNet::loginFields_data()
{
    QTest::addColumn<QString>("uid");
    QTest::addColumn<QString>("resource");
    QTest::addColumn<QString>("username");
    QTest::addColumn<QString>("host");
    QTest::newRow("no at sign") << "alice"
                                << "Home"
                                << "alice"
                                << "vesk.example";
    QTest::newRow("own domain") << "carol@vesk.example"
                                << "Work"
                                << "carol"
                                << "vesk.example";
    QTest::newRow("other domain") << "bob@other.org"
                                  << "Vesk"
                                  << "bob@other.org"
                                  << "other.org";
    QTest::newRow("two at signs") << "a@b@c.org"
                                  << "School"
                                  << "a@b@c.org"
                                  << "c.org";
}

void TestVeskNet::loginFields()
{
    QFETCH(QString, uid);
    QFETCH(QString, resource);
    QFETCH(QString, username);
    QFETCH(QString, host);
    VeskNetFixture fixture;
    // The password contains a blank, so the digest must equal the server's digest of "password"
    // with its session id.
    VeskAccountConnection *account = fixture.addAccount(uid, QStringLiteral("pass word"), resource);
    QVERIFY(account);
    QSignalSpy loggedIn(&fixture.server(), &Veskd::loggedIn);
    fixture.connect(account);
    QVERIFY(loggedIn.wait());
    const VeskdElement query =
        fixture.server().received(QStringLiteral("iq"), 0).value(0).child(QStringLiteral("query"));
    QCOMPARE(query.attribute(QStringLiteral("xmlns")), QStringLiteral("jabber:iq:auth"));
    QCOMPARE(query.child(QStringLiteral("username")).text, username);
    QCOMPARE(query.child(QStringLiteral("host")).text, host);
    QCOMPARE(query.child(QStringLiteral("resource")).text, resource);
    QCOMPARE(query.child(QStringLiteral("digest")).text,
             veskdLoginDigest(QStringLiteral("password"), fixture.server().sessionId(0)));
    QCOMPARE(fixture.server().resource(0), resource);
}

void TestVeskNet::wrongPasswordReachesRefusal()
{
    VeskNetFixture fixture;
    VeskAccountConnection *account = fixture.addAccount(QStringLiteral("alice"), QStringLiteral("secret"));
    // Adds alice on the server again with another password, so the client's digest no longer
    // matches and the login must be refused.
    fixture.server().addAccount(QStringLiteral("alice"), QStringLiteral("other"));
    QSignalSpy refused(&fixture.server(), &Veskd::loginRefused);
    fixture.connect(account);
    QVERIFY(refused.wait());
    QVERIFY(!fixture.server().isLoggedIn(0));
}

void TestVeskNet::pingIsOneBlock()
{
    VeskNetFixture fixture;
    VeskAccountConnection *account = fixture.addAccount(QStringLiteral("alice"), QStringLiteral("secret"));
    QSignalSpy loggedIn(&fixture.server(), &Veskd::loggedIn);
    fixture.connect(account);
    QVERIFY(loggedIn.wait());
    // The requests after the login have gone out: the configuration request, and the
    // storage read that follows the roster answer.
    auto sentTo = [&](const QString &service) {
        for (const VeskdElement &iq : vesk_constRange(fixture.server().received(QStringLiteral("iq"), 0))) {
            if (iq.attribute(QStringLiteral("to")) == service)
                return true;
        }
        return false;
    };
    // QTRY keeps the event loop running until both the tcfg and the pxs queries have arrived, and
    // only then is the byte count taken.
    QTRY_VERIFY(sentTo(QStringLiteral("tcfg")) && sentTo(QStringLiteral("pxs")));
    const int before = fixture.server().rawReceived(0).size();
    fixture.plugin()->ping(account);
    // A ping is exactly one encrypted 16-byte block.
    QTRY_COMPARE(fixture.server().rawReceived(0).size(), before + 16);
    fixture.plugin()->ping(nullptr); // nothing, no crash
}

// Each row breaks one part of the server's offer or answer: no offer, an empty session id, a bad
// exponent, a bad or small modulus, a short vector, or a refused cipher.
void TestVeskNet::failures_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QByteArray>("value");
    QTest::newRow("no offer") << "offer" << QByteArray();
    QTest::newRow("empty session id") << "sid" << QByteArray("");
    QTest::newRow("empty k1") << "k1" << QByteArray("");
    QTest::newRow("even exponent") << "k1" << QByteArray("10000");
    QTest::newRow("k2 not hex") << "k2" << QByteArray("xyz");
    QTest::newRow("small modulus") << "k2" << QByteArray("F1");
    QTest::newRow("short k3") << "k3" << QByteArray("0011");
    QTest::newRow("cipher refused") << "answer" << QByteArray("no");
}

void TestVeskNet::failures()
{
    QFETCH(QString, option);
    QFETCH(QByteArray, value);
    VeskNetFixture fixture;
    Veskd::Options &options = fixture.server().options();
    // Maps the row's option name to the single server option it changes; any other name sets the
    // cipher answer.
    if (option == QLatin1String("offer"))
        options.offerEncryption = false;
    else if (option == QLatin1String("sid"))
        options.sessionId = QString::fromLatin1(value);
    else if (option == QLatin1String("k1"))
        options.k1 = value;
    else if (option == QLatin1String("k2"))
        options.k2 = value;
    else if (option == QLatin1String("k3"))
        options.k3 = value;
    else
        options.cipherAnswer = QString::fromLatin1(value);

    VeskAccountConnection *account = fixture.addAccount(QStringLiteral("alice"), QStringLiteral("secret"));
    QSignalSpy closed(&fixture.server(), &Veskd::connectionClosed);
    QSignalSpy loggedIn(&fixture.server(), &Veskd::loggedIn);
    QSignalSpy refused(&fixture.server(), &Veskd::loginRefused);
    fixture.connect(account);
    // Every broken case must end with the client closing its stream with </s> before any login
    // query, keeping no cipher and leaving the host.
    QVERIFY(closed.wait());
    QCOMPARE(closed.at(0).at(0).toInt(), 0);
    QVERIFY(fixture.server().rawReceived(0).endsWith("</s>"));
    QVERIFY(fixture.server().received(QStringLiteral("iq"), 0).isEmpty());
    QCOMPARE(loggedIn.size(), 0);
    QCOMPARE(refused.size(), 0);
    QVERIFY(!fixture.plugin()->getCipher(account));
    QTRY_VERIFY(!account->isConnectedToHost());
}

void TestVeskNet::deliveryModes_data()
{
    QTest::addColumn<int>("padding");
    QTest::addColumn<int>("trickle");
    QTest::newRow("pkcs7") << int(Veskd::Pkcs7) << 0;
    QTest::newRow("zeros") << int(Veskd::Zeros) << 0;
    QTest::newRow("blanks") << int(Veskd::Blanks) << 0;
    QTest::newRow("trickle 1") << int(Veskd::Pkcs7) << 1;
    QTest::newRow("trickle 7") << int(Veskd::Zeros) << 7;
}

// The plug-in must log in whatever padding the server uses and however it trickles; the wait is
// longer than the default to allow for trickled delivery.
void TestVeskNet::deliveryModes()
{
    QFETCH(int, padding);
    QFETCH(int, trickle);
    VeskNetFixture fixture;
    fixture.server().options().padding = Veskd::Padding(padding);
    fixture.server().options().trickle = trickle;
    VeskAccountConnection *account = fixture.addAccount(QStringLiteral("alice"), QStringLiteral("secret"));
    QSignalSpy loggedIn(&fixture.server(), &Veskd::loggedIn);
    fixture.connect(account);
    QVERIFY(loggedIn.wait(20000));
}

void TestVeskNet::chunkingGivesSamePlaintext()
{
    auto *plugin = new RecordingPlugin;
    VeskNetFixture fixture(plugin);
    const QByteArray serverIv = QByteArray::fromHex("000102030405060708090A0B0C0D0E0F");
    QByteArray stream;
    // Twelve presence stanzas of growing length, each padded as the server pads. A stanza gets n
    // bytes of value n up to the next block edge, or a whole block of 16 if it is already aligned;
    // a 70-byte stanza, for example, gets 10 bytes of value 10.
    for (int i = 0; i < 12; ++i) {
        QByteArray stanza = "<presence from=\"u" + QByteArray::number(i) + "@vesk.example/Home\"><status>"
            + QByteArray(i * 3, 'x') + "</status></presence>";
        stanza += QByteArray(16 - stanza.size() % 16, char(16 - stanza.size() % 16)); // the server's padding
        stream += stanza;
    }

    QList<QList<QByteArray>> results;
    // The chunk patterns repeat: 20 then 12 crosses block edges, 16 keeps to them, and 1 feeds a
    // byte at a time.
    const QList<QList<int>> chunkings = {{20, 12}, {16}, {1}};
    for (const QList<int> &pattern : chunkings) {
        // Each pattern gets a new account, so each has its own cipher and its own key exchange.
        VeskAccountConnection *account =
            fixture.addAccount(QStringLiteral("chunk%1").arg(results.size()), QStringLiteral("x"));
        plugin->nodes.clear();
        plugin->written.clear();
        // A stream root carrying the server key's exponent and modulus and a fixed vector must
        // make the plug-in answer with exactly one element, the key frame.
        plugin->socketReadyRead(account,
                                "<s i=\"SID1\" s=\"1\" k1=\"" + VeskdKey::exponentHex() + "\" k2=\""
                                    + VeskdKey::modulusHex() + "\" k3=\"" + serverIv.toHex() + "\">");
        QCOMPARE(plugin->written.size(), 1);
        const QByteArray key =
            VeskdKey::recoverKey(plugin->written.at(0).getAttribute(QStringLiteral("k1")).toLatin1());
        QCOMPARE(key.size(), 16);
        // The clear ok enables the cipher, and from here socketReadyRead decrypts.
        plugin->socketReadyRead(account, "<cipher type=\"ok\"/>");
        QVERIFY(plugin->getCipher(account));
        // Cleared so that only stanzas from the encrypted stream count.
        plugin->nodes.clear();

        VeskdAesStream server(key, serverIv, true);
        const QByteArray wire = server.process(stream);
        int at = 0, step = 0;
        while (at < wire.size()) {
            const int size = pattern.at(step++ % pattern.size());
            plugin->socketReadyRead(account, wire.mid(at, size));
            at += size;
        }
        results.append(plugin->nodes);
    }
    // All 12 stanzas must parse whole, and the other chunkings must give identical results.
    QCOMPARE(results.at(0).size(), 12);
    QVERIFY(results.at(0).at(3).contains("u3@vesk.example/Home"));
    QCOMPARE(results.at(1), results.at(0));
    QCOMPARE(results.at(2), results.at(0));
}

void TestVeskNet::serverEndOfStreamGoesOffline()
{
    auto *plugin = new RecordingPlugin;
    VeskNetFixture fixture(plugin);
    VeskAccountConnection *account = fixture.addAccount(QStringLiteral("alice"), QStringLiteral("secret"));
    QSignalSpy loggedIn(&fixture.server(), &Veskd::loggedIn);
    fixture.connect(account);
    QVERIFY(loggedIn.wait());
    // Marks the account logged in, so the end of the stream has something to undo.
    plugin->accountLoggedIn(account);
    QVERIFY(account->isLoggedIn());
    // The server's closing root must drop the desired presence to unavailable with no description.
    fixture.server().inject(QByteArray("</s>"));
    QTRY_COMPARE(account->getDesiredPresence().getFlag(), VeskPresence::Unavailable);
    QCOMPARE(account->getPresence().getDescription(), QString());
    // Already unavailable: a second end changes nothing.
    const VeskPresence before = account->getDesiredPresence();
    plugin->onRootClose(VeskXmlNode(QStringLiteral("s")), account);
    QVERIFY(account->getDesiredPresence() == before);
    // A null account must be accepted.
    plugin->onRootClose(VeskXmlNode(QStringLiteral("s")), nullptr);
}

void TestVeskNet::disabledAccountLeavesNoCipher()
{
    VeskNetFixture fixture;
    VeskAccountConnection *account = fixture.addAccount(QStringLiteral("alice"), QStringLiteral("secret"));
    QSignalSpy loggedIn(&fixture.server(), &Veskd::loggedIn);
    fixture.connect(account);
    QVERIFY(loggedIn.wait());
    QVERIFY(fixture.plugin()->getCipher(account));
    const VeskAccountConnection *gone = account;
    // Disabling the account must remove its cipher entry.
    fixture.disable(account);
    QVERIFY(!fixture.plugin()->getCipher(const_cast<VeskAccountConnection *>(gone)));

    // A new account logs in afresh with a new key.
    VeskAccountConnection *again = fixture.addAccount(QStringLiteral("bob"), QStringLiteral("x"));
    fixture.connect(again);
    QVERIFY(loggedIn.wait());
    // The spy keeps earlier emissions, so the newest one is last().
    QCOMPARE(loggedIn.last().at(1).toString(), QStringLiteral("bob@vesk.example"));
}

VESK_TEST_MAIN(TestVeskNet)
#include "tst_vesknet.moc"
