/*
 * Drives the XML stream parser of the protocol base through VeskTestXmlProtocol, a test subclass
 * that records what the base reports in its events, nodes, roots and written members. Each test
 * pushes bytes for one or more connections through socketReadyRead, either all at once or cut into
 * pieces by feed. It then compares the event log with the expected lines: "open", "node", "close"
 * or "error", each followed by the connection number. Bus recorders connected to
 * xml_protocol_on_node check what other plug-ins see, and in which order, before the protocol's
 * own onNode handles a stanza. init and cleanup build and tear down a profile, the shared "XMPP"
 * protocol and the manager singletons around every test.
 */
#include "vesktest.h"

#include "veskaccountmanager_p.h"
#include "veskbusrecorder.h"
#include "veskpluginmanager.h"
#include "veskprofilefixture.h"
#include "vesktestxmlprotocol.h"
#include "veskxmlnode.h"

#include <QTextCodec>

#include <memory>

namespace {
// The signal name that the bus recorders connect to on the protocol so they receive each stanza
// and each run of text between stanzas.
const QString onNodeSignal = QStringLiteral("xml_protocol_on_node");

// A stream with what a server sends: a declaration, a root with namespaces, stanzas with
// nested elements, attributes, entities, CDATA, a comment, non-ASCII text, keep-alives.
const QByteArray sampleStream = QByteArrayLiteral(
    "<?xml version='1.0' encoding='UTF-8'?>"
    "<stream:stream xmlns:stream='http://etherx.jabber.org/streams' xmlns='jabber:client' to='vesk.example'>\n"
    "<presence from='ala@vesk.example/pc'><show>away</show>"
    "<status>Za\xc5\xbc\xc3\xb3\xc5\x82\xc4\x87 g\xc4\x99\xc5\x9bl\xc4\x85 &amp; &lt;b&gt;</status></presence>"
    " \n\t"
    "<message to='ola@vesk.example' type='chat'><!-- kept out --><body><![CDATA[x < y]]> and   more</body>"
    "<x:extra xmlns:x='urn:extra' x:flag='1'/></message>"
    "\n"
    "<iq type='result' id='7'/>");

// Feeds data to the connection in pieces of the given sizes, the rest at once. Stops at
// the first error, after which the base closes the connection.
void feed(VeskTestXmlProtocol &protocol, VeskAccountConnection *connection, const QByteArray &data,
          const QList<int> &pieces)
{
    // at is the offset of the next unsent byte. For 10 bytes of data and pieces {3, 4}, the reads
    // are bytes 0–2, then 3–6, then the tail 7–9 through the final call below.
    int at = 0;
    for (int size : pieces) {
        protocol.socketReadyRead(connection, data.mid(at, size));
        at += size;
        // Only the last event needs checking, because an error is reported by the read that meets
        // it. Without this early return, each later piece would add another error line, as
        // malformedStreamGivesTheError shows for a read on a broken stream.
        if (!protocol.events.isEmpty() && protocol.events.last().startsWith(QLatin1String("error")))
            return;
    }
    // The remainder goes in one read only when the pieces did not cover all the data. With pieces
    // {cut}, this always makes exactly two reads.
    if (at < data.size())
        protocol.socketReadyRead(connection, data.mid(at));
}

// Builds count copies of size. A count of zero gives an empty list, and feed then sends all the
// data in a single read.
QList<int> repeated(int size, int count)
{
    QList<int> pieces;
    for (int i = 0; i < count; ++i)
        pieces.append(size);
    return pieces;
}

QByteArray nested(int depth)
{
    // nested(2) gives "<e><e></e></e>": depth elements, each inside the one before, used to probe
    // the nesting limit.
    return QByteArray("<e>").repeated(depth) + QByteArray("</e>").repeated(depth);
}
} // namespace

// The XML stream parser of the XML protocol base.
class TestXmlProtocol : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void wholeStreamGivesEachStanza_data();
    void wholeStreamGivesEachStanza();
    void streamCutAnywhereGivesTheSameStanzas_data();
    void streamCutAnywhereGivesTheSameStanzas();
    void keepAlivesAreAnnouncedButNeverReachOnNode();
    void otherReceiversComeFirstAndMayDropTheStanza();
    void rootCloseEndsTheStreamAndANewRootOpensAgain();
    void malformedStreamGivesTheError_data();
    void malformedStreamGivesTheError();
    void stanzaLimits_data();
    void stanzaLimits();
    void interleavedConnectionsStayApart();
    void callOutThatDropsOrRestartsTheStreamEndsTheRead_data();
    void callOutThatDropsOrRestartsTheStreamEndsTheRead();
    void textBetweenStanzasKeepsToTheStanzaLimits();
    void newStreamForgetsTheOldNamespaces_data();
    void newStreamForgetsTheOldNamespaces();
    void namespacedStreamsKeepAttributesExact_data();
    void namespacedStreamsKeepAttributesExact();
    void writesDeclarationAndRootOpen();
    void debugPrinter();

private:
    // Rebuilt by init for every test, so no parser state or recorded events carry over between
    // tests.
    std::unique_ptr<VeskProfileFixture> m_profile;
    // The shared protocol registered as "XMPP", which the bus recorders connect to by that name.
    std::unique_ptr<VeskTestXmlProtocol> m_protocol;
};

void TestXmlProtocol::init()
{
    m_profile = std::make_unique<VeskProfileFixture>();
    m_protocol = std::make_unique<VeskTestXmlProtocol>(QStringLiteral("XMPP"));
    m_protocol->registerProtocol();
}

void TestXmlProtocol::cleanup()
{
    // Teardown runs in the reverse order of setup: the protocol first, the account and plug-in
    // manager singletons next, and the profile fixture last.
    m_protocol.reset();
    delete VeskAccountManagerPrivate::amInstance;
    delete VeskPluginManager::instance;
    m_profile.reset();
}

void TestXmlProtocol::wholeStreamGivesEachStanza_data()
{
    // Each parsing check runs with namespace processing off and on, chosen by the second
    // constructor argument of VeskTestXmlProtocol.
    QTest::addColumn<bool>("namespaces");
    QTest::newRow("namespace processing off") << false;
    QTest::newRow("namespace processing on") << true;
}

void TestXmlProtocol::wholeStreamGivesEachStanza()
{
    QFETCH(bool, namespaces);
    // A local protocol is built because this test must choose namespace processing. It is
    // registered under its own name, beside the fixture's "XMPP".
    VeskTestXmlProtocol protocol(QStringLiteral("Other"), namespaces);
    protocol.registerProtocol();
    VeskAccountConnection *connection = protocol.connection(1);

    protocol.socketReadyRead(connection, sampleStream);

    // Four events: one "open" for the root and one "node" each for presence, message and iq.
    // Whitespace between stanzas adds no event, and there is no "close" because the root is never
    // closed.
    QCOMPARE(protocol.events.size(), 4);
    QVERIFY(protocol.events.at(0).startsWith(QStringLiteral("open 1 ")));
    QCOMPARE(protocol.nodes.size(), 3);
    const VeskXmlNode presence = protocol.nodes.at(0);
    QCOMPARE(presence.name(), QStringLiteral("presence"));
    QCOMPARE(presence.getAttribute(QStringLiteral("from")), QStringLiteral("ala@vesk.example/pc"));
    QCOMPARE(presence.getChild(QStringLiteral("show")).getData(), QStringLiteral("away"));
    // The entities &amp;, &lt; and &gt; come back decoded inside the non-ASCII UTF-8 text.
    QCOMPARE(presence.getChild(QStringLiteral("status")).getData(),
             QString::fromUtf8("Za\xc5\xbc\xc3\xb3\xc5\x82\xc4\x87 g\xc4\x99\xc5\x9bl\xc4\x85 & <b>"));
    const VeskXmlNode message = protocol.nodes.at(1);
    QCOMPARE(message.getAttribute(QStringLiteral("type")), QStringLiteral("chat"));
    // The comment is dropped: the body is the first child.
    QCOMPARE(message.getChildNodes().size(), 2);
    // getChild with an empty name is expected to give the first child element.
    QCOMPARE(message.getChild(QString()).name(), QStringLiteral("body"));
    // The CDATA content and the plain text after it join into one data string, with the inner
    // spaces kept as written.
    QCOMPARE(message.getChild(QStringLiteral("body")).getData(), QStringLiteral("x < y and   more"));
    QCOMPARE(protocol.nodes.at(2).getAttribute(QStringLiteral("id")), QStringLiteral("7"));

    // roots holds the root element that came with the "open" event.
    const VeskXmlNode root = protocol.roots.at(0);
    QCOMPARE(root.getAttribute(QStringLiteral("to")), QStringLiteral("vesk.example"));
    if (namespaces) {
        // Elements carry their namespace; declarations are not attributes.
        QCOMPARE(root.name(), QStringLiteral("stream"));
        QCOMPARE(root.prefix(), QStringLiteral("stream"));
        QCOMPARE(root.namespaceUri(), QStringLiteral("http://etherx.jabber.org/streams"));
        QVERIFY(!root.hasAttribute(QStringLiteral("xmlns")));
        QCOMPARE(presence.namespaceUri(), QStringLiteral("jabber:client"));
        const VeskXmlNode extra = message.getChild(QStringLiteral("extra"));
        QCOMPARE(extra.prefix(), QStringLiteral("x"));
        QCOMPARE(extra.namespaceUri(), QStringLiteral("urn:extra"));
        // With namespace processing on, an attribute is looked up by its local name together with
        // its namespace URI.
        QCOMPARE(extra.getAttribute(QStringLiteral("flag"), QStringLiteral("urn:extra")), QStringLiteral("1"));
    } else {
        // Local names without namespaces; declarations and attributes as written.
        QCOMPARE(root.name(), QStringLiteral("stream"));
        QCOMPARE(root.getAttribute(QStringLiteral("xmlns")), QStringLiteral("jabber:client"));
        QCOMPARE(root.getAttribute(QStringLiteral("xmlns:stream")), QStringLiteral("http://etherx.jabber.org/streams"));
        // With processing off, elements carry an empty namespace URI even though the root declares
        // a default one.
        QCOMPARE(presence.namespaceUri(), QStringLiteral(""));
        QCOMPARE(message.getChild(QStringLiteral("extra")).getAttribute(QStringLiteral("x:flag")), QStringLiteral("1"));
    }
}

void TestXmlProtocol::streamCutAnywhereGivesTheSameStanzas_data()
{
    QTest::addColumn<bool>("namespaces");
    QTest::newRow("namespace processing off") << false;
    QTest::newRow("namespace processing on") << true;
}

void TestXmlProtocol::streamCutAnywhereGivesTheSameStanzas()
{
    QFETCH(bool, namespaces);
    VeskTestXmlProtocol protocol(QStringLiteral("Other"), namespaces);
    protocol.registerProtocol();
    VeskAccountConnection *connection = protocol.connection(1);

    protocol.socketReadyRead(connection, sampleStream);
    // The reference log, taken from reading the whole stream at once.
    const QStringList whole = protocol.events;
    QCOMPARE(whole.size(), 4);

    // Every cut into two reads, including cuts inside multi-byte characters.
    for (int cut = 1; cut < sampleStream.size(); ++cut) {
        // reset discards the parser state, so the next read starts a new document. events is the
        // test's own log and is cleared separately.
        protocol.reset(connection);
        protocol.events.clear();
        feed(protocol, connection, sampleStream, {cut});
        QVERIFY2(protocol.events == whole, qPrintable(QStringLiteral("cut at %1").arg(cut)));
    }

    // Byte by byte: each stanza comes with the read that holds its end tag.
    protocol.reset(connection);
    protocol.events.clear();
    for (int at = 0; at < sampleStream.size(); ++at) {
        const int before = protocol.events.size();
        protocol.socketReadyRead(connection, sampleStream.mid(at, 1));
        if (protocol.events.size() != before) {
            QCOMPARE(protocol.events.size(), before + 1);
            // Any new event must come from a read whose single byte is '>', the end of the root's
            // start tag or of a stanza's end tag. This proves no stanza is reported before its end
            // arrives or held back after it.
            const bool endsStanza = sampleStream.at(at) == '>';
            QVERIFY2(endsStanza, qPrintable(QStringLiteral("event at byte %1").arg(at)));
        }
    }
    QCOMPARE(protocol.events, whole);
}

void TestXmlProtocol::keepAlivesAreAnnouncedButNeverReachOnNode()
{
    VeskAccountConnection *connection = m_protocol->connection(1);
    VeskBusRecorder picture(QStringLiteral("Picture"));
    picture.enterTable();
    QVERIFY(picture.connectTo(QStringLiteral("XMPP"), onNodeSignal));

    // The pieces are "<stream> ", "<", "a/>\n" and " \t\n<b/> ". The whitespace between a and b is
    // split across two reads, as is the space before c.
    feed(*m_protocol, connection, "<stream> <a/>\n \t\n<b/> ", {9, 1, 4});
    m_protocol->socketReadyRead(connection, " ");
    m_protocol->socketReadyRead(connection, "<c/>");

    // The root is shown as its start tag only. No "close" follows because it is still open.
    QCOMPARE(m_protocol->events, QStringList({"open 1 <stream/>", "node 1 <a/>", "node 1 <b/>", "node 1 <c/>"}));
    // The bus saw every piece of text between stanzas, as a null node, in stream order.
    QStringList announced;
    for (const VeskBusRecorder::Call &call : qAsConst(*picture.log)) {
        QCOMPARE(call.args.size(), 2);
        QCOMPARE(call.args.at(0).toAccount(), connection);
        const VeskXmlNode node = call.args.at(1).toXmlNode();
        announced << (node.isNull() ? QStringLiteral("null") : node.name());
    }
    // One null node for each gap between stanzas, announced before the stanza that follows. Gaps
    // split across reads still give a single null.
    QCOMPARE(announced, QStringList({"null", "a", "null", "b", "null", "c"}));
    picture.leaveTable();
}

void TestXmlProtocol::otherReceiversComeFirstAndMayDropTheStanza()
{
    VeskAccountConnection *connection = m_protocol->connection(1);
    VeskBusRecorder p2p(QStringLiteral("P2P"));
    p2p.enterTable();
    QVERIFY(p2p.connectTo(QStringLiteral("XMPP"), onNodeSignal));
    QStringList seenBeforeOnNode;
    // The reaction runs during the bus call, before the protocol's own onNode. Replacing args[1]
    // with a null node makes the protocol skip that stanza.
    p2p.reaction = [&](VeskBusRecorder *, const QString &, QList<VeskArg> &args) {
        const VeskXmlNode node = args.at(1).toXmlNode();
        if (node.isNull())
            return;
        // Counting the protocol's nodes at this moment shows the order. "a after 0 nodes" means
        // the protocol had not yet taken a when P2P saw it.
        seenBeforeOnNode << QStringLiteral("%1 after %2 nodes").arg(node.name()).arg(m_protocol->nodes.size());
        // Takes its own stanzas out of the stream.
        if (node.name() == QLatin1String("p2p"))
            args[1] = VeskArg(VeskXmlNode());
    };

    m_protocol->socketReadyRead(connection, "<stream><a/><p2p id='1'/><b/>");

    // "b after 1 nodes": the p2p stanza never reached the protocol, so nodes still held only a.
    QCOMPARE(seenBeforeOnNode, QStringList({"a after 0 nodes", "p2p after 1 nodes", "b after 1 nodes"}));
    QCOMPARE(m_protocol->events, QStringList({"open 1 <stream/>", "node 1 <a/>", "node 1 <b/>"}));
    p2p.leaveTable();

    // Nodes another owner announces, and lists too short to hold one, are passed by.
    QList<VeskArg> args {VeskArg(connection), VeskArg(m_protocol->nodes.at(0))};
    // Called directly with an owner name other than "XMPP", so the node must be ignored. The next
    // call passes the right owner but only one argument, and must also be ignored.
    m_protocol->xmlProtocolOnNode(QStringLiteral("Other"), args);
    QList<VeskArg> shortList {VeskArg(connection)};
    m_protocol->xmlProtocolOnNode(QStringLiteral("XMPP"), shortList);
    // Still only a and b from the read above.
    QCOMPARE(m_protocol->nodes.size(), 2);
}

void TestXmlProtocol::rootCloseEndsTheStreamAndANewRootOpensAgain()
{
    VeskAccountConnection *connection = m_protocol->connection(1);
    VeskProtocol *asProtocol = m_protocol.get();
    // Asks through the VeskProtocol base pointer, so the answer comes from the XML protocol's
    // override.
    QVERIFY(asProtocol->isXmlProtocol());

    // What follows the root's end tag in the same read is dropped.
    m_protocol->socketReadyRead(connection, "<stream:stream to='a'><a/></stream:stream><again><b/>");
    // The close event carries the root's local name. "<again><b/>", which came after the end tag
    // in the same read, produced nothing.
    QCOMPARE(m_protocol->events, QStringList({"open 1 <stream to=\"a\"/>", "node 1 <a/>", "close 1 stream"}));

    // The next read starts a new document, declaration and all.
    m_protocol->events.clear();
    // Pieces "<?x", the next 30 bytes, then the rest. The declaration is accepted again because it
    // begins a new document after the old root closed.
    feed(*m_protocol, connection, "<?xml version='1.0'?><stream:stream to='b'><c>1</c>", {3, 30});
    m_protocol->socketReadyRead(connection, "</stream:stream>");
    // After the second close, "<s3>" opens a third document without any declaration.
    m_protocol->socketReadyRead(connection, "<s3>");
    QCOMPARE(m_protocol->events,
             QStringList({"open 1 <stream to=\"b\"/>", "node 1 <c>1</c>", "close 1 stream", "open 1 <s3/>"}));
}

void TestXmlProtocol::malformedStreamGivesTheError_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QStringList>("events");

    // Every malformed row expects the same error line for connection 1.
    const QString error = QStringLiteral("error 1 1");
    QTest::newRow("mismatched end tag") << QByteArray("<s><a><b></a></b>") << QStringList({"open 1 <s/>", error});
    // Text before any root fails before an "open" is reported.
    QTest::newRow("text before the root") << QByteArray("hello<s>") << QStringList({error});
    QTest::newRow("second attribute of one name")
        << QByteArray("<s><a/><b x='1' x='2'/>") << QStringList({"open 1 <s/>", "node 1 <a/>", error});
    QTest::newRow("control character") << QByteArray("<s><a>\x01</a>") << QStringList({"open 1 <s/>", error});
    QTest::newRow("undefined entity") << QByteArray("<s><a>&nope;</a>") << QStringList({"open 1 <s/>", error});
    QTest::newRow("tag inside a tag") << QByteArray("<s><a <b/>") << QStringList({"open 1 <s/>", error});
    // Entities that expand, or markup in an encoding read in other units, would get past
    // the limits on tags and stanzas.
    QTest::newRow("entity declarations") << QByteArray("<!DOCTYPE s [<!ENTITY e '<a/><a/>'>]><s>&e;")
                                         << QStringList({error});
    // The declaration names a codec whose bytes for the root do not read as ASCII markup. The
    // stream must fail before any open.
    QTest::newRow("EBCDIC") << "<?xml version='1.0' encoding='IBM037'?>"
            + QTextCodec::codecForName("IBM037")->fromUnicode("<s><a/>")
                            << QStringList({error});
    // A whole stream encoded as UTF-16 must likewise fail before any open.
    QTest::newRow("UTF-16") << QTextCodec::codecForName("UTF-16")->fromUnicode("<s><a/>") << QStringList({error});
}

void TestXmlProtocol::malformedStreamGivesTheError()
{
    QFETCH(QByteArray, data);
    QFETCH(QStringList, events);
    VeskAccountConnection *connection = m_protocol->connection(1);

    // However the bytes arrive.
    feed(*m_protocol, connection, data, repeated(1, data.size() - 1));
    QCOMPARE(m_protocol->events, events);
    m_protocol->reset(connection);
    m_protocol->events.clear();
    m_protocol->socketReadyRead(connection, data);
    QCOMPARE(m_protocol->events, events);

    // The broken stream stays broken: nothing after the fault is parsed.
    m_protocol->socketReadyRead(connection, "<later/>");
    // A later read on the broken connection adds exactly one more copy of the error line and no
    // node for "<later/>".
    QCOMPARE(m_protocol->events, events + QStringList {events.last()});
}

void TestXmlProtocol::stanzaLimits_data()
{
    QTest::addColumn<QByteArray>("stanza");
    QTest::addColumn<int>("pieceSize");
    QTest::addColumn<bool>("accepted");

    const int mebibyte = 1024 * 1024;
    const QByteArray child = "<i>" + QByteArray(1000, 'x') + "</i>";
    const QByteArray bigText(16 * mebibyte + 1, 'x');
    // The boundary between accepted and rejected stanza depth lies between these two rows. The
    // stream root is opened before the stanza.
    QTest::newRow("256 levels") << nested(256) << 0 << true;
    QTest::newRow("257 levels") << nested(257) << 0 << false;
    QTest::newRow("257 levels, byte by byte") << nested(257) << 1 << false;
    // bigText is one byte over 16 MiB. Sent in 64 KiB pieces, it must be rejected as it arrives,
    // with no node.
    QTest::newRow("just over 16 MiB of text, in pieces") << "<m>" + bigText + "</m>" << 64 * 1024 << false;
    QTest::newRow("16 MiB of text in a tag, in pieces") << "<m a='" + bigText + "'/>" << 64 * 1024 << false;
    // Each child is 3 + 1000 + 4 = 1007 bytes. 16777216 / 1007 = 16660, plus 1 gives 16661
    // children, or 16777627 bytes, just past 16 MiB.
    QTest::newRow("over 16 MiB of children, at once")
        << "<m>" + child.repeated(16 * mebibyte / child.size() + 1) + "</m>" << 0 << false;
    QByteArray attributes;
    for (int i = 0; i < 256; ++i)
        attributes += " a" + QByteArray::number(i) + "=''";
    // The attribute-count boundary: 256 attributes are accepted, and the next row's 257 are
    // rejected.
    QTest::newRow("256 attributes") << "<m" + attributes + "/>" << 0 << true;
    QTest::newRow("257 attributes") << "<m" + attributes + " z=''/>" << 0 << false;
    QByteArray many;
    for (int i = 0; i < 5000; ++i)
        many += " a" + QByteArray::number(i, 36) + "=''";
    // Names in base 36 keep each attribute distinct. The tag is far over the count limit and
    // arrives in 1 KiB pieces.
    QTest::newRow("5,000 attributes in pieces") << "<m" + many + "/>" << 1024 << false;
    const QByteArray value(32 * 1024, 'v');
    // 6 + 32768 + 5 + 32748 + 3 = 65530 bytes, just under 64 KiB (65536), so the tag is accepted.
    QTest::newRow("a start tag of 64 KiB")
        << "<m a='" + value + "' b='" + value.left(32 * 1024 - 20) + "'/>" << 0 << true;
    // 6 + 32768 + 5 + 32768 + 2 = 65549 bytes, over 64 KiB before the tag even closes. It must be
    // rejected even when it comes one byte at a time.
    QTest::newRow("a start tag over 64 KiB, byte by byte")
        << "<m a='" + value + "' b='" + value + "'>x</m>" << 1 << false;
    // 99999 children plus m make 100000 elements, accepted. The next row adds one element and is
    // rejected.
    QTest::newRow("100,000 elements") << "<m>" + QByteArray("<i/>").repeated(99999) + "</m>" << 0 << true;
    QTest::newRow("100,001 elements, in pieces")
        << "<m>" + QByteArray("<i/>").repeated(100000) + "</m>" << 64 * 1024 << false;
    // Each stanza is 16007 bytes. 17825792 / 16007 = 1113 stanzas, or 17815791 bytes in all. This
    // is accepted because the size limit applies to each stanza, not to the stream.
    QTest::newRow("over 16 MiB of small stanzas, in pieces")
        << QByteArray("<p>" + QByteArray(16000, 'x') + "</p>").repeated(17 * mebibyte / 16007) << 64 * 1024 << true;
}

void TestXmlProtocol::stanzaLimits()
{
    QFETCH(QByteArray, stanza);
    QFETCH(int, pieceSize);
    QFETCH(bool, accepted);
    VeskAccountConnection *connection = m_protocol->connection(1);
    // The root is opened first, so each row's bytes form a single stanza inside it.
    m_protocol->socketReadyRead(connection, "<stream>");

    if (pieceSize > 0)
        feed(*m_protocol, connection, stanza, repeated(pieceSize, stanza.size() / pieceSize));
    else
        m_protocol->socketReadyRead(connection, stanza);

    QVERIFY(!m_protocol->events.isEmpty());
    if (accepted) {
        QVERIFY(!m_protocol->events.last().startsWith(QStringLiteral("error")));
        QVERIFY(!m_protocol->nodes.isEmpty());
        // A serialized size of at least 1000 bytes shows the node is the row's large stanza.
        QVERIFY(m_protocol->nodes.last().toByteArray(-1).size() >= 1000);
    } else {
        QCOMPARE(m_protocol->events.last(), QStringLiteral("error 1 1"));
        QVERIFY(m_protocol->nodes.isEmpty());
    }
    // A rejected row gives exactly one error line. An accepted row gives none.
    QCOMPARE(m_protocol->events.filter(QStringLiteral("error")).size(), accepted ? 0 : 1);
}

void TestXmlProtocol::callOutThatDropsOrRestartsTheStreamEndsTheRead_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("event");
    QTest::addColumn<bool>("restart");
    QTest::addColumn<QStringList>("events");

    // A login answer and a roster push often come in one read; what follows in it must
    // not be parsed for a connection that is gone, nor for a stream that began anew.
    QTest::newRow("stanza receiver disables the account")
        << QByteArray("<s><a/><b/></broken>") << "node" << false << QStringList {"open 1 <s/>", "node 1 <a/>"};
    QTest::newRow("error receiver disables the account")
        << QByteArray("<s></broken>") << "error" << false << QStringList {"open 1 <s/>", "error 1 1"};
    // Dropping on "open" means "<a/>" in the same read must give no node.
    QTest::newRow("root receiver disables the account")
        << QByteArray("<s><a/></broken>") << "open" << false << QStringList {"open 1 <s/>"};
    QTest::newRow("stanza receiver starts a new stream")
        << QByteArray("<s><a/><b/></broken>") << "node" << true << QStringList {"open 1 <s/>", "node 1 <a/>"};
    // Restarting on "open" means "<a/>" must not be parsed into the new stream.
    QTest::newRow("root receiver starts a new stream")
        << QByteArray("<s><a/>") << "open" << true << QStringList {"open 1 <s/>"};
}

void TestXmlProtocol::callOutThatDropsOrRestartsTheStreamEndsTheRead()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, event);
    QFETCH(bool, restart);
    QFETCH(QStringList, events);
    VeskAccountConnection *connection = m_protocol->connection(1);
    bool done = false;
    // The hook acts only on the first event that begins with the row's prefix. done keeps it from
    // acting again on later events.
    m_protocol->afterEvent = [&](VeskAccountConnection *) {
        if (done || !m_protocol->events.last().startsWith(event))
            return;
        done = true;
        if (restart)
            m_protocol->writeRootOpen(connection, VeskXmlNode(QStringLiteral("s")));
        else
            m_protocol->dropConnection(1);
    };

    m_protocol->socketReadyRead(connection, data);
    QCOMPARE(m_protocol->events, events);

    // The restarted stream, or any other connection, goes on from scratch.
    VeskAccountConnection *next = restart ? connection : m_protocol->connection(2);
    const QString name = restart ? QStringLiteral("1") : QStringLiteral("2");
    m_protocol->socketReadyRead(next, "<t><c/>");
    // Only the events after the expected ones are compared.
    QCOMPARE(m_protocol->events.mid(events.size()),
             QStringList({QStringLiteral("open %1 <t/>").arg(name), QStringLiteral("node %1 <c/>").arg(name)}));
}

void TestXmlProtocol::textBetweenStanzasKeepsToTheStanzaLimits()
{
    VeskAccountConnection *connection = m_protocol->connection(1);
    m_protocol->socketReadyRead(connection, "<s>");
    // Text at stream level that holds markup is parsed as a document: nesting past the
    // stanza depth, far past it, or a tag past the stanza limits makes no node.
    m_protocol->socketReadyRead(connection, "<![CDATA[" + nested(257) + "]]>");
    // 20000 levels, far past the depth limit, must also give no node.
    m_protocol->socketReadyRead(connection, "<![CDATA[" + nested(20000) + "]]>");
    QByteArray attributes;
    for (int i = 0; i < 257; ++i)
        attributes += " a" + QByteArray::number(i) + "=''";
    // 257 attributes, one past the count limit.
    m_protocol->socketReadyRead(connection, "<![CDATA[<m" + attributes + "/>]]>");
    m_protocol->socketReadyRead(connection, "<![CDATA[" + nested(256) + "]]><a/>");
    // Only the 256-level text and "<a/>" give nodes. The single innermost "<e></e>" is serialized
    // as "<e/>", which the replace reproduces.
    QCOMPARE(m_protocol->events,
             QStringList({"open 1 <s/>", "node 1 " + QString::fromLatin1(nested(256)).replace("<e></e>", "<e/>"),
                          "node 1 <a/>"}));
}

void TestXmlProtocol::newStreamForgetsTheOldNamespaces_data()
{
    QTest::addColumn<bool>("byRootClose");
    QTest::newRow("after reset") << false;
    QTest::newRow("after the root closed") << true;
}

void TestXmlProtocol::newStreamForgetsTheOldNamespaces()
{
    QFETCH(bool, byRootClose);
    // Namespace processing is on, so prefixes must be resolved.
    VeskTestXmlProtocol protocol(QStringLiteral("NsXml"), true);
    protocol.registerProtocol();
    VeskAccountConnection *connection = protocol.connection(1);

    // The prefix x is declared only on this first root.
    protocol.socketReadyRead(connection, "<s xmlns:x='urn:one'><x:m/>");
    if (byRootClose)
        protocol.socketReadyRead(connection, "</s>");
    else
        protocol.reset(connection);
    // The prefix belonged to the old stream: in the new one it is undeclared.
    protocol.socketReadyRead(connection, "<s><x:m/>");
    // Only the first x:m became a node. The second fails with an error in the new stream.
    QCOMPARE(protocol.nodes.size(), 1);
    QCOMPARE(protocol.nodes.first().namespaceUri(), QStringLiteral("urn:one"));
    QCOMPARE(protocol.events.last(), QStringLiteral("error 1 1"));
}

void TestXmlProtocol::namespacedStreamsKeepAttributesExact_data()
{
    QTest::addColumn<bool>("namespaces");
    QTest::addColumn<QString>("name");
    // With processing off, the value comes back with '<' and '>' as %3C and %3E, while '&' stays
    // as it is. With processing on, the value is the decoded text.
    QTest::newRow("namespace processing off") << false << QStringLiteral("a%3Cb%3E&c");
    QTest::newRow("namespace processing on") << true << QStringLiteral("a<b>&c");
}

void TestXmlProtocol::namespacedStreamsKeepAttributesExact()
{
    QFETCH(bool, namespaces);
    QFETCH(QString, name);
    VeskTestXmlProtocol protocol(QStringLiteral("Exact"), namespaces);
    protocol.registerProtocol();
    VeskAccountConnection *connection = protocol.connection(1);
    protocol.socketReadyRead(connection, "<s a='&lt;x&gt;'><item name='a&lt;b&gt;&amp;c'/>");
    QCOMPARE(protocol.nodes.size(), 1);
    QCOMPARE(protocol.nodes.first().getAttribute(QStringLiteral("name")), name);
    // The root attribute decodes to "<x>" only with processing on.
    QCOMPARE(protocol.roots.first().getAttribute(QStringLiteral("a")) == QLatin1String("<x>"), namespaces);
}

void TestXmlProtocol::interleavedConnectionsStayApart()
{
    VeskAccountConnection *one = m_protocol->connection(1);
    VeskAccountConnection *two = m_protocol->connection(2);
    VeskAccountConnection *three = m_protocol->connection(3);

    // Each connection keeps its own parser, so reads for 1, 2 and 3 interleave freely.
    m_protocol->socketReadyRead(one, "<s1><m>par");
    m_protocol->socketReadyRead(two, "<s2><p a='1'>x</p><m><b>q");
    m_protocol->socketReadyRead(one, "t</m><n");
    // Connection 3 breaks without touching the half-read stanzas of 1 and 2.
    m_protocol->socketReadyRead(three, "<s3><broken></wrong>");
    m_protocol->socketReadyRead(two, "</b></m></s2>");
    m_protocol->socketReadyRead(one, "/>");
    // Starting over on one connection leaves the others where they are.
    m_protocol->socketReadyRead(two, "<s2><m>lost");
    m_protocol->reset(two);
    m_protocol->socketReadyRead(one, "<o/>");
    m_protocol->socketReadyRead(two, "<s2b><m>kept</m>");

    // "par" and "t" join into one text, "<n" and "/>" into one tag. The "<m>lost" read on 2 is
    // discarded by reset, so the next "<s2b>" opens a fresh stream.
    QCOMPARE(m_protocol->events,
             QStringList({"open 1 <s1/>", "open 2 <s2/>", "node 2 <p a=\"1\">x</p>", "node 1 <m>part</m>",
                          "open 3 <s3/>", "error 3 1", "node 2 <m><b>q</b></m>", "close 2 s2", "node 1 <n/>",
                          "open 2 <s2/>", "node 1 <o/>", "open 2 <s2b/>", "node 2 <m>kept</m>"}));
}

void TestXmlProtocol::writesDeclarationAndRootOpen()
{
    VeskAccountConnection *one = m_protocol->connection(1);
    VeskAccountConnection *two = m_protocol->connection(2);

    // A connection that never received anything has nothing to reset.
    m_protocol->reset(two);
    m_protocol->writeDTD(one, "1.0", "UTF-8");
    VeskXmlNode root(QStringLiteral("stream:stream"));
    root.setAttribute(QStringLiteral("to"), QStringLiteral("vesk.example"));
    m_protocol->writeRootOpen(one, root);
    // The declaration uses single quotes, and the root start tag uses double-quoted attributes
    // with no closing slash.
    QCOMPARE(m_protocol->written.value(one),
             QByteArray("<?xml version='1.0' encoding='UTF-8'?>"
                        "<stream:stream to=\"vesk.example\">"));
    QVERIFY(!m_protocol->written.contains(two));

    // A new stream starts from scratch, whatever the old one was in the middle of.
    m_protocol->socketReadyRead(one, "<old><m>half");
    // Writing a new root also discards the unfinished "<m>half", so "<new>" opens a fresh stream.
    m_protocol->writeRootOpen(one, VeskXmlNode(QStringLiteral("s")));
    m_protocol->socketReadyRead(one, "<new><m>whole</m>");
    // A self-closed root gives its open and its close from the same tag.
    m_protocol->socketReadyRead(two, "<s2/>");
    QCOMPARE(m_protocol->events,
             QStringList({"open 1 <old/>", "open 1 <new/>", "node 1 <m>whole</m>", "open 2 <s2/>", "close 2 s2"}));
    QVERIFY(m_protocol->written.value(one).endsWith("<s>"));
}

void TestXmlProtocol::debugPrinter()
{
    QString text;
    QDebug(&text) << VeskXmlProtocol::UnexpectedElementError << VeskXmlProtocol::XmlNotWellFormedError;
    // Each enum value prints with its qualified name, followed by a space.
    QCOMPARE(text, QStringLiteral("VeskXmlProtocol::UnexpectedElementError VeskXmlProtocol::XmlNotWellFormedError "));
}

VESK_TEST_MAIN(TestXmlProtocol)
#include "tst_xmlprotocol.moc"
