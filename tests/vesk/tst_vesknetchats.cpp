/*
 * Tests a chat-room protocol plugin against the in-process veskd server by checking the bus
 * signals it emits and the message boxes it opens. Each test builds a World, which wires the
 * plugin into a VeskNetFixture, records every room signal into a shared log and logs in the
 * account "alice". There are two styles of test. Some push raw stanzas onto alice's server
 * connection with World::inject and compare the signals that arrive before a sync marker. Others
 * call plugin methods and poll the log through World::since until the expected lines appear.
 * describe turns signal arguments into text, and conferenceBoxes finds the open "Conference"
 * dialogs that several tests count and close.
 */
#include "vesktest.h"

#include "veskaccountconnection.h"
#include "veskbuslisteners.h"
#include "veskconstrange.h"
#include "veskd.h"
#include "vesknetfixture.h"
#include "veskprotocolplugin.h"
#include "vesktextformat.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

// Chat-room traffic as the conference service sends it, injected through veskd.
class ChatsPlugin : public VeskProtocolPlugin
{
};

// Each slot builds its own World, so no server state, log or login carries from one test, or one
// data row, to the next.
class TestVeskNetChats : public QObject
{
    Q_OBJECT

private slots:
    // Supplies the rows for replies: a list of stanzas to inject and the exact signal lines
    // expected from them, in order.
    void replies_data();
    void replies();
    void participantsAndStanding();
    void creationReplyInvites();
    void invitations();
    void roomsOnVeskd();

private:
    // Holds the plugin, fixture and signal log shared by one test; it is defined below the helpers
    // because it uses them.
    struct World;
};

namespace {

// Each name is registered as both the signal to listen to and the receiver label in the log, so
// log entries can be matched by these exact strings.
const char *const roomSignals[] = {"conference_started",
                                   "conference_buddy_changed",
                                   "conference_buddy_joined",
                                   "conference_buddy_left",
                                   "conference_message_received",
                                   "conference_topic_changed",
                                   "message_received",
                                   "conference_privileges_changed",
                                   "conference_received_groups",
                                   "conference_received_rooms",
                                   "conference_received_user_list",
                                   "conference_received_my_rooms",
                                   "conference_received_my_nicks",
                                   "conference_invited"};

// Flattens one signal argument into comparable text, recursing through nested argument lists. An
// unhandled type yields its type name, so a mismatch shows up in the compared strings instead of
// being dropped.
QString describe(const VeskArg &arg)
{
    switch (arg.getType()) {
    case VeskArg::String:
        return arg.toString();
    case VeskArg::Int:
        return QString::number(arg.toInt());
    case VeskArg::StringList:
        // An empty list gives "()", which the row "rooms empty and text child" relies on.
        return QLatin1Char('(') + arg.toStringList().join(QLatin1Char(',')) + QLatin1Char(')');
    case VeskArg::ArgList: {
        QStringList items;
        for (const VeskArg &item : vesk_constRange(arg.toArgList()))
            items << describe(item);
        return QLatin1Char('(') + items.join(QLatin1Char(',')) + QLatin1Char(')');
    }
    case VeskArg::TextFormatList: {
        QStringList formats;
        // A format with start 0, length 9, size 12, style 1, colour #FF8000 and family Verdana
        // becomes "0:9:12:1:#FF8000:Verdana".
        for (const VeskTextFormat &f : vesk_constRange(arg.toTextFormatList()))
            formats << QStringLiteral("%1:%2:%3:%4:%5:%6")
                           .arg(f.start)
                           .arg(f.length)
                           .arg(f.size)
                           .arg(f.style)
                           .arg(f.color, f.family);
        return QLatin1Char('(') + formats.join(QLatin1Char(',')) + QLatin1Char(')');
    }
    default:
        return arg.getTypeName();
    }
}

// Collects only visible top-level QMessageBox windows titled "Conference". A box that has been
// closed is hidden and drops out, so tests close each box before the next count.
QList<QMessageBox *> conferenceBoxes()
{
    QList<QMessageBox *> boxes;
    for (QWidget *widget : vesk_constRange(QApplication::topLevelWidgets())) {
        auto *box = qobject_cast<QMessageBox *>(widget);
        if (box && box->isVisible() && box->windowTitle() == QLatin1String("Conference"))
            boxes << box;
    }
    return boxes;
}

} // namespace

// Members are initialised in declaration order, so the plugin exists before the fixture takes it
// and the listeners exist before their log is copied.
struct TestVeskNetChats::World
{
    VeskProtocolPlugin *plugin = new ChatsPlugin;
    VeskNetFixture fixture {plugin};
    VeskBusListeners listeners {QStringLiteral("VeskNet")};
    // Shares the recorder's log, so reads of it see signals appended after construction.
    std::shared_ptr<VeskBusRecorder::Log> log = listeners.log;
    VeskAccountConnection *alice = nullptr;

    World()
    {
        // Listening starts before the login, so signals raised while alice connects are recorded
        // as well.
        for (const char *name : roomSignals)
            listeners.listen(QLatin1String(name), QLatin1String(name));
        alice = fixture.addAccount(QStringLiteral("alice"), QStringLiteral("secret"), QStringLiteral("Home"));
        fixture.connect(alice);
        // A timeout only warns; each test checks isLoggedIn itself, which turns a failed login
        // into a test failure.
        if (!QTest::qWaitFor([this] { return alice->isLoggedIn(); }, 10000))
            qWarning("alice did not log in");
    }
    Veskd &server() { return fixture.server(); }
    // Adds and connects another account; returns nullptr if it has not logged in within ten
    // seconds, which roomsOnVeskd checks.
    VeskAccountConnection *online(const QString &uid)
    {
        VeskAccountConnection *account = fixture.addAccount(uid, QStringLiteral("secret"), QStringLiteral("Home"));
        fixture.connect(account);
        return QTest::qWaitFor([account] { return account->isLoggedIn(); }, 10000) ? account : nullptr;
    }
    // The signals from index `from` on, as "uid:signal|arg|arg...".
    QStringList since(int from) const
    {
        QStringList out;
        for (int i = from; i < log->size(); ++i) {
            const VeskBusRecorder::Call &call = log->at(i);
            VeskAccountConnection *account =
                call.args.value(0).getType() == VeskArg::Account ? call.args.at(0).toAccount() : nullptr;
            QStringList line {(account ? account->getUid() : QString()) + QLatin1Char(':') + call.receiver};
            for (int a = 1; a < call.args.size(); ++a)
                line << describe(call.args.at(a));
            out << line.join(QLatin1Char('|'));
        }
        return out;
    }
    // Looks up alice's server-side connection from the plugin's full id, so injected stanzas
    // always arrive on alice's connection.
    int connection() { return server().connectionOf(plugin->toFullId(alice->getUid())); }

    // Injects the stanzas, then a topic of "sync@c" behind them; returns the signals in
    // between as "signal|arg|arg..." without the account.
    QStringList inject(const QStringList &stanzas)
    {
        const int before = log->size();
        for (const QString &stanza : stanzas)
            server().inject(stanza.toUtf8(), connection());
        server().inject(QByteArrayLiteral("<m f=\"sync@c\"><subject>sync</subject></m>"), connection());
        const auto synced = [&] {
            // The size check makes a sync signal left over from an earlier inject not count,
            // because that one is not newer than `before`.
            return !log->isEmpty() && log->last().receiver == QLatin1String("conference_topic_changed")
                && log->last().args.value(1).toString() == QLatin1String("sync@c") && log->size() > before;
        };
        if (!QTest::qWaitFor(synced, 10000))
            return {QStringLiteral("no sync")};
        QStringList out;
        // Stops one short of the end to leave out the sync marker's own topic signal.
        for (int i = before; i < log->size() - 1; ++i) {
            const VeskBusRecorder::Call &call = log->at(i);
            QStringList line {call.receiver};
            for (int a = 1; a < call.args.size(); ++a)
                line << describe(call.args.at(a));
            out << line.join(QLatin1Char('|'));
        }
        return out;
    }
};

void TestVeskNetChats::replies_data()
{
    QTest::addColumn<QStringList>("stanzas");
    QTest::addColumn<QStringList>("expected");
    // Wraps QTest::newRow so each row reads as name, stanzas, expected.
    const auto row = [](const char *name, const QStringList &stanzas, const QStringList &expected) {
        QTest::newRow(name) << stanzas << expected;
    };

    // The second presence carries no l attribute, so the last field of the join line is empty.
    row("join twice", {"<p f=\"r1@c/~ann\" a=\"3\" l=\"x\"/>", "<p f=\"r1@c/~ann\" a=\"3\"/>"},
        {"conference_buddy_joined|r1@c|~ann|4|x", "conference_buddy_joined|r1@c|~ann|4|"});
    row("visitor with z", {"<p f=\"r1@c/bo\" a=\"6\" z=\"1\"/>", "<p f=\"r1@c/cy\" a=\"6\"/>"},
        {"conference_buddy_joined|r1@c|bo|1|", "conference_buddy_joined|r1@c|cy|0|"});
    // Expects "+" as a space and "%2525" as "%25": the nick is decoded one level, not repeatedly.
    row("nick decoded once", {"<p f=\"r1@c/~a+b%2525\" a=\"3\"/>"}, {"conference_buddy_joined|r1@c|~a b%25|4|"});
    row("kick without reason", {"<p f=\"r1@c/~ann\"><kick/></p>"},
        {"conference_message_received|r1@c|system|Buddy ~ann have been kicked||()"});
    row("kick with reason", {"<p f=\"r1@c/~ann\"><kick r=\"spam+now\"/></p>"},
        {"conference_message_received|r1@c|system|You have been kicked. Reason: spam now||()"});
    // The kick notice comes before the leave, and the leave keeps the presence's l value "e".
    row("kickinfo then left", {"<p f=\"r1@c/~ann%252\" l=\"e\"><kickinfo r=\"bye\"/><s>unavailable</s></p>"},
        {"conference_message_received|r1@c|system|Buddy ~ann%2 have been kicked. Reason: bye||()",
         "conference_buddy_left|r1@c|~ann%2|e"});
    row("empty nick", {"<p f=\"r1@c/\" a=\"3\"/>"}, {"conference_buddy_joined|r1@c||4|"});
    // With two slashes the whole from value stays the room name, and the role comes from the x/i
    // child as a buddy change.
    row("two slashes is the room", {"<p f=\"r1@c/a/b\" a=\"3\"><x><i i=\"~z\" a=\"2\"/></x></p>"},
        {"conference_buddy_changed|r1@c/a/b|~z|3"});
    // A room presence without x and a presence without f both produce no signal, hence the empty
    // expectation.
    row("room without x", {"<p f=\"r1@c\"/>", "<p a=\"3\"/>"}, {});
    row("message format", {"<m f=\"r1@c/~ann\"><b n=\"10\" s=\"12\" f=\"1\" c=\"0080FF\">Cze%B6%E6</b></m>"},
        {"conference_message_received|r1@c|~ann|Cześć||(0:9:12:1:#FF8000:Verdana)"});
    // The first stanza expects size 0 and an empty family; the second expects the Arial family.
    // Both expect colour #000000.
    row("bad colour and font",
        {"<m f=\"r1@c/~ann\"><b n=\"11\" s=\"x\" c=\"zz0000\">a</b></m>",
         "<m f=\"r1@c/~ann\"><b n=\"1\" c=\"0080F\">b</b></m>"},
        {"conference_message_received|r1@c|~ann|a||(0:1:0:0:#000000:)",
         "conference_message_received|r1@c|~ann|b||(0:1:0:0:#000000:Arial)"});
    row("private message", {"<m f=\"r1@c/~ann\" tp=\"p\"><b n=\"2\">hi</b></m>"}, {"message_received|r1@c/~ann|hi|||"});
    row("message without b", {"<m f=\"r1@c/~ann\"/>"}, {});
    row("topic", {"<m f=\"r1@c\"><subject>new+topic</subject></m>", "<m f=\"r1@c\"/>"},
        {"conference_topic_changed|r1@c|new topic"});
    row("groups", {"<iq from=\"c\" type=\"1\" p=\"0\"><l><i i=\"7\" n=\"A+b\" f=\"1\"/></l></iq>"},
        {"conference_received_groups|0|(7,A b,1)"});
    row("rooms",
        {"<iq from=\"c\" type=\"2\" p=\"7\"><l><i i=\"r1@c\" n=\"One\" x=\"8\" c=\"3\"/><i i=\"r2@c\" n=\"T%B6\" "
         "x=\"32\" c=\"0\"/></l></iq>"},
        {"conference_received_rooms|7|(r1@c,One,8,3,r2@c,Tś,32,0)"});
    // A text child of l expects one entry made of four empty fields, "(,,,)".
    row("rooms empty and text child",
        {"<iq from=\"c\" type=\"2\" p=\"7\"/>", "<iq from=\"c\" type=\"2\" p=\"8\"><l>text</l></iq>"},
        {"conference_received_rooms|7|()", "conference_received_rooms|8|(,,,)"});
    row("users by role",
        {"<iq from=\"r1@c\" type=\"4\" k=\"4\"><l><i i=\"1\" n=\"~b\" e=\"0\" r=\"a+b\" s=\"99\" a=\"x\"/></l></iq>"},
        {"conference_received_user_list|r1@c|5|(1,~b,0,a b,99,x)"});
    row("my rooms", {"<iq from=\"c\" type=\"8\"><l><i i=\"r1@c\" n=\"One\"/><i/></l></iq>"},
        {"conference_received_my_rooms|(r1@c,One,,)"});
    row("my nicks",
        {"<iq from=\"c\" type=\"6\"><l><i n=\"a+b\"/></l></iq>", "<iq from=\"c\" type=\"7\"><l><i n=\"c\"/></l></iq>"},
        {"conference_received_my_nicks|(a b)", "conference_received_my_nicks|(c)"});
    row("unknown type", {"<iq from=\"c\" type=\"5\"/>"}, {});
    // A presence whose id matches no request still starts the conference for alice and reports her
    // as a changed buddy.
    row("creation reply unknown id", {"<p id=\"123\" f=\"new@c\" a=\"1\"/>"},
        {"conference_started|new@c|alice|||(alice)", "conference_buddy_changed|new@c|alice|2"});
    row("entry confirmation", {"<iq from=\"zz@c\" n=\"Z+room\" cn=\"c%B6\" x=\"1\"/>"},
        {"conference_started|zz@c||Z room|cś|()"});
}

// A fresh World per row keeps signals from one row out of the next row's comparison.
void TestVeskNetChats::replies()
{
    QFETCH(QStringList, stanzas);
    QFETCH(QStringList, expected);
    World world;
    QVERIFY(world.alice->isLoggedIn());
    QCOMPARE(world.inject(stanzas), expected);
}

// Checks the participant list, alice's privileges in a room and how they change, and the failure
// box for an unknown room.
void TestVeskNetChats::participantsAndStanding()
{
    World world;
    VeskAccountConnection *alice = world.alice;
    QVERIFY(alice->isLoggedIn());
    VeskProtocolPlugin *plugin = world.plugin;
    const QString room = QStringLiteral("r1@c");

    // Each nick once, in order; leaving takes it out.
    world.inject({"<p f=\"r1@c/~ann\" a=\"3\"/>", "<p f=\"r1@c/~bo\" a=\"3\"/>", "<p f=\"r1@c/~ann\" a=\"2\"/>"});
    // Expects ~bo ahead of ~ann even though ~ann joined first: her second presence puts her after
    // ~bo.
    QCOMPARE(plugin->roomParticipants(alice, room), QStringList({"~bo", "~ann"}));
    world.inject({"<p f=\"r1@c/~bo\"><s>unavailable</s></p>"});
    QCOMPARE(plugin->roomParticipants(alice, room), QStringList({"~ann"}));

    // The own nick's role sets the standing, whether it comes as presence or announced.
    world.server().addConferenceRoom(room, QStringLiteral("One"), QString());
    // Marks the log position so that since() reports only the signals caused by this entry.
    const int entered = world.log->size();
    plugin->enterConference(alice, room, QStringLiteral("me"));
    // QTRY polls because the entry goes through the server and the reply is asynchronous.
    QTRY_VERIFY(world.since(entered).contains("alice:conference_privileges_changed|r1@c|17"));
    // The requested nick "me" is expected back as "~me", both in the signal and among the server's
    // room members.
    QCOMPARE(world.since(entered).constFirst(), QStringLiteral("alice:conference_started|r1@c|~me|One||()"));
    QCOMPARE(world.server().roomMembers(room), QStringList({"~me"}));
    // Alice's own presence is expected to raise a join followed by a privileges change.
    QCOMPARE(world.inject({"<p f=\"r1@c/~me\" a=\"5\"/>"}),
             QStringList({"conference_buddy_joined|r1@c|~me|6|", "conference_privileges_changed|r1@c|1023"}));
    QCOMPARE(plugin->conferencePrivileges(room), 1023);
    // Alice's own role announced inside x is expected to raise the privileges change before the
    // buddy change.
    QCOMPARE(world.inject({"<p f=\"r1@c\"><x><i i=\"~me\" a=\"2\"/></x></p>"}),
             QStringList({"conference_privileges_changed|r1@c|575", "conference_buddy_changed|r1@c|~me|3"}));

    // A name look-up with an unknown id enters by id with the account's id as nick; the
    // entry confirmation gives 17 until the own role arrives.
    world.server().addConferenceRoom(QStringLiteral("r9@c"), QStringLiteral("Nine"), QString());
    const int mark = world.log->size();
    // A type 3 look-up carrying id 999, which matches no request, is expected to make the plugin
    // enter r9@c as "alice".
    world.inject({"<iq from=\"c\" type=\"3\" id=\"999\" i=\"r9@c\"/>"});
    QTRY_VERIFY(world.since(mark).contains("alice:conference_privileges_changed|r9@c|17"));
    QVERIFY(world.since(mark).contains("alice:conference_started|r9@c|alice|Nine||()"));
    QCOMPARE(plugin->roomNick(alice, QStringLiteral("r9@c")), QStringLiteral("alice"));
    QCOMPARE(world.server().roomMembers(QStringLiteral("r9@c")), QStringList({"alice"}));

    // A refused entry takes the standing away and shows the box.
    QCOMPARE(world.inject({"<iq from=\"r9@c\" type=\"error\" code=\"404\"/>"}), QStringList());
    QCOMPARE(plugin->conferencePrivileges(QStringLiteral("r9@c")), 0);
    QTRY_COMPARE(conferenceBoxes().size(), 1);
    QCOMPARE(conferenceBoxes().constFirst()->text(), QStringLiteral("No such room"));
    // Closing the box keeps it out of any later conferenceBoxes count.
    conferenceBoxes().constFirst()->close();
}

// Checks that starting a conference invites each buddy exactly once, and that a repeated reply to
// the same request sends no more invitations.
void TestVeskNetChats::creationReplyInvites()
{
    World world;
    VeskAccountConnection *alice = world.alice;
    QVERIFY(alice->isLoggedIn());
    const int mark = world.log->size();
    world.plugin->startConference(alice, {QStringLiteral("bob"), QStringLiteral("carol")});
    QTRY_VERIFY(world.since(mark).contains("alice:conference_started|room1@c|alice|||(alice)"));
    QCOMPARE(world.since(mark).value(1), QStringLiteral("alice:conference_buddy_changed|room1@c|alice|2"));
    QCOMPARE(world.plugin->conferencePrivileges(QStringLiteral("room1@c")), 895);
    // Takes the id of the last "p" element alice sent, so the repeated reply below can carry the
    // same id.
    const QString id =
        world.server().received(QStringLiteral("p"), world.connection()).last().attribute(QStringLiteral("id"));
    QTRY_COMPARE(world.server().received(QStringLiteral("m"), world.connection()).size(), 2);
    QStringList invited;
    for (const VeskdElement &m : vesk_constRange(world.server().received(QStringLiteral("m"), world.connection()))) {
        QCOMPARE(m.attribute(QStringLiteral("to")), QStringLiteral("room1@c"));
        // The invitee's name is expected in the "to" attribute of the first grandchild of each "m"
        // stanza.
        invited << m.children.value(0).children.value(0).attribute(QStringLiteral("to"));
    }
    QCOMPARE(invited, QStringList({"bob", "carol"}));
    // The request is done with: a repeated reply invites nobody again.
    world.inject({QStringLiteral("<p id=\"%1\" f=\"room1@c\" a=\"1\"/>").arg(id)});
    QCOMPARE(world.server().received(QStringLiteral("m"), world.connection()).size(), 2);
}

// Checks when and how invitation questions are shown, that only one is open per room, and that a
// Yes click turns into a conference_invited signal.
void TestVeskNetChats::invitations()
{
    World world;
    VeskAccountConnection *alice = world.alice;
    QVERIFY(alice->isLoggedIn());
    const QString invite = QStringLiteral("<m f=\"%1\"><x><inv f=\"%2\"/></x></m>");
    // Never asked inside the stanza's handling; one question per room.
    QCOMPARE(world.inject(
                 {invite.arg("r1@c", "%3Cb%3Ebob%3C/b%3E"), invite.arg("r1@c", "eve"), invite.arg("r2@c", "carol")}),
             QStringList());
    // Three invitations cover two rooms, so only two boxes are expected.
    QTRY_COMPARE(conferenceBoxes().size(), 2);
    // One more event pass shows that no late third box follows.
    QCoreApplication::processEvents();
    QCOMPARE(conferenceBoxes().size(), 2);
    QMessageBox *first = nullptr;
    for (QMessageBox *box : vesk_constRange(conferenceBoxes())) {
        QCOMPARE(box->windowModality(), Qt::NonModal);
        // Plain text keeps the decoded "<b>bob</b>" as literal characters instead of bold markup.
        QCOMPARE(box->textFormat(), Qt::PlainText);
        if (box->text().contains(QLatin1String("<b>bob</b>")))
            first = box;
    }
    QVERIFY(first);
    QCOMPARE(first->text(), QStringLiteral("User <b>bob</b> invites you to conference. Do you want to join?"));
    QVERIFY(first->defaultButton() && first->standardButton(first->defaultButton()) == QMessageBox::Yes);

    const int before = world.log->size();
    // Clicking Yes is expected to add exactly one log entry, the conference_invited for r1@c.
    first->button(QMessageBox::Yes)->click();
    QTRY_COMPARE(world.log->size(), before + 1);
    QCOMPARE(world.log->last().receiver, QStringLiteral("conference_invited"));
    QCOMPARE(world.log->last().args.value(1).toString(), QStringLiteral("r1@c"));

    // Once answered, the room may ask again; an answer after the account went away is void.
    world.inject({invite.arg("r1@c", "dan")});
    // Two boxes again: the r2@c question is still open and r1@c may ask again after its answer.
    QTRY_COMPARE(conferenceBoxes().size(), 2);
    // Disabling alice is expected to close every open box without answering it, so the count of
    // conference_invited since `before` stays 1.
    world.fixture.disable(alice);
    QTRY_VERIFY(conferenceBoxes().isEmpty());
    int invited = 0;
    for (int i = before; i < world.log->size(); ++i)
        invited += world.log->at(i).receiver == QLatin1String("conference_invited");
    QCOMPARE(invited, 1);
}

// Runs a full room life cycle through the veskd server with three accounts: create, enter,
// messages, topic, invite, kick, ban and list queries.
void TestVeskNetChats::roomsOnVeskd()
{
    World world;
    VeskProtocolPlugin *plugin = world.plugin;
    VeskAccountConnection *alice = world.alice;
    VeskAccountConnection *bob = world.online(QStringLiteral("bob"));
    VeskAccountConnection *carol = world.online(QStringLiteral("carol"));
    QVERIFY(alice->isLoggedIn() && bob && carol);
    world.server().addConferenceGroup(QStringLiteral("g1"), QStringLiteral("Home rooms"));
    // Shorthand for checking whether a given line appears in the log from position `from` onwards.
    const auto seen = [&world](int from, const QString &line) { return world.since(from).contains(line); };

    // A creates a room; its standing is the creator's.
    int mark = world.log->size();
    plugin->createConferenceRoom(alice, QStringLiteral("Kitchen"), QStringLiteral("g1"), plugin->roomConfiguration(),
                                 QString());
    // The created room is expected as room1@c, with alice joining and taking the creator's
    // privileges.
    QTRY_VERIFY(seen(mark, "alice:conference_buddy_joined|room1@c|alice|2|"));
    QVERIFY(seen(mark, "alice:conference_started|room1@c|alice|Kitchen||(alice)"));
    QCOMPARE(plugin->conferencePrivileges(QStringLiteral("room1@c")), 895);
    const QString room = QStringLiteral("room1@c");

    // B enters by name: the look-up, then the entry by id; both see the join.
    mark = world.log->size();
    // Entering by the room's name rather than its id, with nick "bobby", which is expected back as
    // "~bobby".
    plugin->enterConference(bob, QStringLiteral("Kitchen"), QStringLiteral("bobby"));
    QTRY_VERIFY(seen(mark, "alice:conference_buddy_joined|room1@c|~bobby|0|"));
    QTRY_VERIFY(seen(mark, "bob:conference_buddy_joined|room1@c|~bobby|0|"));
    QVERIFY(seen(mark, "bob:conference_started|room1@c|~bobby|Kitchen|g1|()"));
    QVERIFY(seen(mark, "bob:conference_buddy_joined|room1@c|alice|2|"));
    QVERIFY(seen(mark, "bob:conference_privileges_changed|room1@c|17"));
    QCOMPARE(world.server().roomMembers(room), QStringList({"alice", "~bobby"}));

    // A nick in use gives the box.
    plugin->enterConference(carol, room, QStringLiteral("bobby"));
    QTRY_COMPARE(conferenceBoxes().size(), 1);
    QCOMPARE(conferenceBoxes().constFirst()->text(), QStringLiteral("Nick is in use, choose different nick"));
    conferenceBoxes().constFirst()->close();

    // A's message reaches B with its format and comes back to A.
    mark = world.log->size();
    VeskTextFormat format;
    format.family = QStringLiteral("Verdana");
    format.color = QStringLiteral("#FF8000");
    format.size = 12;
    format.style = 2;
    plugin->sendConferenceMessage(alice, room, QStringLiteral("Cześć wszystkim"), {format});
    const QString received = "conference_message_received|room1@c|alice|Cześć wszystkim||(0:19:12:2:#FF8000:Verdana)";
    // The same line, format included, must reach bob and come back to alice.
    QTRY_VERIFY(seen(mark, "bob:" + received));
    QTRY_VERIFY(seen(mark, "alice:" + received));

    // B's private message, A's topic.
    mark = world.log->size();
    // The private message is expected at alice as message_received from the room address plus
    // bob's nick.
    plugin->sendPrivateConferenceMessage(bob, room, QStringLiteral("alice"), QStringLiteral("psst"), {});
    QTRY_VERIFY(seen(mark, "alice:message_received|room1@c/~bobby|psst|||"));
    plugin->setConferenceTopic(alice, room, QStringLiteral("Obiad o 14"));
    QTRY_VERIFY(seen(mark, "bob:conference_topic_changed|room1@c|Obiad o 14"));
    QTRY_VERIFY(seen(mark, "alice:conference_topic_changed|room1@c|Obiad o 14"));
    QCOMPARE(world.server().roomTopic(room), QStringLiteral("Obiad o 14"));

    // A invites C, who answers Yes.
    mark = world.log->size();
    plugin->inviteToConference(alice, room, QStringLiteral("carol"));
    QTRY_COMPARE(conferenceBoxes().size(), 1);
    QMessageBox *question = conferenceBoxes().constFirst();
    QCOMPARE(question->text(), QStringLiteral("User alice invites you to conference. Do you want to join?"));
    question->button(QMessageBox::Yes)->click();
    QTRY_VERIFY(seen(mark, "carol:conference_invited|room1@c"));

    // A kicks B: the notice, then the leave, on both sides.
    mark = world.log->size();
    // Kicks ~bobby with reason "bye" and 60 as the last argument; the ban that follows is expected
    // for that time.
    plugin->kickFromConference(alice, room, QStringLiteral("~bobby"), QStringLiteral("bye"), 60);
    QTRY_VERIFY(seen(mark, "alice:conference_buddy_left|room1@c|~bobby|"));
    QTRY_VERIFY(seen(mark, "bob:conference_buddy_left|room1@c|~bobby|"));
    // Among alice's lines since the kick, the notice must come first, ahead of the leave.
    const QStringList atAlice = world.since(mark).filter(QStringLiteral("alice:"));
    QCOMPARE(atAlice.first(),
             QStringLiteral("alice:conference_message_received|room1@c|system|Buddy ~bobby have been kicked. Reason: "
                            "bye||()"));
    QVERIFY(seen(mark, "bob:conference_message_received|room1@c|system|You have been kicked. Reason: bye||()"));
    QCOMPARE(world.server().roomMembers(room), QStringList({"alice"}));

    // Banned for the kick's time; an unknown room is refused.
    plugin->enterConference(bob, room, QString());
    QTRY_COMPARE(conferenceBoxes().size(), 1);
    QCOMPARE(conferenceBoxes().constFirst()->text(), QStringLiteral("You are banned"));
    conferenceBoxes().constFirst()->close();
    // "Attic" was never added to the server, so the name is expected to be refused with "No such
    // room".
    plugin->enterConference(bob, QStringLiteral("Attic"), QString());
    QTRY_COMPARE(conferenceBoxes().size(), 1);
    QCOMPARE(conferenceBoxes().constFirst()->text(), QStringLiteral("No such room"));
    conferenceBoxes().constFirst()->close();

    // The lists: rooms of the group, own rooms, registered nicks, users by role.
    mark = world.log->size();
    plugin->conferenceListGroups(alice, QString());
    plugin->conferenceListRooms(alice, QStringLiteral("g1"));
    plugin->listMyRooms(alice);
    plugin->registerNick(bob, QStringLiteral("Bob Ś"));
    plugin->getRegisteredNicks(bob);
    plugin->listUsers(alice, room, VeskConferenceUserStatus::Owner);
    QTRY_VERIFY(seen(mark, "alice:conference_received_groups||(g1,Home rooms,0)"));
    QTRY_VERIFY(seen(mark, "alice:conference_received_rooms|g1|(room1@c,Kitchen,3,1)"));
    QTRY_VERIFY(seen(mark, "alice:conference_received_my_rooms|(room1@c,Kitchen)"));
    // The same my_nicks line is expected twice after bob's register and list calls.
    QTRY_COMPARE(world.since(mark).filter(QStringLiteral("bob:conference_received_my_nicks|(Bob Ś)")).size(), 2);
    // filter matches substrings, so only the start of the user-list line is checked and its
    // remaining fields are ignored.
    QTRY_COMPARE(world.since(mark)
                     .filter(QStringLiteral("alice:conference_received_user_list|room1@c|2|(alice,alice,,,"))
                     .size(),
                 1);
    // Registering the nick bob already holds is expected to open one box; its text is not checked,
    // and it is closed.
    plugin->registerNick(carol, QStringLiteral("Bob Ś"));
    QTRY_COMPARE(conferenceBoxes().size(), 1);
    conferenceBoxes().constFirst()->close();
}

// QTEST_MAIN sets up the application object that the QMessageBox windows and conferenceBoxes need.
QTEST_MAIN(TestVeskNetChats)
#include "tst_vesknetchats.moc"
