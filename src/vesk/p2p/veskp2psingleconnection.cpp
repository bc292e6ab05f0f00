/*
 * Drives one UDP or TCP hole-punching attempt between two peers. The constructor arms the attempt
 * timer and makes a TCP or UDP transmission to suit the record's method. On the offering side,
 * start builds the NAT discovery and sends the step 1 offer with fresh keys. processNode takes the
 * peer's steps 1, 2 and 4, and natTest turns each discovery result into step 2 or step 4.
 * connectPeer then opens the datagram endpoint or a TCP traversal, and onConnection gives the
 * channel to the transmission. Every failure ends in connectionFailed, which fails the
 * transmission, and the transmission's destruction deletes this object.
 */
#include "veskp2psingleconnection.h"

#include "veskp2p.h"
#include "veskp2paes.h"
#include "veskp2ptcpnattraversal.h"
#include "veskp2ptransmissions.h"
#include "veskreliabletransfer.h"
#include "vesktimescale.h"
#include "veskupnp.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>
#include <QUdpSocket>

namespace {

constexpr int AttemptTimeout = 35000;

bool needsTcp(int method)
{
    const VeskP2PMethod *known = vesk_p2pMethod(method);
    return known && known->tcp;
}

} // namespace

VeskP2PSingleConnection::VeskP2PSingleConnection(VeskP2PSingleConnectionInfo *info, const VeskNatServers &servers,
                                                 QObject *parent)
    : VeskP2PConnection(info, parent)
    , m_servers(servers)
{
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &VeskP2PSingleConnection::connectionFailed);
    // The attempt gets 35 s, passed through VeskTimeScale::interval, from construction until
    // onConnection stops it.
    m_timer->start(VeskTimeScale::interval(AttemptTimeout));
    // A null info or an unknown method code gives a UDP transmission. processNode later fails an
    // offer whose method needs the other kind.
    if (needsTcp(info ? info->method : 0))
        m_transmission = new VeskP2PTcpTransmission;
    else
        m_transmission = new VeskP2PUdpTransmission;
    connect(m_transmission.data(), &QObject::destroyed, this, &VeskP2PSingleConnection::transmissionDestroyed);
}

// After a handover m_endpoint is null, and the socket is parented to the transmission, so neither
// is deleted here.
VeskP2PSingleConnection::~VeskP2PSingleConnection()
{
    // Threads are joined by their owners' destructors before anything they use goes.
    delete m_traversal;
    delete m_discovery;
    // The endpoint reads its socket until it goes: endpoint first.
    delete m_endpoint;
    if (m_socket && m_socket->parent() == this)
        delete m_socket.data();
    // The UPnP mapping taken over from the discovery in natTest is removed only if it was actually
    // made.
    if (m_mapping.success)
        VeskUpnp::getInstance()->removeMapping(m_mapping);
    releaseTransmission(m_transmission.data(), m_handedOver, m_firstCipher, m_secondCipher);
}

VeskP2PTransmission *VeskP2PSingleConnection::transmission()
{
    return m_transmission.data();
}

void VeskP2PSingleConnection::dropCiphers()
{
    delete m_firstCipher;
    delete m_secondCipher;
    m_firstCipher = nullptr;
    m_secondCipher = nullptr;
}

bool VeskP2PSingleConnection::createTransport()
{
    VeskP2PSingleConnectionInfo *record = info();
    const VeskP2PMethod *method = vesk_p2pMethod(record ? record->method : 0);
    // Refuses direct "dc" methods, unknown codes, and a second call once a discovery exists, so
    // each attempt builds its transport once.
    if (!method || method->direct || m_discovery)
        return false;
    if (method->tcp) {
        m_discovery = new VeskTcpNatDiscovery(m_servers);
    } else {
        // The UDP methods also need the datagram endpoint, reliable or plain, that connectPeer
        // later starts over the discovered socket.
        m_endpoint = method->reliable ? new VeskReliableTransfer : new VeskP2P;
        m_discovery = new VeskUdpNatDiscovery(m_servers);
    }
    connect(m_discovery, &VeskNatDiscovery::detected, this, &VeskP2PSingleConnection::natTest);
    connect(m_discovery, &VeskNatDiscovery::failed, this, &VeskP2PSingleConnection::connectionFailed);
    return true;
}

void VeskP2PSingleConnection::start()
{
    VeskP2PSingleConnectionInfo *record = info();
    if (!record || m_finished)
        return;
    if (!createTransport()) {
        connectionFailed();
        return;
    }
    // Keys are always offered; only the user's global choice lets this side run without.
    if (!m_allowUnencrypted)
        record->encrypt = 1;
    // The offering side never sets m_step, so it accepts only the peer's step 2.
    VeskP2PStanza offer = stanzaFor(VeskP2PStanza::Dcng, 1);
    if (!vesk_p2pDrawKeys(offer.cipherKey, offer.nonce)) {
        connectionFailed();
        return;
    }
    // Both ciphers start from the same key and nonce, which are sent in the offer.
    dropCiphers();
    m_firstCipher = makeCipher(offer.cipherKey, offer.nonce);
    m_secondCipher = makeCipher(offer.cipherKey, offer.nonce);
    sendElement(vesk_p2pWriteElement(offer));
}

void VeskP2PSingleConnection::processNode(const VeskXmlNode &element)
{
    VeskP2PSingleConnectionInfo *record = info();
    if (m_finished || m_handedOver || !record)
        return;
    VeskP2PStanza stanza;
    // An element of the wrong kind, or one that fails validation, ends the attempt rather than
    // being ignored.
    if (element.name() != QLatin1String("dcng") || !vesk_p2pReadElement(element, m_allowUnencrypted, stanza)) {
        connectionFailed();
        return;
    }
    const bool driving = record->outgoing;
    // The offering side (outgoing) accepts only step 2; the answering side accepts only steps 1
    // and 4. Example: the answerer at m_step 1 gets step 4; it is not 2, it is not driving, and 1
    // < 4, so it passes. A repeated step 1 would meet m_step 1 >= 1 and be dropped.
    if ((stanza.step == 2) != driving || m_step >= stanza.step)
        return; // a step for the other side, or one already taken
    m_step = stanza.step;
    switch (stanza.step) {
    case 1:
        // The method is taken from the offer before it is checked against the transmission, so a
        // mismatch still fails the attempt below.
        record->method = stanza.method;
        // The transmission was made for the record's method; an offer of the other kind
        // would hand it a channel it cannot read, and with the timer gone nothing would end.
        if (!m_transmission || needsTcp(stanza.method) != m_transmission->inherits("VeskP2PTcpTransmission")
            || !createTransport()) {
            connectionFailed();
            return;
        }
        dropCiphers();
        // vesk_p2pReadElement has already refused an unencrypted offer unless this side allows it.
        record->encrypt = stanza.encrypt ? 1 : 0;
        if (stanza.encrypt) {
            m_firstCipher = makeCipher(stanza.cipherKey, stanza.nonce);
            m_secondCipher = makeCipher(stanza.cipherKey, stanza.nonce);
        }
        m_discovering = true;
        m_discovery->startDiscovery();
        break;
    case 2:
        if (!m_discovery) {
            connectionFailed();
            return;
        }
        // The answerer may turn encryption off in its step 2. The ciphers are then dropped, so the
        // endpoint and the transmission get null ciphers.
        if (!stanza.encrypt) {
            record->encrypt = 0;
            dropCiphers();
        }
        m_peerPublicAddress = stanza.publicAddress;
        m_peerPublicPort = stanza.publicPort;
        m_peerLocalAddress = stanza.localAddress;
        m_peerLocalPort = stanza.localPort;
        m_discovering = true;
        m_discovery->startDiscovery();
        break;
    case 4:
        // Step 4 is only meaningful once this side's own discovery has produced a socket in
        // natTest.
        if (!m_socket) {
            connectionFailed();
            return;
        }
        m_peerPublicAddress = stanza.publicAddress;
        m_peerPublicPort = stanza.publicPort;
        m_peerLocalAddress = stanza.localAddress;
        m_peerLocalPort = stanza.localPort;
        connectPeer();
        break;
    default:
        break;
    }
}

void VeskP2PSingleConnection::natTest(QAbstractSocket *socket, int natType, const QString &publicAddress,
                                      int publicPort)
{
    VeskP2PSingleConnectionInfo *record = info();
    // Only the first result while a discovery is running is kept; any other socket is deleted
    // here, because the slot owns what it receives.
    if (!m_discovering || m_finished || !record || !socket || m_socket) {
        delete socket;
        return;
    }
    m_discovering = false;
    record->udpParameter = natType;
    m_socket = socket;
    m_socket->setParent(this);
    // Ownership of the router mapping moves here, so the destructor removes it.
    m_mapping = m_discovery->handOverMapping();
    // The offering side reaches this point after step 2 and answers with step 4; the answerer is
    // at step 1 and answers with step 2.
    VeskP2PStanza stanza = stanzaFor(VeskP2PStanza::Dcng, m_step == 2 ? 4 : 2);
    stanza.localAddress = socket->localAddress().toString();
    stanza.localPort = socket->localPort();
    stanza.publicAddress = publicAddress;
    stanza.publicPort = publicPort;
    sendElement(vesk_p2pWriteElement(stanza));
    // Only the offering side connects now. The answerer waits for step 4 to learn the peer's
    // addresses.
    if (m_step == 2)
        connectPeer();
}

void VeskP2PSingleConnection::connectPeer()
{
    VeskP2PSingleConnectionInfo *record = info();
    const VeskP2PMethod *method = vesk_p2pMethod(record ? record->method : 0);
    if (!method || !m_socket) {
        connectionFailed();
        return;
    }
    const bool local = method->localAddress;
    // The method decides whether the peer's "la"/"lp" or its "pa"/"pp" is used. The pair is taken
    // as given, because only its form was checked.
    m_peerAddressUsed = local ? m_peerLocalAddress : m_peerPublicAddress;
    const int port = local ? m_peerLocalPort : m_peerPublicPort;
    if (!method->tcp) {
        auto *udp = qobject_cast<QUdpSocket *>(m_socket);
        if (!udp || !m_endpoint) {
            connectionFailed();
            return;
        }
        connect(m_endpoint, &VeskP2P::connected, this, &VeskP2PSingleConnection::connectedUdpSlot);
        // Before it connects, an endpoint disconnect ends the attempt; connectedUdpSlot removes
        // this link once it has connected.
        connect(m_endpoint, &VeskP2P::disconnected, this, &VeskP2PSingleConnection::connectionFailed);
        m_endpoint->init(udp, m_firstCipher, m_secondCipher);
        m_endpoint->connectTo(QHostAddress(m_peerAddressUsed), quint16(port), method->endpointMode);
        return;
    }
    auto *tcp = qobject_cast<QTcpSocket *>(m_socket);
    if (!tcp) {
        connectionFailed();
        return;
    }
    // Any variant other than 1 gets the second traversal.
    if (method->traversalVariant == 1)
        m_traversal = new VeskP2PTcpNatTraversal1;
    else
        m_traversal = new VeskP2PTcpNatTraversal2;
    connect(m_traversal, &VeskP2PTcpNatTraversal::connected, this, &VeskP2PSingleConnection::connectedTcpSlot);
    connect(m_traversal, &VeskP2PTcpNatTraversal::connectionFailed, this, &VeskP2PSingleConnection::connectionFailed);
    // The record's connectRequested becomes the traversal's drives flag, which decides which side
    // dials in the second variant.
    m_traversal->startTraversal(tcp, QHostAddress(m_peerAddressUsed), port, record->connectRequested);
}

void VeskP2PSingleConnection::connectedUdpSlot()
{
    if (!m_endpoint)
        return;
    disconnect(m_endpoint, &VeskP2P::disconnected, this, &VeskP2PSingleConnection::connectionFailed);
    onConnection(m_endpoint);
}

void VeskP2PSingleConnection::connectedTcpSlot(QTcpSocket *socket)
{
    if (!socket)
        return;
    onConnection(socket);
}

void VeskP2PSingleConnection::onConnection(QObject *channel)
{
    if (m_finished || m_handedOver)
        return;
    // The timer is stopped first, so that a timeout during the handover cannot fail the attempt.
    stopTimer();
    if (!m_transmission) {
        connectionFailed();
        return;
    }
    // Set before init, so connectionFailed no longer fails the transmission from here on.
    m_handedOver = true;
    // The channel (and under it the socket) now lives as long as the transmission.
    channel->setParent(m_transmission.data());
    // The socket under the endpoint moves with it. m_endpoint is cleared so the destructor does
    // not delete what the transmission now owns.
    if (channel == m_endpoint) {
        m_endpoint = nullptr;
        if (m_socket)
            m_socket->setParent(m_transmission.data());
    }
    m_transmission->init(channel, m_firstCipher, m_secondCipher, info());
}

void VeskP2PSingleConnection::stopTimer()
{
    if (m_timer) {
        m_timer->stop();
        m_timer->deleteLater();
        m_timer = nullptr;
    }
}

void VeskP2PSingleConnection::connectionFailed()
{
    // Repeated failures, such as the timer after a discovery failure, act only once, and nothing
    // happens after a handover.
    if (m_finished || m_handedOver)
        return;
    m_finished = true;
    stopTimer();
    if (m_transmission)
        m_transmission->fail();
}

void VeskP2PSingleConnection::transmissionDestroyed()
{
    // The transmission's end decides this object's lifetime, whether it ended by failure or after
    // closing.
    deleteLater();
}
