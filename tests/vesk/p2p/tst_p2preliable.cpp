#include "veskconstrange.h"
#include "vesklossyudprelay.h"
#include "veskreliabletransfer.h"
#include "vesktest.h"
#include "vesktimescale.h"

#include <QDeadlineTimer>
#include <QUdpSocket>
#include <QtEndian>

#include <memory>

namespace {

using Segment = VeskReliableTransfer::Segment;

// Segment bytes as the peer's carrier delivers them (starting at seq), built from the
// wire layout by hand.
QByteArray wire(quint32 seq, quint32 ack, quint8 flags, quint16 window, const QByteArray &payload = QByteArray())
{
    QByteArray out(14, '\0');
    qToLittleEndian(seq, out.data());
    qToLittleEndian(ack, out.data() + 4);
    out[8] = char(flags);
    qToLittleEndian(window, out.data() + 10);
    qToLittleEndian(quint16(payload.size()), out.data() + 12);
    return out + payload;
}

QByteArray dataSegment(quint32 seq)
{
    return wire(seq, 1, 1, 0, QByteArray(4, char(seq)));
}

// A carried segment as the peer's carrier hands it on.
QByteArray delivered(const Segment &s)
{
    return wire(s.seq, s.ack, s.flags, s.window, s.payload);
}

QList<quint32> seqs(const QList<Segment> &segments)
{
    QList<quint32> out;
    for (const Segment &s : segments)
        out << s.seq;
    return out;
}

QList<quint32> range(quint32 first, quint32 last)
{
    QList<quint32> out;
    for (quint32 seq = first; seq <= last; ++seq)
        out << seq;
    return out;
}

// A transfer driven by hand: its carrier has no socket, so every datagram it is given
// stays in its queue for the test to read.
struct Driven
{
    Driven()
    {
        transfer.connected2();
        QObject::connect(&transfer, &VeskP2P::receiveData, [this](QByteArray &p) { delivered << p; });
    }
    void feed(const QByteArray &bytes)
    {
        QByteArray copy = bytes;
        transfer.receiveData2(copy);
    }
    void ticks(int count)
    {
        for (int i = 0; i < count; ++i)
            transfer.onTimer2();
    }
    // Segments handed to the carrier since the last call.
    QList<Segment> carried()
    {
        QList<Segment> out;
        const QQueue<QByteArray> &queue = transfer.carrier()->pendingDatagrams();
        for (int i = seen; i < queue.size(); ++i) {
            Segment segment;
            const QByteArray datagram = queue[i];
            if (datagram.size() >= 2 && datagram.at(0) == 8 && datagram.at(1) == 1
                && VeskReliableTransfer::parse(datagram.mid(2), &segment))
                out << segment;
        }
        seen = queue.size();
        return out;
    }

    VeskReliableTransfer transfer;
    QList<QByteArray> delivered;
    int seen = 0;
};

} // namespace

class TestP2PReliable : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { VeskTimeScale::setFactor(10000); }
    void sendCutsSegments();
    void acknowledgesFullWindow();
    void outOfOrderAdvancesOneStep();
    void acknowledgementReleasesWithoutResending();
    void shrunkWindowStillResends();
    void lossCostsAboutARoundTrip();
    void peerWindow_data();
    void peerWindow();
    void idleRoundsDisconnect();
    void lostLastAcknowledgementRepeated();
    void receiveBufferBounded();
    void laterSegmentsSurviveForcedAcknowledgement();
    void shortSegmentsDropped();
    void notConnectedDropsData();
    void lossyRelayTransfer();
};

void TestP2PReliable::sendCutsSegments()
{
    Driven d;
    QSignalSpy sent(&d.transfer, &VeskP2P::sentData);
    QByteArray data(2500, '\0');
    for (int i = 0; i < data.size(); ++i)
        data[i] = char(i % 251);
    d.transfer.send(data);
    QCOMPARE(sent.count(), 1);
    QCOMPARE(d.transfer.queuedSegments(), 3);
    d.ticks(1);
    const QList<Segment> segments = d.carried();
    QCOMPARE(segments.size(), 3);
    const int sizes[] = {1024, 1024, 452};
    int offset = 0;
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(segments[i].seq, quint32(i + 1));
        QCOMPARE(segments[i].flags, quint8(1));
        QCOMPARE(segments[i].window, quint16(0));
        QCOMPARE(segments[i].ack, quint32(1));
        QCOMPARE(segments[i].payload, data.mid(offset, sizes[i]));
        offset += sizes[i];
    }
}

void TestP2PReliable::acknowledgesFullWindow()
{
    Driven d;
    for (quint32 seq = 1; seq <= 15; ++seq)
        d.feed(dataSegment(seq));
    QVERIFY(d.carried().isEmpty());
    QVERIFY(d.delivered.isEmpty());
    d.feed(dataSegment(16));
    const QList<Segment> acks = d.carried();
    QCOMPARE(acks.size(), 1);
    QCOMPARE(acks[0].flags, quint8(2));
    QCOMPARE(acks[0].seq, quint32(0));
    QCOMPARE(acks[0].ack, quint32(17));
    QCOMPARE(acks[0].window, quint16(17));
    QCOMPARE(d.delivered.size(), 16);
    for (int i = 0; i < 16; ++i)
        QCOMPARE(d.delivered[i], QByteArray(4, char(i + 1)));
}

void TestP2PReliable::outOfOrderAdvancesOneStep()
{
    Driven d;
    d.feed(dataSegment(1));
    QCOMPARE(d.transfer.nextExpected(), 2u);
    d.feed(dataSegment(3));
    QCOMPARE(d.transfer.nextExpected(), 2u);
    d.feed(dataSegment(2));
    QCOMPARE(d.transfer.nextExpected(), 3u);
    d.feed(dataSegment(4));
    QCOMPARE(d.transfer.nextExpected(), 4u);
}

void TestP2PReliable::acknowledgementReleasesWithoutResending()
{
    Driven d;
    QByteArray data(20 * 1024, 'd');
    d.transfer.send(data);
    d.ticks(2); // a burst of 8 per tick, a window of 16
    QCOMPARE(seqs(d.carried()), range(1, 16));
    QSignalSpy sent(&d.transfer, &VeskP2P::sentData);
    d.feed(wire(0, 5, 2, 16));
    QCOMPARE(d.transfer.queuedSegments(), 16);
    QCOMPARE(sent.count(), 1);
    // Neither the acknowledgement nor its repetitions resend anything at once.
    for (int i = 0; i < 3; ++i)
        d.feed(wire(0, 5, 2, 16));
    QVERIFY(d.carried().isEmpty());
    // The freed room goes to new segments; then, with no answer, the time-out resends
    // from the first unacknowledged segment, once each and a burst per tick.
    d.ticks(1);
    QCOMPARE(seqs(d.carried()), range(17, 20));
    int waited = 0;
    QList<Segment> resent;
    while (resent.isEmpty() && waited < VeskReliableTransfer::resendRoundTicks) {
        d.ticks(1);
        ++waited;
        resent = d.carried();
    }
    QVERIFY(waited > 1);
    d.ticks(3);
    resent += d.carried();
    QCOMPARE(seqs(resent), range(5, 20));
    d.ticks(5);
    QVERIFY(d.carried().isEmpty());
    // An old acknowledgement changes nothing; one that releases more than the window
    // leaves nothing to resend.
    d.feed(wire(0, 3, 2, 16));
    d.ticks(1);
    QVERIFY(d.carried().isEmpty());
    d.feed(wire(0, 21, 2, 4));
    d.ticks(VeskReliableTransfer::resendRoundTicks);
    QCOMPARE(d.transfer.queuedSegments(), 0);
    QVERIFY(d.carried().isEmpty());
}

void TestP2PReliable::shrunkWindowStillResends()
{
    Driven d;
    QByteArray data(32 * 1024, 's');
    d.transfer.send(data);
    d.ticks(2);
    QCOMPARE(d.carried().size(), 16);
    // The receiver takes two and shrinks its window to 2 with 14 segments still in
    // flight: the window is over-full, not waiting for room, and the time-out still runs.
    d.feed(wire(0, 3, 2, 2));
    QList<Segment> resent;
    for (int tick = 0; tick < VeskReliableTransfer::resendRoundTicks && resent.isEmpty(); ++tick) {
        d.ticks(1);
        resent = d.carried();
    }
    QCOMPARE(seqs(resent), range(3, 4));
}

void TestP2PReliable::lossCostsAboutARoundTrip()
{
    // Two transfers joined by hand: data goes straight across, acknowledgements take
    // `delay` ticks back. Once the round trip is measured, a lost segment is resent a
    // few ticks after its window went out, not after the long resend round.
    const int delay = 6;
    Driven sender, receiver;
    QByteArray data(400 * 1024, '\0');
    for (int i = 0; i < data.size(); ++i)
        data[i] = char(i * 7 % 253);
    int offset = 0;
    auto feed = [&] {
        while (offset < data.size() && sender.transfer.queuedSegments() < sender.transfer.queueLimit()) {
            QByteArray piece = data.mid(offset, 16 * 1024);
            offset += piece.size();
            sender.transfer.send(piece);
        }
    };
    QObject::connect(&sender.transfer, &VeskP2P::sentData, feed);
    feed();
    QList<QPair<int, Segment>> acksOnTheWay;
    const quint32 lost = 300;
    bool lostOnce = false;
    int lostAt = -1;
    int resentAt = -1;
    int timeoutAtLoss = 0;
    for (int tick = 0; tick < 3000 && receiver.delivered.size() < 400; ++tick) {
        sender.ticks(1);
        for (const Segment &s : vesk_constRange(sender.carried())) {
            if (s.seq == lost && !lostOnce) {
                lostOnce = true;
                lostAt = tick;
                timeoutAtLoss = sender.transfer.resendTimeout();
                continue;
            }
            if (s.seq == lost && resentAt < 0)
                resentAt = tick;
            receiver.feed(delivered(s));
        }
        receiver.ticks(1);
        for (const Segment &ack : vesk_constRange(receiver.carried()))
            acksOnTheWay.append({tick + delay, ack});
        while (!acksOnTheWay.isEmpty() && acksOnTheWay.first().first <= tick)
            sender.feed(delivered(acksOnTheWay.takeFirst().second));
    }
    QVERIFY(lostOnce);
    QVERIFY(timeoutAtLoss > delay);
    QVERIFY(timeoutAtLoss <= delay + 4);
    QVERIFY(resentAt > lostAt);
    QVERIFY(resentAt - lostAt <= 2 * delay + 10);
    QCOMPARE(receiver.delivered.size(), 400);
    QCOMPARE(receiver.delivered.join(), data);
}

void TestP2PReliable::peerWindow_data()
{
    QTest::addColumn<int>("window");
    QTest::addColumn<int>("peerWindow");
    QTest::addColumn<int>("burst");
    QTest::addColumn<int>("queueLimit");
    QTest::newRow("0 changes nothing") << 0 << 16 << 8 << 16;
    QTest::newRow("2000 keeps the burst") << 2000 << 2000 << 8 << 4000;
    QTest::newRow("2") << 2 << 2 << 8 << 4;
    QTest::newRow("3") << 3 << 3 << 8 << 6;
    QTest::newRow("4") << 4 << 4 << 1 << 8;
    QTest::newRow("40") << 40 << 40 << 19 << 80;
}

void TestP2PReliable::peerWindow()
{
    QFETCH(int, window);
    Driven d;
    d.feed(wire(0, 1, 2, quint16(window)));
    QTEST(int(d.transfer.peerWindow()), "peerWindow");
    QTEST(d.transfer.burst(), "burst");
    QTEST(d.transfer.queueLimit(), "queueLimit");
}

void TestP2PReliable::idleRoundsDisconnect()
{
    Driven d;
    QSignalSpy down(&d.transfer, &VeskP2P::disconnected);
    QByteArray data(3 * 1024, 'i');
    d.transfer.send(data);
    d.ticks(1);
    QCOMPARE(d.carried().size(), 3);
    // Unanswered resends come further and further apart, up to one long round; the
    // twentieth such round without an answer ends the connection.
    QList<int> gaps;
    int sinceLast = 0;
    for (int tick = 0; tick < 40 * VeskReliableTransfer::resendRoundTicks && down.isEmpty(); ++tick) {
        d.ticks(1);
        ++sinceLast;
        const QList<Segment> resent = d.carried();
        if (!resent.isEmpty()) {
            QCOMPARE(seqs(resent), range(1, 3));
            gaps << sinceLast;
            sinceLast = 0;
        }
    }
    QCOMPARE(down.count(), 1);
    QVERIFY(!d.transfer.isConnected());
    QVERIFY(gaps.size() > 20);
    for (int i = 1; i < gaps.size(); ++i)
        QVERIFY(gaps[i] >= gaps[i - 1]);
    QCOMPARE(gaps.count(VeskReliableTransfer::resendRoundTicks), 20);
    QVERIFY(gaps.first() < VeskReliableTransfer::resendRoundTicks / 4);
    d.ticks(2000);
    QCOMPARE(down.count(), 1);
}

void TestP2PReliable::lostLastAcknowledgementRepeated()
{
    Driven sender, receiver;
    QByteArray data(2 * 1024, 'l');
    sender.transfer.send(data);
    sender.ticks(1);
    const QList<Segment> first = sender.carried();
    QCOMPARE(first.size(), 2);
    for (const Segment &s : first)
        receiver.feed(VeskReliableTransfer::encode(s.seq, s.ack, s.flags, s.window, s.payload).mid(1));
    // The receiver acknowledges after its delay; that acknowledgement is lost.
    receiver.ticks(30);
    QList<Segment> acks = receiver.carried();
    QCOMPARE(acks.size(), 1);
    QCOMPARE(acks[0].ack, 3u);
    QCOMPARE(receiver.delivered.size(), 2);

    // The sender's resend after its time-out is acknowledged again, and that ends the
    // resending.
    QSignalSpy down(&sender.transfer, &VeskP2P::disconnected);
    QList<Segment> resent;
    for (int tick = 0; tick < VeskReliableTransfer::resendRoundTicks && resent.isEmpty(); ++tick) {
        sender.ticks(1);
        resent = sender.carried();
    }
    QCOMPARE(seqs(resent), range(1, 2));
    for (const Segment &s : qAsConst(resent))
        receiver.feed(VeskReliableTransfer::encode(s.seq, s.ack, s.flags, s.window, s.payload).mid(1));
    receiver.ticks(30);
    acks = receiver.carried();
    QCOMPARE(acks.size(), 1);
    QCOMPARE(acks[0].ack, 3u);
    QCOMPARE(receiver.delivered.size(), 2);
    sender.feed(wire(0, acks[0].ack, 2, acks[0].window));
    QCOMPARE(sender.transfer.queuedSegments(), 0);
    sender.ticks(25 * 571);
    QCOMPARE(down.count(), 0);
    QVERIFY(sender.carried().isEmpty());
}

void TestP2PReliable::receiveBufferBounded()
{
    Driven d;
    d.feed(dataSegment(1 + 4096));
    d.feed(dataSegment(0xffffffffu));
    d.feed(dataSegment(1 + 4095));
    // Nothing far ahead was kept: filling the window delivers exactly 1..16.
    for (quint32 seq = 1; seq <= 16; ++seq)
        d.feed(dataSegment(seq));
    QCOMPARE(d.delivered.size(), 16);
    QCOMPARE(d.transfer.nextExpected(), 17u);
}

void TestP2PReliable::laterSegmentsSurviveForcedAcknowledgement()
{
    Driven d;
    d.feed(dataSegment(1));
    d.feed(dataSegment(3));
    d.ticks(30); // forced acknowledgement: delivers 1, keeps 3
    QCOMPARE(d.delivered.size(), 1);
    d.feed(dataSegment(1)); // an old resend repeats the acknowledgement...
    d.ticks(30);
    d.feed(dataSegment(2));
    d.feed(dataSegment(4));
    d.ticks(30);
    QCOMPARE(d.delivered.size(), 3);
    QCOMPARE(d.delivered[1], QByteArray(4, char(2)));
    QCOMPARE(d.delivered[2], QByteArray(4, char(3)));
}

void TestP2PReliable::shortSegmentsDropped()
{
    Driven d;
    for (int length = 0; length < 14; ++length)
        d.feed(wire(1, 1, 3, 16).left(length));
    d.ticks(30);
    QVERIFY(d.carried().isEmpty());
    QCOMPARE(d.transfer.nextExpected(), 1u);
    // A length field beyond the bytes present gives what is there.
    QByteArray longer = wire(1, 1, 1, 0, "abc");
    qToLittleEndian(quint16(900), longer.data() + 12);
    d.feed(longer);
    d.ticks(30);
    QCOMPARE(d.delivered, QList<QByteArray>() << QByteArray("abc"));
}

void TestP2PReliable::notConnectedDropsData()
{
    VeskReliableTransfer transfer;
    QSignalSpy sent(&transfer, &VeskP2P::sentData);
    QByteArray data("lost");
    transfer.send(data);
    QByteArray empty;
    transfer.connected2();
    transfer.send(empty);
    QCOMPARE(transfer.queuedSegments(), 0);
    QCOMPARE(sent.count(), 0);
}

void TestP2PReliable::lossyRelayTransfer()
{
    // Real timers stay idle; the loop below gives both ends their ticks (five transfer
    // ticks to one endpoint tick), so the resend time-outs pass as fast as the CPU allows.
    QUdpSocket socketA, socketB;
    QVERIFY(socketA.bind(QHostAddress::LocalHost, 0));
    QVERIFY(socketB.bind(QHostAddress::LocalHost, 0));
    VeskLossyUdpRelay relay(89);
    QVERIFY(relay.start(socketA.localPort(), socketB.localPort()));
    VeskReliableTransfer a, b;
    QSignalSpy aUp(&a, &VeskP2P::connected), bUp(&b, &VeskP2P::connected);
    a.init(&socketA, nullptr, nullptr);
    b.init(&socketB, nullptr, nullptr);
    a.connectTo(QHostAddress::LocalHost, relay.facingA(), 1);
    b.connectTo(QHostAddress::LocalHost, relay.facingB(), 1);
    int tick = 0;
    auto step = [&] {
        QCoreApplication::processEvents();
        a.onTimer2();
        b.onTimer2();
        if (++tick % 5 == 0) {
            a.carrier()->onTimer();
            b.carrier()->onTimer();
        }
    };
    QDeadlineTimer deadline(20000);
    while (aUp.count() + bUp.count() < 2 && !deadline.hasExpired())
        step();
    QCOMPARE(aUp.count() + bUp.count(), 2);

    VeskLossyUdpRelay::Faults faults;
    faults.loss = 0.05;
    faults.reorder = 0.05;
    faults.duplicate = 0.02;
    faults.maxDelayMsec = 3;
    relay.setFaults(faults);

    const int total = 8 * 1024 * 1024;
    QByteArray data(total, '\0');
    quint32 x = 12345;
    for (int i = 0; i < total; ++i) {
        x = x * 1103515245u + 12345u;
        data[i] = char(x >> 24);
    }
    QByteArray received;
    received.reserve(total);
    connect(&b, &VeskP2P::receiveData, [&](QByteArray &p) { received += p; });
    QSignalSpy down(&a, &VeskP2P::disconnected);
    // Fed in pieces as the queue drains, as a client would.
    int offset = 0;
    auto feed = [&] {
        while (offset < total && a.queuedSegments() < a.queueLimit()) {
            QByteArray piece = data.mid(offset, 64 * 1024);
            offset += piece.size();
            a.send(piece);
        }
    };
    connect(&a, &VeskP2P::sentData, feed);
    feed();
    deadline.setRemainingTime(120000);
    while (received.size() < total && down.isEmpty() && !deadline.hasExpired())
        step();
    QCOMPARE(received.size(), total);
    QVERIFY(received == data);
    QVERIFY(relay.dropped() > 0);
}

VESK_TEST_MAIN(TestP2PReliable)
#include "tst_p2preliable.moc"
