/*
 * Tests that VeskHeldMessage can take a bus argument list out of use and later emit it again as a
 * received or sent message, as seen by a recorder on the bus. Each test starts with a new profile,
 * an account list holding one account, and a recorder connected to the "Test" owner's two message
 * signals. Cleanup tears these down and deletes the account and plug-in manager singletons, so the
 * next init starts empty. The tests cover blanking in place, the list shape that counts as a
 * message, time stamps fixed when a message is held, delivery only through listed accounts, and
 * how send tickets nest around a delivery.
 */
#include "vesktest.h"

#include "veskaccountconnection.h"
#include "veskaccountmanager.h"
#include "veskaccountmanager_p.h"
#include "veskbusrecorder.h"
#include "veskheldmessage.h"
#include "veskpluginmanager.h"
#include "veskprofilefixture.h"
#include "vesksendticket.h"
#include "vesktestaccounts.h"
#include "vesktestprotocol.h"

#include <memory>

class TestHeldMessage : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void holdingBlanksTheBusList();
    void deliveredAsItArrived_data();
    void deliveredAsItArrived();
    void deliveredWithTheTimeItCame();
    void onlyMessagesAreDelivered();
    void onlyThroughListedAccounts();
    void sendTickets();

private:
    std::unique_ptr<VeskProfileFixture> m_profile;
    std::unique_ptr<VeskTestAccounts> m_accounts;
    // Logs every call it receives. Deliveries of message_received are logged under "Listener" and
    // those of message_sent under "Listener/2".
    std::unique_ptr<VeskBusRecorder> m_listener;
    // Taken from m_accounts in init. Held messages and logged calls are compared against this
    // pointer.
    VeskAccountConnection *m_account = nullptr;
};

void TestHeldMessage::init()
{
    m_profile = std::make_unique<VeskProfileFixture>();
    m_accounts = std::make_unique<VeskTestAccounts>();
    m_account = m_accounts->add(QStringLiteral("me@host"));
    m_listener = std::make_unique<VeskBusRecorder>(QStringLiteral("Listener"));
    m_listener->enterTable();
    QVERIFY(m_listener->connectTo(QStringLiteral("Test"), QStringLiteral("message_received")));
    // The extra true argument gives this connection its own receiver name, "Listener/2", which the
    // "sent" data row expects.
    QVERIFY(m_listener->connectTo(QStringLiteral("Test"), QStringLiteral("message_sent"), true));
}

void TestHeldMessage::cleanup()
{
    // The recorder leaves the bus table before it and the accounts are destroyed. The manager
    // singletons are deleted directly so the next init builds new ones, and the profile goes last.
    m_listener->leaveTable();
    m_listener.reset();
    m_accounts.reset();
    delete VeskAccountManagerPrivate::amInstance;
    delete VeskPluginManager::instance;
    m_profile.reset();
}

void TestHeldMessage::holdingBlanksTheBusList()
{
    QList<VeskArg> args {VeskArg(m_account), VeskArg("ann@host"), VeskArg("hi"), VeskArg(7)};
    QVERIFY(!VeskHeldMessage::isBlanked(args));
    // Holding blanks the caller's list in place without shrinking it, while the held copy keeps
    // the original values, such as the integer 7 at index 3.
    const VeskHeldMessage held = VeskHeldMessage::hold(QStringLiteral("typing_notify"), args);
    QVERIFY(VeskHeldMessage::isBlanked(args));
    QCOMPARE(args.size(), 4);
    QCOMPARE(held.signal(), QStringLiteral("typing_notify"));
    QCOMPARE(held.party(), QStringLiteral("ann@host"));
    QCOMPARE(held.text(), QStringLiteral("hi"));
    QCOMPARE(held.arguments().at(3).toInt(), 7);
    QCOMPARE(held.account(), m_account);

    QList<VeskArg> typing {VeskArg(m_account), VeskArg("ann@host"), VeskArg(0)};
    // When the third argument is not text (here the integer 0), text() comes back empty.
    QCOMPARE(VeskHeldMessage::hold(QStringLiteral("typing_notify"), typing).text(), QString());
    QList<VeskArg> alone {VeskArg(m_account)};
    // A list holding only the account is not blanked: its size stays 1 and isBlanked stays false.
    VeskHeldMessage::blank(alone);
    QCOMPARE(alone.size(), 1);
    QVERIFY(!VeskHeldMessage::isBlanked(alone));
}

void TestHeldMessage::deliveredAsItArrived_data()
{
    QTest::addColumn<QString>("signal");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QString>("receiver");
    // After the account, a received message carries five strings: party, text, stamp and two more.
    // A sent message carries three.
    QTest::newRow("received") << "message_received" << QStringList({"ann@host", "hi", "01022026101112", "res", "x"})
                              << "Listener";
    QTest::newRow("sent") << "message_sent" << QStringList({"ann@host", "hi", "res"}) << "Listener/2";
}

void TestHeldMessage::deliveredAsItArrived()
{
    QFETCH(QString, signal);
    QFETCH(QStringList, texts);
    QFETCH(QString, receiver);
    QList<VeskArg> args {VeskArg(m_account)};
    for (const QString &text : texts)
        args << VeskArg(text);
    const VeskHeldMessage held = VeskHeldMessage::hold(signal, args);
    QVERIFY(held.isMessage());
    // The replacement text takes the place of argument 2. Every other argument is delivered as it
    // was held.
    QVERIFY(held.deliver(QStringLiteral("new text")));
    QCOMPARE(m_listener->log->size(), 1);
    const VeskBusRecorder::Call call = m_listener->log->first();
    QCOMPARE(call.receiver, receiver);
    QCOMPARE(call.args.at(0).toAccount(), m_account);
    // Argument 0 is the account, so texts[1] lines up with argument 2, the message text.
    texts[1] = QStringLiteral("new text");
    QStringList delivered;
    for (int i = 1; i < call.args.size(); ++i)
        delivered << call.args.at(i).toString();
    QCOMPARE(delivered, texts);
}

// A message that came without a time stamp (as it happened) keeps the time it came, not
// the time of its release.
void TestHeldMessage::deliveredWithTheTimeItCame()
{
    // This is the format of the stamp argument at index 3.
    const QString format = QStringLiteral("ddMMyyyyHHmmss");
    QList<VeskArg> args {VeskArg(m_account), VeskArg("ann@host"), VeskArg("hi"), VeskArg(QString()), VeskArg("res"),
                         VeskArg(QString())};
    // Taking the time before and after the hold means a stamp made at hold time must match one of
    // the two seconds.
    const QDateTime before = QDateTime::currentDateTimeUtc();
    const VeskHeldMessage held = VeskHeldMessage::hold(QStringLiteral("message_received"), args);
    const QDateTime after = QDateTime::currentDateTimeUtc();
    // Released in a later second.
    QTRY_VERIFY(QDateTime::currentDateTimeUtc().toString(format) != after.toString(format));
    // QTRY_VERIFY waited for the formatted second to change, so a stamp made now would match
    // neither before nor after.
    QVERIFY(held.deliver());
    QCOMPARE(m_listener->log->size(), 1);
    const QString stamp = m_listener->log->first().args.at(3).toString();
    QVERIFY2(stamp == before.toString(format) || stamp == after.toString(format), qPrintable(stamp));

    // A stamp the protocol gave stays as it was.
    QList<VeskArg> offline {VeskArg(m_account), VeskArg("ann@host"), VeskArg("hi"), VeskArg("01022026101112"),
                            VeskArg("res"), VeskArg(QString())};
    // An already filled stamp at index 3 is passed through unchanged.
    QVERIFY(VeskHeldMessage::hold(QStringLiteral("message_received"), offline).deliver());
    QCOMPARE(m_listener->log->last().args.at(3).toString(), QStringLiteral("01022026101112"));
}

void TestHeldMessage::onlyMessagesAreDelivered()
{
    QList<VeskArg> alert {VeskArg(m_account), VeskArg("ann@host"), VeskArg("res")};
    const VeskHeldMessage held = VeskHeldMessage::hold(QStringLiteral("alert_received"), alert);
    QVERIFY(!held.isMessage());
    // The signal name decides: alert_received is not a message, so nothing is emitted.
    QVERIFY(!held.deliver());
    // A message list of the wrong shape is no message either.
    QList<VeskArg> cut {VeskArg(m_account), VeskArg("ann@host"), VeskArg("hi")};
    QVERIFY(!VeskHeldMessage::hold(QStringLiteral("message_received"), cut).deliver());
    // A default-constructed held message has no signal and delivers nothing.
    QVERIFY(!VeskHeldMessage().deliver());
    // None of the three failed deliveries reached the listener.
    QVERIFY(m_listener->log->isEmpty());
}

void TestHeldMessage::onlyThroughListedAccounts()
{
    VeskAccountConnection *other = m_accounts->add(QStringLiteral("work@host"));
    QList<VeskArg> args {VeskArg(m_account), VeskArg("ann@host"), VeskArg("hi"),
                         VeskArg(QString()), VeskArg(QString()),  VeskArg(QString())};
    const VeskHeldMessage held = VeskHeldMessage::hold(QStringLiteral("message_received"), args);
    // Once the held account is disabled, account() returns null and plain delivery fails.
    m_accounts->disable(m_account);
    QVERIFY(!held.account());
    QVERIFY(!held.deliver());
    QVERIFY(m_listener->log->isEmpty());
    // Through an account that is listed, for the same pair.
    QVERIFY(held.deliver(held.text(), other));
    QCOMPARE(m_listener->log->size(), 1);
    QCOMPARE(m_listener->log->first().args.at(0).toAccount(), other);
}

// The protocol base reports the send under way as it announces a sent message; a held
// message delivered later, even inside another send, reports nothing of that send.
void TestHeldMessage::sendTickets()
{
    const quint64 first = VeskSendTicket::issue();
    const quint64 second = VeskSendTicket::issue();
    // Each issued ticket is nonzero and differs from the last.
    QVERIFY(first && second != first);
    // Outside any Scope there is no current ticket.
    QCOMPARE(VeskSendTicket::current(), quint64(0));
    QList<VeskArg> args {VeskArg(m_account), VeskArg("ann@host"), VeskArg("hi"), VeskArg("res")};
    VeskHeldMessage held;
    {
        // A Scope makes its ticket current for its lifetime and restores the previous one when it
        // ends, as the checks at each closing brace show.
        const VeskSendTicket::Scope sending(first);
        m_accounts->protocol().messageSent(m_account, QStringLiteral("ann@host"), QStringLiteral("hi"), QString());
        // Announcing a sent message while first is current leaves first no longer waiting.
        QVERIFY(!VeskSendTicket::isWaiting(first));
        held = VeskHeldMessage::hold(QStringLiteral("message_sent"), args);
        {
            const VeskSendTicket::Scope inner(second);
            // The held delivery runs inside second's scope but does not touch second's waiting
            // state, as the check at the end shows.
            QVERIFY(held.deliver());
            QCOMPARE(VeskSendTicket::current(), second);
        }
        QCOMPARE(VeskSendTicket::current(), first);
    }
    QCOMPARE(VeskSendTicket::current(), quint64(0));
    // One entry comes from the protocol's messageSent and one from the held delivery.
    QCOMPARE(m_listener->log->size(), 2);
    QVERIFY(VeskSendTicket::isWaiting(second));
    // Only release clears the waiting state that the held delivery left in place.
    VeskSendTicket::release(second);
    QVERIFY(!VeskSendTicket::isWaiting(second));
}

VESK_TEST_MAIN(TestHeldMessage)
#include "tst_heldmessage.moc"
