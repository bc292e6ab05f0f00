#include "vesknattestserver.h"

#include <QNetworkDatagram>
#include <QUdpSocket>
#include <QtEndian>

VeskNatTestServer::VeskNatTestServer(QObject *parent)
    : QObject(parent)
{ }

VeskNatTestServer::~VeskNatTestServer() = default;

bool VeskNatTestServer::start()
{
    const QHostAddress addresses[2] = {QHostAddress(firstAddress()), QHostAddress(secondAddress())};
    for (int server = 0; server < 2; ++server) {
        for (int port = 0; port < 2; ++port) {
            QUdpSocket *socket = new QUdpSocket(this);
            if (!socket->bind(addresses[server], 0))
                return false;
            m_sockets[server][port] = socket;
        }
        connect(m_sockets[server][0], &QUdpSocket::readyRead, this, [this, server] { read(server); });
    }
    return true;
}

quint16 VeskNatTestServer::firstUdpPort() const
{
    return m_sockets[0][0] ? m_sockets[0][0]->localPort() : 0;
}

quint16 VeskNatTestServer::secondUdpPort() const
{
    return m_sockets[1][0] ? m_sockets[1][0]->localPort() : 0;
}

void VeskNatTestServer::setDropped(int id, bool dropped)
{
    if (dropped)
        m_dropped.insert(id);
    else
        m_dropped.remove(id);
}

int VeskNatTestServer::probeCount(int id) const
{
    int count = 0;
    for (const Probe &probe : m_probes)
        count += probe.id == id;
    return count;
}

void VeskNatTestServer::read(int server)
{
    QUdpSocket *in = m_sockets[server][0];
    while (in->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = in->receiveDatagram(64);
        const QByteArray data = datagram.data();
        if (data.size() < 2)
            continue;
        Probe probe;
        probe.server = server + 1;
        probe.id = data.at(0) & 15;
        probe.flags = quint8(data.at(1));
        probe.from = datagram.senderAddress();
        probe.fromPort = quint16(datagram.senderPort());
        m_probes << probe;
        if (m_dropped.contains(probe.id))
            continue;
        const QHostAddress reported = m_reportedAddress.isNull() ? probe.from : m_reportedAddress;
        const quint16 port = m_reportedPorts.value(probe.id, probe.fromPort);
        QByteArray answer(8, '\0');
        answer[0] = char(probe.id);
        answer[1] = 1;
        qToBigEndian(reported.toIPv4Address(), answer.data() + 2);
        qToLittleEndian(port, answer.data() + 6);
        const int from = probe.flags & 2 ? 1 - server : server;
        m_sockets[from][probe.flags & 4 ? 1 : 0]->writeDatagram(answer, probe.from, probe.fromPort);
    }
}
