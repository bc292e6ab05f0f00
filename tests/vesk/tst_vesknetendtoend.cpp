/*
 * Drives two accounts of one profile through the protocol plug-in against veskd and checks each
 * step from the signals the plug-in and the roster emit. Recorders attached to a fixed list of
 * (object, signal) pairs append every emission to one shared log. The test reads that log through
 * a filter by signal name and, if given, by the account passed as first argument. The steps must
 * run in order: both accounts log in and see each other before authorization, and the raw streams
 * are checked for clear text only after every kind of traffic has crossed them. Question boxes are
 * found and answered among the application's top-level widgets.
 */
#include "vesktest.h"

#include "veskaccountconnection.h"
#include "veskbuddycontact.h"
#include "veskbusrecorder.h"
#include "veskconstrange.h"
#include "veskd.h"
#include "vesknetfixture.h"
#include "veskprotocolplugin.h"
#include "veskroster.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>

// The whole home-network protocol between two accounts of one profile through veskd:
// encrypted login, authorization both ways, presence, a long message, typing, a room.
class TestVeskNetEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void twoAccounts();
};

namespace {

// Collects the visible message boxes whose title contains the given text; it is a substring match,
// so a title with extra words still counts.
QList<QMessageBox *> boxes(const QString &title)
{
    QList<QMessageBox *> found;
    for (QWidget *widget : vesk_constRange(QApplication::topLevelWidgets())) {
        auto *box = qobject_cast<QMessageBox *>(widget);
        if (box && box->isVisible() && box->windowTitle().contains(title))
            found << box;
    }
    return found;
}

// Presses the first button whose text equals the label exactly and reports whether one was found,
// so the caller can fail the test when the box lacks it.
bool click(QMessageBox *box, const QString &label)
{
    for (QAbstractButton *button : vesk_constRange(box->buttons())) {
        if (button->text() == label) {
            button->click();
            return true;
        }
    }
    return false;
}

// No element in the clear after the stream's cipher element.
// Ciphertext is random bytes, so only markers long enough never to turn up by chance
// (four bytes or more) tell plain XML or plain message text apart from it.
bool plainAfterCipher(const QByteArray &raw)
{
    // With no cipher element at all the stream is taken as plain, so a connection that never
    // switched to encryption fails the check.
    const int cipher = raw.indexOf("<cipher");
    if (cipher < 0)
        return true;
    // The search starts after the closing '>' of the cipher tag, so the tag's own attributes are
    // not scanned; if no '>' follows, indexOf gives -1 and the whole buffer is searched.
    const QByteArray after = raw.mid(raw.indexOf(">", cipher) + 1);
    // The last two markers are words from the presence description and the room message sent
    // below, so they catch user text as well as stanza tags.
    for (const char *plain : {"<iq ", "<presence", "<message", "</s>", "Smacznego", "obiedzie"}) {
        if (after.contains(plain))
            return true;
    }
    return false;
}

} // namespace

void TestVeskNetEndToEnd::twoAccounts()
{
    VeskNetFixture fixture;
    VeskProtocolPlugin *plugin = fixture.plugin();
    Veskd &server = fixture.server();
    auto log = std::make_shared<VeskBusRecorder::Log>();
    std::vector<std::unique_ptr<VeskBusRecorder>> recorders;
    // Message, typing and room signals come from the plug-in; presence changes come from the
    // roster under its own name.
    const QList<QPair<QString, QString>> watched = {
        {QStringLiteral("VeskNet"), QStringLiteral("message_received")},
        {QStringLiteral("VeskNet"), QStringLiteral("typing_notify")},
        {QStringLiteral("VeskNet"), QStringLiteral("conference_started")},
        {QStringLiteral("VeskNet"), QStringLiteral("conference_buddy_joined")},
        {QStringLiteral("VeskNet"), QStringLiteral("conference_message_received")},
        {VeskRoster::getInstance()->name(), QStringLiteral("contact_presence_changed")}};
    for (const auto &w : watched) {
        recorders.push_back(std::make_unique<VeskBusRecorder>(w.second, log));
        recorders.back()->enterTable();
        recorders.back()->connectTo(w.first, w.second);
    }
    // Its destructor takes every recorder off its table when the test returns, including the early
    // return of a failed check.
    struct Leave
    {
        std::vector<std::unique_ptr<VeskBusRecorder>> &recorders;
        ~Leave()
        {
            for (auto &recorder : recorders)
                recorder->leaveTable();
        }
    } leave {recorders};
    // A null account keeps every call of the signal; otherwise only calls whose first argument is
    // that account pass, so a call with a non-account first argument is dropped.
    const auto calls = [&log](const QString &signal, VeskAccountConnection *account = nullptr) {
        QList<VeskBusRecorder::Call> found;
        for (const VeskBusRecorder::Call &call : qAsConst(*log)) {
            if (call.receiver == signal
                && (!account
                    || (call.args.value(0).getType() == VeskArg::Account && call.args.at(0).toAccount() == account)))
                found << call;
        }
        return found;
    };

    // Login over the encrypted stream.
    server.setRoster(QStringLiteral("alice"), {{QStringLiteral("bob"), {}, QStringLiteral("none"), {}, {}}});
    server.setRoster(QStringLiteral("bob"), {{QStringLiteral("alice"), {}, QStringLiteral("none"), {}, {}}});
    VeskAccountConnection *alice =
        fixture.addAccount(QStringLiteral("alice"), QStringLiteral("secret"), QStringLiteral("Home"));
    VeskAccountConnection *bob =
        fixture.addAccount(QStringLiteral("bob"), QStringLiteral("secret"), QStringLiteral("Home"));
    fixture.connect(alice);
    fixture.connect(bob);
    QTRY_VERIFY_WITH_TIMEOUT(alice->isLoggedIn() && bob->isLoggedIn(), 10000);
    // The server knows connections by the address with its domain, not by the bare uid.
    const int aliceConnection = server.connectionOf(QStringLiteral("alice@vesk.example"));
    const int bobConnection = server.connectionOf(QStringLiteral("bob@vesk.example"));
    QVERIFY(server.isEncrypted(aliceConnection) && server.isEncrypted(bobConnection));
    VeskRoster *roster = VeskRoster::getInstance();
    const auto contact = [roster](const QString &id, VeskAccountConnection *account) {
        return VeskBuddyContact(roster->getContactById(id, account));
    };
    // The roster fills in after login, so these wait for each contact to appear before any step
    // uses it.
    QTRY_VERIFY(contact(QStringLiteral("bob@vesk.example"), alice).isValid());
    QTRY_VERIFY(contact(QStringLiteral("alice@vesk.example"), bob).isValid());

    // A asks B; B authorizes in the question box; both end with "both".
    plugin->requestAuthorization(contact(QStringLiteral("bob@vesk.example"), alice));
    // Exactly one box: one request was made, and it must not show twice.
    QTRY_COMPARE(boxes(QStringLiteral("Authorization request")).size(), 1);
    QVERIFY(click(boxes(QStringLiteral("Authorization request")).constFirst(), QStringLiteral("Authorize")));
    QTRY_COMPARE(contact(QStringLiteral("bob@vesk.example"), alice).getSubscription().getId(), QStringLiteral("both"));
    QTRY_COMPARE(contact(QStringLiteral("alice@vesk.example"), bob).getSubscription().getId(), QStringLiteral("both"));

    // Presence with a description.
    plugin->changePresence(bob, plugin->createPresenceWithId(QStringLiteral("online"), QString()));
    // Taken after bob's presence change, so the later check of the log size counts only what
    // alice's change caused.
    int mark = log->size();
    plugin->changePresence(alice, plugin->createPresenceWithId(QStringLiteral("away"), QStringLiteral("na obiedzie")));
    QTRY_COMPARE(contact(QStringLiteral("alice@vesk.example"), bob).getPresence().getDescription(),
                 QStringLiteral("na obiedzie"));
    QVERIFY(calls(QStringLiteral("contact_presence_changed")).size() > 0);
    QCOMPARE(contact(QStringLiteral("alice@vesk.example"), bob).getPresence().getId(), QStringLiteral("away"));
    QVERIFY(log->size() > mark);

    // A long Polish text arrives in parts that join to it; B's typing reaches A.
    QString text;
    // Whole copies of the sentence are added until the text passes 5000 characters, then it is cut
    // back to exactly 5000; encoded, the letters with diacritics make it longer still, so it
    // travels in more than one part.
    while (text.size() < 5000)
        text += QStringLiteral("Zażółć gęślą jaźń, pchnąć w tę łódź jeża. ");
    text.truncate(5000);
    plugin->sendMessage(alice, QStringLiteral("bob@vesk.example"), text, QString(), QString());
    QString joined;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            joined.clear();
            for (const VeskBusRecorder::Call &call : vesk_constRange(calls(QStringLiteral("message_received"), bob)))
                joined += call.args.at(2).toString();
            return joined.size() >= text.size();
        }(),
        10000);
    QCOMPARE(joined, text);
    // The second argument of the typing call is the sender, so alice sees bob's address.
    plugin->sendTypingNotify(bob, QStringLiteral("alice@vesk.example"), VeskProtocol::TypingStarted, QString());
    QTRY_COMPARE(calls(QStringLiteral("typing_notify"), alice).size(), 1);
    QCOMPARE(calls(QStringLiteral("typing_notify"), alice).constFirst().args.at(1).toString(),
             QStringLiteral("bob@vesk.example"));

    // A room: A creates it, B enters by name, A's message reaches both.
    plugin->createConferenceRoom(alice, QStringLiteral("Salon"), QString(), plugin->roomConfiguration(), QString());
    QTRY_COMPARE(calls(QStringLiteral("conference_started"), alice).size(), 1);
    // The room's id comes from the start signal's second argument; messages go to that id, while
    // bob enters by the room's name.
    const QString room = calls(QStringLiteral("conference_started"), alice).constFirst().args.at(1).toString();
    plugin->enterConference(bob, QStringLiteral("Salon"), QStringLiteral("bob"));
    QTRY_COMPARE(calls(QStringLiteral("conference_started"), bob).size(), 1);
    QTRY_COMPARE(calls(QStringLiteral("conference_buddy_joined"), alice).size(), 2);
    plugin->sendConferenceMessage(alice, room, QStringLiteral("Smacznego"), {});
    QTRY_COMPARE(calls(QStringLiteral("conference_message_received"), bob).size(), 1);
    QCOMPARE(calls(QStringLiteral("conference_message_received"), bob).constFirst().args.at(3).toString(),
             QStringLiteral("Smacznego"));

    // Nothing travelled in the clear after either cipher element.
    QVERIFY(!plainAfterCipher(server.rawReceived(aliceConnection)));
    QVERIFY(!plainAfterCipher(server.rawReceived(bobConnection)));

    // A goes offline; B sees A unavailable.
    plugin->changePresence(alice, plugin->createPresenceWithFlag(VeskPresence::Unavailable, QString()));
    QTRY_COMPARE(contact(QStringLiteral("alice@vesk.example"), bob).getPresence().getFlag(), VeskPresence::Unavailable);
}

QTEST_MAIN(TestVeskNetEndToEnd)
#include "tst_vesknetendtoend.moc"
