/*
 * Relays datagrams between two loopback ends: readyRead on either facing socket makes relay drain
 * it, drawing from the seeded generator to drop, duplicate, delay or hold back each datagram, and
 * deliver sends it from the opposite socket to the other end's port. start must come before
 * traffic, since it stores the ends' ports and binds both sockets to free loopback ports. The
 * forwarded and dropped counts grow with every copy sent and every datagram dropped.
 */
#include "vesklossyudprelay.h"

#include <QTimer>
#include <QUdpSocket>

VeskLossyUdpRelay::VeskLossyUdpRelay(quint32 seed, QObject *parent)
    : QObject(parent)
    , m_facingA(new QUdpSocket(this))
    , m_facingB(new QUdpSocket(this))
    , m_random(seed)
{
    connect(m_facingA, &QUdpSocket::readyRead, this, [this] { relay(AToB); });
    connect(m_facingB, &QUdpSocket::readyRead, this, [this] { relay(BToA); });
}

VeskLossyUdpRelay::~VeskLossyUdpRelay() = default;

bool VeskLossyUdpRelay::start(quint16 portA, quint16 portB)
{
    m_portA = portA;
    m_portB = portB;
    return m_facingA->bind(QHostAddress::LocalHost, 0) && m_facingB->bind(QHostAddress::LocalHost, 0);
}

quint16 VeskLossyUdpRelay::facingA() const
{
    return m_facingA->localPort();
}

quint16 VeskLossyUdpRelay::facingB() const
{
    return m_facingB->localPort();
}

bool VeskLossyUdpRelay::chance(double p)
{
    // A probability of 0 or less is false without drawing, so a fault that is off takes no number
    // from the generator; for p 0.25 about a quarter of draws are true.
    return p > 0 && std::uniform_real_distribution<double>(0, 1)(m_random) < p;
}

void VeskLossyUdpRelay::relay(Direction direction)
{
    QUdpSocket *in = direction == AToB ? m_facingA : m_facingB;
    while (in->hasPendingDatagrams()) {
        // The buffer takes the pending size, with a negative size taken as 0; a failed read skips
        // the datagram.
        QByteArray datagram(int(qMax<qint64>(0, in->pendingDatagramSize())), '\0');
        const qint64 read = in->readDatagram(datagram.data(), datagram.size());
        if (read < 0)
            continue;
        datagram.resize(int(read));
        // The drop filter is asked first; when it drops, the loss draw is not made.
        if ((m_dropFilter && m_dropFilter(direction, datagram)) || chance(m_faults.loss)) {
            ++m_dropped;
            continue;
        }
        const int copies = chance(m_faults.duplicate) ? 2 : 1;
        for (int copy = 0; copy < copies; ++copy) {
            // About a tenth of the copies are delayed by 0 to maxDelayMsec inclusive; a delayed
            // copy bypasses the reordering below.
            if (m_faults.maxDelayMsec > 0 && chance(0.1)) {
                const int delay = std::uniform_int_distribution<int>(0, m_faults.maxDelayMsec)(m_random);
                QTimer::singleShot(delay, this, [this, direction, datagram] { deliver(direction, datagram); });
                continue;
            }
            // Only one datagram per direction is held. The next one delivered goes out first and
            // the held one right after it, which swaps the pair's order.
            if (!m_holding[direction] && chance(m_faults.reorder)) {
                m_heldBack[direction] = datagram;
                m_holding[direction] = true;
                // Traffic may stop: the held datagram then goes on its own shortly.
                const int generation = ++m_holdGeneration[direction];
                // The generation keeps a stale timer from sending a later hold early: a hold of
                // generation 1 is released by the next datagram, a new hold gets 2, and the first
                // timer finds 2 and does nothing.
                QTimer::singleShot(5, this, [this, direction, generation] {
                    if (m_holding[direction] && m_holdGeneration[direction] == generation) {
                        m_holding[direction] = false;
                        deliver(direction, m_heldBack[direction]);
                    }
                });
                continue;
            }
            deliver(direction, datagram);
            if (m_holding[direction]) {
                m_holding[direction] = false;
                deliver(direction, m_heldBack[direction]);
            }
        }
    }
}

void VeskLossyUdpRelay::deliver(Direction direction, const QByteArray &datagram)
{
    QUdpSocket *out = direction == AToB ? m_facingB : m_facingA;
    out->writeDatagram(datagram, QHostAddress::LocalHost, direction == AToB ? m_portB : m_portA);
    ++m_forwarded;
}
