/*
 * Tests VeskXmlNode, a handle on an element of a shared document. Copies of a node see the same
 * element, and any node of a document serialises the whole document. The slots cover the null
 * node, attribute escaping and typed values, text joining, path lookup with getChild, and moving
 * elements. They also cover setContent with its limits on depth, attribute count, tag size,
 * element count and input size, over several encodings.
 */
#include "vesktest.h"

#include "veskxmlnode.h"

#include <QTextCodec>

class TestXmlNode : public QObject
{
    Q_OBJECT

private slots:
    void nullNode();
    void childSerialisesWholeDocument();
    void copiesShareTheElement();
    void attributeEscaping();
    void numericAttributes();
    void namespacedAttributes();
    void insertDataJoinsTrailingText();
    void childNodesWithText();
    void getChild_data();
    void getChild();
    void setContent();
    void setContentSharedWithCopies();
    void setContentLimits_data();
    void setContentLimits();
    void setContentEncodings_data();
    void setContentEncodings();
    void namespaceUriOfParsedElements();
    void appendChildMovesElement();
    void debugPrinter();
};

void TestXmlNode::nullNode()
{
    VeskXmlNode node;
    QVERIFY(node.isNull());
    QVERIFY(!node.isRoot());
    QCOMPARE(node.name(), QString());
    QCOMPARE(node.getAttribute("a"), QString());
    QVERIFY(!node.hasAttribute("a"));
    QVERIFY(node.toString(-1).isEmpty());
    QVERIFY(node.toByteArray(-1).isEmpty());
    QVERIFY(node.getChildNodes().isEmpty());
    QVERIFY(node.getChild("x").isNull());
    QCOMPARE(node, VeskXmlNode());
    // A node with an empty name is null even when a namespace URI is given.
    QVERIFY(VeskXmlNode(QString(), "urn:x").isNull());
}

void TestXmlNode::childSerialisesWholeDocument()
{
    VeskXmlNode root("a");
    VeskXmlNode child = root.addChild("b");
    child.setAttribute("k", "v");
    QVERIFY(root.isRoot());
    QVERIFY(!child.isRoot());
    QCOMPARE(root.toString(-1), QString("<a><b k=\"v\"/></a>"));
    // A child's text is the whole document's, because serialising works on the owning document
    // rather than the element.
    QCOMPARE(child.toString(-1), root.toString(-1));
    QCOMPARE(child.toByteArray(-1), root.toByteArray(-1));
    QCOMPARE(root.toByteArray(-1), QByteArray("<a><b k=\"v\"/></a>"));
}

void TestXmlNode::copiesShareTheElement()
{
    VeskXmlNode a("msg");
    VeskXmlNode copy = a;
    copy.setAttribute("to", "x");
    QCOMPARE(a.getAttribute("to"), QString("x"));
    QVERIFY(a == copy);
    // Two nodes made separately differ even with the same name: equality means sharing one
    // element, not having the same content.
    QVERIFY(VeskXmlNode("msg") != VeskXmlNode("msg"));
}

void TestXmlNode::attributeEscaping()
{
    VeskXmlNode node("a");
    node.setAttribute("v", "1<2>3");
    // setAttribute turns < and > into %3C and %3E.
    QCOMPARE(node.getAttribute("v"), QString("1%3C2%3E3"));
    node.setAttribute("p", "50%<");
    // A percent sign already in the value stays as it is, so 50%< becomes 50%%3C and cannot be
    // told apart from an escaped value.
    QCOMPARE(node.getAttribute("p"), QString("50%%3C"));
    QVERIFY(node.hasAttribute("v"));
    QVERIFY(!node.hasAttribute("missing"));
    QCOMPARE(node.getAttribute("missing"), QString(""));

    // Exact values come back as given and are escaped only on the way out.
    node.setAttributeExact("name", "a<b>&c\"d");
    QCOMPARE(node.getAttribute("name"), QString("a<b>&c\"d"));
    VeskXmlNode back;
    // The written text escapes the markup characters, and parsing it back must give the exact
    // value again.
    QVERIFY(back.setContent(node.toString()));
    QCOMPARE(back.getAttribute("name"), QString("a<b>&c\"d"));
}

void TestXmlNode::numericAttributes()
{
    VeskXmlNode node("a");
    node.setAttribute("i", -42);
    node.setAttribute("u", 4000000000u);
    // 1 << 40 is 1099511627776, beyond 32 bits, so this goes through the 64-bit overload.
    node.setAttribute("l", qint64(1) << 40);
    node.setAttribute("d", 1.5);
    QCOMPARE(node.getAttribute("i"), QString("-42"));
    QCOMPARE(node.getAttribute("u"), QString("4000000000"));
    QCOMPARE(node.getAttribute("l"), QString("1099511627776"));
    QCOMPARE(node.getAttribute("d"), QString("1.5"));
}

void TestXmlNode::namespacedAttributes()
{
    VeskXmlNode node("stream:stream", "http://etherx.jabber.org/streams");
    QCOMPARE(node.namespaceUri(), QString("http://etherx.jabber.org/streams"));
    QCOMPARE(node.prefix(), QString("stream"));
    // Set by its prefixed name, then found by local name and namespace URI.
    node.setAttribute("xml:lang", "pl", "http://www.w3.org/XML/1998/namespace");
    QVERIFY(node.hasAttribute("lang", "http://www.w3.org/XML/1998/namespace"));
    QCOMPARE(node.getAttribute("lang", "http://www.w3.org/XML/1998/namespace"), QString("pl"));
}

void TestXmlNode::insertDataJoinsTrailingText()
{
    VeskXmlNode node("body");
    QVERIFY(!node.hasData());
    QVERIFY(node.getData().isNull());
    node.insertData("ab");
    // Consecutive inserts join into the one trailing text child.
    node.insertData("cd");
    QCOMPARE(node.getChildNodes().size(), 1);
    QCOMPARE(node.getData(), QString("abcd"));
    node.addChild("x");
    // After an element child, the insert starts a new text child, which gives three children.
    node.insertData("ef");
    QCOMPARE(node.getChildNodes().size(), 3);
    // getData gives the first text child only, so ef is left out.
    QCOMPARE(node.getData(), QString("abcd"));
    QVERIFY(node.hasData());
    QCOMPARE(node.toString(-1), QString("<body>abcd<x/>ef</body>"));
}

void TestXmlNode::childNodesWithText()
{
    VeskXmlNode node;
    QVERIFY(node.setContent(QString("<m>one<b/>two</m>")));
    const QList<VeskXmlNode> children = node.getChildNodes();
    QCOMPARE(children.size(), 3);
    // Text children show up in getChildNodes as null nodes and keep their places among the
    // elements: one, b, two.
    QVERIFY(children.at(0).isNull());
    QCOMPARE(children.at(1).name(), QString("b"));
    QVERIFY(children.at(2).isNull());
    QVERIFY(node.hasChildNodes());
    QVERIFY(!children.at(1).hasChildNodes());
    QVERIFY(VeskXmlNode("leaf").getChildNodes().isEmpty());
}

// The path is split on slashes, and each part picks the first child element of that name; an empty
// part picks the first child element of any name.
void TestXmlNode::getChild_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("found");
    QTest::newRow("first of name") << "query" << "q1";
    QTest::newRow("nested") << "query/item" << "i1";
    // The empty first part picks first, which has no item child.
    QTest::newRow("any element first") << "/item" << "";
    // Goes to query, then to its first child i1, then to c inside it.
    QTest::newRow("a//b keeps empty part") << "query//c" << "c1";
    QTest::newRow("empty path") << "" << "f";
    QTest::newRow("missing first part") << "nothing/item" << "";
    QTest::newRow("missing last part") << "query/nothing" << "";
    // The trailing empty part picks query's first child, i1.
    QTest::newRow("trailing slash") << "query/" << "i1";
}

void TestXmlNode::getChild()
{
    QFETCH(QString, path);
    QFETCH(QString, found);
    VeskXmlNode root;
    QVERIFY(root.setContent(QString("<iq><first id='f'/><query id='q1'><item id='i1'><c id='c1'/></item>"
                                    "<item id='i2'/></query><query id='q2'/></iq>")));
    const VeskXmlNode child = root.getChild(path);
    if (found.isEmpty()) {
        QVERIFY(child.isNull());
    } else {
        QVERIFY(!child.isNull());
        QCOMPARE(child.getAttribute("id"), found);
        // The found child serialises the whole document, as any node of it does.
        QCOMPARE(child.toString(-1), root.toString(-1));
    }
}

void TestXmlNode::setContent()
{
    VeskXmlNode node("old");
    // The failed parse leaves the node null rather than still holding old.
    QVERIFY(!node.setContent(QString("")));
    QVERIFY(node.isNull());

    // name() keeps the prefix as written.
    QVERIFY(node.setContent(QByteArray("<stream:stream xmlns:stream='s'><x/></stream:stream>")));
    QCOMPARE(node.name(), QString("stream:stream"));
    QVERIFY(node.isRoot());

    // A mismatched end tag fails the parse.
    QVERIFY(!node.setContent(QByteArray("<a><b></a>")));
}

// setContent fills the document that copies share, so a copy made before the parse sees the new
// root.
void TestXmlNode::setContentSharedWithCopies()
{
    VeskXmlNode node;
    VeskXmlNode copy = node;
    QVERIFY(node.setContent(QString("<a/>")));
    QCOMPARE(copy.toString(-1), QString("<a/>"));
}

namespace {
QString nested(int depth, const QString &inner = QString())
{
    // depth start tags, then inner, then as many end tags: nested(2, "<f/>") is
    // <e><e><f/></e></e>.
    return QStringLiteral("<e>").repeated(depth) + inner + QStringLiteral("</e>").repeated(depth);
}

// count attributes a0, a1 and so on, each holding valueSize v's in single quotes:
// withAttributes(2, 1) is <a a0='v' a1='v'/>.
QString withAttributes(int count, int valueSize = 0)
{
    QString tag = QStringLiteral("<a");
    for (int i = 0; i < count; ++i)
        tag += QStringLiteral(" a%1='%2'").arg(i).arg(QString(valueSize, QLatin1Char('v')));
    return tag + QStringLiteral("/>");
}
} // namespace

void TestXmlNode::setContentLimits_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<qint64>("maxSize");
    QTest::addColumn<bool>("accepted");

    // Quotes, comments and sections hide markup from the counts; markup outside them counts.
    QTest::newRow("256 levels") << nested(256) << qint64(-1) << true;
    // One level past the 256 accepted above.
    QTest::newRow("257 levels") << nested(257) << qint64(-1) << false;
    // Each level adds 7 characters, so 10000 levels make 70000.
    QTest::newRow("70 KB of nesting") << nested(10000) << qint64(-1) << false;
    // The self-closing f counts as the 257th level even though it has no end tag.
    QTest::newRow("self-closed 257th level") << nested(256, "<f/>") << qint64(-1) << false;
    // Depth counts open elements only: the 50 closed runs of 100 add nothing, and r plus 255 makes
    // 256.
    QTest::newRow("256 levels after closed siblings")
        << "<r>" + nested(100).repeated(50) + nested(255) + "</r>" << qint64(-1) << true;
    // The 300 <e> inside CDATA would pass 256 levels if counted, and the quoted > and /> would end
    // the start tag early.
    QTest::newRow("markup in comments, sections and values does not count")
        << "<r a='b>b' c=\"x/>y\"><!-- <e><e> -->" + QStringLiteral("<![CDATA[<e>]]>").repeated(300) + "</r>"
        << qint64(-1) << true;
    QTest::newRow("256 attributes") << withAttributes(256) << qint64(-1) << true;
    QTest::newRow("257 attributes") << withAttributes(257) << qint64(-1) << false;
    // The tag is 16 characters plus both values: 16 + 2 * 32748 = 65512, within 65536.
    QTest::newRow("a start tag of 64 KiB") << withAttributes(2, 32 * 1024 - 20) << qint64(-1) << true;
    // Here 16 + 2 * 32778 = 65572, past 65536.
    QTest::newRow("a start tag over 64 KiB") << withAttributes(2, 32 * 1024 + 10) << qint64(-1) << false;
    // 99999 i elements plus r make exactly 100000.
    QTest::newRow("100,000 elements") << "<r>" + QStringLiteral("<i/>").repeated(99999) + "</r>" << qint64(-1) << true;
    QTest::newRow("100,001 elements") << "<r>" + QStringLiteral("<i/>").repeated(100000) + "</r>" << qint64(-1)
                                      << false;
    // <r>1234</r> is 11 characters, the size given, and one more digit makes 12.
    QTest::newRow("within the caller's size") << QStringLiteral("<r>1234</r>") << qint64(11) << true;
    QTest::newRow("past the caller's size") << QStringLiteral("<r>12345</r>") << qint64(11) << false;
    // A document type that only names an external file is accepted.
    QTest::newRow("document type without declarations")
        << QStringLiteral("<!DOCTYPE r SYSTEM 'r.dtd'><r/>") << qint64(-1) << true;
    // l2 expands to only nine characters here, and the row still expects refusal.
    QTest::newRow("entities that expand")
        << QStringLiteral("<!DOCTYPE r [<!ENTITY l 'lol'><!ENTITY l2 '&l;&l;&l;'>]><r>&l2;</r>") << qint64(-1) << false;
}

// Text past a limit is refused before the DOM parser, which recurses per level and is
// quadratic in attributes, gets to it.
void TestXmlNode::setContentLimits()
{
    QFETCH(QString, xml);
    QFETCH(qint64, maxSize);
    QFETCH(bool, accepted);
    VeskXmlLimits limits;
    limits.maxSize = maxSize;

    VeskXmlNode node("old");
    // The copy shares the document, so it shows whether a refused parse empties it.
    const VeskXmlNode copy = node;
    QCOMPARE(node.setContent(xml, limits), accepted);
    QCOMPARE(node.isNull(), !accepted);
    // Refused, the shared document is left empty as after any failed parse.
    QCOMPARE(copy.toString(-1).isEmpty(), !accepted);
    // The same limits hold for the UTF-8 bytes handed over as a QByteArray.
    QCOMPARE(VeskXmlNode().setContent(xml.toUtf8(), limits), accepted);
}

void TestXmlNode::setContentEncodings_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("text");

    const QString text = QString::fromUtf8("za\xc5\xbc\xc3\xb3\xc5\x82\xc4\x87");
    const QString document = "<a>" + text + "</a>";
    QTest::newRow("UTF-8") << document.toUtf8() << text;
    // The byte order mark must be skipped, not read as text before the root.
    QTest::newRow("UTF-8 with a byte order mark") << "\xef\xbb\xbf" + document.toUtf8() << text;
    QTest::newRow("UTF-16 with a byte order mark") << QTextCodec::codecForName("UTF-16")->fromUnicode(document) << text;
    // The encoding named in the declaration decodes the bytes that follow.
    QTest::newRow("declared ISO-8859-2") << "<?xml version='1.0' encoding='ISO-8859-2'?>"
            + QTextCodec::codecForName("ISO-8859-2")->fromUnicode(document)
                                         << text;
    // Markup in another code page still counts.
    QTest::newRow("declared EBCDIC, too deep")
        << "<?xml version='1.0' encoding='IBM037'?>" + QTextCodec::codecForName("IBM037")->fromUnicode(nested(300))
        << QString();
}

void TestXmlNode::setContentEncodings()
{
    QFETCH(QByteArray, xml);
    QFETCH(QString, text);
    VeskXmlNode node;
    // An empty expected text marks a row that must be refused.
    QCOMPARE(node.setContent(xml), !text.isEmpty());
    // After a refusal the node is null, and its data is a null string.
    QCOMPARE(node.getData(), text.isEmpty() ? QString() : text);
}

void TestXmlNode::namespaceUriOfParsedElements()
{
    VeskXmlNode node;
    QVERIFY(node.setContent(QString("<query xmlns='jabber:iq:roster'><item/></query>")));
    QCOMPARE(node.namespaceUri(), QString("jabber:iq:roster"));
    // A child without an xmlns of its own reports an empty namespace URI, not its parent's.
    QCOMPARE(node.getChild("item").namespaceUri(), QString(""));
}

void TestXmlNode::appendChildMovesElement()
{
    VeskXmlNode a;
    QVERIFY(a.setContent(QString("<a><x/></a>")));
    VeskXmlNode x = a.getChild("x");
    VeskXmlNode y = a.addChild("y");
    // Appending a node already in the document moves it from a to y instead of copying it.
    y.appendChild(x);
    QCOMPARE(a.toString(-1), QString("<a><y><x/></y></a>"));
    // Appending a null node leaves the document unchanged.
    y.appendChild(VeskXmlNode());
    QCOMPARE(a.toString(-1), QString("<a><y><x/></y></a>"));
}

void TestXmlNode::debugPrinter()
{
    VeskXmlNode node("a");
    node.addChild("b");
    QString text;
    QDebug(&text) << node;
    // QDebug prints the document as a quoted string with escaped newlines and four-space
    // indentation, followed by a space.
    QCOMPARE(text, QString("\"<a>\\n    <b/>\\n</a>\\n\" "));
}

VESK_TEST_MAIN(TestXmlNode)
#include "tst_xmlnode.moc"
