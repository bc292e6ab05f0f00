#pragma once

#include "natmapping.h"
#include "veskp2pconnection.h"
#include "veskp2pnatdiscovery.h"

#include <QAbstractSocket>
#include <QPointer>

class AesCtrCipher;
class QTcpServer;
class QTcpSocket;
class QTimer;
class QUdpSocket;
class VeskP2PTcpTransmission;

// The direct TCP attempt: the driving side listens (on a router mapping when one is
// granted, else on its local address) and the waiting side connects; when that fails the
// roles swap once. The peer names the address to connect to: that is what the method is,
// so only the form of the address and port is checked, never the host.
class VeskP2PTcpSingleConnection : public VeskP2PConnection
{
    Q_OBJECT

public:
    VeskP2PTcpSingleConnection(VeskP2PSingleConnectionInfo *info, int listenPort,
                               const VeskNatServers &servers = VeskNatServers::fromSettings(),
                               QObject *parent = nullptr);
    ~VeskP2PTcpSingleConnection() override;

    void start() override;
    void processNode(const VeskXmlNode &element) override;
    VeskP2PTransmission *transmission() override;

    // The listening server while this side listens, for tests and diagnostics.
    QTcpServer *server() const { return m_server; }
    NatMapping mapping() const { return m_mapping; }

private slots:
    void connectedSlot();
    void connected2Slot();
    void connectionFailed(QAbstractSocket::SocketError error);
    void timeout();
    void connectionTimeout();
    void transmissionDestroyed();
    void getMapping(NatMapping mapping, void *cookie);
    void failedMapping(void *cookie);
    void notConnectedToTestServer(QAbstractSocket::SocketError error);
    void connectedToTestServer();

private:
    void listenVia(int nextStep);
    void announce(const QString &address, int port);
    void startListenTimer();
    void armListenTimer();
    void connectToPeer(const QString &address, int port);
    void makeServer();
    void handOver();
    void fail();
    void dropCiphers();

    QPointer<VeskP2PTcpTransmission> m_transmission;
    QTcpSocket *m_channel = nullptr;
    QTcpServer *m_server = nullptr;
    QUdpSocket *m_testSocket = nullptr;
    AesCtrCipher *m_firstCipher = nullptr;
    AesCtrCipher *m_secondCipher = nullptr;
    int m_step = 0;
    int m_nextStep = 0;
    NatMapping m_mapping;
    QTimer *m_listenTimer = nullptr;
    QTimer *m_connectTimer = nullptr;
    VeskNatServers m_servers;
    int m_listenPort = 0;
    void *m_cookie = nullptr;
    bool m_handedOver = false;
    bool m_finished = false;
};
