#pragma once

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSet>

class QTcpServer;
class QUdpSocket;

// The two NAT test servers on loopback, written from the probe and answer formats: the
// first on 127.0.0.1, the second on 127.0.0.2, each with a UDP port for probes and a
// second UDP port to answer from when a probe asks for another port (flag 4); flag 2 asks
// for the other server's address. The second server answers from where it was asked. An answer is 8 bytes: the probe id, flag 1, and the
// address (first octet first) and port (low byte first) from which the probe came. To make
// every NAT type appear, the reported address and ports can be rewritten and chosen
// probes dropped. Every probe is recorded.
class VeskNatTestServer : public QObject
{
    Q_OBJECT

public:
    struct Probe
    {
        int server = 0; // 1 or 2
        int id = 0;
        int flags = 0;
        QHostAddress from;
        quint16 fromPort = 0;
    };

    explicit VeskNatTestServer(QObject *parent = nullptr);
    ~VeskNatTestServer() override;

    bool start();
    // The two servers on other addresses (a test's own network namespace).
    bool start(const QHostAddress &first, const QHostAddress &second);
    static QString firstAddress() { return QStringLiteral("127.0.0.1"); }
    static QString secondAddress() { return QStringLiteral("127.0.0.2"); }
    quint16 firstUdpPort() const;
    quint16 secondUdpPort() const;
    // Both servers take TCP connections on this one port and answer "nattest" with 16
    // bytes: 0, 1, the address (first octet first) and port (low byte first) they saw.
    quint16 tcpPort() const { return m_tcpPort; }

    // Reports this address instead of the one the probe came from (null: the real one).
    void setReportedAddress(const QHostAddress &address) { m_reportedAddress = address; }
    // Reports this port in answers to the probe id instead of the real one.
    void setReportedPort(int id, quint16 port) { m_reportedPorts.insert(id, port); }
    void setDropped(int id, bool dropped = true);
    // Reports this port to TCP clients of the server (1 or 2) instead of the real one.
    void setReportedTcpPort(int server, quint16 port) { m_reportedTcpPorts.insert(server, port); }

    QList<Probe> probes() const { return m_probes; }
    // TCP requests answered, as server (1 or 2) and the client's port.
    QList<QPair<int, quint16>> tcpRequests() const { return m_tcpRequests; }
    int probeCount(int id) const;

private:
    void read(int server);
    void accept(int server);

    QUdpSocket *m_sockets[2][2] = {}; // [server][0 probe port, 1 other port]
    QHostAddress m_reportedAddress;
    QHash<int, quint16> m_reportedPorts;
    QSet<int> m_dropped;
    QList<Probe> m_probes;
    QTcpServer *m_tcp[2] = {};
    quint16 m_tcpPort = 0;
    QHash<int, quint16> m_reportedTcpPorts;
    QList<QPair<int, quint16>> m_tcpRequests;
};
