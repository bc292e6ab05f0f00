/*
 * Checks VeskXmlElement::readPlain, a reader for a narrow form of XML, against the same class
 * filled through QXmlStreamReader. Each input is read both ways. Where readPlain accepts, its
 * element must equal the streamed one at the same depth limit. Where it refuses, its element must
 * stay null and childless. Other slots cover the depth limit, documents written by VeskXmlNode,
 * and the lookup methods.
 */
#include "vesktest.h"

#include "veskxmlelement.h"
#include "veskxmlnode.h"

#include <QXmlStreamReader>

namespace {

// What QXmlStreamReader reads of a whole document; a null element when it is broken.
VeskXmlElement streamed(const QByteArray &xml, int levels)
{
    VeskXmlElement root;
    QXmlStreamReader reader(xml);
    // With namespace processing off, prefixes and xmlns stay in names and attributes as written,
    // the same way readPlain keeps them.
    reader.setNamespaceProcessing(false);
    // Input without any start element, such as the empty row, gives a null element at once.
    if (!reader.readNextStartElement())
        return VeskXmlElement();
    // Reads the root and its descendants down to levels deep; the reader is then at the root's end
    // tag or an error.
    root.read(reader, levels);
    // Reading on to the end makes trailing content, such as a second root or text after the root,
    // set an error, which nulls the result.
    while (!reader.atEnd())
        reader.readNext();
    return reader.hasError() ? VeskXmlElement() : root;
}

} // namespace

// Each slot reads through readPlain and, where it can, compares with streamed, so a disagreement
// shows as two unequal VeskXmlElement values.
class TestXmlElement : public QObject
{
    Q_OBJECT

private slots:
    void plainAgreesWithStream_data();
    void plainAgreesWithStream();
    void levelsCutDeeperElements();
    void serialisedDocumentsArePlain();
    void readingInterface();
};

// Each row pairs an input with whether readPlain must accept it; inputs outside its form must be
// refused whether or not QXmlStreamReader reads them.
void TestXmlElement::plainAgreesWithStream_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<bool>("plain");

    // The form serialised documents take: read by the plain reader.
    QTest::newRow("empty root") << QByteArray("<a/>") << true;
    QTest::newRow("attributes") << QByteArray("<a x=\"1\" y=\"\" _z.w-v=\"t\"><b k=\"v\"/></a>") << true;
    QTest::newRow("entities") << QByteArray("<a v=\"&lt;&gt;&amp;&quot;&apos;\">&lt;x&gt; &amp; y</a>") << true;
    QTest::newRow("character references") << QByteArray("<a v=\"&#xa;&#x9;&#13;&#65;\">&#x1F600;&#x20;</a>") << true;
    QTest::newRow("utf-8") << QByteArray("<a v=\"\xc5\x81\xc3\xb3\x64\xc5\xba\">\xe2\x82\xac \xf0\x9f\x98\x80</a>")
                           << true;
    QTest::newRow("raw > and quotes in text") << QByteArray("<a v=\"a>b's\">x > \"y\" ' ]] ></a>") << true;
    QTest::newRow("newline and tab in text") << QByteArray("<a>one\n\ttwo</a>") << true;
    // Both readers must agree on what is kept of text made only of spaces, tabs and newlines.
    QTest::newRow("whitespace-only text dropped") << QByteArray("<a> <b> </b>\n<c/>\t</a>") << true;
    // Whitespace written as a reference counts as text, unlike the raw whitespace in the row
    // above.
    QTest::newRow("reference makes text") << QByteArray("<a>&#x20;</a>") << true;
    QTest::newRow("empty text") << QByteArray("<a><b></b></a>") << true;
    QTest::newRow("whitespace after root") << QByteArray("<a/>\n \t") << true;
    // Without namespace processing, xmlns is compared as an ordinary attribute, an empty value
    // included.
    QTest::newRow("xmlns is an attribute") << QByteArray("<a xmlns=\"u\"><b xmlns=\"\"/></a>") << true;

    // Anything else goes to QXmlStreamReader, whether it reads it or refuses it.
    QTest::newRow("declaration") << QByteArray("<?xml version=\"1.0\"?><a/>") << false;
    QTest::newRow("comment") << QByteArray("<a><!-- c --></a>") << false;
    QTest::newRow("cdata") << QByteArray("<a><![CDATA[x]]></a>") << false;
    QTest::newRow("doctype") << QByteArray("<!DOCTYPE a><a/>") << false;
    // Accepted input must begin with its root's start tag, with nothing before it.
    QTest::newRow("leading space") << QByteArray(" <a/>") << false;
    // Text beside child elements is refused on either side of the child.
    QTest::newRow("mixed content") << QByteArray("<a>x<b/></a>") << false;
    QTest::newRow("text after child") << QByteArray("<a><b/>x</a>") << false;
    QTest::newRow("single quotes") << QByteArray("<a x='1'/>") << false;
    // Only one space between attributes, and none before /> or inside an end tag, is accepted.
    QTest::newRow("two spaces") << QByteArray("<a  x=\"1\"/>") << false;
    QTest::newRow("space before close") << QByteArray("<a x=\"1\" />") << false;
    QTest::newRow("space in end tag") << QByteArray("<a></a >") << false;
    QTest::newRow("prefixed name") << QByteArray("<a:b/>") << false;
    QTest::newRow("non-ASCII name") << QByteArray("<\xc5\x81/>") << false;
    QTest::newRow("raw newline in value") << QByteArray("<a x=\"1\n2\"/>") << false;
    QTest::newRow("raw carriage return") << QByteArray("<a>x\r\ny</a>") << false;
    QTest::newRow("control character") << QByteArray("<a>\x01</a>") << false;
    QTest::newRow("delete character") << QByteArray("<a>\x7f</a>") << false;
    QTest::newRow("other entity") << QByteArray("<a>&nbsp;</a>") << false;
    // Only the lower-case x starts a hexadecimal character reference.
    QTest::newRow("upper-case X") << QByteArray("<a>&#X41;</a>") << false;
    // References to code points that XML does not allow as characters are refused along with the
    // other character errors below.
    QTest::newRow("null reference") << QByteArray("<a>&#0;</a>") << false;
    QTest::newRow("surrogate reference") << QByteArray("<a>&#xD800;</a>") << false;
    QTest::newRow("non-character") << QByteArray("<a>\xef\xbf\xbe</a>") << false;
    QTest::newRow("overlong utf-8") << QByteArray("<a>\xc0\x80</a>") << false;
    QTest::newRow("encoded surrogate") << QByteArray("<a>\xed\xa0\x80</a>") << false;
    QTest::newRow("cut utf-8") << QByteArray("<a>\xe2\x82</a>") << false;
    QTest::newRow("]]> in text") << QByteArray("<a>x]]>y</a>") << false;
    QTest::newRow("< in value") << QByteArray("<a x=\"<\"/>") << false;
    // A repeated attribute name must fail rather than keep one of the two values.
    QTest::newRow("duplicate attribute") << QByteArray("<a x=\"1\" x=\"2\"/>") << false;
    QTest::newRow("mismatched end") << QByteArray("<a><b></a></b>") << false;
    QTest::newRow("unclosed") << QByteArray("<a><b/>") << false;
    QTest::newRow("two roots") << QByteArray("<a/><b/>") << false;
    QTest::newRow("text after root") << QByteArray("<a/>x") << false;
    // An empty array has no root and is refused.
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("unterminated reference") << QByteArray("<a>&amp</a>") << false;
    QTest::newRow("unterminated value") << QByteArray("<a x=\"1/>") << false;
}

void TestXmlElement::plainAgreesWithStream()
{
    QFETCH(QByteArray, xml);
    QFETCH(bool, plain);
    VeskXmlElement element;
    // Depth 8 is more than any row nests, so every comparison covers whole documents.
    QCOMPARE(element.readPlain(xml, 8), plain);
    if (plain) {
        QVERIFY(!element.isNull());
        QVERIFY(element == streamed(xml, 8));
    } else {
        QVERIFY(element.isNull());
        // A refused read leaves no partial children behind.
        QVERIFY(element.getChildNodes().empty());
    }
}

void TestXmlElement::levelsCutDeeperElements()
{
    const QByteArray xml = "<a><b><c><d x=\"1\">deep</d></c></b><e>t</e></a>";
    // Levels 0 to 3 cut the same document at each depth, and each cut must match the streamed read
    // with that limit.
    for (int levels = 0; levels <= 3; ++levels) {
        VeskXmlElement element;
        QVERIFY(element.readPlain(xml, levels));
        QVERIFY2(element == streamed(xml, levels), qPrintable(QString::number(levels)));
    }
    VeskXmlElement one;
    QVERIFY(one.readPlain(xml, 1));
    // At depth 1, a keeps its children b and e; b loses c and d, while e keeps its text.
    QCOMPARE(int(one.getChildNodes().size()), 2);
    QVERIFY(one.getChild("b").getChildNodes().empty());
    QCOMPARE(one.getChild("e").getData(), QString("t"));
    // Deeper elements are still checked: a broken one is not read.
    VeskXmlElement broken;
    // c sits under b, whose children are cut at this depth, yet its bad reference still fails the
    // read.
    QVERIFY(!broken.readPlain("<a><b><c>&bad;</c></b></a>", 1));
}

void TestXmlElement::serialisedDocumentsArePlain()
{
    // What a VeskXmlNode document writes, awkward values included, reads back plainly.
    VeskXmlNode root("Root");
    VeskXmlNode item = root.addChild("Item");
    // Markup characters, both quotes, newline, tab, carriage return and non-ASCII text must all
    // come out in a form readPlain accepts, which bans raw newlines in values and raw carriage
    // returns.
    item.setAttribute("name", QString::fromUtf8("a<b>&\"' \n\t\r \xc5\x81\xf0\x9f\x98\x80"));
    item.setAttribute("n", 5);
    root.addChild("string").insertData(QString::fromUtf8("t<>&\"' ]]> \n\tŁ"));
    root.addChild("empty");
    const QByteArray xml = root.toByteArray(-1);
    VeskXmlElement element;
    QVERIFY2(element.readPlain(xml, 4), xml.constData());
    QVERIFY(element == streamed(xml, 4));
    // Compared with the node's own getAttribute, since setAttribute stores < and > in escaped
    // form.
    QCOMPARE(element.getChild("Item").getAttribute("name"), item.getAttribute("name"));
    QCOMPARE(element.getChild("string").getData(), QString::fromUtf8("t<>&\"' ]]> \n\tŁ"));
    // An element written without text has no data at all, not empty data.
    QVERIFY(!element.getChild("empty").hasData());
}

void TestXmlElement::readingInterface()
{
    VeskXmlElement element;
    QVERIFY(element.readPlain("<a x=\"1\" y=\"\"><b>one</b><b>two</b><c/></a>", 4));
    QCOMPARE(element.name(), QString("a"));
    QCOMPARE(element.getAttribute("x"), QString("1"));
    QVERIFY(element.hasAttribute("y"));
    QVERIFY(!element.hasAttribute("z"));
    // A missing attribute still reads as a non-null string.
    QVERIFY(!element.getAttribute("z").isNull());
    QCOMPARE(element.getChild("b").getData(), QString("one"));
    // A missing child comes back as a null element rather than failing.
    QVERIFY(element.getChild("d").isNull());
    // The root has only element children, so it carries no data of its own.
    QVERIFY(!element.hasData());
    QCOMPARE(int(element.getChildNodes().size()), 3);
    // Elements compare by value, as the equality with streamed relies on, so c and the second b
    // differ by name.
    QVERIFY(element.getChildNodes().at(2) != element.getChildNodes().at(1));
}

VESK_TEST_MAIN(TestXmlElement)
#include "tst_xmlelement.moc"
