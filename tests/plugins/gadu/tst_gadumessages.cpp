// Messages, acknowledgements, typing, conferences and pictures between accounts on the
// scripted Gadu-Gadu server.
#include "vesktest.h"

#include "veskgaduworld.h"

#include "veskbuddycustom.h"
#include "veskconstrange.h"
#include "veskgaduaccountsession.h"
#include "veskgadutypes.h"
#include "veskscriptedmodals.h"
#include "vesktimescale.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMessageBox>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtEndian>

#include <memory>
#include <vector>

namespace {

using namespace gaduworld;

// The two peer numbers used across the tests. The code of each test finds the account's own number
// as ownUin (4242 is what its peers see), and the tests that log in as 5 use loggedInFive.
const quint32 uinB = 5353;
const quint32 uinC = 6464;

// Four bytes holding the value in little-endian order, the byte order of every number these
// payloads carry. For example, 20 becomes 14 00 00 00.
QByteArray le32(quint32 value)
{
    QByteArray out(4, '\0');
    qToLittleEndian(value, out.data());
    return out;
}

// Reads the little-endian 32-bit number that starts at the given byte offset. The caller must make
// sure four bytes exist there.
quint32 word(const QByteArray &bytes, int offset)
{
    return qFromLittleEndian<quint32>(bytes.constData() + offset);
}

// An incoming message (0x2e or 0x5a) as the server sends it: sender, sequence, time,
// class, plain offset, attribute offset, HTML part, plain part, attributes.
QByteArray incoming(quint32 sender, const QByteArray &html, const QByteArray &plain,
                    const QByteArray &attributes = QByteArray(), quint32 time = 0)
{
    // The header is six 4-byte words, 24 bytes in all, so the plain part starts after the header,
    // the HTML and its terminating zero. For HTML "hey" the plain offset is 24 + 3 + 1 = 28; with
    // plain "hey" the attributes start at 28 + 4 = 32.
    const quint32 plainAt = quint32(24 + html.size() + 1);
    const quint32 attributesAt = plainAt + quint32(plain.size() + 1);
    return le32(sender) + le32(1) + le32(time) + le32(8) + le32(plainAt) + le32(attributesAt) + html + '\0' + plain
        + '\0' + attributes;
}

// A recipients block is byte 0x01, a 4-byte count, then each number. For {20} that is 01, 01 00 00
// 00, 14 00 00 00: nine bytes. When appended as a message's attributes, it makes the message
// belong to a conference with those numbers.
QByteArray recipientsBlock(const QList<quint32> &others)
{
    QByteArray out(1, '\x01');
    out += le32(quint32(others.size()));
    for (const quint32 uin : others)
        out += le32(uin);
    return out;
}

// A message announcing one picture: the image element, a no-break space and the rich-text
// block with the picture's record.
QByteArray pictureReference(quint32 sender, quint32 size, quint32 crc)
{
    // The image name is the checksum and then the size, each as eight zero-padded hex digits.
    // These are the same two values the attribute record carries after the fixed bytes.
    const QByteArray html = QStringLiteral("<img name=\"%1%2\">")
                                .arg(crc, 8, 16, QLatin1Char('0'))
                                .arg(size, 8, 16, QLatin1Char('0'))
                                .toLatin1();
    return incoming(sender, html, "\xa0",
                    QByteArray::fromHex("020d00"
                                        "0000"
                                        "80"
                                        "0901")
                        + le32(size) + le32(crc));
}

// A first picture part carrying all the data.
QByteArray pictureData(const QByteArray &name, const QByteArray &data, quint32 crc)
{
    // Starts with 0x05, then the data size and checksum, then the name ending in a zero byte, then
    // all the data. The tests send this as the attributes of an otherwise empty message.
    return QByteArray(1, '\x05') + le32(quint32(data.size())) + le32(crc) + name + '\0' + data;
}

// Bytes no image reader takes for a picture.
QByteArray randomBytes(int size)
{
    // Each byte is random, then the first six bytes (fewer when size is smaller) are overwritten
    // with a fixed readable prefix. qMin and left keep the replace in range for sizes under six.
    QByteArray out(size, '\0');
    for (char &c : out)
        c = char(QRandomGenerator::global()->bounded(256));
    out.replace(0, qMin(size, 6), QByteArray("GGDATA").left(size));
    return out;
}

QByteArray pngBytes()
{
    // A 4 by 4 red PNG gives real image bytes, used where the receiver must recognise the data as
    // a picture.
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return out;
}

// The protocol's bus events, one recorder per signal, in one log.
class Events
{
public:
    // Every recorder enters the table before it connects and writes to the same shared log. This
    // keeps calls of different signals in one order of arrival, which order() relies on.
    Events()
    {
        for (const char *signal : {"message_sent", "message_received", "typing_notify", "conference_started",
                                   "conference_message_received", "conference_message_sent"}) {
            auto recorder = std::make_unique<VeskBusRecorder>(QString::fromLatin1(signal), log);
            recorder->enterTable();
            recorder->connectTo(gadu, QString::fromLatin1(signal));
            recorders.push_back(std::move(recorder));
        }
    }
    // Each recorder leaves the table that its constructor entered.
    ~Events()
    {
        for (auto &recorder : recorders)
            recorder->leaveTable();
    }

    // The calls of one signal for one account, each without the account.
    QList<QList<VeskArg>> of(const QString &signal, VeskAccountConnection *account) const
    {
        // Keeps calls whose first argument is this account, dropping that argument. So index 0 of
        // each result is the first value after the account. In the tests that is usually the
        // peer's number or the conference id.
        QList<QList<VeskArg>> out;
        for (const VeskBusRecorder::Call &call : qAsConst(*log)) {
            if (call.receiver == signal && !call.args.isEmpty() && call.args.first().toAccount() == account)
                out.append(call.args.mid(1));
        }
        return out;
    }
    // The texts (second value) of one signal for one account.
    QStringList texts(const QString &signal, VeskAccountConnection *account, int at = 1) const
    {
        // Index at counts within the values that remain after of() has dropped the account.
        // Conference signals pass 2 because their text comes after the conference id and the
        // sender.
        QStringList out;
        for (const QList<VeskArg> &args : vesk_constRange(of(signal, account)))
            out << args.value(at).toString();
        return out;
    }
    QStringList order() const
    {
        // The receiver name of every recorded call in arrival order, across all accounts. Tests
        // filter it to check, for example, that conference_started precedes any conference
        // message.
        QStringList out;
        for (const VeskBusRecorder::Call &call : qAsConst(*log))
            out << call.receiver;
        return out;
    }

    // Shared so that all recorders append to the one log, which outlives none of them.
    std::shared_ptr<VeskBusRecorder::Log> log = std::make_shared<VeskBusRecorder::Log>();
    std::vector<std::unique_ptr<VeskBusRecorder>> recorders;
};

void setChecked(VeskAccountConnection *account, const QString &id, bool on)
{
    // Writes a checkbox setting whose value is on. The tests use it to switch wait_for_ack,
    // show_multi_message and auto_accept_conference_in_roster.
    account->setAccountSetting(id, VeskField::checkBox(QString(), id, on));
}

// The connection of a number's latest login.
int connectionOf(const World &world, quint32 uin)
{
    // Searches from the newest login backwards, so after a reconnect the latest accepted
    // connection wins. It returns -1 when the number never logged in successfully.
    const QList<VeskGaduServer::Login> logins = world.server.logins();
    for (int i = logins.size() - 1; i >= 0; --i) {
        if (logins.at(i).uin == uin && logins.at(i).accepted)
            return logins.at(i).connection;
    }
    return -1;
}

// Account 5 on the server, logged in; null when the login failed.
VeskAccountConnection *loggedInFive(World &world)
{
    // The server must know account 5 and its password before the client account tries to log in
    // with them.
    world.server.addAccount(5, "p");
    VeskAccountConnection *own = world.addAccount(5, "p");
    return world.logIn(own) ? own : nullptr;
}

// Waits until an account has dispatched everything the server sent before now: the server
// injects a typing notice and the account reports it.
bool settle(World &world, Events &events, VeskAccountConnection *account, quint32 uin)
{
    // Counts notices before injecting, so only a notice arriving after this call satisfies the
    // wait. Because the server delivers a connection's frames in order, the new notice is handled
    // after every earlier frame. That makes this a barrier for incoming data; it returns false
    // after five seconds without it.
    const int before = events.of(QStringLiteral("typing_notify"), account).size();
    world.server.inject(connectionOf(world, uin), 0x59, QByteArray::fromHex("0000") + le32(99));
    return QTest::qWaitFor([&] { return events.of(QStringLiteral("typing_notify"), account).size() > before; }, 5000);
}

} // namespace

// Each slot builds its own World and Events, so no server, account or log state passes from one
// test to the next.
class TestGaduMessages : public QObject
{
    Q_OBJECT

private slots:
    // The last test shrinks the time factor. Resetting it here keeps any other test from running
    // with shortened timers.
    void init() { VeskTimeScale::setFactor(1.0); }

    void textTravelsBothWays();
    void acknowledgements_data();
    void acknowledgements();
    void twoMessagesInOneSecond();
    void noWaitWithoutAcknowledgements();
    void waitingMessageAtDisconnect();
    void ownMessagesFromOtherSessions_data();
    void ownMessagesFromOtherSessions();
    void typingBothWays();
    void loggedOutAccountSendsNothing();

    void startedConference();
    void incomingConferenceAsksOnce();
    void declinedConference();
    void conferenceInRoster_data();
    void conferenceInRoster();
    void leftConferenceReopens();
    void fiftyConferencesAskAtMostEightOneAtATime();

    void pictureTravels();
    void pictureChooser_data();
    void pictureChooser();
    void pictureSizeLimit_data();
    void pictureSizeLimit();
    void pictureNames_data();
    void pictureNames();
    void sameNameFromTwoPeers();
    void unaskedOrWrongPictureData();
    void requestsOnlyFromTheRecipient();
    void seventeenthPictureRequestedOnceSixteenDeadOnesExpire();
};

void TestGaduMessages::textTravelsBothWays()
{
    // The text mixes Polish letters with markup characters. This checks that neither the encoding
    // nor HTML escaping changes what the peer receives.
    World world;
    Events events;
    world.server.addAccount(uinB, "b");
    VeskAccountConnection *a = world.addAccount();
    VeskAccountConnection *b = world.addAccount(uinB, "b");
    QVERIFY(world.logIn(a));
    QVERIFY(world.logIn(b));
    // With acknowledgements held, the sender cannot report message_sent until releaseAcks. The
    // test uses this to show the report comes from the acknowledgement, not from the send.
    world.server.setHoldAcks(true);
    const QString text = QStringLiteral("Za\u017c\u00f3\u0142\u0107 <&> g\u0119\u015bl\u0105 ja\u017a\u0144");
    world.protocol->sendMessage(a, QStringLiteral("5353"), text, QStringLiteral("r"), QString());
    QTRY_COMPARE(events.of(QStringLiteral("message_received"), b).size(), 1);
    const QList<VeskArg> received = events.of(QStringLiteral("message_received"), b).constFirst();
    QCOMPARE(received.at(0).toString(), QStringLiteral("4242"));
    QCOMPARE(received.at(1).toString(), text);
    // The third value is the time as ddMMyyyyHHmmss; only its form is checked here, not its value.
    QVERIFY(QDateTime::fromString(received.at(2).toString(), QStringLiteral("ddMMyyyyHHmmss")).isValid());
    // The sender's "message_sent" waits for the server's acknowledgement.
    QVERIFY(settle(world, events, a, ownUin));
    // Settling the sender first proves that nothing already delivered to it caused a message_sent
    // while the acknowledgement was still held.
    QVERIFY(events.of(QStringLiteral("message_sent"), a).isEmpty());
    world.server.releaseAcks();
    QTRY_COMPARE(events.texts(QStringLiteral("message_sent"), a), QStringList {text});
    // The third value of message_sent is the extra argument given to sendMessage, carried
    // unchanged from send to report.
    QCOMPARE(events.of(QStringLiteral("message_sent"), a).constFirst().at(2).toString(), QStringLiteral("r"));

    world.protocol->sendMessage(b, QStringLiteral("4242"), QStringLiteral("back"), QString(), QString());
    QTRY_COMPARE(events.texts(QStringLiteral("message_received"), a), QStringList {"back"});
}

void TestGaduMessages::acknowledgements_data()
{
    // Each row gives the status the server acknowledges with and the message_sent texts expected.
    // Statuses 2 and 3 report the bare text. Statuses 1, 4 and 6 prefix it with a reason, and
    // status 5 reports nothing.
    QTest::addColumn<quint32>("status");
    QTest::addColumn<QStringList>("sent");
    QTest::newRow("2 accepted") << 2u << QStringList {"hi"};
    QTest::newRow("3 accepted") << 3u << QStringList {"hi"};
    QTest::newRow("1 blocked") << 1u << QStringList {"Message blocked: hi"};
    QTest::newRow("4 box full") << 4u << QStringList {"Message box full. Message not delivered: hi"};
    QTest::newRow("6 not delivered") << 6u << QStringList {"Message not delivered: hi"};
    QTest::newRow("5 settles silently") << 5u << QStringList();
}

void TestGaduMessages::acknowledgements()
{
    QFETCH(quint32, status);
    QFETCH(QStringList, sent);
    World world;
    Events events;
    VeskAccountConnection *a = world.addAccount();
    QVERIFY(world.logIn(a));
    world.server.setAckStatus(status);
    world.protocol->sendMessage(a, QStringLiteral("5353"), QStringLiteral("hi"), QString(), QString());
    // Zero pending means the acknowledgement has been consumed. The settle that follows makes sure
    // any report it caused has already been logged.
    QTRY_COMPARE(world.protocol->session(a)->pendingCount(), 0);
    QVERIFY(settle(world, events, a, ownUin));
    QCOMPARE(events.texts(QStringLiteral("message_sent"), a), sent);
    // Nothing is left to report when the session ends.
    world.server.drop(connectionOf(world, ownUin));
    QTRY_COMPARE(world.protocol->session(a), nullptr);
    QCOMPARE(events.texts(QStringLiteral("message_sent"), a), sent);
}

void TestGaduMessages::twoMessagesInOneSecond()
{
    World world;
    Events events;
    VeskAccountConnection *a = world.addAccount();
    QVERIFY(world.logIn(a));
    world.protocol->sendMessage(a, QStringLiteral("5353"), QStringLiteral("one"), QString(), QString());
    world.protocol->sendMessage(a, QStringLiteral("5353"), QStringLiteral("two"), QString(), QString());
    QTRY_COMPARE(events.of(QStringLiteral("message_sent"), a).size(), 2);
    QCOMPARE(events.texts(QStringLiteral("message_sent"), a), (QStringList {"one", "two"}));
    const QList<QByteArray> messages = world.payloads(connectionOf(world, ownUin), 0x2d);
    QCOMPARE(messages.size(), 2);
    // The second word of each sent payload goes up by exactly one. So two messages sent at once,
    // inside the same second, never share it. The server acknowledges each and both are reported,
    // in the order sent.
    QCOMPARE(word(messages.at(1), 4), word(messages.at(0), 4) + 1);
}

void TestGaduMessages::noWaitWithoutAcknowledgements()
{
    World world;
    Events events;
    VeskAccountConnection *a = world.addAccount();
    QVERIFY(world.logIn(a));
    world.server.setHoldAcks(true);
    // The held acknowledgement will carry status 4. That makes the later report of the first
    // message recognisable as the one from the acknowledgement.
    world.server.setAckStatus(4);
    world.protocol->sendMessage(a, QStringLiteral("5353"), QStringLiteral("waits"), QString(), QString());
    // The setting changes between the two sends. The first message already waits for its
    // acknowledgement; only the second sees wait_for_ack off.
    setChecked(a, QStringLiteral("wait_for_ack"), false);
    world.protocol->sendMessage(a, QStringLiteral("5353"), QStringLiteral("at once"), QString(), QString());
    // A plain comparison with no waiting: with acknowledgements off, message_sent is emitted
    // inside sendMessage itself.
    QCOMPARE(events.texts(QStringLiteral("message_sent"), a), QStringList {"at once"});
    // What already waited is still settled by its acknowledgement.
    QTRY_COMPARE(world.payloads(connectionOf(world, ownUin), 0x2d).size(), 2);
    world.server.releaseAcks();
    QTRY_COMPARE(events.texts(QStringLiteral("message_sent"), a),
                 (QStringList {"at once", "Message box full. Message not delivered: waits"}));
    QVERIFY(settle(world, events, a, ownUin));
    // After a final settle the count is still two, so the acknowledgement produced no second
    // report for "at once".
    QCOMPARE(events.of(QStringLiteral("message_sent"), a).size(), 2);
}

void TestGaduMessages::waitingMessageAtDisconnect()
{
    World world;
    Events events;
    VeskAccountConnection *a = world.addAccount();
    QVERIFY(world.logIn(a));
    world.server.setHoldAcks(true);
    world.protocol->sendMessage(a, QStringLiteral("5353"), QStringLiteral("lost?"), QStringLiteral("r"), QString());
    // Waiting for the payload makes sure the message really is waiting for its acknowledgement
    // when the connection drops.
    QTRY_COMPARE(world.payloads(connectionOf(world, ownUin), 0x2d).size(), 1);
    world.server.drop(connectionOf(world, ownUin));
    // A message still waiting when the session ends is reported as not delivered. Its first value
    // is the recipient, here 5353.
    QTRY_COMPARE(events.texts(QStringLiteral("message_sent"), a), QStringList {"Message not delivered: lost?"});
    QCOMPARE(events.of(QStringLiteral("message_sent"), a).constFirst().at(0).toString(), QStringLiteral("5353"));
}

void TestGaduMessages::ownMessagesFromOtherSessions_data()
{
    QTest::addColumn<bool>("show");
    QTest::newRow("shown") << true;
    QTest::newRow("not shown") << false;
}

void TestGaduMessages::ownMessagesFromOtherSessions()
{
    QFETCH(bool, show);
    World world;
    Events events;
    VeskAccountConnection *a = world.addAccount();
    QVERIFY(world.logIn(a));
    setChecked(a, QStringLiteral("show_multi_message"), show);
    // A message with a recipients-free 0x5a frame naming uinB, injected into the account's own
    // connection, stands for something the account's owner wrote from another session. It is never
    // reported as received. With show_multi_message on, it is reported once as sent to 5353; with
    // it off, it is not reported at all.
    world.server.inject(connectionOf(world, ownUin), 0x5a, incoming(uinB, "elsewhere", "elsewhere"));
    QVERIFY(settle(world, events, a, ownUin));
    QVERIFY(events.of(QStringLiteral("message_received"), a).isEmpty());
    if (show) {
        QCOMPARE(events.of(QStringLiteral("message_sent"), a).size(), 1);
        QCOMPARE(events.of(QStringLiteral("message_sent"), a).constFirst().at(0).toString(), QStringLiteral("5353"));
        QCOMPARE(events.texts(QStringLiteral("message_sent"), a), QStringList {"elsewhere"});
    } else {
        QVERIFY(events.of(QStringLiteral("message_sent"), a).isEmpty());
    }
}

void TestGaduMessages::typingBothWays()
{
    World world;
    Events events;
    world.server.addAccount(uinB, "b");
    VeskAccountConnection *a = world.addAccount();
    VeskAccountConnection *b = world.addAccount(uinB, "b");
    QVERIFY(world.logIn(a));
    QVERIFY(world.logIn(b));
    // The peer gets the started notice as value 0 and the stopped notice as 2. The paused notice
    // from b reaches a as 2 as well.
    world.protocol->sendTypingNotify(a, QStringLiteral("5353"), VeskProtocol::TypingStarted, QString());
    world.protocol->sendTypingNotify(a, QStringLiteral("5353"), VeskProtocol::TypingStopped, QString());
    world.protocol->sendTypingNotify(b, QStringLiteral("4242"), VeskProtocol::TypingPaused, QString());
    QTRY_COMPARE(events.of(QStringLiteral("typing_notify"), b).size(), 2);
    QTRY_COMPARE(events.of(QStringLiteral("typing_notify"), a).size(), 1);
    QCOMPARE(events.of(QStringLiteral("typing_notify"), b).at(0).at(0).toString(), QStringLiteral("4242"));
    QCOMPARE(events.of(QStringLiteral("typing_notify"), b).at(0).at(1).toInt(), 0);
    QCOMPARE(events.of(QStringLiteral("typing_notify"), b).at(1).at(1).toInt(), 2);
    QCOMPARE(events.of(QStringLiteral("typing_notify"), a).at(0).at(1).toInt(), 2);
}

// Connected but not logged in yet: the server stays silent after accepting the connection.
void TestGaduMessages::loggedOutAccountSendsNothing()
{
    World world;
    Events events;
    // Scripted modals record every dialog. Since none is enqueued here, the final check shows the
    // picture path opens no question or warning for an account that is not logged in.
    VeskScriptedModals modals;
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("p.png")));
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(pngBytes()) > 0);
    file.close();
    // A silent server accepts the connection but never answers the login. The account then has a
    // session that is not logged in.
    world.server.setSilent(true);
    VeskAccountConnection *a = world.addAccount();
    const VeskPresence offline = world.protocol->createPresenceWithFlag(VeskPresence::Unavailable, QString());
    world.roster->addContact(a, QStringLiteral("5353"), QString(), offline, QString(), QString(), {});
    a->setPresence(VeskPresence::Available, QString());
    QTRY_COMPARE(world.server.acceptedCount(), 1);
    // The session exists before the sends; only the login is missing. This separates not logged in
    // from not connected.
    QVERIFY(world.protocol->session(a));
    // Even before login a conference can be started locally. The id 4242.20 used below refers to
    // that conference.
    world.protocol->startConference(a, {QStringLiteral("20")});
    const QString text = QStringLiteral("gadu: an account that is not logged in sends nothing");
    // One log line is expected for each of the four sends that follow: message, typing, conference
    // message and picture. Any other count fails the test.
    for (int i = 0; i < 4; ++i)
        QTest::ignoreMessage(QtInfoMsg, text.toUtf8().constData());
    world.protocol->sendMessage(a, QStringLiteral("5353"), QStringLiteral("x"), QString(), QString());
    world.protocol->sendTypingNotify(a, QStringLiteral("5353"), VeskProtocol::TypingStarted, QString());
    world.protocol->sendConferenceMessage(a, QStringLiteral("4242.20"), QStringLiteral("x"), {});
    QList<VeskArg> args {VeskArg(VeskBuddy(world.contact(a, QStringLiteral("5353")))), VeskArg(file.fileName())};
    world.protocol->sendPictureAction(args);
    // Connection 0 is the only connection in this test. The typing notice reaching the account
    // acts as a barrier, after which an empty frame list for that connection means nothing was
    // written.
    world.server.inject(0, 0x59, QByteArray::fromHex("0000") + le32(99));
    QTRY_COMPARE(events.of(QStringLiteral("typing_notify"), a).size(), 1);
    QVERIFY(world.server.frames(0).isEmpty());
    QVERIFY(events.of(QStringLiteral("message_sent"), a).isEmpty());
    QVERIFY(events.of(QStringLiteral("conference_message_sent"), a).isEmpty());
    QCOMPARE(modals.seen.size(), 0);
}

void TestGaduMessages::startedConference()
{
    World world;
    Events events;
    VeskAccountConnection *own = loggedInFive(world);
    QVERIFY(own);
    // The id is the own number, then the members with the larger number first in this case,
    // "5.100.20". The members list keeps the order given to startConference.
    world.protocol->startConference(own, {QStringLiteral("20"), QStringLiteral("100")});
    QCOMPARE(events.of(QStringLiteral("conference_started"), own).size(), 1);
    const QList<VeskArg> started = events.of(QStringLiteral("conference_started"), own).constFirst();
    QCOMPARE(started.at(0).toString(), QStringLiteral("5.100.20"));
    QCOMPARE(started.at(1).toString(), own->getAlias());
    QCOMPARE(started.at(2).toString(), QStringLiteral("gadu conference"));
    QCOMPARE(started.at(4).toStringList(), (QStringList {"20", "100"}));

    world.protocol->sendConferenceMessage(own, QStringLiteral("5.100.20"), QStringLiteral("all"), {});
    // conference_message_sent is emitted at once, while the payloads are checked only after the
    // waits below.
    QCOMPARE(events.texts(QStringLiteral("conference_message_sent"), own, 1), QStringList {"all"});
    const int connection = connectionOf(world, 5);
    QTRY_COMPARE(world.payloads(connection, 0x2d).size(), 2);
    const QList<QByteArray> packets = world.payloads(connection, 0x2d);
    // One payload goes to each member. Its first word is the recipient, and its recipients block
    // names the other members, so every member learns the whole conference.
    QCOMPARE(word(packets.at(0), 0), 100u);
    QVERIFY(packets.at(0).endsWith(recipientsBlock({20})));
    QCOMPARE(word(packets.at(1), 0), 20u);
    QVERIFY(packets.at(1).endsWith(recipientsBlock({100})));

    // A message of that conference arrives without a question.
    VeskScriptedModals modals;
    // A message from 20 naming 100 matches the conference just started (5, 20 and 100). So no
    // question opens and the message is delivered under the same id.
    world.server.inject(connection, 0x2e, incoming(20, "hey", "hey", recipientsBlock({100})));
    QTRY_COMPARE(events.of(QStringLiteral("conference_message_received"), own).size(), 1);
    QCOMPARE(events.of(QStringLiteral("conference_message_received"), own).constFirst().at(0).toString(),
             QStringLiteral("5.100.20"));
    QCOMPARE(events.of(QStringLiteral("conference_message_received"), own).constFirst().at(1).toString(),
             QStringLiteral("20"));
    QCOMPARE(modals.seen.size(), 0);
}

// One question per conference, asked outside the reader; what arrives while it is open is
// held and delivered in order after Yes, also when the server trickles its bytes.
void TestGaduMessages::incomingConferenceAsksOnce()
{
    World world;
    Events events;
    VeskAccountConnection *own = loggedInFive(world);
    QVERIFY(own);
    const VeskPresence offline = world.protocol->createPresenceWithFlag(VeskPresence::Unavailable, QString());
    // The alias holds markup; the question text below must show it escaped rather than as bold.
    world.roster->addContact(own, QStringLiteral("30"), QStringLiteral("<b>Ann</b>"), offline, QString(), QString(),
                             {});
    const int connection = connectionOf(world, 5);
    VeskScriptedModals modals;
    bool defaultNo = false;
    // The callback runs while the question is open. It sends two more messages for the same
    // conference, one byte at a time, and settles on them. If the connection reader were blocked
    // by the dialog, the settle would time out and the callback would return -1 instead of Yes.
    modals.enqueue([&](QDialog *dialog) {
        auto *box = qobject_cast<QMessageBox *>(dialog);
        // The question's default button must be No, so pressing Enter on it declines.
        defaultNo = box && static_cast<QAbstractButton *>(box->defaultButton()) == box->button(QMessageBox::No);
        world.server.setTrickle(1);
        world.server.inject(connection, 0x2e, incoming(100, "second", "second", recipientsBlock({30})));
        world.server.inject(connection, 0x2e, incoming(30, "third", "third", recipientsBlock({100})));
        const bool settled = settle(world, events, own, 5);
        world.server.setTrickle(0);
        return settled ? VeskScriptedModals::press(QMessageBox::Yes)(dialog) : -1;
    });
    // The first message carries time 86400, one day after the epoch. It is delivered with time
    // 02011970000000 in ddMMyyyyHHmmss form.
    world.server.inject(connection, 0x2e, incoming(30, "first", "first", recipientsBlock({100}), 86400));
    QTRY_COMPARE(events.of(QStringLiteral("conference_message_received"), own).size(), 3);
    // Three messages of one conference, including two that arrived while the question was open,
    // cause exactly one question.
    QCOMPARE(modals.seen.size(), 1);
    QCOMPARE(modals.unexpected, 0);
    QVERIFY(defaultNo);
    QCOMPARE(modals.seen.first().title, QStringLiteral("Join conference"));
    QCOMPARE(modals.seen.first().text,
             QStringLiteral("Do you want to join conference with: &lt;b&gt;Ann&lt;/b&gt;, 100"));
    const QList<VeskArg> started = events.of(QStringLiteral("conference_started"), own).value(0);
    QCOMPARE(started.value(0).toString(), QStringLiteral("5.100.30"));
    // For a conference started by an incoming message, the id is "5.100.30" and the member list is
    // the other recipient followed by the sender.
    QCOMPARE(started.value(4).toStringList(), (QStringList {"100", "30"}));
    QCOMPARE(events.texts(QStringLiteral("conference_message_received"), own, 2),
             (QStringList {"first", "second", "third"}));
    QCOMPARE(events.of(QStringLiteral("conference_message_received"), own).constFirst().at(1).toString(),
             QStringLiteral("30"));
    QCOMPARE(events.of(QStringLiteral("conference_message_received"), own).constFirst().at(3).toString(),
             QStringLiteral("02011970000000"));
    const QStringList order = events.order().filter(QStringLiteral("conference"));
    // conference_started is the first conference event, so the held messages are only delivered
    // after the conference exists.
    QCOMPARE(order.first(), QStringLiteral("conference_started"));
}

void TestGaduMessages::declinedConference()
{
    World world;
    Events events;
    VeskAccountConnection *own = loggedInFive(world);
    QVERIFY(own);
    const int connection = connectionOf(world, 5);
    VeskScriptedModals modals;
    // The answer No is scripted. A later message of the same conference must then be dropped
    // without a second question.
    modals.enqueue(VeskScriptedModals::press(QMessageBox::No));
    world.server.inject(connection, 0x2e, incoming(30, "first", "first", recipientsBlock({100})));
    QTRY_COMPARE(modals.seen.size(), 1);
    // From 100 naming 30: the same members as the declined conference, in the other direction, so
    // it counts as that conference.
    world.server.inject(connection, 0x2e, incoming(100, "later", "later", recipientsBlock({30})));
    QVERIFY(settle(world, events, own, 5));
    QCOMPARE(modals.seen.size(), 1);
    QCOMPARE(modals.unexpected, 0);
    QVERIFY(events.of(QStringLiteral("conference_started"), own).isEmpty());
    QVERIFY(events.of(QStringLiteral("conference_message_received"), own).isEmpty());
}

void TestGaduMessages::conferenceInRoster_data()
{
    QTest::addColumn<bool>("autoAccept");
    QTest::newRow("accepted by the roster") << true;
    QTest::newRow("setting off") << false;
}

void TestGaduMessages::conferenceInRoster()
{
    QFETCH(bool, autoAccept);
    World world;
    Events events;
    VeskAccountConnection *own = loggedInFive(world);
    QVERIFY(own);
    setChecked(own, QStringLiteral("auto_accept_conference_in_roster"), autoAccept);
    // Items of other owners or kinds, or for other conferences, accept nothing.
    const QStringList buddies {"5", "gadu", "100", "30"};
    const QString group = QStringLiteral("Conferences");
    const QString gui = QStringLiteral("__VeskPluginGui");
    const QString sub = QStringLiteral("conference");
    const QString key = QStringLiteral("buddies");
    // The fourth argument names the item's owner. Items owned by "listener" rather than the plugin
    // GUI do not count.
    QVERIFY(world.roster->addCustom("other owner", group, sub, "listener", {{key, VeskArg(buddies)}}, {}, {}, {})
                .isValid());
    QVERIFY(world.roster->addCustom("other kind", group, "note", gui, {{key, VeskArg(buddies)}}, {}, {}, {}).isValid());
    QVERIFY(world.roster
                ->addCustom("other conference", group, sub, gui, {{key, VeskArg(QStringList {"5", "gadu", "100"})}}, {},
                            {}, {})
                .isValid());
    QVERIFY(world.roster
                ->addCustom("other protocol", group, sub, gui, {{key, VeskArg(QStringList {"5", "xmpp", "100", "30"})}},
                            {}, {}, {})
                .isValid());
    if (autoAccept) {
        // Without the matching item the question comes.
        VeskScriptedModals modals;
        modals.enqueue(VeskScriptedModals::press(QMessageBox::No));
        world.server.inject(connectionOf(world, 5), 0x2e, incoming(31, "no", "no", recipientsBlock({100})));
        QTRY_COMPARE(modals.seen.size(), 1);
    }
    // This item matches the conference of 5, 30 and 100, which the message below belongs to.
    QVERIFY(world.roster->addCustom("ours", group, sub, gui, {{key, VeskArg(buddies)}}, {}, {}, {}).isValid());
    VeskScriptedModals modals;
    if (!autoAccept)
        modals.enqueue(VeskScriptedModals::press(QMessageBox::No));
    world.server.inject(connectionOf(world, 5), 0x2e, incoming(30, "hi", "hi", recipientsBlock({100})));
    QVERIFY(settle(world, events, own, 5));
    // With the setting on, the matching item starts the conference without asking. With it off,
    // the question comes and No drops the message.
    QTRY_COMPARE(modals.seen.size(), autoAccept ? 0 : 1);
    QCOMPARE(events.texts(QStringLiteral("conference_message_received"), own, 2),
             autoAccept ? QStringList {"hi"} : QStringList());
    QCOMPARE(events.order().filter(QStringLiteral("conference")),
             autoAccept ? (QStringList {"conference_started", "conference_message_received"}) : QStringList());
}

void TestGaduMessages::leftConferenceReopens()
{
    World world;
    Events events;
    VeskAccountConnection *own = loggedInFive(world);
    QVERIFY(own);
    VeskScriptedModals modals;
    modals.enqueue(VeskScriptedModals::press(QMessageBox::Yes));
    const int connection = connectionOf(world, 5);
    world.server.inject(connection, 0x2e, incoming(30, "one", "one", recipientsBlock({100})));
    QTRY_COMPARE(events.of(QStringLiteral("conference_message_received"), own).size(), 1);
    // Leaving removes the conference, but the earlier Yes still counts. The next message restarts
    // it with a second conference_started and no new question.
    world.protocol->leaveConference(own, QStringLiteral("5.100.30"));
    world.server.inject(connection, 0x2e, incoming(30, "two", "two", recipientsBlock({100})));
    QTRY_COMPARE(events.of(QStringLiteral("conference_message_received"), own).size(), 2);
    QCOMPARE(events.of(QStringLiteral("conference_started"), own).size(), 2);
    QCOMPARE(modals.seen.size(), 1);
    QCOMPARE(modals.unexpected, 0);
}

// Fifty new conferences from a stranger, forty-nine of them while the first question is
// open: one question at a time, never one inside another, no more asked than the queue
// holds after the open one; the conference of the open question keeps at most its cap of
// messages, delivered in order after Yes.
void TestGaduMessages::fiftyConferencesAskAtMostEightOneAtATime()
{
    World world;
    Events events;
    VeskAccountConnection *own = loggedInFive(world);
    QVERIFY(own);
    const int connection = connectionOf(world, 5);
    // The cap on messages held for a conference while its question is open. The total delivered
    // after Yes must equal it, with the first message included.
    const int held = VeskGaduAccountSession::maxHeldConferenceMessages;
    VeskScriptedModals modals;
    bool settled = false;
    for (int i = 0; i < 50; ++i) {
        // One answer is enqueued per possible question. Only the first does anything besides
        // answering: while its dialog is open it floods the session. It sends 49 new conferences
        // (members 1001 to 1049) and held + 20 more messages for the conference being asked about
        // (member 1000), then settles so all of them are read before Yes.
        modals.enqueue([&, i](QDialog *dialog) {
            if (i == 0) {
                for (quint32 c = 1; c < 50; ++c)
                    world.server.inject(connection, 0x2e, incoming(30, "hi", "hi", recipientsBlock({1000 + c})));
                for (int m = 0; m < held + 20; ++m)
                    world.server.inject(connection, 0x2e, incoming(30, "more", "more", recipientsBlock({1000})));
                settled = settle(world, events, own, 5);
            }
            // The first question gets Yes and every later one gets No. Unused answers stay in the
            // queue, which is why there are fifty of them.
            return VeskScriptedModals::press(i == 0 ? QMessageBox::Yes : QMessageBox::No)(dialog);
        });
    }
    world.server.inject(connection, 0x2e, incoming(30, "hi", "hi", recipientsBlock({1000})));
    // Questions asked are the open one plus what the queue could hold; the rest of the 49
    // conferences are never asked about.
    QTRY_COMPARE(modals.seen.size(), VeskGaduAccountSession::maxQueuedConferences + 1);
    QTRY_COMPARE(world.protocol->session(own)->queuedQuestionCount(), 0);
    QVERIFY(settled);
    // A depth of one means no question was ever opened from inside another.
    QCOMPARE(modals.deepest, 1);
    QCOMPARE(modals.unexpected, 0);
    QCOMPARE(events.of(QStringLiteral("conference_message_received"), own).size(), held);
    QCOMPARE(events.of(QStringLiteral("conference_started"), own).size(), 1);
    QCOMPARE(events.of(QStringLiteral("conference_started"), own).constFirst().at(0).toString(),
             QStringLiteral("5.1000.30"));
    const QStringList texts = events.texts(QStringLiteral("conference_message_received"), own, 2);
    QCOMPARE(texts.first(), QStringLiteral("hi"));
    // The held messages are the first "hi" followed by held - 1 of the held + 20 "more" messages.
    // Everything past the cap is dropped.
    QCOMPARE(texts.count(QStringLiteral("more")), held - 1);
}

// A picture of exactly the limit goes from A to B in 138 parts and arrives byte for byte.
void TestGaduMessages::pictureTravels()
{
    World world;
    Events events;
    world.server.addAccount(uinB, "b");
    VeskAccountConnection *a = world.addAccount();
    VeskAccountConnection *b = world.addAccount(uinB, "b");
    QVERIFY(world.logIn(a));
    QVERIFY(world.logIn(b));
    const VeskPresence offline = world.protocol->createPresenceWithFlag(VeskPresence::Unavailable, QString());
    world.roster->addContact(a, QStringLiteral("5353"), QString(), offline, QString(), QString(), {});
    QTemporaryDir dir;
    // 261120 bytes is 255 × 1024, the 255 KB limit named in the size-limit texts. Random bytes
    // with the fixed prefix are not an image, so the stored name keeps its .bin ending.
    const QByteArray bytes = randomBytes(261120);
    QFile file(dir.filePath(QStringLiteral("big.bin")));
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    file.close();
    QList<VeskArg> args {VeskArg(VeskBuddy(world.contact(a, QStringLiteral("5353")))), VeskArg(file.fileName())};
    world.protocol->sendPictureAction(args);
    // The sender reports the picture as a message of the form image>path<image, with the local
    // path given to the action.
    QCOMPARE(events.texts(QStringLiteral("message_sent"), a), QStringList {"image>" + file.fileName() + "<image"});
    QTRY_COMPARE(events.of(QStringLiteral("message_received"), b).size(), 1);
    const quint32 crc = veskGaduCrc32(bytes);
    // Received pictures are stored in the picture folder as the checksum in eight zero-padded
    // lowercase hex digits, an underscore and the name. A checksum of 0x1a2b would give
    // "00001a2b_big.bin".
    const QString stored = world.protocol->pictureFolder() + QStringLiteral("%1_big.bin").arg(crc, 8, 16, QChar('0'));
    QCOMPARE(events.texts(QStringLiteral("message_received"), b), QStringList {"image>" + stored + "<image"});
    QCOMPARE(events.of(QStringLiteral("message_received"), b).constFirst().at(0).toString(), QStringLiteral("4242"));
    QFile received(stored);
    QVERIFY(received.open(QIODevice::ReadOnly));
    QCOMPARE(received.readAll(), bytes);
    // 138 payloads of kind 0x0b leave the sending account for this picture. Together they carry
    // all 261120 bytes.
    QCOMPARE(world.payloads(connectionOf(world, ownUin), 0x0b).size(), 138);
}

void TestGaduMessages::pictureChooser_data()
{
    QTest::addColumn<bool>("chosen");
    QTest::newRow("chosen") << true;
    QTest::newRow("cancelled") << false;
}

// With the contact alone the user picks the file; the chooser hands path and contact on.
void TestGaduMessages::pictureChooser()
{
    QFETCH(bool, chosen);
    World world;
    Events events;
    VeskAccountConnection *a = world.addAccount();
    QVERIFY(world.logIn(a));
    const VeskPresence offline = world.protocol->createPresenceWithFlag(VeskPresence::Unavailable, QString());
    world.roster->addContact(a, QStringLiteral("5353"), QString(), offline, QString(), QString(), {});
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("p.png")));
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(pngBytes()) > 0);
    file.close();
    VeskScriptedModals modals;
    // The dialog is answered by choosing the file, or by cancelling it. Cancelling sends nothing
    // and reports nothing.
    modals.enqueue(chosen ? VeskScriptedModals::choose({file.fileName()}) : VeskScriptedModals::cancel());
    QList<VeskArg> args {VeskArg(VeskBuddy(world.contact(a, QStringLiteral("5353"))))};
    // With only the contact given, the action opens the file chooser synchronously, so the checks
    // that follow need no waiting.
    world.protocol->sendPictureAction(args);
    QCOMPARE(modals.seen.size(), 1);
    QCOMPARE(modals.seen.first().title, QStringLiteral("Choose image"));
    QCOMPARE(events.texts(QStringLiteral("message_sent"), a),
             chosen ? QStringList {"image>" + file.fileName() + "<image"} : QStringList());
    // Any other number of arguments does nothing.
    QList<VeskArg> three {args.first(), VeskArg(file.fileName()), VeskArg(file.fileName())};
    // Three arguments neither open a dialog nor send. The count stays at what the chosen row
    // produced, and no unexpected dialog is recorded.
    world.protocol->sendPictureAction(three);
    QCOMPARE(events.of(QStringLiteral("message_sent"), a).size(), chosen ? 1 : 0);
    QCOMPARE(modals.unexpected, 0);
}

void TestGaduMessages::pictureSizeLimit_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("text");
    // The sizes in the warning are whole kilobytes rounded down. 261121 / 1024 is just over 255
    // and 300000 / 1024 is about 292.97, so both print their floor.
    QTest::newRow("one byte over") << 261121
                                   << QStringLiteral("Maximum image size is 255 KB, this image size is 255 KB");
    QTest::newRow("300000 bytes") << 300000
                                  << QStringLiteral("Maximum image size is 255 KB, this image size is 292 KB");
}

void TestGaduMessages::pictureSizeLimit()
{
    QFETCH(int, size);
    QFETCH(QString, text);
    World world;
    Events events;
    VeskAccountConnection *a = world.addAccount();
    QVERIFY(world.logIn(a));
    const VeskPresence offline = world.protocol->createPresenceWithFlag(VeskPresence::Unavailable, QString());
    world.roster->addContact(a, QStringLiteral("5353"), QString(), offline, QString(), QString(), {});
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("big.bin")));
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(QByteArray(size, 'x')) == size);
    file.close();
    VeskScriptedModals modals;
    // The warning is closed with Close. Pressing it must leave nothing sent.
    modals.enqueue(VeskScriptedModals::press(QMessageBox::Close));
    // Settling before counting frames keeps frames already in flight from being counted as sent by
    // the picture.
    QVERIFY(settle(world, events, a, ownUin));
    const int framesBefore = world.server.frames(connectionOf(world, ownUin)).size();
    // sendPicture takes the file first and the contact second, the opposite order of
    // sendPictureAction.
    QList<VeskArg> args {VeskArg(file.fileName()), VeskArg(VeskBuddy(world.contact(a, QStringLiteral("5353"))))};
    world.protocol->sendPicture(args);
    QCOMPARE(modals.seen.size(), 1);
    QCOMPARE(modals.seen.first().title, QStringLiteral("size limit"));
    QCOMPARE(modals.seen.first().text, text);
    QVERIFY(settle(world, events, a, ownUin));
    QCOMPARE(world.server.frames(connectionOf(world, ownUin)).size(), framesBefore);
    QVERIFY(events.of(QStringLiteral("message_sent"), a).isEmpty());
}

void TestGaduMessages::pictureNames_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("png");
    QTest::addColumn<QString>("stored");
    // Each row gives the name as sent, whether the data is a PNG, and the name expected after the
    // checksum prefix. Folder parts are cut off with either slash. A name of ".." or an empty name
    // becomes "picture". PNG data gets ".png" appended unless the name already carries the
    // lower-case ".jpg" marker. Control characters are removed, and a 300-character name is cut to
    // 100.
    QTest::newRow("folders climbed") << QByteArray("..\\..\\x") << false << QStringLiteral("x");
    QTest::newRow("slashes") << QByteArray("../../etc/y.png") << true << QStringLiteral("y.png");
    QTest::newRow("dot dot") << QByteArray("..") << false << QStringLiteral("picture");
    QTest::newRow("empty") << QByteArray() << true << QStringLiteral("picture.png");
    QTest::newRow("upper-case marker") << QByteArray("photo.JPG") << true << QStringLiteral("photo.JPG.png");
    QTest::newRow("marker kept") << QByteArray("a.jpg.x") << true << QStringLiteral("a.jpg.x");
    QTest::newRow("control characters") << QByteArray("a\x01\x1b"
                                                      "b")
                                        << false << QStringLiteral("ab");
    QTest::newRow("long") << QByteArray(300, 'n') << false << QString(100, QChar('n'));
}

// Received names stay inside the picture folder, under the picture's checksum.
void TestGaduMessages::pictureNames()
{
    QFETCH(QByteArray, name);
    QFETCH(bool, png);
    QFETCH(QString, stored);
    World world;
    Events events;
    VeskAccountConnection *b = world.addAccount();
    QVERIFY(world.logIn(b));
    const QByteArray data = png ? pngBytes() : QByteArray("plain text, no picture\n").repeated(4);
    const quint32 crc = veskGaduCrc32(data);
    const int connection = connectionOf(world, ownUin);
    // A picture is only taken after it was announced. The announcement makes the account send a
    // request, which is checked before the data is injected.
    world.server.inject(connection, 0x2e, pictureReference(uinC, quint32(data.size()), crc));
    QTRY_COMPARE(world.payloads(connection, 0x0b).size(), 1);
    const QByteArray request = world.payloads(connection, 0x0b).constFirst();
    QCOMPARE(word(request, 0), uinC);
    // The request's first word is the peer asked. From byte 13 on it carries 0x04 with the size
    // and checksum from the announcement.
    QCOMPARE(request.mid(13), QByteArray(1, '\x04') + le32(quint32(data.size())) + le32(crc));
    world.server.inject(connection, 0x2e, incoming(uinC, "", "", pictureData(name, data, crc)));
    QTRY_COMPARE(events.of(QStringLiteral("message_received"), b).size(), 1);
    const QString path = world.protocol->pictureFolder() + QStringLiteral("%1_").arg(crc, 8, 16, QChar('0')) + stored;
    QCOMPARE(events.texts(QStringLiteral("message_received"), b), QStringList {"image>" + path + "<image"});
    // Hidden files are listed too, so a name that reduced to a dot file or landed outside the
    // checksum name would show up here. Exactly one file, the expected one, is in the folder.
    QCOMPARE(QDir(world.protocol->pictureFolder()).entryList(QDir::Files | QDir::Hidden),
             QStringList {QFileInfo(path).fileName()});
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), data);
}

void TestGaduMessages::sameNameFromTwoPeers()
{
    World world;
    Events events;
    world.server.addAccount(uinB, "b");
    world.server.addAccount(uinC, "c");
    VeskAccountConnection *a = world.addAccount();
    VeskAccountConnection *b = world.addAccount(uinB, "b");
    VeskAccountConnection *c = world.addAccount(uinC, "c");
    QVERIFY(world.logIn(a) && world.logIn(b) && world.logIn(c));
    const VeskPresence offline = world.protocol->createPresenceWithFlag(VeskPresence::Unavailable, QString());
    world.roster->addContact(a, QStringLiteral("5353"), QString(), offline, QString(), QString(), {});
    world.roster->addContact(c, QStringLiteral("5353"), QString(), offline, QString(), QString(), {});
    QTemporaryDir dirA, dirC;
    QList<QByteArray> contents;
    // Both senders send a file named a.png with different random contents to the same recipient.
    // The checksum prefix gives each its own stored file, so neither overwrites the other.
    for (auto sender : {qMakePair(a, &dirA), qMakePair(c, &dirC)}) {
        contents << randomBytes(3000);
        QFile file(sender.second->filePath(QStringLiteral("a.png")));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(contents.last()) == 3000);
        file.close();
        QList<VeskArg> args {VeskArg(file.fileName()),
                             VeskArg(VeskBuddy(world.contact(sender.first, QStringLiteral("5353"))))};
        world.protocol->sendPicture(args);
    }
    QTRY_COMPARE(events.of(QStringLiteral("message_received"), b).size(), 2);
    QDir folder(world.protocol->pictureFolder());
    // Two files, one per sender. The loop below finds each under its own checksum with its own
    // bytes.
    QCOMPARE(folder.entryList(QDir::Files).size(), 2);
    for (const QByteArray &content : qAsConst(contents)) {
        QFile file(folder.filePath(QStringLiteral("%1_a.png").arg(veskGaduCrc32(content), 8, 16, QChar('0'))));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), content);
    }
}

void TestGaduMessages::unaskedOrWrongPictureData()
{
    World world;
    Events events;
    VeskAccountConnection *b = world.addAccount();
    QVERIFY(world.logIn(b));
    const int connection = connectionOf(world, ownUin);
    const QByteArray data = pngBytes();
    const quint32 crc = veskGaduCrc32(data);
    // Nobody asked for it.
    world.server.inject(connection, 0x2e, incoming(uinC, "", "", pictureData("p.png", data, crc)));
    // Asked for, but other bytes come under the checksum; then the same from another peer.
    world.server.inject(connection, 0x2e, pictureReference(uinC, quint32(data.size()), crc));
    QByteArray wrong = data;
    // Flipping the lowest bit of the last byte keeps the size but breaks the checksum, so the data
    // no longer matches what was announced.
    wrong[wrong.size() - 1] = char(wrong.at(wrong.size() - 1) ^ 1);
    world.server.inject(connection, 0x2e, incoming(uinC, "", "", pictureData("p.png", wrong, crc)));
    // The correct bytes, but from uinB, who was not asked. Data is only taken from the peer the
    // request went to.
    world.server.inject(connection, 0x2e, incoming(uinB, "", "", pictureData("p.png", data, crc)));
    // References too large, empty, or beyond sixteen pending are not requested.
    world.server.inject(connection, 0x2e, pictureReference(uinC, 1024 * 1024 + 1, 7));
    world.server.inject(connection, 0x2e, pictureReference(uinC, 0, 7));
    // Twenty more announcements arrive after the one for the real data. Requests stop at sixteen
    // in total, and sixteen stay pending.
    for (quint32 i = 0; i < 20; ++i)
        world.server.inject(connection, 0x2e, pictureReference(uinC, 100 + i, i));
    QVERIFY(settle(world, events, b, ownUin));
    QVERIFY(events.of(QStringLiteral("message_received"), b).isEmpty());
    QVERIFY(!QDir(world.protocol->pictureFolder()).exists()
            || QDir(world.protocol->pictureFolder()).entryList(QDir::Files).isEmpty());
    // The sixteen requests are written after the account handles the frames, so their count is
    // waited for rather than compared at once.
    QTRY_COMPARE(world.payloads(connection, 0x0b).size(), 16);
    QCOMPARE(world.protocol->session(b)->pendingPictureCount(), 16);
}

// A picture's bytes go only to the peer it was sent to.
void TestGaduMessages::requestsOnlyFromTheRecipient()
{
    World world;
    Events events;
    world.server.addAccount(uinB, "b");
    VeskAccountConnection *a = world.addAccount();
    VeskAccountConnection *b = world.addAccount(uinB, "b");
    QVERIFY(world.logIn(a) && world.logIn(b));
    const VeskPresence offline = world.protocol->createPresenceWithFlag(VeskPresence::Unavailable, QString());
    world.roster->addContact(a, QStringLiteral("5353"), QString(), offline, QString(), QString(), {});
    QTemporaryDir dir;
    const QByteArray bytes = pngBytes();
    QFile file(dir.filePath(QStringLiteral("p.png")));
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    file.close();
    QList<VeskArg> args {VeskArg(VeskBuddy(world.contact(a, QStringLiteral("5353")))), VeskArg(file.fileName())};
    world.protocol->sendPictureAction(args);
    QTRY_COMPARE(events.of(QStringLiteral("message_received"), b).size(), 1);
    const int fromA = connectionOf(world, ownUin);
    QCOMPARE(world.payloads(fromA, 0x0b).size(), 1);
    const quint32 crc = veskGaduCrc32(bytes);
    // A request as a third peer would send it: 0x04, the size and the checksum of the picture A
    // sent to B. It arrives at A from uinC, to whom nothing was sent.
    world.server.inject(fromA, 0x2e,
                        incoming(uinC, "", "", QByteArray(1, '\x04') + le32(quint32(bytes.size())) + le32(crc)));
    // The same request from a third account is not answered.
    QVERIFY(settle(world, events, a, ownUin));
    // Still one 0x0b payload from A, so A sent no bytes to uinC.
    QCOMPARE(world.payloads(fromA, 0x0b).size(), 1);
}

// Sixteen announcements that never deliver hold their requests only for a while: a
// seventeenth is not requested at first, and is once the sixteen have expired.
void TestGaduMessages::seventeenthPictureRequestedOnceSixteenDeadOnesExpire()
{
    // The requests' minute becomes three seconds.
    VeskTimeScale::setFactor(0.05);
    // The factor takes effect for objects made after it, so it is set before the World and its
    // session exist.
    World world;
    Events events;
    VeskAccountConnection *b = world.addAccount();
    QVERIFY(world.logIn(b));
    const int connection = connectionOf(world, ownUin);
    for (quint32 i = 0; i < 16; ++i)
        world.server.inject(connection, 0x2e, pictureReference(uinC, 100 + i, i));
    // The seventeenth announcement arrives while sixteen requests are pending and is not requested
    // yet.
    world.server.inject(connection, 0x2e, pictureReference(uinC, 500, 77));
    QVERIFY(settle(world, events, b, ownUin));
    // All the account wrote so far has reached the server once its typing notice has.
    world.protocol->sendTypingNotify(b, QStringLiteral("99"), VeskProtocol::TypingStarted, QString());
    QTRY_COMPARE(world.payloads(connection, 0x59).size(), 1);
    QCOMPARE(world.payloads(connection, 0x0b).size(), 16);
    // Sixteen requests that never get data expire; at the scaled timer this takes a few seconds,
    // well within fifteen.
    QTRY_COMPARE_WITH_TIMEOUT(world.protocol->session(b)->pendingPictureCount(), 0, 15000);
    // The same announcement sent again is now requested, as the seventeenth request, with size 500
    // and checksum 77 at its tail.
    world.server.inject(connection, 0x2e, pictureReference(uinC, 500, 77));
    QTRY_COMPARE(world.payloads(connection, 0x0b).size(), 17);
    QCOMPARE(world.payloads(connection, 0x0b).constLast().mid(13), QByteArray(1, '\x04') + le32(500) + le32(77));
    // Its data is taken.
    const QByteArray data = pngBytes();
    const quint32 crc = veskGaduCrc32(data);
    // A fresh announcement with real data, followed by the data, shows the account still takes
    // pictures after the expiry.
    world.server.inject(connection, 0x2e, pictureReference(uinC, quint32(data.size()), crc));
    world.server.inject(connection, 0x2e, incoming(uinC, "", "", pictureData("late.png", data, crc)));
    QTRY_COMPARE(events.of(QStringLiteral("message_received"), b).size(), 1);
}

VESK_TEST_MAIN(TestGaduMessages)
#include "tst_gadumessages.moc"
