#pragma once

#include "natmapping.h"
#include "veskp2pconnection.h"
#include "veskp2pnatdiscovery.h"

#include <QAbstractSocket>
#include <QPointer>

class AesCtrCipher;
class QTcpSocket;
class QTimer;
class VeskP2P;
class VeskP2PTcpNatTraversal;

// A UDP or TCP hole-punching attempt: offer, each side's NAT discovery, the exchange of the
// addresses found, then the channel to the peer's address. The peer names the address to
// reach it at: that is the method, so only its form is checked, never the host. The whole
// attempt is bounded by one timer until the channel connects.
class VeskP2PSingleConnection : public VeskP2PConnection
{
    Q_OBJECT

public:
    explicit VeskP2PSingleConnection(VeskP2PSingleConnectionInfo *info,
                                     const VeskNatServers &servers = VeskNatServers::fromSettings(),
                                     QObject *parent = nullptr);
    ~VeskP2PSingleConnection() override;

    void start() override;
    void processNode(const VeskXmlNode &element) override;
    VeskP2PTransmission *transmission() override;

    // The datagram endpoint of the UDP methods, for tests and diagnostics.
    VeskP2P *endpoint() const { return m_endpoint; }
    QString peerAddressUsed() const { return m_peerAddressUsed; }

private slots:
    void natTest(QAbstractSocket *socket, int natType, const QString &publicAddress, int publicPort);
    void connectedUdpSlot();
    void connectedTcpSlot(QTcpSocket *socket);
    void connectionFailed();
    void transmissionDestroyed();

private:
    bool createTransport();
    void connectPeer();
    void onConnection(QObject *channel);
    void dropCiphers();
    void stopTimer();

    QPointer<VeskP2PTransmission> m_transmission;
    VeskP2P *m_endpoint = nullptr;
    VeskNatDiscovery *m_discovery = nullptr;
    VeskP2PTcpNatTraversal *m_traversal = nullptr;
    QPointer<QAbstractSocket> m_socket;
    QString m_peerPublicAddress;
    int m_peerPublicPort = 0;
    QString m_peerLocalAddress;
    int m_peerLocalPort = 0;
    QString m_peerAddressUsed;
    int m_step = 0;
    AesCtrCipher *m_firstCipher = nullptr;
    AesCtrCipher *m_secondCipher = nullptr;
    NatMapping m_mapping;
    QTimer *m_timer = nullptr;
    VeskNatServers m_servers;
    bool m_handedOver = false;
    bool m_finished = false;
    bool m_discovering = false;
};
