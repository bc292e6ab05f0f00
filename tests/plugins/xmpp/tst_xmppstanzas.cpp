#include "vesktest.h"

#include "xmppstanzaworld.h"

#include <QRegularExpression>

// The stanza utilities and the per-connection state of the plug-in class, driven directly.
class TestXmppStanzas : public QObject
{
    Q_OBJECT

private slots:
    void serverDomain_data();
    void serverDomain();
    void makeIq();
    void issuedIdsAnswerOnlyTheirResponder_data();
    void issuedIdsAnswerOnlyTheirResponder();
    void stateDroppedWithTheAccount();
};

void TestXmppStanzas::serverDomain_data()
{
    QTest::addColumn<QString>("uid");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("domain");
    QTest::newRow("user at domain") << QStringLiteral("ala@example.org") << QStringLiteral("xmpp.example.net")
                                    << QStringLiteral("example.org");
    QTest::newRow("no at: the host") << QStringLiteral("ala") << QStringLiteral("xmpp.example.net")
                                     << QStringLiteral("xmpp.example.net");
    QTest::newRow("two ats: the host") << QStringLiteral("a@b@c") << QStringLiteral("h.example")
                                       << QStringLiteral("h.example");
    QTest::newRow("empty user part") << QStringLiteral("@example.org") << QStringLiteral("")
                                     << QStringLiteral("example.org");
    QTest::newRow("empty domain part") << QStringLiteral("ala@") << QStringLiteral("h.example") << QStringLiteral("");
    QTest::newRow("neither") << QStringLiteral("ala") << QStringLiteral("") << QStringLiteral("");
}

void TestXmppStanzas::serverDomain()
{
    QFETCH(QString, uid);
    QFETCH(QString, host);
    QFETCH(QString, domain);
    XmppStanzaWorld world;
    VeskAccountConnection *account = world.addAccount(uid, host);
    QVERIFY(account);
    QCOMPARE(world.plugin.serverDomain(account), domain);
}

void TestXmppStanzas::makeIq()
{
    XmppStanzaWorld world;
    VeskAccountConnection *account = world.addAccount(QStringLiteral("me@example.org"));
    const QRegularExpression id(QStringLiteral("^get[0-9a-f]{16}$"));

    // Before binding: no "from"; "to" only when given.
    VeskXmlNode iq = world.plugin.makeIqGet(account);
    QCOMPARE(iq.name(), QStringLiteral("iq"));
    QCOMPARE(iq.namespaceUri(), QStringLiteral("jabber:client"));
    QCOMPARE(iq.getAttribute(QStringLiteral("type")), QStringLiteral("get"));
    QVERIFY2(id.match(iq.getAttribute(QStringLiteral("id"))).hasMatch(), qPrintable(iq.toString()));
    QVERIFY(!iq.hasAttribute(QStringLiteral("from")));
    QVERIFY(!iq.hasAttribute(QStringLiteral("to")));
    const VeskXmlNode set = world.plugin.makeIqSet(account, QStringLiteral("x@y/z"));
    QCOMPARE(set.getAttribute(QStringLiteral("type")), QStringLiteral("set"));
    QCOMPARE(set.getAttribute(QStringLiteral("to")), QStringLiteral("x@y/z"));
    QVERIFY(set.getAttribute(QStringLiteral("id")).startsWith(QLatin1String("set")));

    // A thousand ids, none twice.
    QSet<QString> ids;
    for (int i = 0; i < 1000; ++i)
        ids.insert(world.plugin.makeStanzaId(account, QStringLiteral("x")));
    QCOMPARE(ids.size(), 1000);

    // Once bound, requests carry the bound JID as "from".
    const VeskXmlNode bind = world.plugin.makeIqSet(account);
    world.plugin.receive(account,
                         "<iq type='result' id='" + bind.getAttribute(QStringLiteral("id")).toLatin1()
                             + "'><bind xmlns='urn:ietf:params:xml:ns:xmpp-bind'>"
                               "<jid>me@example.org/Home</jid></bind></iq>");
    QCOMPARE(world.plugin.makeIqGet(account).getAttribute(QStringLiteral("from")), QStringLiteral("me@example.org"));
}

void TestXmppStanzas::issuedIdsAnswerOnlyTheirResponder_data()
{
    QTest::addColumn<QString>("responder");
    QTest::addColumn<QString>("from");
    QTest::addColumn<bool>("taken");
    QTest::newRow("server: no from") << QString() << QString() << true;
    QTest::newRow("server: domain") << QString() << QStringLiteral("example.org") << true;
    QTest::newRow("server: own bare JID") << QString() << QStringLiteral("me@example.org") << true;
    QTest::newRow("server: own full JID") << QString() << QStringLiteral("me@example.org/Home") << true;
    QTest::newRow("server: own JID, other case") << QString() << QStringLiteral("ME@Example.org") << true;
    QTest::newRow("server: a contact") << QString() << QStringLiteral("eve@example.org") << false;
    QTest::newRow("server: own JID, other resource") << QString() << QStringLiteral("me@example.org/Other") << false;
    QTest::newRow("server: a subdomain") << QString() << QStringLiteral("evil.example.org") << false;
    QTest::newRow("contact: the contact")
        << QStringLiteral("eve@example.org") << QStringLiteral("eve@example.org") << true;
    QTest::newRow("contact: the server") << QStringLiteral("eve@example.org") << QStringLiteral("example.org") << false;
    QTest::newRow("contact: no from") << QStringLiteral("eve@example.org") << QString() << false;
}

void TestXmppStanzas::issuedIdsAnswerOnlyTheirResponder()
{
    QFETCH(QString, responder);
    QFETCH(QString, from);
    QFETCH(bool, taken);
    XmppStanzaWorld world;
    VeskAccountConnection *account = world.addAccount(QStringLiteral("me@example.org"));
    VeskAccountConnection *other = world.addAccount(QStringLiteral("you@example.org"));
    world.plugin.receive(account,
                         "<iq type='result' id='"
                             + world.plugin.makeIqSet(account).getAttribute(QStringLiteral("id")).toLatin1()
                             + "'><bind xmlns='urn:ietf:params:xml:ns:xmpp-bind'>"
                               "<jid>me@example.org/Home</jid></bind></iq>");
    const QString id = world.plugin.makeStanzaId(account, QStringLiteral("q"), responder);
    // Never for another connection.
    QVERIFY(!world.plugin.takeIssuedId(other, id, from));
    QCOMPARE(world.plugin.takeIssuedId(account, id, from), taken);
    // Taken once; a refused answer leaves the id for the real one.
    QVERIFY(!world.plugin.takeIssuedId(account, id, from));
    if (!taken)
        QVERIFY(world.plugin.takeIssuedId(account, id, responder));
}

void TestXmppStanzas::stateDroppedWithTheAccount()
{
    XmppStanzaWorld world;
    QVERIFY(world.loaded);
    VeskAccountConnection *account = world.addAccount(QStringLiteral("me@example.org"));
    world.plugin.makeIqGet(account);
    QVERIFY(world.plugin.holdsState(account));
    // Deleted at once, without a disconnect call.
    VeskAccountManager::getInstance()->disableAccount(QStringLiteral("me@example.org"), world.plugin.name());
    QVERIFY(!VeskAccountManager::getInstance()->getAccounts().contains(account));
    QVERIFY(!world.plugin.holdsState(account));
}

VESK_TEST_MAIN(TestXmppStanzas)
#include "tst_xmppstanzas.moc"
