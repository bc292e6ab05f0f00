#include "vesktest.h"

#include "veskxmlnode.h"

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
    QVERIFY(VeskXmlNode("msg") != VeskXmlNode("msg"));
}

void TestXmlNode::attributeEscaping()
{
    VeskXmlNode node("a");
    node.setAttribute("v", "1<2>3");
    QCOMPARE(node.getAttribute("v"), QString("1%3C2%3E3"));
    node.setAttribute("p", "50%<");
    QCOMPARE(node.getAttribute("p"), QString("50%%3C"));
    QVERIFY(node.hasAttribute("v"));
    QVERIFY(!node.hasAttribute("missing"));
    QCOMPARE(node.getAttribute("missing"), QString(""));
}

void TestXmlNode::numericAttributes()
{
    VeskXmlNode node("a");
    node.setAttribute("i", -42);
    node.setAttribute("u", 4000000000u);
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
    node.insertData("cd");
    QCOMPARE(node.getChildNodes().size(), 1);
    QCOMPARE(node.getData(), QString("abcd"));
    node.addChild("x");
    node.insertData("ef");
    QCOMPARE(node.getChildNodes().size(), 3);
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
    QVERIFY(children.at(0).isNull());
    QCOMPARE(children.at(1).name(), QString("b"));
    QVERIFY(children.at(2).isNull());
    QVERIFY(node.hasChildNodes());
    QVERIFY(!children.at(1).hasChildNodes());
    QVERIFY(VeskXmlNode("leaf").getChildNodes().isEmpty());
}

void TestXmlNode::getChild_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("found");
    QTest::newRow("first of name") << "query" << "q1";
    QTest::newRow("nested") << "query/item" << "i1";
    QTest::newRow("any element first") << "/item" << "";
    QTest::newRow("a//b keeps empty part") << "query//c" << "c1";
    QTest::newRow("empty path") << "" << "f";
    QTest::newRow("missing first part") << "nothing/item" << "";
    QTest::newRow("missing last part") << "query/nothing" << "";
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
        QCOMPARE(child.toString(-1), root.toString(-1));
    }
}

void TestXmlNode::setContent()
{
    VeskXmlNode node("old");
    QVERIFY(!node.setContent(QString("")));
    QVERIFY(node.isNull());

    QVERIFY(node.setContent(QByteArray("<stream:stream xmlns:stream='s'><x/></stream:stream>")));
    QCOMPARE(node.name(), QString("stream:stream"));
    QVERIFY(node.isRoot());

    QVERIFY(!node.setContent(QByteArray("<a><b></a>")));
}

void TestXmlNode::setContentSharedWithCopies()
{
    VeskXmlNode node;
    VeskXmlNode copy = node;
    QVERIFY(node.setContent(QString("<a/>")));
    QCOMPARE(copy.toString(-1), QString("<a/>"));
}

void TestXmlNode::namespaceUriOfParsedElements()
{
    VeskXmlNode node;
    QVERIFY(node.setContent(QString("<query xmlns='jabber:iq:roster'><item/></query>")));
    QCOMPARE(node.namespaceUri(), QString("jabber:iq:roster"));
    QCOMPARE(node.getChild("item").namespaceUri(), QString(""));
}

void TestXmlNode::appendChildMovesElement()
{
    VeskXmlNode a;
    QVERIFY(a.setContent(QString("<a><x/></a>")));
    VeskXmlNode x = a.getChild("x");
    VeskXmlNode y = a.addChild("y");
    y.appendChild(x);
    QCOMPARE(a.toString(-1), QString("<a><y><x/></y></a>"));
    y.appendChild(VeskXmlNode());
    QCOMPARE(a.toString(-1), QString("<a><y><x/></y></a>"));
}

void TestXmlNode::debugPrinter()
{
    VeskXmlNode node("a");
    node.addChild("b");
    QString text;
    QDebug(&text) << node;
    QCOMPARE(text, QString("\"<a>\\n    <b/>\\n</a>\\n\" "));
}

VESK_TEST_MAIN(TestXmlNode)
#include "tst_xmlnode.moc"
