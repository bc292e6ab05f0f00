/*
 * Tests the auto-blocker plug-in, which sits on the protocol's message, alert and typing bus ahead
 * of three recorders that share one log, so what it blanks or holds back never reaches them. Each
 * test feeds events through the test protocol to move a sender through the states none, asked and
 * admitted. It then reads what passed from the log and what the plug-in replied from the
 * protocol's sent messages. init() loads the plug-in before wiring the recorders, and any reload
 * must be followed by listen() to keep that order. forget() empties both records so a check sees
 * only its own step.
 */
#include "vesktest.h"

#include "veskaccountconnection.h"
#include "veskarchivebackendconversation.h"
#include "veskarchivebackendconversationentry.h"
#include "veskarchivebackendsearchcriteria.h"
#include "veskarchivemanager.h"
#include "veskbuddycontact.h"
#include "veskbusrecorder.h"
#include "veskcataloguewatch.h"
#include "veskconstrange.h"
#include "veskguifixture.h"
#include "veskplugin.h"
#include "veskpluginlibrary.h"
#include "veskroster.h"
#include "vesktestaccounts.h"
#include "vesktestprotocol.h"

#include <QScopeGuard>

#include <memory>

namespace {

// The protocol id under which the recorders attach to the bus events.
const QString protocolId = QStringLiteral("Test");
const QString question =
    QStringLiteral("What is the Answer for the Ultimate Question of Life, the Universe, and Everything");
const QString welcome = QStringLiteral("Now you can chat with me");
const QString stranger = QStringLiteral("eve@host");
// Passed as the time of every message fed in; describe() puts it last on message lines, so a
// released message shows it kept the arguments it arrived with.
const QString stamp = QStringLiteral("01022026101112");

// What a later receiver sees of an event it is not kept from: "<kind> <sender> <text>".
QString describe(const VeskBusRecorder::Call &call)
{
    // args[1] is the sender. args[2] is added only when it holds a string, which lets a message's
    // or alert's text in while a typing event's value stays out. For a message, args[3], the
    // stamp, follows. A held "hi" thus shows as "message <sender> hi <stamp>" and an alert as
    // "alert <sender> res".
    const QList<VeskArg> &args = call.args;
    QString line = call.receiver + QLatin1Char(' ') + args.at(1).toString();
    if (args.size() > 2 && args.at(2).getType() == VeskArg::String)
        line += QLatin1Char(' ') + args.at(2).toString();
    if (call.receiver == QLatin1String("message"))
        line += QLatin1Char(' ') + args.at(3).toString();
    return line;
}

using Conversation = VeskArchiveBackendConversation;

// The texts of every archived chat line, oldest first.
QStringList archived()
{
    VeskArchiveBackendSearchCriteria criteria;
    // Only chat conversations are collected, so a test can tell whether a held or answered message
    // reached the archive.
    criteria.types = {Conversation::Chat};
    QList<Conversation> stored = VeskArchiveManager::getInstance()->searchForConversations(criteria, true);
    QStringList lines;
    for (const Conversation &conversation : stored) {
        for (const VeskArchiveBackendConversationEntry *entry : vesk_constRange(conversation.getEntries()))
            lines << entry->getMessage();
    }
    return lines;
}

} // namespace

class TestAutoBlocker : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void identity();
    void states_data();
    void states();
    void rightAnswerBringsTheFirstMessage();
    void wrongAnswers_data();
    void wrongAnswers();
    void secondAccountAsksAgain();
    void admissionsOutliveAReload();
    void passesUntouched_data();
    void passesUntouched();
    void heldAlertAnsweredRight();
    void heldEventsAreBounded();
    void defaultsInTheLanguageShown();

private:
    VeskTestProtocol &protocol() { return m_world->accounts().protocol(); }
    // Connects the recorders anew, so they come after the plug-in on the bus.
    void listen();
    void event(const QString &kind, const QString &sender, const QString &text,
               VeskAccountConnection *account = nullptr);
    // The events later receivers got with their sender, described.
    QStringList passed() const;
    QStringList sent() const;
    void forget();
    // Brings the stranger to "none", "asked" or "admitted".
    void reach(const QString &state);
    VeskPlugin *plugin() const { return m_library->plugin(); }

    std::unique_ptr<VeskGuiFixture> m_world;
    std::unique_ptr<VeskPluginLibrary> m_library;
    // Shared by the three recorders, so calls of every kind stay in the order the bus delivered
    // them.
    std::shared_ptr<VeskBusRecorder::Log> m_log;
    std::unique_ptr<VeskBusRecorder> m_messages;
    std::unique_ptr<VeskBusRecorder> m_alerts;
    std::unique_ptr<VeskBusRecorder> m_typing;
    // The account every event uses unless a test names another; the plug-in's question goes out
    // over the account the event came in on.
    VeskAccountConnection *m_account = nullptr;
};

void TestAutoBlocker::init()
{
    // A fresh fixture per test gives each test its own profile, so admissions and stored texts of
    // one test do not reach the next.
    m_world = std::make_unique<VeskGuiFixture>();
    m_account = m_world->accounts().add(QStringLiteral("me@host"));
    // Loaded before the recorders connect, so the plug-in comes first on the bus.
    m_library = std::make_unique<VeskPluginLibrary>(QStringLiteral(VESK_AUTO_BLOCKER_PLUGIN));
    QVERIFY(m_library->load());
    m_log = std::make_shared<VeskBusRecorder::Log>();
    m_messages = std::make_unique<VeskBusRecorder>(QStringLiteral("message"), m_log);
    m_alerts = std::make_unique<VeskBusRecorder>(QStringLiteral("alert"), m_log);
    m_typing = std::make_unique<VeskBusRecorder>(QStringLiteral("typing"), m_log);
    for (VeskBusRecorder *recorder : {m_messages.get(), m_alerts.get(), m_typing.get()})
        recorder->enterTable();
    listen();
}

void TestAutoBlocker::cleanup()
{
    // The null check lets cleanup() run twice: defaultsInTheLanguageShown() calls it itself and
    // leaves the recorders unset, and the test framework calls it again after that test.
    for (VeskBusRecorder *recorder : {m_messages.get(), m_alerts.get(), m_typing.get()}) {
        if (recorder)
            recorder->leaveTable();
    }
    m_messages.reset();
    m_alerts.reset();
    m_typing.reset();
    VeskGuiFixture::closeTransientWindows();
    m_library.reset();
    m_world.reset();
    // Runs posted deferred deletes after the plug-in and fixture are gone, so objects queued with
    // deleteLater() do not outlive the test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TestAutoBlocker::listen()
{
    const QList<QPair<VeskBusRecorder *, QString>> wiring = {{m_messages.get(), QStringLiteral("message_received")},
                                                             {m_alerts.get(), QStringLiteral("alert_received")},
                                                             {m_typing.get(), QStringLiteral("typing_notify")}};
    for (const auto &wire : wiring) {
        // Disconnecting first keeps a recorder from being attached twice when listen() runs again;
        // connecting anew puts it behind the reloaded plug-in.
        wire.first->disconnectFrom(protocolId, wire.second);
        QVERIFY(wire.first->connectTo(protocolId, wire.second));
    }
}

// A null account means m_account. Messages carry the fixed stamp and "res" and "x" as their last
// two values; for typing the text is ignored and TypingStarted is always sent.
void TestAutoBlocker::event(const QString &kind, const QString &sender, const QString &text,
                            VeskAccountConnection *account)
{
    if (!account)
        account = m_account;
    if (kind == QLatin1String("message"))
        protocol().messageReceived(account, sender, text, stamp, QStringLiteral("res"), QStringLiteral("x"));
    else if (kind == QLatin1String("alert"))
        protocol().alertReceived(account, sender, text);
    else
        protocol().typingNotifyReceived(account, sender, VeskProtocol::TypingStarted, QStringLiteral("res"));
}

QStringList TestAutoBlocker::passed() const
{
    QStringList lines;
    // Events whose sender was blanked are left out, so only what the plug-in let through is
    // listed; a right answer is blanked too and never appears here.
    for (const VeskBusRecorder::Call &call : qAsConst(*m_log)) {
        if (!call.args.at(1).toString().isEmpty())
            lines << describe(call);
    }
    return lines;
}

// Each message the plug-in sent, as "<recipient> <text>", in sending order.
QStringList TestAutoBlocker::sent() const
{
    QStringList lines;
    for (const VeskTestProtocol::SentMessage &message : qAsConst(m_world->accounts().protocol().sentMessages))
        lines << message.to + QLatin1Char(' ') + message.text;
    return lines;
}

void TestAutoBlocker::forget()
{
    m_log->clear();
    protocol().sentMessages.clear();
}

void TestAutoBlocker::reach(const QString &state)
{
    // "none" feeds nothing. "asked" sends a first message, which is held and draws the question;
    // "admitted" then answers it right, releasing the held message. Both records are cleared
    // afterwards so the caller starts empty.
    if (state == QLatin1String("asked")) {
        event(QStringLiteral("message"), stranger, QStringLiteral("hi"));
    } else if (state == QLatin1String("admitted")) {
        event(QStringLiteral("message"), stranger, QStringLiteral("hi"));
        event(QStringLiteral("message"), stranger, QStringLiteral("42"));
    }
    forget();
}

void TestAutoBlocker::identity()
{
    QCOMPARE(plugin()->name(), QStringLiteral("AutoBlocker"));
    QCOMPARE(plugin()->getPluginId(), QStringLiteral("VeskPluginLoader.AutoBlocker"));
    QCOMPARE(plugin()->version(), 0x10000);
    QVERIFY(!QImage(plugin()->icon(0)).isNull());
    QVERIFY(!QImage(plugin()->icon(1)).isNull());
    QStringList ids;
    // Hidden fields are marked so the check shows authorized_buddies is stored as a preference but
    // not offered to the user.
    for (const VeskField &field : vesk_constRange(plugin()->getPluginPrefs()))
        ids << field.getId() + (field.getVisible() ? QString() : QStringLiteral(" (hidden)"));
    QCOMPARE(ids, QStringList({"ask_message", "answer_message", "grant_message", "authorized_buddies (hidden)"}));
}

void TestAutoBlocker::states_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("passes");
    QTest::addColumn<QStringList>("sends");
    // After the event, a right answer shows what state it left: a question means "none",
    // the welcome "asked", nothing held back "admitted".
    QTest::addColumn<QStringList>("answerSends");

    const QStringList none;
    const QStringList asks = {stranger + QLatin1Char(' ') + question};
    const QStringList welcomes = {stranger + QLatin1Char(' ') + welcome};
    QTest::newRow("none, message") << "none"
                                   << "message"
                                   << "hi" << none << asks << welcomes;
    QTest::newRow("none, alert") << "none"
                                 << "alert"
                                 << "res" << none << asks << welcomes;
    // An alert with empty text draws no question and leaves the sender in none, unlike one with
    // text.
    QTest::newRow("none, alert without resource") << "none"
                                                  << "alert"
                                                  << "" << none << none << asks;
    // Typing alone holds nothing and asks nothing.
    QTest::newRow("none, typing") << "none"
                                  << "typing"
                                  << "" << none << none << asks;
    // A wrong answer while asked goes back to none without releasing the held message.
    QTest::newRow("asked, message") << "asked"
                                    << "message"
                                    << "hello?" << none << none << asks;
    // Typing or an alert while asked neither answers nor drops the held message, so the later
    // right answer still welcomes.
    QTest::newRow("asked, typing") << "asked"
                                   << "typing"
                                   << "" << none << none << welcomes;
    QTest::newRow("asked, alert") << "asked"
                                  << "alert"
                                  << "" << none << none << welcomes;
    // Once admitted, each kind reaches later receivers untouched and nothing is sent.
    QTest::newRow("admitted, message") << "admitted"
                                       << "message"
                                       << "hi" << QStringList {"message eve@host hi 01022026101112"} << none << none;
    QTest::newRow("admitted, alert") << "admitted"
                                     << "alert"
                                     << "res" << QStringList {"alert eve@host res"} << none << none;
    QTest::newRow("admitted, typing") << "admitted"
                                      << "typing"
                                      << "" << QStringList {"typing eve@host"} << none << none;
}

void TestAutoBlocker::states()
{
    QFETCH(QString, state);
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QFETCH(QStringList, passes);
    QFETCH(QStringList, sends);
    QFETCH(QStringList, answerSends);
    reach(state);
    event(kind, stranger, text);
    QCOMPARE(passed(), passes);
    QCOMPARE(sent(), sends);
    // Cleared between the checks so answerSends holds only what the right answer drew.
    protocol().sentMessages.clear();
    event(QStringLiteral("message"), stranger, QStringLiteral("42"));
    QCOMPARE(sent(), answerSends);
}

void TestAutoBlocker::rightAnswerBringsTheFirstMessage()
{
    event(QStringLiteral("message"), stranger, QStringLiteral("hi"));
    // While held, the message neither makes the sender a roster contact nor reaches the archive.
    QVERIFY(VeskRoster::getInstance()->getBuddiesForAccount(m_account).isEmpty());
    QVERIFY(archived().isEmpty());
    QCOMPARE(sent(), QStringList {stranger + QLatin1Char(' ') + question});
    QCOMPARE(protocol().sentMessages.first().connection, m_account);
    // Typing in the asked state does not count as an answer.
    event(QStringLiteral("typing"), stranger, QString());
    event(QStringLiteral("message"), stranger, QStringLiteral("42"));
    QCOMPARE(sent(), QStringList({stranger + QLatin1Char(' ') + question, stranger + QLatin1Char(' ') + welcome}));
    // The held message once, with the stamp and resource it came with; not the answer.
    QCOMPARE(passed(), QStringList {"message eve@host hi 01022026101112"});
    // The first unblanked call in the log is the released message; args 4 and 5 carry the two
    // trailing values event() passed.
    const auto shown = std::find_if(m_log->cbegin(), m_log->cend(), [](const VeskBusRecorder::Call &call) {
        return !call.args.at(1).toString().isEmpty();
    });
    QCOMPARE(shown->args.at(4).toString(), QStringLiteral("res"));
    QCOMPARE(shown->args.at(5).toString(), QStringLiteral("x"));
    QCOMPARE(archived(), QStringList {"hi"});
    // The admission is stored as "<sender>.<account>.<protocol>" in the hidden preference.
    QCOMPARE(plugin()->getPluginPref(QStringLiteral("authorized_buddies")).getComboBoxIds(),
             QStringList {"eve@host.me@host.Test"});
    forget();
    // Later messages from the admitted sender pass straight through, with no question or welcome.
    event(QStringLiteral("message"), stranger, QStringLiteral("and now?"));
    QCOMPARE(passed(), QStringList {"message eve@host and now? 01022026101112"});
    QVERIFY(sent().isEmpty());
}

void TestAutoBlocker::wrongAnswers_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("reply");
    // The answer is compared exactly: a trailing blank or another letter case counts as wrong.
    QTest::newRow("trailing blank") << "42"
                                    << "42 ";
    QTest::newRow("letter case") << "Deep Thought"
                                 << "deep thought";
    QTest::newRow("other") << "42"
                           << "43";
}

void TestAutoBlocker::wrongAnswers()
{
    QFETCH(QString, answer);
    QFETCH(QString, reply);
    plugin()->setPluginPref(QStringLiteral("answer_message"), VeskArg(answer), false);
    QCOMPARE(plugin()->getPluginPref(QStringLiteral("answer_message")).getText(), answer);
    reach(QStringLiteral("asked"));
    // The wrong reply is kept from later receivers like the held message, and no reply is sent.
    event(QStringLiteral("message"), stranger, reply);
    QVERIFY(passed().isEmpty());
    QVERIFY(sent().isEmpty());
    // The held message is lost: the right answer now only starts over.
    event(QStringLiteral("message"), stranger, answer);
    QVERIFY(passed().isEmpty());
    QCOMPARE(sent(), QStringList {stranger + QLatin1Char(' ') + question});
}

void TestAutoBlocker::secondAccountAsksAgain()
{
    VeskAccountConnection *second = m_world->accounts().add(QStringLiteral("work@host"));
    reach(QStringLiteral("admitted"));
    // Admission counts per account: the sender admitted over the first account is held and asked
    // again when writing to the second, and the question goes out over that second account.
    event(QStringLiteral("message"), stranger, QStringLiteral("hi"), second);
    QVERIFY(passed().isEmpty());
    QCOMPARE(sent(), QStringList {stranger + QLatin1Char(' ') + question});
    QCOMPARE(protocol().sentMessages.first().connection, second);
}

void TestAutoBlocker::admissionsOutliveAReload()
{
    reach(QStringLiteral("admitted"));
    const QString other = QStringLiteral("mallory@host");
    // The other sender's first message is held and asked about before the unload.
    event(QStringLiteral("message"), other, QStringLiteral("buy now"));
    m_library->unload();
    QVERIFY(m_library->load());
    // The reloaded plug-in joins the bus anew, so the recorders reconnect to stay behind it.
    listen();
    forget();
    event(QStringLiteral("message"), stranger, QStringLiteral("back"));
    // The stranger's admission came back from the stored preference.
    QCOMPARE(passed(), QStringList {"message eve@host back 01022026101112"});
    // The held message went with the unload: the right answer is a new first message.
    event(QStringLiteral("message"), other, QStringLiteral("42"));
    // Only "back" is in the log: the "42" was blanked and no held message came with it.
    QCOMPARE(passed().size(), 1);
    QCOMPARE(sent(), QStringList {other + QLatin1Char(' ') + question});
    // Nobody admitted since: the stored list stays as it was.
    m_library->unload();
    QVERIFY(m_library->load());
    QCOMPARE(plugin()->getPluginPref(QStringLiteral("authorized_buddies")).getComboBoxIds(),
             QStringList {"eve@host.me@host.Test"});
}

void TestAutoBlocker::passesUntouched_data()
{
    QTest::addColumn<QString>("sender");
    QTest::addColumn<bool>("contact");
    QTest::addColumn<bool>("blankedBefore");
    QTest::newRow("room participant") << "room@conf/eve" << false << false;
    QTest::newRow("roster contact") << "ann@host" << true << false;
    QTest::newRow("blanked by an earlier receiver") << "eve@host" << false << true;
}

void TestAutoBlocker::passesUntouched()
{
    QFETCH(QString, sender);
    QFETCH(bool, contact);
    QFETCH(bool, blankedBefore);
    // It is not given m_log, so its own calls stay out of passed().
    VeskBusRecorder blanker(QStringLiteral("blanker"));
    blanker.enterTable();
    // The guard leaves the table on every exit, failed checks included.
    auto leave = qScopeGuard([&] { blanker.leaveTable(); });
    if (contact)
        VeskRoster::getInstance()->addContact(m_account, sender, QStringLiteral("Ann"),
                                              protocol().createPresenceWithFlag(VeskPresence::Unavailable, QString()),
                                              QStringLiteral("G"), QString(), VeskSubscriptionType());
    if (blankedBefore) {
        // Unloading first lets the blanker connect before the plug-in loads again, so it gets each
        // message ahead of it; its reaction empties the sender the plug-in then sees.
        m_library->unload();
        QVERIFY(blanker.connectTo(protocolId, QStringLiteral("message_received")));
        blanker.reaction = [](VeskBusRecorder *, const QString &, QList<VeskArg> &args) {
            args[1] = VeskArg(QString());
        };
        QVERIFY(m_library->load());
        listen();
    }
    event(QStringLiteral("message"), sender, QStringLiteral("hi"));
    QVERIFY(sent().isEmpty());
    // None of the rows draws a question; a blanked message is also not shown to later receivers,
    // the other two are.
    QCOMPARE(passed().size(), blankedBefore ? 0 : 1);
}

void TestAutoBlocker::heldAlertAnsweredRight()
{
    event(QStringLiteral("alert"), stranger, QStringLiteral("res"));
    QCOMPARE(sent(), QStringList {stranger + QLatin1Char(' ') + question});
    event(QStringLiteral("message"), stranger, QStringLiteral("42"));
    QCOMPARE(sent(), QStringList({stranger + QLatin1Char(' ') + question, stranger + QLatin1Char(' ') + welcome}));
    // The answer welcomes, yet the held alert is not shown to later receivers; only the message
    // after it is.
    QVERIFY(passed().isEmpty());
    event(QStringLiteral("message"), stranger, QStringLiteral("hi"));
    QCOMPARE(passed(), QStringList {"message eve@host hi 01022026101112"});
}

void TestAutoBlocker::heldEventsAreBounded()
{
    // One more sender than the table holds: the first one's message is gone.
    for (int i = 0; i <= 1000; ++i)
        event(QStringLiteral("message"), QStringLiteral("s%1@host").arg(i), QStringLiteral("hi"));
    forget();
    // s1@host, now the oldest still held, is released by its answer with the stamp it came with.
    event(QStringLiteral("message"), QStringLiteral("s1@host"), QStringLiteral("42"));
    QCOMPARE(sent(), QStringList {"s1@host " + welcome});
    QCOMPARE(passed(), QStringList {"message s1@host hi 01022026101112"});
    // s0@host's entry is gone, so its "42" counts as a first message and draws the question.
    event(QStringLiteral("message"), QStringLiteral("s0@host"), QStringLiteral("42"));
    QCOMPARE(sent(), QStringList({"s1@host " + welcome, "s0@host " + question}));
}

// The texts a new profile stores are made in the language shown when the plug-in is made; a
// text already stored stays as it was.
void TestAutoBlocker::defaultsInTheLanguageShown()
{
    // A new profile: the one of init() has the English texts stored by now.
    cleanup();
    // No account is added: only the preference texts are checked.
    m_world = std::make_unique<VeskGuiFixture>();
    const VeskPolishCatalogue polish;
    QVERIFY(polish.isLoaded());
    m_library = std::make_unique<VeskPluginLibrary>(QStringLiteral(VESK_AUTO_BLOCKER_PLUGIN));
    QVERIFY(m_library->load());

    QStringList shown;
    // Only visible fields are listed, which leaves the hidden authorized_buddies out.
    for (const VeskField &field : vesk_constRange(plugin()->getPluginPrefs())) {
        if (field.getVisible())
            shown << field.getLabel() + QStringLiteral(": ") + field.getText();
    }
    QCOMPARE(shown,
             QStringList({QStringLiteral("Pytanie: Jaka jest odpowiedź na Wielkie Pytanie o Życie, "
                                         "Wszechświat i Wszystko"),
                          QStringLiteral("Odpowiedź: 42"),
                          QStringLiteral("Wiadomość po akceptacji: Teraz możesz ze mną rozmawiać")}));

    // Only the question is changed; after the reload it keeps the stored value and the welcome
    // keeps its stored Polish default.
    QVERIFY(plugin()->setPluginPref(QStringLiteral("ask_message"), VeskArg(QStringLiteral("Ile to 6 razy 7?")), false));
    m_library->unload();
    QVERIFY(m_library->load());
    QCOMPARE(plugin()->getPluginPref(QStringLiteral("ask_message")).getText(), QStringLiteral("Ile to 6 razy 7?"));
    QCOMPARE(plugin()->getPluginPref(QStringLiteral("grant_message")).getText(),
             QStringLiteral("Teraz możesz ze mną rozmawiać"));
}

VESK_TEST_MAIN(TestAutoBlocker)
#include "tst_autoblocker.moc"
