#pragma once

#include "veskp2ptransmission.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QTest>

// What both ends of a connection test check: a channel carries a packet each way, and a
// stanza's attribute read back from its logged line.

struct P2PListener
{
    explicit P2PListener(VeskP2PTransmission *t)
    {
        QObject::connect(t, &VeskP2PTransmission::receiveData, [this](QByteArray &p) { received << p; });
    }
    QList<QByteArray> received;
};

inline void checkCarries(VeskP2PTransmission *a, VeskP2PTransmission *b)
{
    P2PListener atB(b), atA(a);
    QByteArray there = QByteArray(a->headerSize(), '\0') + "there";
    QByteArray back = QByteArray(b->headerSize(), '\0') + "back";
    a->send(there);
    b->send(back);
    // Packets are held until the client takes them, then passed on at once.
    QList<QByteArray> heldAtB, heldAtA;
    QTRY_COMPARE((heldAtB += b->takePendingPackets()) + atB.received, QList<QByteArray>() << QByteArray("there"));
    QTRY_COMPARE((heldAtA += a->takePendingPackets()) + atA.received, QList<QByteArray>() << QByteArray("back"));
}

inline QString attribute(const QString &line, const QString &name)
{
    const QString key = QLatin1Char(' ') + name + QStringLiteral("=\"");
    const int at = line.indexOf(key);
    if (at < 0)
        return QString();
    const int start = at + key.size();
    return line.mid(start, line.indexOf(QLatin1Char('"'), start) - start);
}
