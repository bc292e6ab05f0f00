#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>

#include <functional>
#include <random>

class QUdpSocket;

// A loopback relay between two UDP ends, A and B. A sends to facingA(), B to facingB();
// each datagram goes on to the other end from the relay's socket facing it, after the
// seeded faults: loss, reordering (held back behind the next datagram), duplication and
// delay. It only moves datagrams; it knows nothing of what they carry.
class VeskLossyUdpRelay : public QObject
{
    Q_OBJECT

public:
    enum Direction { AToB, BToA };

    struct Faults
    {
        double loss = 0;
        double reorder = 0;
        double duplicate = 0;
        int maxDelayMsec = 0; // a random delay of 0..maxDelayMsec for a tenth of the datagrams
    };

    explicit VeskLossyUdpRelay(quint32 seed, QObject *parent = nullptr);
    ~VeskLossyUdpRelay() override;

    // The ends' own ports on 127.0.0.1. False when the relay's sockets cannot bind.
    bool start(quint16 portA, quint16 portB);
    quint16 facingA() const;
    quint16 facingB() const;

    void setFaults(const Faults &faults) { m_faults = faults; }
    // Answers true for a datagram that must be dropped, whatever the faults say.
    void setDropFilter(std::function<bool(Direction, const QByteArray &)> filter) { m_dropFilter = std::move(filter); }

    int forwarded() const { return m_forwarded; }
    int dropped() const { return m_dropped; }

private:
    void relay(Direction direction);
    void deliver(Direction direction, const QByteArray &datagram);
    bool chance(double p);

    QUdpSocket *m_facingA;
    QUdpSocket *m_facingB;
    quint16 m_portA = 0;
    quint16 m_portB = 0;
    Faults m_faults;
    std::function<bool(Direction, const QByteArray &)> m_dropFilter;
    std::mt19937 m_random;
    QByteArray m_heldBack[2];
    bool m_holding[2] = {false, false};
    int m_holdGeneration[2] = {0, 0};
    int m_forwarded = 0;
    int m_dropped = 0;
};
