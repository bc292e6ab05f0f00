/*
 * Drives the XMPP plug-in's stanza code directly through an XmppStanzaWorld, which supplies the
 * plug-in, a roster and accounts. Incoming XML is handed to receive(), and everything the plug-in
 * writes is read back from its sent list or from bus listeners. The tests cover server-domain
 * choice, issuing and matching stanza ids, per-account state lifetime, presence in both
 * directions, roster results, delay stamps, incoming messages and the provided services. Each test
 * builds its own world, so no state carries over between data rows. The outline helper reduces the
 * written XML to short lines, so expected writes can be compared as plain string lists.
 */
#include "vesktest.h"

#include "veskbuslisteners.h"
#include "veskconstrange.h"
#include "veskservice.h"
#include "xmppstanzaworld.h"

#include <QRegularExpression>

#include <algorithm>

// The stanza utilities and the per-connection state of the plug-in class, driven directly.
class TestXmppStanzas : public QObject
{
    Q_OBJECT

private slots:
    // Following the QtTest convention, each slot ending in _data supplies the rows for the slot of
    // the same name without that suffix.
    void serverDomain_data();
    void serverDomain();
    void makeIq();
    void issuedIdsAnswerOnlyTheirResponder_data();
    void issuedIdsAnswerOnlyTheirResponder();
    void stateDroppedWithTheAccount();
    void contactPresences_data();
    void contactPresences();
    void ownPresenceWrites_data();
    void ownPresenceWrites();
    void invisibleWaitsForTheActiveList_data();
    void invisibleWaitsForTheActiveList();
    void rosterItems();
    void delayStamps_data();
    void delayStamps();
    void incomingMessages_data();
    void incomingMessages();
    void nothingSentWhileLoggedOut();
    void services();
};

namespace {

// The contact's id doubles as its display name. It starts Unavailable in group "G", and its
// subscription id is resolved through the plug-in, defaulting to "both".
VeskBuddyContact addContact(XmppStanzaWorld &world, VeskAccountConnection *account, const QString &id,
                            const QString &subscription = QStringLiteral("both"))
{
    return world.roster->addContact(account, id, id,
                                    world.plugin.createPresenceWithFlag(VeskPresence::Unavailable, QString()),
                                    QStringLiteral("G"), QString(), world.plugin.getSubscriptionWithId(subscription));
}

// An id the account does not hold yields a contact whose isValid() is false; the tests use that to
// prove a contact is absent.
VeskBuddyContact contactOf(XmppStanzaWorld &world, VeskAccountConnection *account, const QString &id)
{
    return VeskBuddyContact(world.roster->getContactById(id, account));
}

// The elements written, each shortened to its name and the attributes and children that
// tell it apart.
QStringList outline(const QStringList &sent)
{
    QStringList lines;
    for (const QString &xml : sent) {
        VeskXmlNode node;
        // Text that does not parse as one element, such as a lone "</stream:stream>" closing tag,
        // is kept as trimmed text; the "unavailable" presence row expects exactly that line.
        if (!node.setContent(xml)) {
            lines << xml.trimmed();
            continue;
        }
        QString line = node.name();
        if (node.hasAttribute(QStringLiteral("type")))
            line += QLatin1Char(' ') + node.getAttribute(QStringLiteral("type"));
        const VeskXmlNode list = node.getChild(QStringLiteral("query/list"));
        if (!list.isNull()) {
            line += QStringLiteral(" list ") + list.getAttribute(QStringLiteral("name")) + QLatin1Char(':');
            for (const VeskXmlNode &item : vesk_constRange(list.getChildNodes())) {
                if (item.isNull())
                    continue;
                line += QLatin1Char(' ') + item.getAttribute(QStringLiteral("order"))
                    + item.getAttribute(QStringLiteral("action"));
                if (item.hasAttribute(QStringLiteral("value")))
                    line += QLatin1Char('=') + item.getAttribute(QStringLiteral("value"));
                // The child found with an empty name is appended after a slash, giving entries
                // such as "1deny/presence-out".
                const VeskXmlNode stanza = item.getChild(QString());
                if (!stanza.isNull())
                    line += QLatin1Char('/') + stanza.name();
            }
        }
        if (!node.getChild(QStringLiteral("query/active")).isNull())
            line += QStringLiteral(" active ") + node.getChild(QStringLiteral("query/active")).getAttribute("name");
        // show is appended before status, giving lines such as "presence show=away status=lunch".
        for (const char *child : {"show", "status"}) {
            const VeskXmlNode found = node.getChild(QLatin1String(child));
            if (!found.isNull())
                line += QLatin1Char(' ') + QLatin1String(child) + QLatin1Char('=') + found.getData();
        }
        lines << line;
    }
    return lines;
}

} // namespace

// The domain comes from the part after a single "@" in the uid. A uid with no "@", or with more
// than one, falls back to the host. An empty domain part stays empty instead of using the host:
// for example, "ala@" with host h.example gives "".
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
    // Checking for a non-null account makes a failed setup fail the test here, rather than
    // reaching serverDomain with a null account.
    VeskAccountConnection *account = world.addAccount(uid, host);
    QVERIFY(account);
    QCOMPARE(world.plugin.serverDomain(account), domain);
}

void TestXmppStanzas::makeIq()
{
    XmppStanzaWorld world;
    VeskAccountConnection *account = world.addAccount(QStringLiteral("me@example.org"));
    // The expected id is the iq type followed by exactly 16 lowercase hex digits, so a get request
    // looks like "get" plus 16 such digits.
    const QRegularExpression id(QStringLiteral("^get[0-9a-f]{16}$"));

    // Before binding: no "from"; "to" only when given.
    VeskXmlNode iq = world.plugin.makeIqGet(account);
    QCOMPARE(iq.name(), QStringLiteral("iq"));
    QCOMPARE(iq.namespaceUri(), QStringLiteral("jabber:client"));
    QCOMPARE(iq.getAttribute(QStringLiteral("type")), QStringLiteral("get"));
    QVERIFY2(id.match(iq.getAttribute(QStringLiteral("id"))).hasMatch(), qPrintable(iq.toString()));
    QVERIFY(!iq.hasAttribute(QStringLiteral("from")));
    QVERIFY(!iq.hasAttribute(QStringLiteral("to")));
    // Passing a target sets "to", and the id prefix follows the type, so this id starts with
    // "set".
    const VeskXmlNode set = world.plugin.makeIqSet(account, QStringLiteral("x@y/z"));
    QCOMPARE(set.getAttribute(QStringLiteral("type")), QStringLiteral("set"));
    QCOMPARE(set.getAttribute(QStringLiteral("to")), QStringLiteral("x@y/z"));
    QVERIFY(set.getAttribute(QStringLiteral("id")).startsWith(QLatin1String("set")));

    // A thousand ids, none twice.
    QSet<QString> ids;
    // All 1000 ids use the same prefix; the set having 1000 members proves that no id repeats.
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

// An empty responder means the server. Its answers are accepted with no "from", from the account's
// domain, or from the account's own bare JID or bound full JID, ignoring case. Answers from a
// contact, another resource or a subdomain are refused. When a contact is named as responder, only
// that exact JID is accepted.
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
    // The bind comes first so the connection knows its full JID; the "own full JID" and "other
    // resource" rows depend on the bound resource Home.
    world.plugin.receive(account,
                         "<iq type='result' id='"
                             + world.plugin.makeIqSet(account).getAttribute(QStringLiteral("id")).toLatin1()
                             + "'><bind xmlns='urn:ietf:params:xml:ns:xmpp-bind'>"
                               "<jid>me@example.org/Home</jid></bind></iq>");
    // The third argument records who may answer this id, and takeIssuedId checks that record.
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
    // Issuing an iq is enough to create per-account state in the plug-in.
    world.plugin.makeIqGet(account);
    QVERIFY(world.plugin.holdsState(account));
    // Deleted at once, without a disconnect call.
    VeskAccountManager::getInstance()->disableAccount(QStringLiteral("me@example.org"), world.plugin.name());
    QVERIFY(!VeskAccountManager::getInstance()->getAccounts().contains(account));
    QVERIFY(!world.plugin.holdsState(account));
}

// The contact starts with subscription "to". The rows show that an "unavailable" type overrides
// show, a show of "invisible" still counts as available, and an error type reads as unavailable.
// "subscribed" turns the subscription into "both" and makes the contact available. "unsubscribed"
// drops it to "none" and unavailable, while "unsubscribe" changes nothing.
void TestXmppStanzas::contactPresences_data()
{
    QTest::addColumn<QByteArray>("stanza");
    QTest::addColumn<QString>("presence");
    QTest::addColumn<QString>("subscription");
    QTest::newRow("plain") << QByteArray("<presence from='c@example.org/r1'/>") << "available"
                           << "to";
    QTest::newRow("show dnd") << QByteArray("<presence from='c@example.org/r1'><show>dnd</show></presence>") << "dnd"
                              << "to";
    QTest::newRow("unavailable with show")
        << QByteArray("<presence from='c@example.org/r1' type='unavailable'><show>dnd</show></presence>")
        << "unavailable"
        << "to";
    QTest::newRow("show invisible") << QByteArray("<presence from='c@example.org/r1'><show>invisible</show></presence>")
                                    << "available"
                                    << "to";
    QTest::newRow("error") << QByteArray("<presence from='c@example.org/r1' type='error'/>") << "unavailable"
                           << "to";
    QTest::newRow("subscribed: authorized and available")
        << QByteArray("<presence from='c@example.org' type='subscribed'/>") << "available"
        << "both";
    QTest::newRow("unsubscribed: none and unavailable")
        << QByteArray("<presence from='c@example.org' type='unsubscribed'/>") << "unavailable"
        << "none";
    QTest::newRow("unsubscribe changes nothing")
        << QByteArray("<presence from='c@example.org' type='unsubscribe'/>") << "unavailable"
        << "to";
}

void TestXmppStanzas::contactPresences()
{
    QFETCH(QByteArray, stanza);
    QFETCH(QString, presence);
    QFETCH(QString, subscription);
    XmppStanzaWorld world;
    VeskAccountConnection *account = world.addAccount(QStringLiteral("me@example.org"));
    addContact(world, account, QStringLiteral("c@example.org"), QStringLiteral("to"));
    // Only the "unsubscribed" row first makes the contact available, so the drop to unavailable
    // can be seen. The "unsubscribe" row does not contain that text and skips this step.
    if (stanza.contains("unsubscribed")) {
        world.plugin.receive(account, "<presence from='c@example.org/r1'/>");
        QCOMPARE(contactOf(world, account, QStringLiteral("c@example.org")).getPresence().getId(),
                 QStringLiteral("available"));
    }
    world.plugin.receive(account, stanza);
    const VeskBuddyContact contact = contactOf(world, account, QStringLiteral("c@example.org"));
    QCOMPARE(contact.getPresence().getId(), presence);
    QCOMPARE(contact.getSubscription().getId(), subscription);
    // A full JID's resource part is registered as a resource type by the plug-in.
    if (stanza.contains("/r1"))
        QVERIFY(world.plugin.resourceTypeExists(QStringLiteral("r1")));
    // Strangers change nothing, and leave no contact behind.
    world.plugin.receive(account, QByteArray(stanza).replace("c@example.org", "x@example.org"));
    QVERIFY(!contactOf(world, account, QStringLiteral("x@example.org")).isValid());
}

// Every visible change writes a privacy list named "invisible", activates it, and only then sends
// the presence. Items are numbered from 1: a hidden contact gets a deny rule with its JID before
// the final allow. Going invisible sends "presence unavailable" first, then a deny rule without a
// value. Going unavailable ends with the stream's closing tag.
void TestXmppStanzas::ownPresenceWrites_data()
{
    QTest::addColumn<int>("flag");
    QTest::addColumn<QString>("description");
    QTest::addColumn<bool>("hideOne");
    QTest::addColumn<QStringList>("written");
    QTest::newRow("away with a description")
        << int(VeskPresence::Away) << "lunch" << false
        << QStringList({"iq set list invisible: 1allow", "iq set active invisible", "presence show=away status=lunch"});
    QTest::newRow("available plain") << int(VeskPresence::Available) << "" << false
                                     << QStringList(
                                            {"iq set list invisible: 1allow", "iq set active invisible", "presence"});
    QTest::newRow("available, one contact hidden")
        << int(VeskPresence::Available) << "" << true
        << QStringList({"iq set list invisible: 1deny=h@example.org/presence-out 2allow", "iq set active invisible",
                        "presence"});
    QTest::newRow("invisible, one contact hidden")
        << int(VeskPresence::Invisible) << "" << true
        << QStringList(
               {"presence unavailable", "iq set list invisible: 1deny/presence-out 2allow", "iq set active invisible"});
    QTest::newRow("unavailable") << int(VeskPresence::Unavailable) << "bye" << false
                                 << QStringList({"iq set list invisible: 1allow", "iq set active invisible",
                                                 "presence unavailable status=bye", "</stream:stream>"});
}

void TestXmppStanzas::ownPresenceWrites()
{
    QFETCH(int, flag);
    QFETCH(QString, description);
    QFETCH(bool, hideOne);
    QFETCH(QStringList, written);
    XmppStanzaWorld world;
    VeskAccountConnection *account = world.addAccount(QStringLiteral("me@example.org"));
    addContact(world, account, QStringLiteral("v@example.org"));
    const VeskBuddyContact hidden = addContact(world, account, QStringLiteral("h@example.org"));
    // The hide_status attribute is what makes the list carry a deny rule with this contact's JID.
    if (hideOne)
        world.roster->updateContactAttrib(hidden, QStringLiteral("hide_status"), VeskArg(true));
    // Clearing here keeps any writes from setting up the roster out of the comparison, so only
    // changePresence's writes are checked.
    world.plugin.sent.clear();
    world.plugin.changePresence(account, world.plugin.createPresenceWithFlag(VeskPresence::Flag(flag), description));
    QCOMPARE(outline(world.plugin.sent), written);
}

// After going invisible, the final presence waits for the answer to the active-list request. A
// result sends "presence status=hidden". An error sends nothing further and posts one
// notification. A result from a contact is not taken as the answer, so nothing more is sent and
// nothing is posted.
void TestXmppStanzas::invisibleWaitsForTheActiveList_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("last");
    QTest::addColumn<int>("notifications");
    QTest::newRow("accepted") << QByteArray("type='result'") << "presence status=hidden" << 0;
    QTest::newRow("refused") << QByteArray("type='error'><error type='cancel'><feature-not-implemented "
                                           "xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error></iq")
                             << "iq set active invisible" << 1;
    QTest::newRow("answered by a contact")
        << QByteArray("type='result' from='eve@example.org'") << "iq set active invisible" << 0;
}

void TestXmppStanzas::invisibleWaitsForTheActiveList()
{
    QFETCH(QByteArray, answer);
    QFETCH(QString, last);
    QFETCH(int, notifications);
    XmppStanzaWorld world;
    // Listening on the core's bus captures the notification posted when the server refuses the
    // list.
    VeskBusListeners core(QStringLiteral("__VeskPluginCore"));
    core.listen({QStringLiteral("post_notification")});
    VeskAccountConnection *account = world.addAccount(QStringLiteral("me@example.org"));
    world.plugin.changePresence(account,
                                world.plugin.createPresenceWithFlag(VeskPresence::Invisible, QStringLiteral("hidden")));
    QCOMPARE(outline(world.plugin.sent).constLast(), QStringLiteral("iq set active invisible"));
    const QString active = world.plugin.sent.last();
    // The written XML uses double-quoted attributes, so the id is taken from id="…".
    const QByteArray id = QRegularExpression(QStringLiteral("id=\"([^\"]*)\"")).match(active).captured(1).toLatin1();
    // The refusal row carries child elements and ends in "</iq", so it is closed with ">". The
    // other rows become self-closing, for example "<iq id='…' type='result'/>".
    world.plugin.receive(account, "<iq id='" + id + "' " + answer + (answer.endsWith("</iq") ? ">" : "/>"));
    QCOMPARE(outline(world.plugin.sent).constLast(), last);
    // Invisibility is expressed only through the privacy list; a show value of "invisible" must
    // never be written.
    QVERIFY(!world.plugin.sent.join(QString()).contains(QLatin1String("invisible</show>")));
    QCOMPARE(core.calls(QStringLiteral("post_notification")).size(), notifications);
}

void TestXmppStanzas::rosterItems()
{
    XmppStanzaWorld world;
    VeskAccountConnection *account = world.addAccount(QStringLiteral("me@example.org"));
    addContact(world, account, QStringLiteral("gone@example.org"));
    world.plugin.sent.clear();
    // The roster request of a login, answered.
    const QString id = world.plugin.makeStanzaId(account, QStringLiteral("roster"));
    world.plugin.receive(account,
                         "<iq type='result' id='" + id.toLatin1()
                             + "'><query xmlns='jabber:iq:roster'>"
                               "<item jid='a@example.org'/>"
                               "<item jid='b@example.org' name='B' subscription='from'><group>One</group>"
                               "<group>Two</group></item>"
                               "<item jid=''/><other jid='c@example.org'/>"
                               "<item jid='gone@example.org' subscription='remove'/>"
                               "<item jid='unknown@example.org' subscription='remove'/>"
                               "</query></iq>");
    // An item without a name shows its JID, gets subscription "none" and starts Unavailable. B's
    // first group, "One", becomes its parent. An item with an empty jid and a non-item element
    // create no contact. A "remove" item deletes the contact that existed before.
    const VeskBuddyContact a = contactOf(world, account, QStringLiteral("a@example.org"));
    QVERIFY(a.isValid());
    QCOMPARE(a.getDisplay(), QStringLiteral("a@example.org"));
    QCOMPARE(a.getSubscription().getId(), QStringLiteral("none"));
    QCOMPARE(a.getPresence().getFlag(), VeskPresence::Unavailable);
    const VeskBuddyContact b = contactOf(world, account, QStringLiteral("b@example.org"));
    QCOMPARE(b.getDisplay(), QStringLiteral("B"));
    QCOMPARE(b.getParent().getDisplay(), QStringLiteral("One"));
    QCOMPARE(b.getSubscription().getId(), QStringLiteral("from"));
    QVERIFY(!contactOf(world, account, QStringLiteral("c@example.org")).isValid());
    QVERIFY(!contactOf(world, account, QStringLiteral("gone@example.org")).isValid());
    // Then the account's presence and the server's discovery.
    const QStringList written = outline(world.plugin.sent);
    // Handling the roster answer goes on to write the account's presence and, as the last write, a
    // disco#info request to the server domain.
    QVERIFY(std::any_of(written.begin(), written.end(),
                        [](const QString &line) { return line.startsWith(QLatin1String("presence")); }));
    QVERIFY(world.plugin.sent.last().contains(QLatin1String("disco#info")));
    QVERIFY(world.plugin.sent.last().contains(QLatin1String("to=\"example.org\"")));
}

// The moc output is included because the Q_OBJECT class is declared in this .cpp file; the slots
// defined below it are still ordinary members.
VESK_TEST_MAIN(TestXmppStanzas)
#include "tst_xmppstanzas.moc"

void TestXmppStanzas::delayStamps_data()
{
    // Stamps become UTC in ddMMyyyyhhmmss form, with fractions dropped. For example,
    // 01:06:07+02:00 on 4 March 2010 is 23:06:07 on 3 March, giving "03032010230607".
    // 23:30:00.5-01:30 on 31 December becomes 01:00:00 on 1 January 2011. The compact older form
    // is read as UTC. A stamp without a zone, or with an impossible date, time or offset, gives an
    // empty string.
    QTest::addColumn<QString>("stamp");
    QTest::addColumn<QString>("utc");
    QTest::newRow("zulu") << QStringLiteral("2010-03-04T05:06:07Z") << QStringLiteral("04032010050607");
    QTest::newRow("fraction") << QStringLiteral("2010-03-04T05:06:07.123456Z") << QStringLiteral("04032010050607");
    QTest::newRow("offset east, day back")
        << QStringLiteral("2010-03-04T01:06:07+02:00") << QStringLiteral("03032010230607");
    QTest::newRow("offset west") << QStringLiteral("2010-12-31T23:30:00.5-01:30") << QStringLiteral("01012011010000");
    QTest::newRow("older form") << QStringLiteral("20100304T05:06:07") << QStringLiteral("04032010050607");
    QTest::newRow("no zone") << QStringLiteral("2010-03-04T05:06:07") << QString();
    QTest::newRow("no date") << QStringLiteral("2010-02-30T05:06:07Z") << QString();
    QTest::newRow("no time") << QStringLiteral("2010-03-04T25:06:07Z") << QString();
    QTest::newRow("bad offset") << QStringLiteral("2010-03-04T05:06:07+24:00") << QString();
    QTest::newRow("words") << QStringLiteral("yesterday") << QString();
    QTest::newRow("empty") << QString() << QString();
}

void TestXmppStanzas::delayStamps()
{
    QFETCH(QString, stamp);
    QFETCH(QString, utc);
    // delayStamp is called without an instance or a world, so it depends only on its argument.
    QCOMPARE(VeskXmppPlugin::delayStamp(stamp), utc);
}

// Each event is written as the receiver name followed by its arguments after the account.
// message_received lists the JID, body, stamp, resource and subject, with empty fields leaving
// double spaces. A message with a body is preceded by typing_notify with code 2, the same code a
// paused element produces.
void TestXmppStanzas::incomingMessages_data()
{
    QTest::addColumn<QByteArray>("stanza");
    QTest::addColumn<QStringList>("events");
    const QString typed = QStringLiteral("typing_notify c@x.org 2 home");
    // Entities in the body are decoded, and non-ASCII text passes through unchanged.
    QTest::newRow("chat with resource") << QByteArray(
        "<message type='chat' from='c@x.org/home'><body>Zażółć &lt;&amp;&gt;</body></message>")
                                        << QStringList {typed,
                                                        QStringLiteral("message_received c@x.org Zażółć <&>  home ")};
    // The JID is split at the first slash only, so the rest, "home/desk", stays one resource.
    QTest::newRow("resource holding a slash")
        << QByteArray("<message type='chat' from='c@x.org/home/desk'><body>a</body></message>")
        << QStringList {QStringLiteral("typing_notify c@x.org 2 home/desk"),
                        QStringLiteral("message_received c@x.org a  home/desk ")};
    QTest::newRow("normal without resource, subject and delay")
        << QByteArray("<message type='normal' from='c@x.org'><subject>S</subject><body>b</body>"
                      "<delay xmlns='urn:xmpp:delay' stamp='2010-03-04T05:06:07Z'/></message>")
        << QStringList {QStringLiteral("typing_notify c@x.org 2 "),
                        QStringLiteral("message_received c@x.org b 04032010050607  S")};
    // A message without a type is handled as normal, and an attention element adds alert_received
    // after the message.
    QTest::newRow("no type counts as normal")
        << QByteArray("<message from='c@x.org/home'><body>b</body><attention xmlns='urn:xmpp:attention:0'/>"
                      "</message>")
        << QStringList {typed, QStringLiteral("message_received c@x.org b  home "),
                        QStringLiteral("alert_received c@x.org home")};
    QTest::newRow("older delay form") << QByteArray("<message type='chat' from='c@x.org/home'><body>b</body>"
                                                    "<x xmlns='jabber:x:delay' stamp='20100304T05:06:07'/></message>")
                                      << QStringList {
                                             typed, QStringLiteral("message_received c@x.org b 04032010050607 home ")};
    // Chat states without a body produce only typing notifications, in document order: composing
    // gives 0 and paused gives 2.
    QTest::newRow("composing then paused")
        << QByteArray("<message type='chat' from='c@x.org/home'><composing/><paused/></message>")
        << QStringList {QStringLiteral("typing_notify c@x.org 0 home"), typed};
    // An empty body still produces message_received, with an empty body field, before the alert.
    QTest::newRow("attention as sent") << QByteArray(
        "<message type='chat' from='c@x.org/home'><attention xmlns='urn:xmpp:attention:0'/><body/>"
        "</message>")
                                       << QStringList {typed, QStringLiteral("message_received c@x.org   home "),
                                                       QStringLiteral("alert_received c@x.org home")};
    // Error, groupchat and headline messages produce no events, even when they carry a body and an
    // attention element.
    for (const char *type : {"error", "groupchat", "headline"}) {
        QTest::newRow(type) << QByteArray("<message type='") + type
                + "' from='c@x.org/home'><body>b</body><attention xmlns='urn:xmpp:attention:0'/></message>"
                            << QStringList();
    }
    QTest::newRow("no sender") << QByteArray("<message type='chat'><body>b</body></message>") << QStringList();
}

void TestXmppStanzas::incomingMessages()
{
    QFETCH(QByteArray, stanza);
    QFETCH(QStringList, events);
    XmppStanzaWorld world;
    VeskAccountConnection *account = world.addAccount(QStringLiteral("me@example.org"));
    VeskBusListeners listeners(world.plugin.getPluginId());
    listeners.listen(
        {QStringLiteral("typing_notify"), QStringLiteral("message_received"), QStringLiteral("alert_received")});
    world.plugin.receive(account, stanza);
    QStringList seen;
    // Every event's first argument must be the receiving account; it is checked here and left out
    // of the text.
    for (const VeskBusRecorder::Call &call : qAsConst(*listeners.log)) {
        QVERIFY(call.args.value(0).toAccount() == account);
        QStringList parts {call.receiver};
        for (int i = 1; i < call.args.size(); ++i) {
            // Integer arguments are formatted as numbers, so they appear as digits such as "2".
            parts << (call.args.at(i).getType() == VeskArg::Int ? QString::number(call.args.at(i).toInt())
                                                                : call.args.at(i).toString());
        }
        seen << parts.join(QLatin1Char(' '));
    }
    QCOMPARE(seen, events);
}

// The account is added but never logged in, so a message, a typing notice and an alert must write
// nothing and emit no message_sent.
void TestXmppStanzas::nothingSentWhileLoggedOut()
{
    XmppStanzaWorld world;
    VeskAccountConnection *account = world.addAccount(QStringLiteral("me@example.org"));
    VeskBusListeners listeners(world.plugin.getPluginId());
    listeners.listen({QStringLiteral("message_sent")});
    world.plugin.sendMessage(account, QStringLiteral("c@x.org"), QStringLiteral("hi"), QString(), QString());
    world.plugin.sendTypingNotify(account, QStringLiteral("c@x.org"), VeskProtocol::TypingStarted, QString());
    world.plugin.sendAlert(account, QStringLiteral("c@x.org"), QString());
    QCOMPARE(world.plugin.sent, QStringList());
    QCOMPARE(listeners.calls(QStringLiteral("message_sent")).size(), 0);
}

void TestXmppStanzas::services()
{
    XmppStanzaWorld world;
    QStringList names;
    // Each service must name this plug-in's protocol and carry a valid action; the names are
    // checked in order.
    for (const VeskService &service : vesk_constRange(world.plugin.getProvidedServices())) {
        names << service.getService();
        QCOMPARE(service.getProtocol(), world.plugin.name());
        QVERIFY(service.getAction().isValid());
    }
    QCOMPARE(names, QStringList({QStringLiteral("hide"), QStringLiteral("block"), QStringLiteral("hide_refused")}));

    // "block" is the account's block list: it reaches the set of blocked ids.
    VeskAccountConnection *account = world.addAccount(QStringLiteral("me@example.org"));
    // Merely adding an account creates no plug-in state.
    QVERIFY(!world.plugin.holdsState(account));
    QList<VeskArg> args {VeskArg(QStringLiteral("c@x.org")), VeskArg(true), VeskArg(account)};
    // Index 1 is "block", as the order checked above shows. Its arguments are the JID, true and
    // the account, and calling the action creates state for that account.
    world.plugin.getProvidedServices().value(1).getAction()(args);
    QVERIFY(world.plugin.holdsState(account));
}
