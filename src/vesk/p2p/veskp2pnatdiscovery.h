#pragma once

#include "natmapping.h"

#include <QAbstractSocket>
#include <QHostAddress>
#include <QString>
#include <QThread>

#include <atomic>

class QTcpSocket;
class QTimer;
class QUdpSocket;

// Where the NAT test servers are: their addresses from the global settings
// "p2p_nat_server1" and "p2p_nat_server2" (dotted IPv4, empty when there is none) and
// their ports, which tests replace.
struct VeskNatServers
{
    QString first;
    QString second;
    quint16 firstUdpPort = 8888;
    quint16 secondUdpPort = 8889;
    quint16 tcpPort = 9991;
    // Where the local-address look-up "connects" (UDP: nothing is sent) when there is no
    // first server: an address that only asks for the route to the outside.
    QString lookupAddress = QStringLiteral("192.0.2.1");
    // The port the local-address look-up "connects" to.
    quint16 lookupPort = 80;

    static VeskNatServers fromSettings();
};

// A fresh cookie for a mapping request: a number, never an address, so a late answer for a
// deleted requester matches nothing.
void *vesk_natMappingCookie();
// For a requester that goes while its request is out or its answer unread: the mapping
// granted for the cookie is removed again at once.
void vesk_natReleaseLateMapping(void *cookie);

// Finds the public address and port under which a socket of this machine is seen from
// outside, with a port mapping from the UPnP service where one is granted, and hands the
// socket over in detected(). Exactly one of detected() and failed() follows
// startDiscovery().
class VeskNatDiscovery : public QThread
{
    Q_OBJECT

public:
    // Discoveries running at once in this process: each probes the test servers and may
    // hold a router mapping, and every offer a peer sends starts one.
    static constexpr int MaxRunning = 4;

    explicit VeskNatDiscovery(const VeskNatServers &servers, QObject *parent = nullptr);
    ~VeskNatDiscovery() override;

    virtual void startDiscovery() = 0;
    // Discoveries started and not yet detected, failed or deleted.
    static int runningCount();
    // The UPnP mapping this discovery obtained; an empty one when none.
    virtual NatMapping mapping() const { return m_mapping; }
    // The mapping, from now on the caller's to remove. Until then the discovery removes it
    // when it goes, and with it one granted after it went.
    NatMapping handOverMapping();

signals:
    void detected(QAbstractSocket *socket, int natType, const QString &publicAddress, int publicPort);
    void failed();

protected:
    void run() override { }
    // The cookie of this object's mapping request: a number, never an address, so a late
    // answer for a deleted discovery matches nothing.
    void *requestMapping(NatMapping::Type type);
    bool isOwnCookie(void *cookie) const { return cookie == m_cookie; }
    // Takes a place among the running discoveries; when none is free, false, and failed()
    // follows from the event loop.
    bool claimPlace();

    VeskNatServers m_servers;
    NatMapping m_mapping;

private:
    void releasePlace();

    void *m_cookie = nullptr;
    bool m_holdsPlace = false;
    bool m_mappingHandedOver = false;
};

// The UDP discovery: four kinds of 2-byte probes to the test servers, repeated every
// 125 ms while unanswered, and a NAT type from the answers.
class VeskUdpNatDiscovery : public VeskNatDiscovery
{
    Q_OBJECT

public:
    enum NatType {
        Blocked = 1,
        Open = 2,
        Firewalled = 3,
        FullCone = 4,
        Symmetric = 5,
        RestrictedCone = 6,
        PortRestrictedCone = 7,
        SequentialSymmetric = 8
    };
    static constexpr int probeIntervalMsec = 125;
    static constexpr int probeRounds = 4;

    explicit VeskUdpNatDiscovery(const VeskNatServers &servers, QObject *parent = nullptr);
    ~VeskUdpNatDiscovery() override;

    void startDiscovery() override;

    // The type the answers give; isLocal tells whether an address belongs to this machine.
    struct Answers
    {
        bool answered1 = false, answered2 = false, answered4 = false, answered8 = false;
        quint32 address1 = 0, address2 = 0;
        quint16 port1 = 0, port2 = 0;
    };
    static int classify(const Answers &answers, bool firstAddressIsLocal);
    // One datagram as read from the socket; false when it does not count.
    bool takeAnswer(const QByteArray &datagram, const QHostAddress &sender);
    const Answers &answers() const { return m_answers; }

public slots:
    void onTimer();
    void readPendingDatagrams();
    void getMapping(NatMapping mapping, void *cookie);
    void failedMapping(void *cookie);
    void connectedToTestServer();
    void notConnectedToTestServer(QAbstractSocket::SocketError error);

private:
    void startProbing();
    void sendProbe(int id);
    void fail();
    void finish();

    Answers m_answers;
    int m_natType = Blocked;
    int m_probeRound = 0;
    QTimer *m_timer = nullptr;
    QUdpSocket *m_socket = nullptr;
    bool m_started = false;
};

// The TCP discovery: two connections from the same local port, to the first and then the
// second test server, each answered with the address and port the server saw. The native
// sockets are made and connected on the object's own thread, without blocking: each
// connection waits at most 10 s, and stop() ends a run between its steps.
class VeskTcpNatDiscovery : public VeskNatDiscovery
{
    Q_OBJECT

public:
    static constexpr int connectTimeoutMsec = 10000;

    explicit VeskTcpNatDiscovery(const VeskNatServers &servers, QObject *parent = nullptr);
    // Stops and joins a running thread first.
    ~VeskTcpNatDiscovery() override;

    void startDiscovery() override;
    // Asks a running thread to stop and waits for it.
    void stop();

    // The public port from the two ports the servers saw: one more than the second when
    // the NAT gave the ports in sequence.
    static int publicPort(int firstPort, int secondPort);
    // Reads a server's 16-byte answer; false when it is shorter.
    static bool parseAnswer(const QByteArray &answer, QHostAddress *address, int *port);

public slots:
    void receiveDataSlot();
    void disconnected();
    void connected();
    void getMapping(NatMapping mapping, void *cookie);
    void failedMapping(void *cookie);

protected:
    void run() override;

private:
    std::atomic<bool> m_stopping {false};
    bool m_started = false;
    // Written by the thread, read on the owner's thread after finished().
    int m_firstPort = -1;
    int m_localPort = -1;
    int m_descriptor = -1;
    QHostAddress m_localAddress;
    QTcpSocket *m_socket = nullptr;
};
