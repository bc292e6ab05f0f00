/*
 * Checks the peer-to-peer negotiation stanzas against fixed expectations. Writing a stanza must
 * give an exact set of attributes and read back to the same values, and reading hand-written XML
 * must accept or refuse as each row says. The envelope helpers must find the single query inside
 * an iq, and the method table and key drawing must have fixed properties. The helpers in the
 * anonymous namespace build a common step-one stanza, parse text into a node and flatten an
 * element's attributes into one sorted line, so golden rows compare plain strings. Each
 * data-driven slot reads the columns of its matching _data slot through QFETCH.
 */
#include "veskconstrange.h"
#include "veskp2pnegotiation.h"
#include "vesktest.h"

#include <QXmlStreamReader>

namespace {

// Test data; no static initialiser reads it.
const QByteArray Key = QByteArray::fromHex("000102030405060708090a0b0c0d0e0f");  // clazy:exclude=non-pod-global-static
// Test data; no static initialiser reads it.
const QByteArray Nonce = QByteArray::fromHex("000102030405060708090a");  // clazy:exclude=non-pod-global-static
// The golden rows expect these texts in ck and iv where Key and Nonce are written, and the reading
// rows expect Key and Nonce back from them.
const QString KeyText = QStringLiteral("AAECAwQFBgcICQoLDA0ODw==");
const QString NonceText = QStringLiteral("AAECAwQFBgcICQo=");

// The attributes of an element as sorted "name=value" words, so that golden stanzas do
// not depend on the order the DOM writes attributes in.
QString attributesOf(const VeskXmlNode &element)
{
    // The element's own serialised text is parsed again; the loop skips the document start so that
    // attributes() and name() belong to the first start element, which is the element itself.
    QXmlStreamReader reader(element.toString());
    while (!reader.atEnd() && !reader.isStartElement())
        reader.readNext();
    QStringList words;
    for (const QXmlStreamAttribute &attribute : vesk_constRange(reader.attributes()))
        words << attribute.name().toString() + QLatin1Char('=') + attribute.value().toString();
    // Sorting fixes the order, so attributes written as k, s, i give "i=... k=... s=...".
    words.sort();
    // The element name leads the line, so a golden string such as "dc i=4711 k=1 s=2 v=2" checks
    // both the name and the attributes.
    return reader.name().toString() + QLatin1Char(' ') + words.join(QLatin1Char(' '));
}

// A node that fails to parse is returned as it is; reading() checks isNull so that malformed test
// XML is not mistaken for a refusal by the reader.
VeskXmlNode parse(const QString &text)
{
    VeskXmlNode node;
    node.setContent(text);
    return node;
}

// Keys are set even when encrypt is false, so the rows can show what the writer leaves out for
// each kind.
VeskP2PStanza offer(VeskP2PStanza::Kind kind, int method, bool encrypt)
{
    VeskP2PStanza stanza;
    stanza.kind = kind;
    stanza.step = 1;
    stanza.method = method;
    stanza.attempt = QStringLiteral("4711");
    stanza.service = QStringLiteral("video");
    stanza.key = QStringLiteral("call-1");
    stanza.encrypt = encrypt;
    stanza.cipherKey = Key;
    stanza.nonce = Nonce;
    return stanza;
}

} // namespace

class TestP2PNegotiation : public QObject
{
    Q_OBJECT

private slots:
    void golden_data();
    void golden();
    void reading_data();
    void reading();
    void envelope();
    void methodsAndKeys();
};

void TestP2PNegotiation::golden_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("method");
    QTest::addColumn<bool>("encrypt");
    QTest::addColumn<QString>("expected");

    // Shared part of the offer rows; after sorting, i falls between ck and iv.
    const QString keys = QStringLiteral("ck=") + KeyText + QStringLiteral(" i=4711 iv=") + NonceText;
    QTest::newRow("dcng offer") << int(VeskP2PStanza::Dcng) << 1 << 5 << true
                                << QStringLiteral("dcng ") + keys
            + QStringLiteral(" k=5 ks=16 mi=call-1 n=video s=1 t=5 v=2");
    // An unencrypted dcng offer is still expected to carry ck and iv, plus x=0. When golden()
    // reads it back, it expects an empty key and nonce because encrypt is false.
    QTest::newRow("dcng offer in clear still has keys")
        << int(VeskP2PStanza::Dcng) << 1 << 12 << false
        << QStringLiteral("dcng ") + keys + QStringLiteral(" k=12 ks=16 mi=call-1 n=video s=1 t=12 v=2 x=0");
    QTest::newRow("dcng answer") << int(VeskP2PStanza::Dcng) << 2 << 9 << true
                                 << QStringLiteral(
                                        "dcng i=4711 k=9 la=192.168.1.2 lp=4000 pa=203.0.113.7 pp=4100 s=2 v=2");
    QTest::newRow("dcng answer in clear")
        << int(VeskP2PStanza::Dcng) << 2 << 9 << false
        << QStringLiteral("dcng i=4711 k=9 la=192.168.1.2 lp=4000 pa=203.0.113.7 pp=4100 s=2 v=2 x=0");
    QTest::newRow("dcng addresses") << int(VeskP2PStanza::Dcng) << 4 << 8 << false
                                    << QStringLiteral(
                                           "dcng i=4711 k=8 la=192.168.1.2 lp=4000 pa=203.0.113.7 pp=4100 s=4 v=2");
    QTest::newRow("dc offer") << int(VeskP2PStanza::Dc) << 1 << 1 << true
                              << QStringLiteral("dc ") + keys + QStringLiteral(" k=1 ks=16 mi=call-1 n=video s=1 v=2");
    // Unlike dcng, a dc offer in clear drops ck, iv and ks and marks itself with v=1 instead of
    // x=0.
    QTest::newRow("dc offer in clear") << int(VeskP2PStanza::Dc) << 1 << 1 << false
                                       << QStringLiteral("dc i=4711 k=1 mi=call-1 n=video s=1 v=1");
    QTest::newRow("dc accept") << int(VeskP2PStanza::Dc) << 2 << 1 << true << QStringLiteral("dc i=4711 k=1 s=2 v=2");
    QTest::newRow("dc listens") << int(VeskP2PStanza::Dc) << 4 << 1 << true
                                << QStringLiteral("dc a=203.0.113.9 i=4711 k=1 p=5000 s=4 v=2");
    QTest::newRow("dc listens too") << int(VeskP2PStanza::Dc) << 5 << 1 << false
                                    << QStringLiteral("dc a=203.0.113.9 i=4711 k=1 p=5000 s=5 v=1");
    QTest::newRow("dc gives up") << int(VeskP2PStanza::Dc) << 6 << 1 << true << QStringLiteral("dc i=4711 k=1 s=6 v=2");
}

// Each written stanza is its golden text, and reads back into the values it was made of.
void TestP2PNegotiation::golden()
{
    QFETCH(int, kind);
    QFETCH(int, step);
    QFETCH(int, method);
    QFETCH(bool, encrypt);
    QFETCH(QString, expected);

    // Every address field is set for every row, so each golden string checks that the writer emits
    // only the fields its kind and step use; "dc accept", for example, shows no address.
    VeskP2PStanza stanza = offer(VeskP2PStanza::Kind(kind), method, encrypt);
    stanza.step = step;
    stanza.localAddress = QStringLiteral("192.168.1.2");
    stanza.localPort = 4000;
    stanza.publicAddress = QStringLiteral("203.0.113.7");
    stanza.publicPort = 4100;
    stanza.address = QStringLiteral("203.0.113.9");
    stanza.port = 5000;
    const VeskXmlNode element = vesk_p2pWriteElement(stanza);
    QCOMPARE(attributesOf(element), expected);

    VeskP2PStanza read;
    QString error;
    // Reading with allowUnencrypted true lets the clear rows (x=0 or v=1) read back as well.
    QVERIFY2(vesk_p2pReadElement(parse(element.toString()), true, read, &error), qPrintable(error));
    QCOMPARE(read.step, step);
    QCOMPARE(read.attempt, stanza.attempt);
    QCOMPARE(read.method, method);
    if (step == 1) {
        QCOMPARE(read.service, stanza.service);
        QCOMPARE(read.encrypt, encrypt);
        QCOMPARE(read.cipherKey, encrypt ? Key : QByteArray());
        QCOMPARE(read.nonce, encrypt ? Nonce : QByteArray());
    }
    // Addresses are compared only where the golden text shows them: dcng at steps 2 and 4, and dc
    // at steps 4 and 5.
    if (kind == VeskP2PStanza::Dcng && step != 1) {
        QCOMPARE(read.localAddress, stanza.localAddress);
        QCOMPARE(read.localPort, stanza.localPort);
        QCOMPARE(read.publicAddress, stanza.publicAddress);
        QCOMPARE(read.publicPort, stanza.publicPort);
    }
    if (kind == VeskP2PStanza::Dc && (step == 4 || step == 5)) {
        QCOMPARE(read.address, stanza.address);
        QCOMPARE(read.port, stanza.port);
    }
}

void TestP2PNegotiation::reading_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<bool>("allowUnencrypted");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<bool>("encrypt");

    // These rows use single quotes and a different attribute order from the writer, so the reader
    // must not depend on order or quoting.
    const QString keys = QStringLiteral(" ck='") + KeyText + QStringLiteral("' iv='") + NonceText + QStringLiteral("'");
    const QString addresses = QStringLiteral(" la='10.0.0.2' lp='4000' pa='198.51.100.4' pp='4100'");
    // Columns: the allowUnencrypted argument, the expected return value, and the encrypt flag
    // expected in the stanza afterwards, which is checked even when reading fails.
    auto row = [](const char *name, const QString &xml, bool allow, bool ok, bool encrypt) {
        QTest::newRow(name) << xml << allow << ok << encrypt;
    };

    row("dcng offer", "<dcng v='2' k='5' s='1' i='1'" + keys + "/>", false, true, true);
    row("dcng offer, x non-zero", "<dcng k='5' s='1' i='1' x='3'" + keys + "/>", false, true, true);
    // An x of 0 marks a dcng stanza as clear; it is refused unless unencrypted reading is allowed.
    row("dcng offer, x 0 refused", "<dcng k='5' s='1' i='1' x='0'" + keys + "/>", false, false, false);
    row("dcng offer, x 0 allowed", "<dcng k='5' s='1' i='1' x='0'" + keys + "/>", true, true, false);
    // A non-numeric x is taken as 0, so it follows the same allow-or-refuse rule.
    row("dcng offer, x no number is 0", "<dcng k='5' s='1' i='1' x='abc'" + keys + "/>", true, true, false);
    row("dcng offer, x no number refused", "<dcng k='5' s='1' i='1' x='abc'" + keys + "/>", false, false, false);
    // t and ks are not checked on reading, so values that disagree with k or the key size still
    // pass.
    row("dcng offer, t and ks no effect", "<dcng k='6' t='99' ks='3' s='1' i='1'" + keys + "/>", false, true, true);
    row("dcng offer, unknown method", "<dcng k='14' s='1' i='1'" + keys + "/>", false, false, true);
    row("dcng offer, direct method", "<dcng k='1' s='1' i='1'" + keys + "/>", false, false, true);
    // A ck or iv text shorter than KeyText or NonceText is refused, as is an offer with no keys at
    // all.
    row("dcng offer, short key", "<dcng k='5' s='1' i='1' ck='AAECAwQFBgcICQoLDA0O' iv='" + NonceText + "'/>", false,
        false, true);
    row("dcng offer, short nonce", "<dcng k='5' s='1' i='1' ck='" + KeyText + "' iv='AAECAwQFBgcI'/>", false, false,
        true);
    row("dcng offer, no keys", "<dcng k='5' s='1' i='1'/>", false, false, true);
    // A stray '*', a line break and text after the padding still give exactly Key, as reading()
    // checks, so the decoder must skip foreign characters and ignore the tail.
    row("dcng offer, key with junk and tail",
        "<dcng k='5' s='1' i='1' ck='AAEC*AwQFBgcI\nCQoLDA0ODw==QUJD' iv='" + NonceText + "'/>", false, true, true);
    row("dcng answer", "<dcng s='2' i='1'" + addresses + "/>", false, true, true);
    row("dcng answer, x 0 refused", "<dcng s='2' i='1' x='0'" + addresses + "/>", false, false, false);
    row("dcng answer, x abc allowed", "<dcng s='2' i='1' x='abc'" + addresses + "/>", true, true, false);
    // A port above 65535 and a non-numeric port are both refused.
    row("dcng answer, bad pp", "<dcng s='2' i='1' la='10.0.0.2' lp='4000' pa='198.51.100.4' pp='70000'/>", false, false,
        true);
    row("dcng answer, pp 0", "<dcng s='2' i='1' la='10.0.0.2' lp='4000' pa='198.51.100.4' pp='x'/>", false, false,
        true);
    row("dcng answer, bad pa", "<dcng s='2' i='1' la='10.0.0.2' lp='4000' pa='evil.example' pp='4100'/>", false, false,
        true);
    row("dcng answer, pa any", "<dcng s='2' i='1' la='10.0.0.2' lp='4000' pa='0.0.0.0' pp='4100'/>", false, false,
        true);
    row("dcng answer, la octet", "<dcng s='2' i='1' la='10.0.0.256' lp='4000' pa='198.51.100.4' pp='4100'/>", false,
        false, true);
    row("dcng answer, no addresses", "<dcng s='2' i='1'/>", false, false, true);
    row("dcng addresses", "<dcng s='4' i='1'" + addresses + "/>", false, true, true);
    // Step 3 is refused for both kinds; steps 1, 2, 4, 5 and 6 are the only ones accepted in these
    // rows.
    row("dcng step 3", "<dcng s='3' i='1'" + addresses + "/>", false, false, true);
    row("dc offer", "<dc v='2' s='1' i='1'" + keys + "/>", false, true, true);
    // For dc, the version marks clear text: v=1 is refused unless unencrypted reading is allowed,
    // and the stanza then reads with encrypt false.
    row("dc offer v 1 refused", "<dc v='1' s='1' i='1'/>", false, false, false);
    row("dc offer v 1 allowed", "<dc v='1' s='1' i='1'/>", true, true, false);
    row("dc offer, bad key", "<dc v='2' s='1' i='1' ck='AA==' iv='" + NonceText + "'/>", false, false, true);
    row("dc accept", "<dc v='2' s='2' i='1'/>", false, true, true);
    row("dc accept v 1 refused", "<dc v='1' s='2' i='1'/>", false, false, false);
    row("dc accept v 1 allowed", "<dc v='1' s='2' i='1'/>", true, true, false);
    row("dc listens", "<dc s='4' i='1' a='198.51.100.9' p='5000'/>", false, true, true);
    row("dc listens too", "<dc s='5' i='1' a='198.51.100.9' p='5000'/>", false, true, true);
    row("dc listens, host name", "<dc s='4' i='1' a='localhost' p='5000'/>", false, false, true);
    row("dc listens, port 0", "<dc s='5' i='1' a='198.51.100.9' p='0'/>", false, false, true);
    row("dc gives up", "<dc s='6' i='1'/>", false, true, true);
    row("dc step 3", "<dc s='3' i='1'/>", false, false, true);
    // The attempt i must be present and decimal, and a 21-digit value is too long.
    row("attempt missing", "<dc s='6'/>", false, false, true);
    row("attempt not decimal", "<dc s='6' i='1 OR 1'/>", false, false, true);
    row("attempt too long", "<dc s='6' i='123456789012345678901'/>", false, false, true);
    // Only dc and dcng element names are read.
    row("other element", "<msg s='6' i='1'/>", false, false, true);
}

void TestP2PNegotiation::reading()
{
    QFETCH(QString, xml);
    QFETCH(bool, allowUnencrypted);
    QFETCH(bool, ok);
    QFETCH(bool, encrypt);

    const VeskXmlNode element = parse(xml);
    QVERIFY(!element.isNull());
    VeskP2PStanza read;
    QString error;
    QCOMPARE(vesk_p2pReadElement(element, allowUnencrypted, read, &error), ok);
    // The error text is filled exactly when reading fails and stays empty on success.
    QCOMPARE(error.isEmpty(), ok);
    QCOMPARE(read.encrypt, encrypt);
    if (ok && encrypt && read.step == 1) {
        QCOMPARE(read.cipherKey, Key);
        QCOMPARE(read.nonce, Nonce);
    }
}

void TestP2PNegotiation::envelope()
{
    VeskP2PStanza stanza = offer(VeskP2PStanza::Dcng, 5, true);
    // The wrapped iq carries the target in "to" and no type attribute; after a round trip through
    // text, the query lookup returns the dcng child.
    const VeskXmlNode iq = vesk_p2pWrapElement(QStringLiteral("bob@vesk/home"), vesk_p2pWriteElement(stanza));
    QCOMPARE(iq.getAttribute(QStringLiteral("to")), QStringLiteral("bob@vesk/home"));
    QVERIFY(!iq.hasAttribute(QStringLiteral("type")));
    const VeskXmlNode received = parse(iq.toString());
    QCOMPARE(vesk_p2pQueryElement(received).name(), QStringLiteral("dcng"));

    const QString inner = QStringLiteral("<dc s='6' i='1'/>");
    // Each of these query namespaces is accepted, and the whitespace around the child is not
    // counted as a second child.
    for (const char *space : {"p2p", "p2png", "video"}) {
        const QString xml = QStringLiteral("<iq from='a@b/c'>\n <query xmlns='%1'>\n  %2\n </query>\n</iq>")
                                .arg(QLatin1String(space), inner);
        QVERIFY2(!vesk_p2pQueryElement(parse(xml)).isNull(), space);
    }
    // Each of these must give a null element: an iq with a type, a foreign namespace, an empty
    // query, two children, two query elements, or a root other than iq.
    const QStringList ignored = {
        QStringLiteral("<iq type='set'><query xmlns='p2p'><dc s='6' i='1'/></query></iq>"),
        QStringLiteral("<iq><query xmlns='other'><dc s='6' i='1'/></query></iq>"),
        QStringLiteral("<iq><query xmlns='p2p'/></iq>"),
        QStringLiteral("<iq><query xmlns='p2p'><dc s='6' i='1'/><dc s='6' i='2'/></query></iq>"),
        QStringLiteral("<iq><query xmlns='p2p'><dc s='6' i='1'/></query><query xmlns='p2p'/></iq>"),
        QStringLiteral("<message><query xmlns='p2p'><dc s='6' i='1'/></query></message>"),
    };
    for (const QString &xml : ignored)
        QVERIFY2(vesk_p2pQueryElement(parse(xml)).isNull(), qPrintable(xml));
}

void TestP2PNegotiation::methodsAndKeys()
{
    // One row per known method code; direct is not stored but derived in the loop as code == 1.
    struct Expected
    {
        int code;
        bool tcp, reliable, local;
        int mode, variant;
    };
    const Expected table[] = {
        {1, true, false, false, 1, 0},  {5, false, true, false, 1, 0},  {6, false, false, false, 1, 0},
        {8, true, false, false, 1, 1},  {9, false, true, false, 0, 0},  {10, false, false, false, 0, 0},
        {11, true, false, false, 1, 2}, {12, false, false, true, 1, 0}, {13, false, true, true, 1, 0},
    };
    for (const Expected &e : table) {
        const VeskP2PMethod *method = vesk_p2pMethod(e.code);
        QVERIFY(method);
        QCOMPARE(method->direct, e.code == 1);
        QCOMPARE(method->tcp, e.tcp);
        QCOMPARE(method->reliable, e.reliable);
        QCOMPARE(method->localAddress, e.local);
        QCOMPARE(method->endpointMode, e.mode);
        QCOMPARE(method->traversalVariant, e.variant);
    }
    // Codes missing from the table, including 0 and a negative one, give a null pointer.
    for (int code : {0, 2, 3, 4, 7, 14, -1})
        QVERIFY(!vesk_p2pMethod(code));

    QByteArray key, nonce, key2, nonce2;
    QVERIFY(vesk_p2pDrawKeys(key, nonce));
    QVERIFY(vesk_p2pDrawKeys(key2, nonce2));
    QCOMPARE(key.size(), 16);
    QCOMPARE(nonce.size(), 11);
    // Two draws differ, so the keys are not fixed values.
    QVERIFY(key != key2);
    QVERIFY(nonce != nonce2);
    VeskP2PStanza stanza = offer(VeskP2PStanza::Dcng, 5, true);
    stanza.cipherKey = key;
    stanza.nonce = nonce;
    const VeskXmlNode element = vesk_p2pWriteElement(stanza);
    // Base64 of 16 bytes takes ceil(16/3) = 6 groups, which is 24 characters, and 16 mod 3 = 1
    // leaves "==". The 11-byte nonce takes 4 groups, which is 16 characters, and 11 mod 3 = 2
    // leaves a single "=".
    QCOMPARE(element.getAttribute(QStringLiteral("ck")).size(), 24);
    QVERIFY(element.getAttribute(QStringLiteral("ck")).endsWith(QLatin1String("==")));
    QCOMPARE(element.getAttribute(QStringLiteral("iv")).size(), 16);
    QVERIFY(element.getAttribute(QStringLiteral("iv")).endsWith(QLatin1String("=")));
    QVERIFY(!element.getAttribute(QStringLiteral("iv")).endsWith(QLatin1String("==")));
}

VESK_TEST_MAIN(TestP2PNegotiation)
#include "tst_p2pnegotiation.moc"
