/*
 * Tests the VeskNet protocol plugin's configuration, mail-notice, version-query and
 * public-directory handling against a veskd fixture server. Each test slot builds its own World,
 * which wires one plugin into the fixture and records chosen bus signals. A test adds accounts,
 * brings them online, then drives the plugin and checks either the recorded signal calls or the iq
 * stanzas veskd received. Some tests skip the wire and feed hand-built XML straight into the
 * plugin's parsers. World::settle serves as a barrier between a step and its checks.
 */
#include "vesktest.h"

#include "veskaccountconnection.h"
#include "veskaccountmanager.h"
#include "veskbuslisteners.h"
#include "veskconstrange.h"
#include "veskd.h"
#include "vesknetfixture.h"
#include "veskprotocolplugin.h"
#include "vesksettingsmanager.h"
#include "veskxmlnode.h"

#include <QDate>

// Only widens access to these protected handlers and parsers, so tests can call them directly with
// XML built by parsed().
class DirectoryPlugin : public VeskProtocolPlugin
{
public:
    using VeskProtocolPlugin::onNode;
    using VeskProtocolPlugin::parseConfiguration;
    using VeskProtocolPlugin::parsePubdirInfo;
    using VeskProtocolPlugin::parseSearchResult;
};

class TestVeskNetDirectory : public QObject
{
    Q_OBJECT

private slots:
    void loginOrder();
    void configuration();
    void mailNotices();
    void versionQuery();
    void directoryRequests();
    void searchPairingAndPaging();
    void ownEntryAnswers();
    void searchRows();
    void templates();

private:
    // Defined out of line below; every slot in this class creates one on the stack.
    struct World;
};

struct TestVeskNetDirectory::World
{
    // Members initialise in declaration order, so the plugin exists before the fixture receives
    // it, and the listeners exist before log copies their pointer.
    DirectoryPlugin *plugin = new DirectoryPlugin;
    VeskNetFixture fixture {plugin};
    VeskBusListeners listeners {QStringLiteral("VeskNet")};
    // Shares the listeners' log, so tests can walk every recorded call in order or clear it
    // between phases.
    std::shared_ptr<VeskBusRecorder::Log> log = listeners.log;

    World()
    {
        // The eight signal names the tests later query through calls().
        listeners.listen(
            {QStringLiteral("account_logged_in"), QStringLiteral("xml_protocol_node_sent"),
              QStringLiteral("new_mail_sig"), QStringLiteral("user_version_checked"),
              QStringLiteral("pubdir_search_result_received"), QStringLiteral("pubdir_account_data_received"),
              QStringLiteral("pubdir_account_data_edited"), QStringLiteral("pubdir_account_data_removed")});
    }
    Veskd &server() { return fixture.server(); }
    // Maps the client uid to its full id, then to the server's connection number that inject, drop
    // and received take.
    int connectionOf(VeskAccountConnection *account)
    {
        return server().connectionOf(plugin->toFullId(account->getUid()));
    }
    // Registers the account on the server with the same password the client uses, so the login
    // succeeds. Settings are deep copies of the plugin's templates, and only check_mail is
    // changed. With checkMail false, mail notices for the account must produce no signal.
    VeskAccountConnection *add(const QString &uid, bool checkMail = true)
    {
        server().addAccount(plugin->toFullId(uid), QStringLiteral("secret"));
        QList<VeskField> settings;
        for (const VeskField &field : vesk_constRange(plugin->getAccountSettings())) {
            VeskField copy = field.deepCopy();
            if (copy.getId() == QLatin1String("check_mail"))
                copy.setChecked(checkMail);
            settings << copy;
        }
        return VeskAccountManager::getInstance()->createAccount(
            uid, uid, QStringLiteral("secret"), true, plugin,
            plugin->createPresenceWithFlag(VeskPresence::Available, QString()), settings);
    }
    // Logged in and the configuration answered.
    bool online(VeskAccountConnection *account)
    {
        fixture.connect(account);
        // The && short-circuits, so settle runs only after login; a 10 s timeout yields false,
        // which callers wrap in QVERIFY.
        return QTest::qWaitFor([&] { return account->isLoggedIn(); }, 10000) && settle(account);
    }
    // Everything before is handled once the answer to a version query sent now arrives.
    bool settle(VeskAccountConnection *account)
    {
        // Counting first means an earlier answer cannot satisfy the wait below.
        const int before = calls(QStringLiteral("user_version_checked")).size();
        plugin->requestUserVersion(account, QStringLiteral("settle@vesk.example"), QString());
        // The query just written is the last sent node; the forged answer must carry the same id
        // for the plugin to match it.
        const QString id = lastSent(account).getAttribute(QStringLiteral("id"));
        // The answer names resource x and version 1, which versionQuery reads back from the last
        // user_version_checked call.
        server().inject("<iq type=\"result\" id=\"" + id.toLatin1()
                            + "\"><query xmlns=\"jabber:iq:info\" from=\"settle@vesk.example/x\"><version>1</version>"
                              "</query></iq>",
                        connectionOf(account));
        return QTest::qWaitFor([&] { return calls(QStringLiteral("user_version_checked")).size() > before; }, 10000);
    }
    // The XML node from argument 1 of the newest xml_protocol_node_sent call, or a default node
    // when nothing was sent.
    VeskXmlNode lastSent(VeskAccountConnection *)
    {
        const QList<VeskBusRecorder::Call> sent = calls(QStringLiteral("xml_protocol_node_sent"));
        return sent.isEmpty() ? VeskXmlNode() : sent.last().args.at(1).toXmlNode();
    }
    QList<VeskBusRecorder::Call> calls(const QString &signal) const { return listeners.calls(signal); }
    // The iq stanzas the account writes while run runs, as veskd received them.
    QList<VeskdElement> written(VeskAccountConnection *account, const std::function<void()> &run)
    {
        // Stanzas already received are counted so only later ones are examined.
        const int connection = connectionOf(account);
        const int before = server().received(QStringLiteral("iq"), connection).size();
        run();
        // The marker is written after run's requests on the same connection. Once it is the newest
        // iq veskd holds, everything run wrote has arrived before it.
        VeskXmlNode marker(QStringLiteral("iq"));
        marker.setAttribute(QStringLiteral("type"), QStringLiteral("get"));
        marker.setAttribute(QStringLiteral("id"), QStringLiteral("MARK"));
        plugin->writeData(account, marker);
        if (!QTest::qWaitFor(
                [&] {
                    const QList<VeskdElement> all = server().received(QStringLiteral("iq"), connection);
                    return all.size() > before && all.last().attribute(QStringLiteral("id")) == QLatin1String("MARK");
                },
                10000))
            return {};
        // Only what run wrote: the login's and the settling's own requests may still arrive.
        QList<VeskdElement> stanzas;
        for (const VeskdElement &iq :
             vesk_constRange(server().received(QStringLiteral("iq"), connection).mid(before))) {
            const QString to = iq.attribute(QStringLiteral("to"));
            // Drops the marker, requests to pxs and tcfg, and settle's version queries.
            if (iq.attribute(QStringLiteral("id")) != QLatin1String("MARK") && to != QLatin1String("pxs")
                && to != QLatin1String("tcfg")
                && iq.child(QStringLiteral("query")).attribute(QStringLiteral("to"))
                    != QLatin1String("settle@vesk.example"))
                stanzas << iq;
        }
        return stanzas;
    }
};

namespace {

// Builds input for the parser calls and for onNode from a literal.
VeskXmlNode parsed(const QByteArray &xml)
{
    VeskXmlNode node;
    node.setContent(xml);
    return node;
}

QString childText(const VeskdElement &element, const QString &name)
{
    return element.child(name).text;
}

QString fieldText(const QList<VeskField> &fields, const QString &id)
{
    for (const VeskField &field : fields) {
        if (field.getId() == id)
            return field.getText();
    }
    return QStringLiteral("<none>");
}

// The rows of a search result: one field list, each row starting at its "id" field.
QList<QList<VeskField>> rowsOf(const VeskArg &arg)
{
    // Example: ids id, first, icon, id, a, icon give two rows, [id, first, icon] and [id, a,
    // icon]. Fields before the first id still open a row, because rows is empty. An empty list
    // gives no rows.
    QList<QList<VeskField>> rows;
    for (const VeskField &f : vesk_constRange(arg.toFieldList())) {
        if (f.getId() == QLatin1String("id") || rows.isEmpty())
            rows.append(QList<VeskField>());
        rows.last().append(f);
    }
    return rows;
}

// The first match as a deep copy, or a default VeskField when no field has that id.
VeskField field(const QList<VeskField> &fields, const QString &id)
{
    for (const VeskField &f : fields) {
        if (f.getId() == id)
            return f.deepCopy();
    }
    return VeskField();
}

} // namespace

// Login must send the roster query, then presence, then emit account_logged_in, and only then ask
// tcfg for configuration.
void TestVeskNetDirectory::loginOrder()
{
    World world;
    VeskAccountConnection *alice = world.add(QStringLiteral("alice"));
    QVERIFY(world.online(alice));
    QStringList order;
    // The log holds calls in recording order, across all listened signals.
    for (const VeskBusRecorder::Call &call : qAsConst(*world.log)) {
        if (call.receiver == QLatin1String("account_logged_in")) {
            order << QStringLiteral("logged in");
            continue;
        }
        if (call.receiver != QLatin1String("xml_protocol_node_sent"))
            continue;
        // Argument 1 is the node sent; nodes other than presence, roster and tcfg requests are
        // left out of the order.
        const VeskXmlNode node = call.args.at(1).toXmlNode();
        if (node.name() == QLatin1String("presence"))
            order << QStringLiteral("presence");
        else if (node.getChild(QStringLiteral("query")).namespaceUri() == QLatin1String("jabber:iq:roster"))
            order << QStringLiteral("roster");
        else if (node.getAttribute(QStringLiteral("to")) == QLatin1String("tcfg"))
            order << QStringLiteral("tcfg");
    }
    // Only the first four events matter; later presence or requests are ignored.
    QCOMPARE(order.mid(0, 4),
             QStringList({QStringLiteral("roster"), QStringLiteral("presence"), QStringLiteral("logged in"),
                          QStringLiteral("tcfg")}));
}

void TestVeskNetDirectory::configuration()
{
    World world;
    // Arguments are section, key, method and URL. Keys from mini-mail are looked up bare, and
    // those from web-mail with a "web-mail." prefix.
    world.server().addConfigurationLink(QStringLiteral("mini-mail"), QStringLiteral("msg"), QStringLiteral("GET"),
                                        QStringLiteral("https://mail.vesk.example/m?id=^id^"));
    world.server().addConfigurationLink(QStringLiteral("mini-mail"), QStringLiteral("base"), QString(),
                                        QStringLiteral("https://mail.vesk.example/"));
    world.server().addConfigurationLink(QStringLiteral("web-mail"), QStringLiteral("base"), QStringLiteral("POST"),
                                        QStringLiteral("https://web.vesk.example/a b"));
    VeskAccountConnection *alice = world.add(QStringLiteral("alice"));
    QVERIFY(world.online(alice));
    QCOMPARE(world.plugin->configurationUrl(alice, QStringLiteral("msg")),
             QStringLiteral("https://mail.vesk.example/m?id=^id^"));
    QCOMPARE(world.plugin->configurationMethod(alice, QStringLiteral("msg")), QStringLiteral("GET"));
    // base exists in both sections; the bare key returns the mini-mail value.
    QCOMPARE(world.plugin->configurationUrl(alice, QStringLiteral("base")),
             QStringLiteral("https://mail.vesk.example/"));
    QCOMPARE(world.plugin->configurationUrl(alice, QStringLiteral("web-mail.base")),
             QStringLiteral("https://web.vesk.example/a b"));
    QCOMPARE(world.plugin->configurationMethod(alice, QStringLiteral("web-mail.base")), QStringLiteral("POST"));

    // The later of two equal keys wins; an answer with neither section stores nothing.
    world.plugin->parseConfiguration(parsed("<query><mini-mail><login>one</login><login>two</login></mini-mail>"
                                            "<other><x>y</x></other></query>"),
                                     alice);
    QCOMPARE(world.plugin->configurationUrl(alice, QStringLiteral("login")), QStringLiteral("two"));
    // Neither the bare nor the prefixed key of the unknown section was stored.
    QVERIFY(world.plugin->configurationUrl(alice, QStringLiteral("x")).isEmpty());
    QVERIFY(world.plugin->configurationUrl(alice, QStringLiteral("other.x")).isEmpty());

    // The avatar token: the first child's text as it stands; no child keeps it.
    world.plugin->onNode(parsed("<avatar><t>To%20ken</t></avatar>"), alice);
    world.plugin->onNode(parsed("<avatar/>"), alice);
    // The text kept its %20 undecoded, and the empty avatar did not clear it.
    QCOMPARE(world.plugin->configurationUrl(alice, QStringLiteral("avatar-token")), QStringLiteral("To%20ken"));
}

void TestVeskNetDirectory::mailNotices()
{
    World world;
    // The URL repeats ^id^ and also holds ^fld^, so the test shows that every placeholder is
    // replaced.
    world.server().addConfigurationLink(QStringLiteral("mini-mail"), QStringLiteral("msg"), QString(),
                                        QStringLiteral("https://mail.vesk.example/m?id=^id^&again=^id^&f=^fld^"));
    VeskAccountConnection *alice = world.add(QStringLiteral("alice"));
    // bob has check_mail off, so his copy of the notice must not signal.
    VeskAccountConnection *bob = world.add(QStringLiteral("bob"), false);
    QVERIFY(world.online(alice));
    QVERIFY(world.online(bob));
    // f, s and b arrive form-encoded (+ for space) and come out decoded. id and fld are plain (the
    // &amp; is XML escaping) and get percent-encoded into the URL, for example "a b&c" becomes
    // a%20b%26c.
    const QByteArray notice = "<n f=\"Ann+%A1\" s=\"Hi+there\" b=\"Body%3F\" id=\"a b&amp;c\" fld=\"in/box\"/>";
    world.server().inject(notice, world.connectionOf(bob));
    world.server().inject(notice, world.connectionOf(alice));
    // Both connections are settled, so bob's notice has certainly been handled before the count
    // below.
    QVERIFY(world.settle(bob));
    QVERIFY(world.settle(alice));
    const QList<VeskBusRecorder::Call> mails = world.calls(QStringLiteral("new_mail_sig"));
    QCOMPARE(mails.size(), 1);
    // Arguments are account, sender, subject, body and the filled msg URL.
    QCOMPARE(mails.first().args.at(0).toAccount(), alice);
    QCOMPARE(mails.first().args.at(1).toString(), QStringLiteral("Ann Ą"));
    QCOMPARE(mails.first().args.at(2).toString(), QStringLiteral("Hi there"));
    QCOMPARE(mails.first().args.at(3).toString(), QStringLiteral("Body?"));
    QCOMPARE(mails.first().args.at(4).toString(),
             QStringLiteral("https://mail.vesk.example/m?id=a%20b%26c&again=a%20b%26c&f=in%2Fbox"));

    // After a reconnect, a notice before the configuration answer is dropped.
    world.server().drop(world.connectionOf(alice));
    // The account must be logged out before the notice is fed in, or the check below would test
    // the connected case.
    QTRY_VERIFY(!alice->isLoggedIn());
    world.plugin->onNode(parsed(notice), alice);
    QCOMPARE(world.calls(QStringLiteral("new_mail_sig")).size(), 1);
}

void TestVeskNetDirectory::versionQuery()
{
    World world;
    VeskAccountConnection *alice = world.add(QStringLiteral("alice"));
    QVERIFY(world.online(alice));
    const QList<VeskdElement> sent = world.written(alice, [&] {
        // Without a resource the query's to is the bare jid; with one it is jid/resource.
        world.plugin->requestUserVersion(alice, QStringLiteral("bob@vesk.example"), QString());
        world.plugin->requestUserVersion(alice, QStringLiteral("bob@vesk.example"), QStringLiteral("Work"));
    });
    QCOMPARE(sent.size(), 2);
    QCOMPARE(sent.at(0).child(QStringLiteral("query")).attribute(QStringLiteral("xmlns")),
             QStringLiteral("jabber:iq:info"));
    QCOMPARE(sent.at(0).child(QStringLiteral("query")).attribute(QStringLiteral("to")),
             QStringLiteral("bob@vesk.example"));
    QCOMPARE(sent.at(1).child(QStringLiteral("query")).attribute(QStringLiteral("to")),
             QStringLiteral("bob@vesk.example/Work"));
    // The newest answer is the one settle forged during online(). Argument 1 is the jid, 2 the
    // resource after the slash, and 3 the version.
    const VeskBusRecorder::Call answer = world.calls(QStringLiteral("user_version_checked")).constLast();
    QCOMPARE(answer.args.at(1).toString(), QStringLiteral("settle@vesk.example"));
    QCOMPARE(answer.args.at(2).toString(), QStringLiteral("x"));
    QCOMPARE(answer.args.at(3).toInt(), 1);
}

void TestVeskNetDirectory::directoryRequests()
{
    World world;
    VeskAccountConnection *alice = world.add(QStringLiteral("alice"));
    QVERIFY(world.online(alice));
    DirectoryPlugin *p = world.plugin;
    // Only nick is filled, so the remaining base fields show how empty input is sent.
    QList<VeskField> form = p->getPubdirBaseSearchFields();
    for (VeskField &f : form) {
        if (f.getId() == QLatin1String("nick"))
            f.setText(QStringLiteral("Zoë x"));
    }
    QList<VeskField> online = form;
    for (VeskField &f : online) {
        // The second search differs only in m and in its third argument, 2 instead of 0.
        if (f.getId() == QLatin1String("m"))
            f.setSelectedId(QStringLiteral("online"));
    }
    QList<VeskField> entry = p->getPubdirAccountFields();
    for (VeskField &f : entry) {
        // j is a combo chosen by id, and first carries characters that must be encoded.
        if (f.getId() == QLatin1String("j"))
            f.setSelectedId(QStringLiteral("11"));
        if (f.getId() == QLatin1String("first"))
            f.setText(QStringLiteral("Ala <b>"));
    }

    const QList<VeskdElement> sent = world.written(alice, [&] {
        p->searchPubdir(alice, form, 0);
        p->searchPubdir(alice, online, 2);
        p->searchPubdir(alice, QStringLiteral("a b%"));
        p->getAccountPubdirInfo(alice);
        p->updateAccountPubdirInfo(alice, entry);
        p->removeAccountPubdirInfo(alice);
    });
    // Six calls give six stanzas, all addressed to tuba.
    QCOMPARE(sent.size(), 6);
    for (const VeskdElement &iq : sent)
        QCOMPARE(iq.attribute(QStringLiteral("to")), QStringLiteral("tuba"));
    const VeskdElement everyone = sent.at(0).child(QStringLiteral("query"));
    QCOMPARE(everyone.attribute(QStringLiteral("xmlns")), QStringLiteral("jabber:iq:search"));
    // Unset f and m are omitted, while empty text fields such as first are still sent, with empty
    // text.
    QVERIFY(everyone.child(QStringLiteral("f")).isNull());
    QVERIFY(everyone.child(QStringLiteral("m")).isNull());
    QVERIFY(!everyone.child(QStringLiteral("first")).isNull());
    QVERIFY(childText(everyone, QStringLiteral("first")).isEmpty());
    // Search text is form-encoded: space becomes +, and ë becomes %EB.
    QCOMPARE(childText(everyone, QStringLiteral("nick")), QStringLiteral("Zo%EB+x"));
    QCOMPARE(childText(everyone, QStringLiteral("s")), QStringLiteral("0"));
    QCOMPARE(childText(sent.at(1).child(QStringLiteral("query")), QStringLiteral("m")), QStringLiteral("2"));
    // Setting m to online yields m=2 plus an f child, which must come last in the query.
    QCOMPARE(childText(sent.at(1).child(QStringLiteral("query")), QStringLiteral("f")), QStringLiteral("41"));
    QCOMPARE(sent.at(1).child(QStringLiteral("query")).children.last().name, QStringLiteral("f"));
    // Free-text search goes into i as given, with no encoding.
    QCOMPARE(childText(sent.at(2).child(QStringLiteral("query")), QStringLiteral("i")), QStringLiteral("a b%"));
    QCOMPARE(sent.at(3).attribute(QStringLiteral("from")), QStringLiteral("alice"));
    QCOMPARE(sent.at(3).attribute(QStringLiteral("type")), QStringLiteral("get"));
    const VeskdElement update = sent.at(4).child(QStringLiteral("query"));
    QCOMPARE(sent.at(4).attribute(QStringLiteral("type")), QStringLiteral("set"));
    QCOMPARE(update.attribute(QStringLiteral("xmlns")), QStringLiteral("jabber:iq:register"));
    QCOMPARE(childText(update, QStringLiteral("j")), QStringLiteral("11"));
    // The update carries the untouched template values. v goes out as 0 although the template has
    // it checked, g goes out as 0, and b goes out as 1900.
    QCOMPARE(childText(update, QStringLiteral("v")), QStringLiteral("0"));
    QCOMPARE(childText(update, QStringLiteral("g")), QStringLiteral("0"));
    QCOMPARE(childText(update, QStringLiteral("b")), QStringLiteral("1900"));
    QCOMPARE(childText(update, QStringLiteral("first")), QStringLiteral("Ala+%3Cb%3E"));
    const VeskdElement removal = sent.at(5).child(QStringLiteral("query"));
    // Removal sends a register query holding only a remove child.
    QCOMPARE(removal.children.size(), 1);
    QCOMPARE(removal.children.first().name, QStringLiteral("remove"));
}

void TestVeskNetDirectory::searchPairingAndPaging()
{
    World world;
    for (int i = 0; i < 25; ++i) {
        // Zero-padded ids user00 to user24 all share the city, so 25 entries match the base form.
        const QString id = QStringLiteral("user%1@vesk.example").arg(i, 2, 10, QLatin1Char('0'));
        world.server().addAccount(id, QStringLiteral("x"));
        world.server().setDirectoryEntry(id,
                                         {{QStringLiteral("c"), QStringLiteral("Łódź")},
                                          {QStringLiteral("first"), QStringLiteral("User %1").arg(i)}});
    }
    VeskAccountConnection *alice = world.add(QStringLiteral("alice"));
    QVERIFY(world.online(alice));
    QList<VeskField> form = world.plugin->getPubdirBaseSearchFields();
    for (VeskField &f : form) {
        if (f.getId() == QLatin1String("c"))
            f.setText(QStringLiteral("Łódź"));
    }
    // The first page twice at once: only the later answer counts.
    QList<VeskField> byName = form;
    for (VeskField &f : byName) {
        if (f.getId() == QLatin1String("first"))
            f.setText(QStringLiteral("User 3"));
    }
    // Both first-page requests go out before any answer is read. Only the second, which matches
    // user03 alone, is reported, so the result has one row.
    world.plugin->searchPubdir(alice, form, 0);
    world.plugin->searchPubdir(alice, byName, 0);
    QVERIFY(world.settle(alice));
    QList<VeskBusRecorder::Call> results = world.calls(QStringLiteral("pubdir_search_result_received"));
    QCOMPARE(results.size(), 1);
    QCOMPARE(rowsOf(results.first().args.at(2)).size(), 1);

    world.plugin->searchPubdir(alice, form, 0);
    QVERIFY(world.settle(alice));
    world.plugin->searchPubdir(alice, form, 1);
    QVERIFY(world.settle(alice));
    results = world.calls(QStringLiteral("pubdir_search_result_received"));
    // Three searches were reported in all: the byName one, then page 0 and page 1 of the city
    // search.
    QCOMPARE(results.size(), 3);
    // A full page holds 20 rows. Argument 1 is 20, and argument 3 is true because more rows
    // follow.
    QCOMPARE(results.at(1).args.at(1).toInt(), 20);
    QCOMPARE(rowsOf(results.at(1).args.at(2)).size(), 20);
    QCOMPARE(results.at(1).args.at(3).toBool(), true);
    // The second page holds the remaining 5 of 25 and reports no more. It starts at user20, so
    // pages follow id order.
    QCOMPARE(rowsOf(results.at(2).args.at(2)).size(), 5);
    QCOMPARE(results.at(2).args.at(3).toBool(), false);
    const QList<VeskField> row = rowsOf(results.at(2).args.at(2)).constFirst();
    QCOMPARE(fieldText(row, QStringLiteral("id")), QStringLiteral("user20@vesk.example"));
    QCOMPARE(fieldText(row, QStringLiteral("c")), QStringLiteral("Łódź"));
}

void TestVeskNetDirectory::ownEntryAnswers()
{
    World world;
    VeskAccountConnection *alice = world.add(QStringLiteral("alice"));
    QVERIFY(world.online(alice));
    // The entry is stored after login, so only the explicit get below can deliver it.
    world.server().setDirectoryEntry(QStringLiteral("alice@vesk.example"),
                                     {{QStringLiteral("first"), QStringLiteral("Ala ą")},
                                      {QStringLiteral("v"), QStringLiteral("1")},
                                      {QStringLiteral("s"), QStringLiteral("2")},
                                      {QStringLiteral("b"), QStringLiteral("1990")},
                                      {QStringLiteral("g"), QStringLiteral("1")}});
    world.plugin->getAccountPubdirInfo(alice);
    QTRY_COMPARE(world.calls(QStringLiteral("pubdir_account_data_received")).size(), 1);
    QList<VeskField> fields =
        world.calls(QStringLiteral("pubdir_account_data_received")).constFirst().args.at(1).toFieldList();
    QCOMPARE(fieldText(fields, QStringLiteral("first")), QStringLiteral("Ala ą"));
    // v is inverted: "1" leaves the box unchecked, while g "1" checks it. s selects its value as
    // an id, b becomes an int, and absent j and c fall back to "0" and empty text.
    QVERIFY(!field(fields, QStringLiteral("v")).isChecked());
    QVERIFY(field(fields, QStringLiteral("g")).isChecked());
    QCOMPARE(field(fields, QStringLiteral("s")).getSelectedId(), QStringLiteral("2"));
    QCOMPARE(field(fields, QStringLiteral("b")).getIntValue(), 1990);
    QCOMPARE(field(fields, QStringLiteral("j")).getSelectedId(), QStringLiteral("0"));
    QCOMPARE(fieldText(fields, QStringLiteral("c")), QString());

    world.log->clear();
    // Direct parse with odd values. v "0" checks the box, the out-of-range s 7 selects "0", and
    // the non-numeric b gives 0.
    world.plugin->parsePubdirInfo(parsed("<query><item><v>0</v><s>7</s><b>x</b></item></query>"), alice);
    fields = world.calls(QStringLiteral("pubdir_account_data_received")).constFirst().args.at(1).toFieldList();
    QVERIFY(field(fields, QStringLiteral("v")).isChecked());
    QCOMPARE(field(fields, QStringLiteral("s")).getSelectedId(), QStringLiteral("0"));
    QCOMPARE(field(fields, QStringLiteral("b")).getIntValue(), 0);

    // An empty answer: edited after an update, removed after a removal or without either.
    world.log->clear();
    world.plugin->updateAccountPubdirInfo(alice, world.plugin->getPubdirAccountFields());
    QTRY_COMPARE(world.calls(QStringLiteral("pubdir_account_data_edited")).size(), 1);
    world.plugin->removeAccountPubdirInfo(alice);
    QTRY_COMPARE(world.calls(QStringLiteral("pubdir_account_data_removed")).size(), 1);
    // bob has no directory entry, so his get is answered empty and reported as a removal, the
    // second one counted.
    VeskAccountConnection *bob = world.add(QStringLiteral("bob"));
    QVERIFY(world.online(bob));
    world.plugin->getAccountPubdirInfo(bob);
    QTRY_COMPARE(world.calls(QStringLiteral("pubdir_account_data_removed")).size(), 2);
    QCOMPARE(world.calls(QStringLiteral("pubdir_account_data_removed")).constLast().args.at(0).toAccount(), bob);
}

void TestVeskNetDirectory::searchRows()
{
    World world;
    VeskAccountConnection *alice = world.add(QStringLiteral("alice"));
    // Row icons are full paths under the current roster theme's icons directory.
    const QString icons = VeskSettingsManager::getInstance()->getCurrentRosterThemeDir() + QStringLiteral("icons/");
    // alice never goes online here; the parser runs on literal XML alone.
    world.plugin->parseSearchResult(
        parsed("<query><item jid=\"a@vesk.example\"><first>A+%B1</first><a>4</a><x>1</x></item>"
               "<item jid=\"b@vesk.example\"><a>1</a></item><item jid=\"c@vesk.example\"><b>30</b></item></query>"),
        alice);
    world.plugin->parseSearchResult(parsed("<query n=\"1\"/>"), alice);
    const QList<VeskBusRecorder::Call> results = world.calls(QStringLiteral("pubdir_search_result_received"));
    QCOMPARE(results.size(), 2);
    const QList<QList<VeskField>> rows = rowsOf(results.first().args.at(2));
    QCOMPARE(rows.size(), 3);
    const QList<VeskField> a = rows.at(0);
    // Row a keeps id, first and icon only. The a child becomes the icon (4 gives away.png, 1 and
    // absent give unavail.png), and the unknown x is dropped.
    QCOMPARE(a.size(), 3);
    QCOMPARE(fieldText(a, QStringLiteral("first")), QStringLiteral("A ą"));
    QCOMPARE(fieldText(a, QStringLiteral("icon")), icons + QStringLiteral("away.png"));
    QCOMPARE(fieldText(rows.at(1), QStringLiteral("icon")), icons + QStringLiteral("unavail.png"));
    const QList<VeskField> c = rows.at(2);
    // Even with no a child, an icon is appended as the row's last field, after kept fields such as
    // b.
    QCOMPARE(c.last().getId(), QStringLiteral("icon"));
    QCOMPARE(fieldText(c, QStringLiteral("icon")), icons + QStringLiteral("unavail.png"));
    QCOMPARE(fieldText(c, QStringLiteral("b")), QStringLiteral("30"));
    // The first answer has no n attribute and reports more results. The empty answer with n="1"
    // reports none and has no rows.
    QCOMPARE(results.first().args.at(3).toBool(), true);
    QVERIFY(rowsOf(results.at(1).args.at(2)).isEmpty());
    QCOMPARE(results.at(1).args.at(3).toBool(), false);
}

void TestVeskNetDirectory::templates()
{
    World world;
    // Birth-year spin boxes in both templates are capped at the current year.
    const int year = QDate::currentDate().year();
    QCOMPARE(field(world.plugin->getPubdirAccountFields(), QStringLiteral("b")).getSpinBoxMax(), year);
    QCOMPARE(field(world.plugin->getPubdirBaseSearchFields(), QStringLiteral("d")).getSpinBoxMax(), year);
    QCOMPARE(field(world.plugin->getPubdirBaseSearchFields(), QStringLiteral("u")).getSpinBoxMax(), year);
    // j offers 13 ids, and v starts checked in the account template.
    QCOMPARE(field(world.plugin->getPubdirAccountFields(), QStringLiteral("j")).getComboBoxIds().size(), 13);
    QVERIFY(field(world.plugin->getPubdirAccountFields(), QStringLiteral("v")).isChecked());
}

// The class is declared in this .cpp with Q_OBJECT, so the moc output must be included here after
// QTEST_MAIN supplies main().
QTEST_MAIN(TestVeskNetDirectory)
#include "tst_vesknetdirectory.moc"
