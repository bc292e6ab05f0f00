/*
 * Checks how the plug-in writes and reads chat messages, typing notices, alerts and
 * acknowledgements against veskd. Each test builds a World: a fixture with the plug-in and server,
 * plus listeners on the VeskNet signals that all write to one log. The World waits in both
 * directions with markers. settle injects an alert and waits for its signal, so what was injected
 * before has been handled. flush writes an iq and waits until veskd has it, so what the client
 * wrote before has arrived. Tests then read both the log and the stanzas veskd received per
 * connection.
 */
#include "vesktest.h"

#include "veskaccountconnection.h"
#include "veskbuslisteners.h"
#include "veskd.h"
#include "vesknetfixture.h"
#include "veskprotocolplugin.h"
#include "veskxmlnode.h"

class TestVeskNetMessages : public QObject
{
    Q_OBJECT

private slots:
    void splitOnTheWire();
    void betweenTwoAccounts();
    void receiveTable_data();
    void receiveTable();
    void acknowledgements();
    void nothingWithoutConnection();

private:
    // Declared here and defined below so each test builds its own.
    struct World;
};

// The plug-in against veskd, with one recorder per signal of the plug-in sharing a log.
struct TestVeskNetMessages::World
{
    VeskNetFixture fixture;
    VeskBusListeners listeners {QStringLiteral("VeskNet")};
    // The same log the listeners write to, kept here so tests can clear it or walk it in order.
    std::shared_ptr<VeskBusRecorder::Log> log = listeners.log;

    World()
    {
        listeners.listen(
            {QStringLiteral("message_received"), QStringLiteral("typing_notify"), QStringLiteral("message_sent"),
              QStringLiteral("alert_received"), QStringLiteral("system_message_received"),
              QStringLiteral("vesk_sms_received"), QStringLiteral("pubdir_account_data_removed")});
    }
    VeskProtocolPlugin *plugin() { return fixture.plugin(); }
    Veskd &server() { return fixture.server(); }
    int connectionOf(VeskAccountConnection *account)
    {
        // veskd knows connections by the full id, so the uid is completed through the plug-in
        // first.
        return server().connectionOf(plugin()->toFullId(account->getUid()));
    }
    VeskAccountConnection *online(const QString &uid)
    {
        VeskAccountConnection *account = fixture.addAccount(uid, QStringLiteral("secret"), QStringLiteral("Home"));
        fixture.connect(account);
        // Waits up to 10 s for login and returns nullptr if it never happens, so each caller
        // checks the result.
        return QTest::qWaitFor([account] { return account->isLoggedIn(); }, 10000) ? account : nullptr;
    }
    QList<VeskBusRecorder::Call> calls(const QString &signal) const { return listeners.calls(signal); }
    QList<VeskdElement> messagesFrom(VeskAccountConnection *account)
    {
        return server().received(QStringLiteral("message"), connectionOf(account));
    }
    // Every stanza injected before is handled once an alert injected after it arrives.
    bool settle(VeskAccountConnection *account)
    {
        const int before = calls(QStringLiteral("alert_received")).size();
        // An alert from an address the tests use for nothing else; tp "a" makes the plug-in emit
        // alert_received.
        server().inject(QByteArray("<m f=\"settle@vesk.example\" tp=\"a\"/>"), connectionOf(account));
        return QTest::qWaitFor([&] { return calls(QStringLiteral("alert_received")).size() > before; }, 10000);
    }
    // Waits until veskd has every stanza the client wrote before.
    bool flush(VeskAccountConnection *account)
    {
        const int connection = connectionOf(account);
        const int before = server().received(QStringLiteral("iq"), connection).size();
        VeskXmlNode marker(QStringLiteral("iq"));
        marker.setAttribute(QStringLiteral("type"), QStringLiteral("get"));
        // The id only marks the stanza; the wait below counts iq elements, not this id.
        marker.setAttribute(QStringLiteral("id"), QStringLiteral("MARK"));
        plugin()->writeData(account, marker);
        return QTest::qWaitFor([&] { return server().received(QStringLiteral("iq"), connection).size() > before; },
                               10000);
    }
};

void TestVeskNetMessages::splitOnTheWire()
{
    World world;
    VeskAccountConnection *alice = world.online(QStringLiteral("alice"));
    QVERIFY(alice);
    // 2999 'a' characters, one short of the 3000 limit, placing the escape in the rows below at
    // the cut.
    const QString a2999 = QString(2999, QLatin1Char('a'));
    const struct
    {
        QString text;
        QList<int> sizes; // empty: only checked for whole escapes and the join
    } rows[] = {
        {QString(3000, QLatin1Char('a')), {3000}},
        {QString(3001, QLatin1Char('a')), {3000, 1}},
        {QString(5000, QLatin1Char('b')), {3000, 2000}},
        {QString(2500, QLatin1Char('c')) + QLatin1Char(' ') + QString(2600, QLatin1Char('d')), {2501, 2600}},
        {a2999 + QStringLiteral("ąbc"), {2999, 5}},
        {a2999.left(2998) + QStringLiteral("ąbc"), {2998, 5}},
        {a2999.left(2997) + QStringLiteral("ąbc"), {3000, 2}},
        {a2999 + QString(1000, QChar(0x0105)), {}},
        {QString(), {0}},
    };
    for (const auto &row : rows) {
        const int before = world.messagesFrom(alice).size();
        world.plugin()->sendMessage(alice, QStringLiteral("bob@vesk.example"), row.text, QString(), QString());
        QVERIFY(world.flush(alice));
        const QList<VeskdElement> sent = world.messagesFrom(alice).mid(before);
        QString joined;
        QList<int> sizes;
        for (const VeskdElement &message : sent) {
            QCOMPARE(message.attribute(QStringLiteral("to")), QStringLiteral("bob@vesk.example"));
            QCOMPARE(message.attribute(QStringLiteral("type")), QStringLiteral("chat"));
            const QString body = message.child(QStringLiteral("body")).text;
            // Neither the last nor the second-to-last character is '%', so no part ends inside a
            // three-character escape; qMin keeps chopped from going below zero on an empty body.
            QVERIFY(!body.endsWith(QLatin1Char('%')) && !body.chopped(qMin(1, body.size())).endsWith(QLatin1Char('%')));
            QVERIFY(body.size() <= 3000);
            // Each part decodes to what it carries on its own.
            joined += VeskdText::decode(body);
            sizes << body.size();
        }
        QCOMPARE(joined, row.text);
        if (!row.sizes.isEmpty())
            QCOMPARE(sizes, row.sizes);
    }
    // One message_sent per send, however many parts it took.
    QCOMPARE(world.calls(QStringLiteral("message_sent")).size(), int(std::size(rows)));

    // A resource given as fourth argument is added to the address after a slash.
    world.plugin()->sendMessage(alice, QStringLiteral("bob@vesk.example"), QStringLiteral("hi"), QStringLiteral("Work"),
                                QString());
    QVERIFY(world.flush(alice));
    QCOMPARE(world.messagesFrom(alice).constLast().attribute(QStringLiteral("to")),
             QStringLiteral("bob@vesk.example/Work"));
}

void TestVeskNetMessages::betweenTwoAccounts()
{
    World world;
    VeskAccountConnection *alice = world.online(QStringLiteral("alice"));
    VeskAccountConnection *bob = world.online(QStringLiteral("bob"));
    QVERIFY(alice && bob);

    QString text;
    const QString words = QStringLiteral("Zażółć gęślą jaźń, ");
    // Whole copies past 5000 characters, cut to 5000; encoded it passes 3000, so at least two
    // parts arrive.
    while (text.size() < 5000)
        text += words;
    text.truncate(5000);
    // Cleared after both logins so the loop below sees only this message's signals.
    world.log->clear();
    world.plugin()->sendMessage(alice, QStringLiteral("bob@vesk.example"), text, QString(), QString());
    QTRY_VERIFY(world.calls(QStringLiteral("message_received")).size() >= 2);
    QString joined;
    QString previous;
    for (const VeskBusRecorder::Call &call : qAsConst(*world.log)) {
        if (call.receiver == QLatin1String("message_received")) {
            // Every received part is directly preceded in the log by a typing notice, whose state
            // 2 is checked in the other branch.
            QCOMPARE(previous, QStringLiteral("typing_notify"));
            QCOMPARE(call.args.at(0).toAccount(), bob);
            QCOMPARE(call.args.at(1).toString(), QStringLiteral("alice@vesk.example"));
            // The fifth argument is the sender's resource, Home, given when the accounts were
            // added.
            QCOMPARE(call.args.at(4).toString(), QStringLiteral("Home"));
            joined += call.args.at(2).toString();
        } else if (call.receiver == QLatin1String("typing_notify")) {
            QCOMPARE(call.args.at(2).toInt(), 2);
        }
        previous = call.receiver;
    }
    QTRY_COMPARE(joined, text);
    const QList<VeskBusRecorder::Call> sent = world.calls(QStringLiteral("message_sent"));
    QCOMPARE(sent.size(), 1);
    // One message_sent for the whole text, carrying it undivided.
    QCOMPARE(sent.first().args.at(2).toString(), text);

    // Typing and alerts from bob reach alice; a pause writes nothing.
    world.log->clear();
    world.plugin()->sendTypingNotify(bob, QStringLiteral("alice@vesk.example"), VeskProtocol::TypingStarted, QString());
    world.plugin()->sendTypingNotify(bob, QStringLiteral("alice@vesk.example"), VeskProtocol::TypingPaused, QString());
    world.plugin()->sendTypingNotify(bob, QStringLiteral("alice@vesk.example"), VeskProtocol::TypingStopped,
                                     QStringLiteral("Home"));
    world.plugin()->sendAlert(bob, QStringLiteral("alice@vesk.example"), QString());
    QTRY_COMPARE(world.calls(QStringLiteral("alert_received")).size(), 1);
    const QList<VeskBusRecorder::Call> typing = world.calls(QStringLiteral("typing_notify"));
    // Started arrives as state 0 and stopped as 2; the pause between them adds no call.
    QCOMPARE(typing.size(), 2);
    QCOMPARE(typing.at(0).args.at(2).toInt(), 0);
    QCOMPARE(typing.at(1).args.at(2).toInt(), 2);
    QCOMPARE(typing.at(0).args.at(1).toString(), QStringLiteral("bob@vesk.example"));
    QCOMPARE(world.calls(QStringLiteral("alert_received")).constFirst().args.at(0).toAccount(), alice);
    // Three m elements from bob: started, stopped and the alert.
    QCOMPARE(world.server().received(QStringLiteral("m"), world.connectionOf(bob)).size(), 3);
}

void TestVeskNetMessages::receiveTable_data()
{
    QTest::addColumn<QByteArray>("stanza");
    QTest::addColumn<QStringList>("expected"); // signal and its text arguments, one line each

    // Link lines the plug-in appends to a message from the robot address.
    const QString robotLinks =
        QStringLiteral("boorgard://remove/alice\nboorgard://save/alice\nboorgard://skip/alice\n");
    // The resource is the part after the first slash up to the next, "Work/x" giving "Work"; an
    // incoming chat is preceded by typing state 2, and '+' decodes to a space.
    QTest::newRow("chat") << QByteArray("<message type=\"chat\" from=\"bob@vesk.example/Work/x\"><body>Hi+%B1</body>"
                                        "</message>")
                          << QStringList {QStringLiteral("typing_notify bob@vesk.example 2 Work"),
                                          QStringLiteral("message_received bob@vesk.example|Hi ą||Work")};
    // The stamp "20100315T08:05:09" becomes "15032010080509": day, month, year, then hours,
    // minutes, seconds.
    QTest::newRow("normal, stamped") << QByteArray("<message type=\"normal\" from=\"bob@vesk.example\"><body>x</body>"
                                                   "<x stamp=\"20100315T08:05:09\"/></message>")
                                     << QStringList {
                                            QStringLiteral("typing_notify bob@vesk.example 2 "),
                                            QStringLiteral("message_received bob@vesk.example|x|15032010080509|")};
    // A stamp in another layout leaves the time field empty; an untyped message is handled like a
    // chat.
    QTest::newRow("bad stamp") << QByteArray("<message from=\"bob@vesk.example\"><body>x</body>"
                                             "<x stamp=\"2010-03-15\"/></message>")
                               << QStringList {QStringLiteral("typing_notify bob@vesk.example 2 "),
                                               QStringLiteral("message_received bob@vesk.example|x||")};
    // From the system address the body is passed on undecoded, with no typing notice.
    QTest::newRow("system") << QByteArray("<message type=\"chat\" from=\"info@vesk.example\"><body>a+%3Cb%3E</body>"
                                          "</message>")
                            << QStringList {QStringLiteral("system_message_received a+%3Cb%3E")};
    QTest::newRow("system, untyped") << QByteArray("<message from=\"info@vesk.example\"><body>n</body></message>")
                                     << QStringList {QStringLiteral("system_message_received n")};
    // The system address must match whole; a longer name ending in it is an ordinary sender.
    QTest::newRow("holds the system address")
        << QByteArray("<message from=\"xinfo@vesk.example\"><body>n</body></message>")
        << QStringList {QStringLiteral("typing_notify xinfo@vesk.example 2 "),
                        QStringLiteral("message_received xinfo@vesk.example|n||")};
    // The number before the sms domain becomes the sender, and the body is decoded.
    QTest::newRow("sms") << QByteArray("<message from=\"48600100200@sms.vesk.example\"><body>ok+%B1</body></message>")
                         << QStringList {QStringLiteral("vesk_sms_received 48600100200|ok ą")};
    // The robot address matches without regard to case; its decoded text gets the link lines.
    QTest::newRow("robot") << QByteArray("<message type=\"chat\" from=\"BoorGard@vesk.example\"><body>spam%3F</body>"
                                         "</message>")
                           << QStringList {QStringLiteral("typing_notify BoorGard@vesk.example 2 "),
                                           QStringLiteral("message_received BoorGard@vesk.example|spam?") + robotLinks
                                               + QStringLiteral("||")};
    // A body starting with "---" gets no link lines.
    QTest::newRow("robot, ---") << QByteArray("<message type=\"chat\" from=\"boorgard@vesk.example\"><body>---ok"
                                              "</body></message>")
                                << QStringList {QStringLiteral("typing_notify boorgard@vesk.example 2 "),
                                                QStringLiteral("message_received boorgard@vesk.example|---ok||")};
    // This row and the pic, error and unknown-tp rows emit no signal.
    QTest::newRow("adverts") << QByteArray("<message from=\"adverts@vesk.example\"><body>%3Ca/%3E</body></message>")
                             << QStringList {};
    QTest::newRow("pic") << QByteArray("<message type=\"pic\" from=\"bob@vesk.example\"><body>x</body></message>")
                         << QStringList {};
    QTest::newRow("error") << QByteArray("<message type=\"error\" from=\"bob@vesk.example\"><body>x</body></message>")
                           << QStringList {};
    // An m with tp "t" is typing state 0 with the resource; tp "u" is state 2.
    QTest::newRow("m t") << QByteArray("<m f=\"bob@vesk.example/Work\" tp=\"t\"/>")
                         << QStringList {QStringLiteral("typing_notify bob@vesk.example 0 Work")};
    QTest::newRow("m u") << QByteArray("<m f=\"bob@vesk.example\" tp=\"u\"/>")
                         << QStringList {QStringLiteral("typing_notify bob@vesk.example 2 ")};
    QTest::newRow("m x") << QByteArray("<m f=\"bob@vesk.example\" tp=\"x\"/>") << QStringList {};
}

void TestVeskNetMessages::receiveTable()
{
    QFETCH(QByteArray, stanza);
    QFETCH(QStringList, expected);
    World world;
    VeskAccountConnection *alice = world.online(QStringLiteral("alice"));
    QVERIFY(alice);
    // Cleared after login so only the injected stanza's signals are compared.
    world.log->clear();
    world.server().inject(stanza, world.connectionOf(alice));
    QVERIFY(world.settle(alice));
    QStringList seen;
    for (const VeskBusRecorder::Call &call : qAsConst(*world.log)) {
        // The settle alert is skipped, so rows that emit nothing compare to an empty list.
        if (call.receiver == QLatin1String("alert_received"))
            continue;
        if (call.receiver == QLatin1String("typing_notify")) {
            QCOMPARE(call.args.at(0).toAccount(), alice);
            seen << QStringLiteral("typing_notify %1 %2 %3")
                        .arg(call.args.at(1).toString())
                        .arg(call.args.at(2).toInt())
                        .arg(call.args.at(3).toString());
        } else if (call.receiver == QLatin1String("message_received")) {
            // The sixth argument is empty in every row.
            QCOMPARE(call.args.at(5).toString(), QString());
            seen << QStringLiteral("message_received ") + call.args.at(1).toString() + QLatin1Char('|')
                    + call.args.at(2).toString() + QLatin1Char('|') + call.args.at(3).toString() + QLatin1Char('|')
                    + call.args.at(4).toString();
        } else if (call.receiver == QLatin1String("system_message_received")) {
            QCOMPARE(call.args.at(0).toAccount(), alice);
            seen << QStringLiteral("system_message_received ") + call.args.at(1).toString();
        } else if (call.receiver == QLatin1String("vesk_sms_received")) {
            seen << QStringLiteral("vesk_sms_received ") + call.args.at(0).toString() + QLatin1Char('|')
                    + call.args.at(1).toString();
        } else {
            // Any other signal shows by name only, so an unexpected one breaks the comparison.
            seen << call.receiver;
        }
    }
    QCOMPARE(seen, expected);
}

void TestVeskNetMessages::acknowledgements()
{
    World world;
    VeskAccountConnection *alice = world.online(QStringLiteral("alice"));
    QVERIFY(alice);
    VeskXmlNode stanza(QStringLiteral("message"));
    // The same stanza under two ids; the list holds one entry per id.
    world.plugin()->awaitAcknowledgement(alice, QStringLiteral("17"), stanza);
    world.plugin()->awaitAcknowledgement(alice, QStringLiteral("18"), stanza);
    QCOMPARE(world.plugin()->resendList.size(), 2);

    // An acknowledgement with an id nothing waits for changes nothing.
    world.server().inject(QByteArray("<message type=\"server-ack\" id=\"99\"/>"), world.connectionOf(alice));
    QVERIFY(world.settle(alice));
    QCOMPARE(world.plugin()->resendList.size(), 2);

    // Only the entry with the acknowledged id is removed.
    world.server().inject(QByteArray("<message type=\"server-ack\" id=\"17\"/>"), world.connectionOf(alice));
    QVERIFY(world.settle(alice));
    QVERIFY(!world.plugin()->awaitsAcknowledgement(QStringLiteral("17")));
    QVERIFY(world.plugin()->awaitsAcknowledgement(QStringLiteral("18")));
    QCOMPARE(world.plugin()->resendList.size(), 1);

    // A disabled account's stanzas go with it.
    world.fixture.disable(alice);
    QVERIFY(world.plugin()->resendList.isEmpty());
}

void TestVeskNetMessages::nothingWithoutConnection()
{
    World world;
    // Added but never connected, so no login happens.
    VeskAccountConnection *alice = world.fixture.addAccount(QStringLiteral("alice"), QStringLiteral("secret"));
    QVERIFY(!alice->isLoggedIn());
    world.plugin()->sendMessage(alice, QStringLiteral("bob@vesk.example"), QStringLiteral("lost"), QString(),
                                QString());
    // A null account writes nothing and emits nothing.
    world.plugin()->sendTypingNotify(nullptr, QStringLiteral("bob@vesk.example"), VeskProtocol::TypingStarted,
                                     QString());
    world.plugin()->sendAlert(nullptr, QStringLiteral("bob@vesk.example"), QString());
    QVERIFY(world.log->isEmpty());
    // Every connection veskd has is checked, so a message written over any of them fails the test.
    for (int i = 0; i < world.server().connectionCount(); ++i)
        QVERIFY(world.server().received(QStringLiteral("message"), i).isEmpty());
}

QTEST_MAIN(TestVeskNetMessages)
#include "tst_vesknetmessages.moc"
