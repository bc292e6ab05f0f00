/*
 * A NAT discovery test server on two addresses, each with two UDP sockets, of which only the first
 * reads probes, and one TCP server on a port shared by both. A UDP probe's first byte gives its id
 * in its low four bits and its second byte gives flags; the 8-byte answer holds the id, a 1, the
 * reported IPv4 address big-endian and the port little-endian. A TCP client sends "nattest" and
 * gets 16 bytes laid out the same from byte 1. Every probe is recorded even when its id is
 * dropped, and the reported address and ports can be overridden.
 */
#include "vesknattestserver.h"

#include <QNetworkDatagram>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>
#include <QtEndian>

VeskNatTestServer::VeskNatTestServer(QObject *parent)
    : QObject(parent)
{ }

VeskNatTestServer::~VeskNatTestServer() = default;

bool VeskNatTestServer::start()
{
    return start(QHostAddress(firstAddress()), QHostAddress(secondAddress()));
}

bool VeskNatTestServer::start(const QHostAddress &first, const QHostAddress &second)
{
    const QHostAddress addresses[2] = {first, second};
    for (int server = 0; server < 2; ++server) {
        for (int port = 0; port < 2; ++port) {
            QUdpSocket *socket = new QUdpSocket(this);
            // A failed bind returns false at once, leaving the sockets already made with this
            // object as parent.
            if (!socket->bind(addresses[server], 0))
                return false;
            m_sockets[server][port] = socket;
        }
        connect(m_sockets[server][0], &QUdpSocket::readyRead, this, [this, server] { read(server); });
    }
    // One port on both addresses: take a free one on the first and hope it is free on
    // the second, a few times.
    for (int attempt = 0; attempt < 20 && !m_tcp[1]; ++attempt) {
        // Each retry first drops the first-address server of the previous attempt; on the first
        // attempt it is still null.
        delete m_tcp[0];
        m_tcp[0] = new QTcpServer(this);
        if (!m_tcp[0]->listen(addresses[0], 0))
            return false;
        auto *second = new QTcpServer(this);
        if (second->listen(addresses[1], m_tcp[0]->serverPort()))
            m_tcp[1] = second;
        else
            delete second;
    }
    // After 20 failed attempts the server does not start.
    if (!m_tcp[1])
        return false;
    m_tcpPort = m_tcp[0]->serverPort();
    for (int server = 0; server < 2; ++server)
        connect(m_tcp[server], &QTcpServer::newConnection, this, [this, server] { accept(server); });
    return true;
}

void VeskNatTestServer::accept(int server)
{
    while (QTcpSocket *client = m_tcp[server]->nextPendingConnection()) {
        client->setParent(this);
        connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
        connect(client, &QTcpSocket::readyRead, this, [this, server, client] {
            // Nothing is read until 7 bytes have arrived, and a connection is answered only once;
            // later data stays unread.
            if (client->bytesAvailable() < 7 || client->property("answered").toBool())
                return;
            if (client->read(7) != "nattest") {
                client->abort();
                return;
            }
            client->setProperty("answered", true);
            // Records the server as 1 or 2 with the client's port.
            m_tcpRequests << qMakePair(server + 1, client->peerPort());
            const QHostAddress reported = m_reportedAddress.isNull() ? client->peerAddress() : m_reportedAddress;
            QByteArray answer(16, '\0');
            answer[1] = 1;
            qToBigEndian(reported.toIPv4Address(), answer.data() + 2);
            // A port set for the server number replaces the client's real port.
            qToLittleEndian(m_reportedTcpPorts.value(server + 1, client->peerPort()), answer.data() + 6);
            client->write(answer);
        });
    }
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
        // Only the low four bits make the id, so ids run 0 to 15.
        probe.id = data.at(0) & 15;
        probe.flags = quint8(data.at(1));
        probe.from = datagram.senderAddress();
        probe.fromPort = quint16(datagram.senderPort());
        m_probes << probe;
        // A dropped id is still recorded above, so probeCount counts it, but gets no answer.
        if (m_dropped.contains(probe.id))
            continue;
        const QHostAddress reported = m_reportedAddress.isNull() ? probe.from : m_reportedAddress;
        const quint16 port = m_reportedPorts.value(probe.id, probe.fromPort);
        QByteArray answer(8, '\0');
        answer[0] = char(probe.id);
        answer[1] = 1;
        qToBigEndian(reported.toIPv4Address(), answer.data() + 2);
        qToLittleEndian(port, answer.data() + 6);
        // Only the first server answers from elsewhere. The second answers from where it was
        // asked: its answer tells whether a NAT keeps the port towards another server, and
        // behind a restricted NAT no other answer would pass.
        if (server == 1) {
            in->writeDatagram(answer, probe.from, probe.fromPort);
            continue;
        }
        // Flag bit 2 answers from the other address's socket and bit 4 from the second port: flags
        // 6 on server 0 send from m_sockets[1][1].
        const int from = probe.flags & 2 ? 1 - server : server;
        m_sockets[from][probe.flags & 4 ? 1 : 0]->writeDatagram(answer, probe.from, probe.fromPort);
    }
}
