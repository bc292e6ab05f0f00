/*
 * Drives the VeskNet protocol plug-in's conference features against a local veskd server and
 * checks what reaches the wire and what the plug-in reports back. Each test builds a World, which
 * holds the plug-in, a VeskNetFixture wrapping the server, and a recorder of the plug-in's
 * conference_privileges_changed signal. World::online logs an account in and waits out its login
 * traffic. World::written brackets a call with a marker iq to collect the stanzas that call
 * produced. Wire checks compare describe() strings, and further tests cover text splitting,
 * privilege values, error boxes and invitation answers.
 */
#include "vesktest.h"

#include "veskaccountconnection.h"
#include "veskbusrecorder.h"
#include "veskconstrange.h"
#include "veskd.h"
#include "vesknetfixture.h"
#include "veskprotocolplugin.h"
#include "veskxmlnode.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QSet>

// Re-exports protected plug-in members so the tests can call them directly; it adds no state or
// behaviour of its own.
class RoomsPlugin : public VeskProtocolPlugin
{
public:
    using VeskProtocolPlugin::displayError;
    using VeskProtocolPlugin::roomConfigurationToFlags;
    using VeskProtocolPlugin::setConferencePrivileges;
};

class TestVeskNetRooms : public QObject
{
    Q_OBJECT

private slots:
    void requestsOnTheWire();
    void roomTextSplit();
    void tables();
    void values();
    void errorBoxes();
    void invitationAnswer();

private:
    struct World;
};

// Per-test environment. The constructor enters the privileges recorder into the bus table before
// connecting it, and the destructor leaves the table, so each test sees only its own signals.
struct TestVeskNetRooms::World
{
    // Declared before fixture, so member initialisation order guarantees the plug-in exists when
    // the fixture is built with it.
    RoomsPlugin *plugin = new RoomsPlugin;
    VeskNetFixture fixture {plugin};
    // Its log gets one entry per conference_privileges_changed emission, with account, room and
    // privilege value as arguments (see tables and values).
    VeskBusRecorder privileges {QStringLiteral("privileges")};

    World()
    {
        privileges.enterTable();
        privileges.connectTo(QStringLiteral("VeskNet"), QStringLiteral("conference_privileges_changed"));
    }
    ~World() { privileges.leaveTable(); }

    Veskd &server() { return fixture.server(); }
    // Looks up the server's connection handle through the account's full id, which is the form the
    // server knows accounts by.
    int connectionOf(VeskAccountConnection *account)
    {
        return server().connectionOf(plugin->toFullId(account->getUid()));
    }
    // Returns the account once it is logged in and its login requests are out, or null if either
    // wait exceeds 10 s; callers QVERIFY the result.
    VeskAccountConnection *online(const QString &uid)
    {
        VeskAccountConnection *account = fixture.addAccount(uid, QStringLiteral("secret"), QStringLiteral("Home"));
        fixture.connect(account);
        if (!QTest::qWaitFor([account] { return account->isLoggedIn(); }, 10000))
            return nullptr;
        // The login's own requests are out: the configuration and the storage read come last.
        auto sentTo = [&](const QString &service) {
            // Scans every iq the server has received on this account's connection for the given
            // recipient.
            for (const VeskdElement &iq :
                 vesk_constRange(server().received(QStringLiteral("iq"), connectionOf(account)))) {
                if (iq.attribute(QStringLiteral("to")) == service)
                    return true;
            }
            return false;
        };
        // Waiting for both targets means later written() slices start after the login traffic, so
        // they hold only the test's own stanzas.
        return QTest::qWaitFor([&] { return sentTo(QStringLiteral("tcfg")) && sentTo(QStringLiteral("pxs")); }, 10000)
            ? account
            : nullptr;
    }
    // The stanzas the account writes while run runs, as veskd received them.
    QList<VeskdElement> written(VeskAccountConnection *account, const std::function<void()> &run)
    {
        // The count is read before run, so everything run writes lands after it in the server's
        // list.
        const int connection = connectionOf(account);
        const int before = server().stanzasReceived(connection).size();
        run();
        // The marker goes last on the same connection; because the server receives in order,
        // seeing it last means every stanza from run has arrived.
        VeskXmlNode marker(QStringLiteral("iq"));
        marker.setAttribute(QStringLiteral("type"), QStringLiteral("get"));
        marker.setAttribute(QStringLiteral("id"), QStringLiteral("MARK"));
        plugin->writeData(account, marker);
        // On timeout an empty list comes back, which makes the caller's comparisons fail instead
        // of hanging.
        if (!QTest::qWaitFor(
                [&] {
                    const QList<VeskdElement> all = server().stanzasReceived(connection);
                    return all.size() > before && all.last().attribute(QStringLiteral("id")) == QLatin1String("MARK");
                },
                10000))
            return {};
        // Slices from before and drops the trailing marker. Example: 10 stanzas before, run writes
        // 2, the marker makes 13; mid(10) gives 3 and removeLast leaves the 2.
        QList<VeskdElement> stanzas = server().stanzasReceived(connection).mid(before);
        stanzas.removeLast();
        return stanzas;
    }
};

namespace {

// An element as "name a=1 b=2 [child ...]" with attributes sorted, text after "=".
QString describe(const VeskdElement &element)
{
    // Attributes are sorted so expected strings need not follow the order the plug-in writes them
    // in; children are appended recursively, each in brackets, in document order.
    QStringList attributes;
    for (const auto &attribute : element.attributes)
        attributes << attribute.first + QLatin1Char('=') + attribute.second;
    attributes.sort();
    QString out = element.name;
    if (!attributes.isEmpty())
        out += QLatin1Char(' ') + attributes.join(QLatin1Char(' '));
    if (!element.text.isEmpty())
        out += QStringLiteral(" \"") + element.text + QLatin1Char('"');
    for (const VeskdElement &child : element.children)
        out += QStringLiteral(" [") + describe(child) + QLatin1Char(']');
    return out;
}

// Builds a text format for the message rows; only these four fields are filled.
VeskTextFormat format(const QString &family, const QString &color, int size, int style)
{
    VeskTextFormat f;
    f.family = family;
    f.color = color;
    f.size = size;
    f.style = style;
    return f;
}

} // namespace

void TestVeskNetRooms::requestsOnTheWire()
{
    World world;
    VeskAccountConnection *alice = world.online(QStringLiteral("alice"));
    QVERIFY(alice);
    RoomsPlugin *p = world.plugin;
    const QString room = QStringLiteral("r1@c");
    // With options[1] checked, the later createConferenceRoom row expects x=7, where an empty
    // option list gives x=0 and values() shows the defaults give 3.
    QList<VeskField> options = p->roomConfiguration();
    options[1].setChecked(true); // permanent

    // Each row runs one plug-in call and lists, in order, the describe() string of every stanza it
    // writes. None of these stanzas carries an id, so the strings are compared whole.
    const struct
    {
        std::function<void()> run;
        QStringList expected;
    } rows[] = {
        {[&] { p->sendConferenceMessage(alice, room, QStringLiteral("a b"), {}); },
         {QStringLiteral("m to=r1@c [b c=000000 f=0 n=1 s=12 \"a+b\"]")}},
        {[&] {
             // The colour #FF8000 is expected on the wire as 0080FF, its bytes in reverse order.
             // Verdana becomes n=10, and style 3 and size 14 pass through.
             p->sendConferenceMessage(alice, room, QStringLiteral("x"),
                                      {format(QStringLiteral("Verdana"), QStringLiteral("#FF8000"), 14, 3)});
         },
         {QStringLiteral("m to=r1@c [b c=0080FF f=3 n=10 s=14 \"x\"]")}},
        {[&] {
             // An unknown family and a named colour fall back to n=1 and 000000, while the size 9
             // is still sent.
             p->sendConferenceMessage(alice, room, QStringLiteral("x"),
                                      {format(QStringLiteral("Fancy"), QStringLiteral("red"), 9, 0)});
         },
         {QStringLiteral("m to=r1@c [b c=000000 f=0 n=1 s=9 \"x\"]")}},
        {[&] { p->sendPrivateConferenceMessage(alice, room, QStringLiteral("~bob"), QString(300, 'z'), {}); },
         {QStringLiteral("m to=r1@c/~bob [b c=000000 f=0 n=6 s=10 \"") + QString(300, 'z') + QStringLiteral("\"]")}},
        {[&] { p->setConferenceTopic(alice, room, QStringLiteral("New topic")); },
         {QStringLiteral("m to=r1@c [subject \"New+topic\"]")}},
        {[&] { p->inviteToConference(alice, room, QStringLiteral("Bob@vesk.example")); },
         {QStringLiteral("m to=r1@c [x [inv to=bob] [r]]")}},
        {[&] {
             // The contact is sent as the bare name carol, with the reason and the duration 15 as
             // attributes.
             p->kickFromConference(alice, room, QStringLiteral("carol@vesk.example"), QStringLiteral("go away"), 15);
         },
         {QStringLiteral("p to=r1@c [x [i a=4 ex=15 i=carol rs=go away]]")}},
        {[&] { p->grantBuddyConference(alice, room, QStringLiteral("carol"), VeskConferenceUserStatus::Status(3)); },
         {QStringLiteral("p to=r1@c [x [i a=2 i=carol]]")}},
        {[&] { p->listUsers(alice, room, VeskConferenceUserStatus::Status(2)); },
         {QStringLiteral("iq k=1 to=r1@c type=4")}},
        {[&] { p->conferenceListGroups(alice, QString()); }, {QStringLiteral("iq to=c type=1")}},
        {[&] { p->conferenceListGroups(alice, QStringLiteral("7")); }, {QStringLiteral("iq p=7 to=c type=1")}},
        {[&] { p->conferenceListRooms(alice, QString()); }, {QStringLiteral("iq p= to=c type=2")}},
        {[&] { p->enterConference(alice, room, QString()); }, {QStringLiteral("p to=r1@c")}},
        {[&] { p->enterConference(alice, room, QStringLiteral("me")); }, {QStringLiteral("p to=r1@c/me")}},
        {[&] { p->leaveConference(alice, room); }, {QStringLiteral("p to=r1@c [s \"unavailable\"]")}},
        {[&] { p->deleteMyRoom(alice, room); },
         {QStringLiteral("p to=r1@c type=d"), QStringLiteral("p to=r1@c [s \"unavailable\"]")}},
        {[&] { p->registerNick(alice, QStringLiteral("Zoë x")); }, {QStringLiteral("iq n=Zo%EB+x to=c type=6")}},
        {[&] { p->unregisterNick(alice, QStringLiteral("zed")); }, {QStringLiteral("iq k=u n=zed to=c type=6")}},
        {[&] { p->getRegisteredNicks(alice); }, {QStringLiteral("iq to=c type=7")}},
        {[&] { p->listMyRooms(alice); }, {QStringLiteral("iq to=c type=8")}},
    };
    // Across the rows, text is form-encoded (a space becomes +, ë becomes %EB). The invitee is
    // lowercased and loses its domain, deleteMyRoom writes its d presence before the leave, and a
    // 300-character private message stays in one stanza.
    for (const auto &row : rows) {
        QStringList seen;
        for (const VeskdElement &stanza : vesk_constRange(world.written(alice, row.run)))
            seen << describe(stanza);
        QCOMPARE(seen, row.expected);
    }

    // Requests with fresh ids: the id aside, golden as well.
    auto withoutId = [](VeskdElement stanza) {
        // The id is removed and returned alongside, so the stanza's shape is compared exactly
        // while the id is only checked for being numeric.
        const QString id = stanza.attribute(QStringLiteral("id"));
        stanza.removeAttribute(QStringLiteral("id"));
        return QPair<QString, QString>(describe(stanza), id);
    };
    // Four id-carrying requests in one batch; their order in the result follows call order.
    QList<VeskdElement> stanzas = world.written(alice, [&] {
        p->enterConference(alice, QStringLiteral("Room name"), QString());
        p->startConference(alice, {QStringLiteral("bob")});
        p->createConferenceRoom(alice, QStringLiteral("My room"), QStringLiteral("5"), options, QStringLiteral("me"));
        p->createConferenceRoom(alice, QStringLiteral("Other"), QString(), {}, QString());
    });
    QCOMPARE(stanzas.size(), 4);
    // A room name rather than a room id makes enterConference send an iq to the service c with the
    // name in n.
    QCOMPARE(withoutId(stanzas.at(0)).first, QStringLiteral("iq n=Room name to=c type=3"));
    QCOMPARE(withoutId(stanzas.at(1)).first, QStringLiteral("p to=c tp=c"));
    QCOMPARE(withoutId(stanzas.at(2)).first, QStringLiteral("p n=My room nick=me p=5 to=c tp=c x=7"));
    QCOMPARE(withoutId(stanzas.at(3)).first, QStringLiteral("p n=Other p= to=c tp=c x=0"));
    // Every fresh id must be digits only; an empty id fails the match as well.
    for (const VeskdElement &stanza : qAsConst(stanzas))
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9]+$")).match(withoutId(stanza).second).hasMatch());
    // createConferenceRoom records the nick for the room. A given nick gets the ~ prefix, and an
    // empty one falls back to the account uid.
    QCOMPARE(p->roomNick(alice, QStringLiteral("My room")), QStringLiteral("~me"));
    QCOMPARE(p->roomNick(alice, QStringLiteral("Other")), QStringLiteral("alice"));
}

void TestVeskNetRooms::roomTextSplit()
{
    World world;
    VeskAccountConnection *alice = world.online(QStringLiteral("alice"));
    QVERIFY(alice);
    const QString room = QStringLiteral("r1@c");
    const QString a255 = QString(255, QLatin1Char('a'));
    // Each row gives a text and the expected part/count pair per stanza. "/" means the stanza
    // carries neither attribute, as for text that fits in one stanza.
    const struct
    {
        QString text;
        QStringList parts; // part/count per stanza
    } rows[] = {
        {QString(256, QLatin1Char('a')), {QStringLiteral("/")}},
        {QString(200, QLatin1Char('a')) + QLatin1Char(' ') + QString(56, QLatin1Char('b')),
         {QStringLiteral("0/2"), QStringLiteral("1/2")}},
        {a255 + QStringLiteral("ąb"), {QStringLiteral("0/2"), QStringLiteral("1/2")}},
        {a255.left(254) + QStringLiteral("ąb"), {QStringLiteral("0/2"), QStringLiteral("1/2")}},
        {QString(), {QStringLiteral("/")}},
    };
    // 256 a's fit in one body, while 200 a's, a space and 56 b's (257 characters) split in two.
    // The rows with ą check that a percent escape is never cut, and empty text still sends one
    // stanza.
    for (const auto &row : rows) {
        const QList<VeskdElement> stanzas =
            world.written(alice, [&] { world.plugin->sendConferenceMessage(alice, room, row.text, {}); });
        QStringList parts;
        QString joined;
        for (const VeskdElement &m : stanzas) {
            parts << m.attribute(QStringLiteral("part")) + QLatin1Char('/') + m.attribute(QStringLiteral("count"));
            const QString body = m.child(QStringLiteral("b")).text;
            // Each body holds at most 256 characters of encoded text.
            QVERIFY(body.size() <= 256);
            // A body must not end on % or one character past it, which would be inside an escape;
            // chopped(qMin(1, size)) keeps the check valid for an empty body.
            QVERIFY(!body.endsWith(QLatin1Char('%')) && !body.chopped(qMin(1, body.size())).endsWith(QLatin1Char('%')));
            // Decoding each part and concatenating must give back the original text exactly.
            joined += VeskdText::decode(body);
        }
        QCOMPARE(parts, row.parts);
        QCOMPARE(joined, row.text);
    }
    // The 257-character text is sent again to see where the first cut falls.
    const QList<VeskdElement> cut = world.written(alice, [&] {
        world.plugin->sendConferenceMessage(
            alice, room, QString(200, QLatin1Char('a')) + QLatin1Char(' ') + QString(56, QLatin1Char('b')), {});
    });
    // The first body keeps the 200 a's plus the encoded space +, so the cut falls after the space:
    // 201 characters.
    QCOMPARE(cut.first().child(QStringLiteral("b")).text.size(), 201);
    QVERIFY(cut.first().child(QStringLiteral("b")).text.endsWith(QLatin1Char('+')));
}

void TestVeskNetRooms::tables()
{
    World world;
    VeskAccountConnection *alice = world.online(QStringLiteral("alice"));
    VeskAccountConnection *bob = world.online(QStringLiteral("bob"));
    QVERIFY(alice && bob);
    const QString room = QStringLiteral("r1@c");
    // The room has to exist on the server before either account enters it.
    world.server().addConferenceRoom(room, QStringLiteral("One"), QString());
    world.plugin->enterConference(alice, room, QString());
    world.plugin->enterConference(bob, room, QStringLiteral("bobby"));
    // Both own presences of veskd's answer are in before the standing is set by hand.
    QTRY_COMPARE(world.privileges.log->size(), 2);
    // Without a nick, alice is known in the room by her uid; bob's chosen nick is stored with the
    // ~ prefix.
    QCOMPARE(world.plugin->roomNick(alice, room), QStringLiteral("alice"));
    QCOMPARE(world.plugin->roomNick(bob, room), QStringLiteral("~bobby"));

    // Each account keeps its own standing; the room offers what the lesser may do.
    world.plugin->setConferencePrivileges(alice, room, VeskConferenceUserStatus::Status(2));
    // values() shows Status 2 maps to 895 and Status 3 to 575, and the room-wide value here equals
    // bob's 575.
    world.plugin->setConferencePrivileges(bob, room, VeskConferenceUserStatus::Status(3));
    QCOMPARE(world.plugin->conferencePrivileges(room), 575);

    // A disconnect keeps the standing and the own nick: after the login again a role change
    // of the user's own nick, announced by the room, is recognised.
    world.server().drop(world.connectionOf(bob));
    QTRY_VERIFY(!bob->isLoggedIn());
    // Still 575 after the drop: the stored standing outlives the connection.
    QCOMPARE(world.plugin->conferencePrivileges(room), 575);
    QCOMPARE(world.plugin->roomNick(bob, room), QStringLiteral("~bobby"));
    world.fixture.connect(bob);
    QTRY_VERIFY_WITH_TIMEOUT(bob->isLoggedIn(), 10000);
    // The count before injecting, so the check below waits for exactly one more emission.
    const int heard = world.privileges.log->size();
    // A role change for ~bobby, the nick kept from before the disconnect, injected on bob's new
    // connection.
    world.server().inject(QByteArray("<p f=\"r1@c\"><x><i i=\"~bobby\" a=\"5\"/></x></p>"), world.connectionOf(bob));
    QTRY_COMPARE(world.privileges.log->size(), heard + 1);
    const QList<VeskArg> change = world.privileges.log->last().args;
    QCOMPARE(change.at(0).toAccount(), bob);
    QCOMPARE(change.at(1).toString(), room);
    // The signal carries bob's new value 1023. The room now reports 895, alice's value, and
    // alice's nick is untouched.
    QCOMPARE(change.at(2).toInt(), 1023);
    QCOMPARE(world.plugin->conferencePrivileges(room), 895);
    QCOMPARE(world.plugin->roomNick(alice, room), QStringLiteral("alice"));

    // Leaving the room is what forgets it.
    world.plugin->leaveConference(bob, room);
    QVERIFY(world.plugin->roomNick(bob, room).isEmpty());

    // Request ids never repeat while pending.
    const QList<VeskdElement> starts = world.written(alice, [&] {
        // The set of ids equals the stanza count only if no two of the 100 ids are equal.
        for (int i = 0; i < 100; ++i)
            world.plugin->startConference(alice, {QStringLiteral("carol")});
    });
    QSet<QString> ids;
    for (const VeskdElement &p : starts)
        ids.insert(p.attribute(QStringLiteral("id")));
    QCOMPARE(starts.size(), 100);
    QCOMPARE(ids.size(), 100);
}

void TestVeskNetRooms::values()
{
    World world;
    VeskAccountConnection *alice = world.online(QStringLiteral("alice"));
    QVERIFY(alice);
    RoomsPlugin *p = world.plugin;
    // Five fields: their defaults give flags 3, and all of them checked give 47.
    QList<VeskField> options = p->roomConfiguration();
    QCOMPARE(options.size(), 5);
    QCOMPARE(p->roomConfigurationToFlags(options), 3);
    for (VeskField &field : options)
        field.setChecked(true);
    QCOMPARE(p->roomConfigurationToFlags(options), 47);
    // A check box that is not one of the room's own fields adds nothing, even when checked.
    QCOMPARE(p->roomConfigurationToFlags({VeskField::checkBox(QStringLiteral("x"), QStringLiteral("other"), true)}), 0);

    // Status value to expected privileges; 5 and 7 both give 17. Each row uses its own room, so
    // earlier rows cannot affect the result.
    const QList<QPair<int, int>> table = {{2, 895}, {3, 575}, {6, 1023}, {5, 17}, {7, 17}};
    for (const auto &row : table) {
        const QString room = QStringLiteral("r%1@c").arg(row.first);
        const int before = world.privileges.log->size();
        p->setConferencePrivileges(alice, room, VeskConferenceUserStatus::Status(row.first));
        QCOMPARE(p->conferencePrivileges(room), row.second);
        // Each call emits the signal exactly once, carrying the account, the room and the same
        // value the getter returns.
        QCOMPARE(world.privileges.log->size(), before + 1);
        const QList<VeskArg> args = world.privileges.log->last().args;
        QCOMPARE(args.at(0).toAccount(), alice);
        QCOMPARE(args.at(1).toString(), room);
        QCOMPARE(args.at(2).toInt(), row.second);
    }
    // A room that was never set reports 0.
    QCOMPARE(p->conferencePrivileges(QStringLiteral("never@c")), 0);
    // Leaving drops the stored standing, so r2@c, set to 895 above, reports 0 again.
    p->leaveConference(alice, QStringLiteral("r2@c"));
    QCOMPARE(p->conferencePrivileges(QStringLiteral("r2@c")), 0);
}

namespace {
QList<QMessageBox *> conferenceBoxes()
{
    // Collects visible top-level message boxes titled Conference; hidden ones do not count, so a
    // closed box drops out even before it is deleted.
    QList<QMessageBox *> boxes;
    for (QWidget *widget : vesk_constRange(QApplication::topLevelWidgets())) {
        auto *box = qobject_cast<QMessageBox *>(widget);
        if (box && box->isVisible() && box->windowTitle() == QLatin1String("Conference"))
            boxes << box;
    }
    return boxes;
}
} // namespace

void TestVeskNetRooms::errorBoxes()
{
    World world;
    VeskAccountConnection *alice = world.online(QStringLiteral("alice"));
    QVERIFY(alice);
    // 409 and 411 share one text, and 412's text is checked literally.
    QCOMPARE(VeskProtocolPlugin::conferenceErrorText(QStringLiteral("411")),
             VeskProtocolPlugin::conferenceErrorText(QStringLiteral("409")));
    QCOMPARE(VeskProtocolPlugin::conferenceErrorText(QStringLiteral("412")),
             QStringLiteral("Nick is in use, choose different nick"));

    // Nothing opens inside the caller; then one box for three equal errors, none for "400".
    world.plugin->displayError(alice, QStringLiteral("409"));
    world.plugin->displayError(alice, QStringLiteral("411"));
    world.plugin->displayError(alice, QStringLiteral("400"));
    // Checked before the event loop runs: displayError only schedules the box.
    QVERIFY(conferenceBoxes().isEmpty());
    // QTRY_COMPARE spins the event loop until the scheduled box appears.
    QTRY_COMPARE(conferenceBoxes().size(), 1);
    world.plugin->displayError(alice, QStringLiteral("412"));
    // One pass of the event loop lets any scheduled box open, so the count below is meaningful.
    QCoreApplication::processEvents();
    QCOMPARE(conferenceBoxes().size(), 1);
    QMessageBox *box = conferenceBoxes().constFirst();
    QCOMPARE(box->text(), QStringLiteral("Nick is in use, choose different nick"));
    // The box is non-modal, so it blocks neither the test nor the client.
    QCOMPARE(box->windowModality(), Qt::NonModal);

    // Once it is closed the next error opens one again; another text opens its own.
    QPointer<QMessageBox> first = box;
    // Clicking Ok closes the box, and the QPointer turning null shows it was also deleted.
    box->button(QMessageBox::Ok)->click();
    QTRY_VERIFY(!first);
    world.plugin->displayError(alice, QStringLiteral("404"));
    world.plugin->displayError(alice, QStringLiteral("409"));
    // 404 and 409 give different texts, so two boxes open.
    QTRY_COMPARE(conferenceBoxes().size(), 2);
    // Closing the leftovers keeps them out of any later count.
    for (QMessageBox *open : vesk_constRange(conferenceBoxes()))
        open->close();
}

void TestVeskNetRooms::invitationAnswer()
{
    World world;
    VeskAccountConnection *alice = world.online(QStringLiteral("alice"));
    QVERIFY(alice);
    // Records conference_invited emissions; it is local to this test, so it enters and leaves the
    // table itself.
    VeskBusRecorder invited(QStringLiteral("invited"));
    invited.enterTable();
    invited.connectTo(QStringLiteral("VeskNet"), QStringLiteral("conference_invited"));
    // joinConference takes the dialog answer, the account and the room, in that order.
    QList<VeskArg> no {VeskArg(int(QMessageBox::No)), VeskArg(alice), VeskArg(QStringLiteral("r1@c"))};
    world.plugin->joinConference(no);
    // A No answer emits nothing.
    QVERIFY(invited.log->isEmpty());
    QList<VeskArg> yes {VeskArg(int(QMessageBox::Yes)), VeskArg(alice), VeskArg(QStringLiteral("r1@c"))};
    // Yes emits once, with the account and the room as the first two arguments.
    world.plugin->joinConference(yes);
    QCOMPARE(invited.log->size(), 1);
    QCOMPARE(invited.log->first().args.at(0).toAccount(), alice);
    QCOMPARE(invited.log->first().args.at(1).toString(), QStringLiteral("r1@c"));

    // Once the account is disabled, a Yes emits nothing.
    world.fixture.disable(alice);
    world.plugin->joinConference(yes);
    QCOMPARE(invited.log->size(), 1);
    invited.leaveTable();
}

// Generates main(), which runs every private slot as a test.
QTEST_MAIN(TestVeskNetRooms)
#include "tst_vesknetrooms.moc"
