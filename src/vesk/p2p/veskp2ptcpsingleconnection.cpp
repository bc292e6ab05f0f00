/*
 * Runs one direct TCP attempt as a state machine driven by "dc" stanzas. An offer with keys (step
 * 1) is read by the waiting side, which answers (2). The driving side then listens and names its
 * address (4), and the waiting side connects to it. If that connect fails, the waiting side
 * listens instead and names its own address (5), and the driving side connects; any other connect
 * failure sends step 6. Listening uses a UPnP mapping when one is granted, or else a UDP route
 * probe to the first NAT server that yields the local address to announce. The first connected
 * socket is reparented to the transmission and handed over with the cipher pair; fail() makes the
 * transmission fail, and the transmission's destruction schedules this object's deletion.
 */
#include "veskp2ptcpsingleconnection.h"

#include "veskp2paes.h"
#include "veskp2ptransmissions.h"
#include "vesktimescale.h"
#include "veskupnp.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUdpSocket>

namespace {

// Both are milliseconds and pass through VeskTimeScale::interval before use: 20 s for a listener
// or an unanswered stanza, 5 s for one outgoing connect.
constexpr int ListenTimeout = 20000;
constexpr int ConnectTimeout = 5000;

} // namespace

// The listen port is clamped into 0..65535, so 70000 becomes 65535 and -1 becomes 0; with 0 the
// fallback listener lets the system choose the port.
VeskP2PTcpSingleConnection::VeskP2PTcpSingleConnection(VeskP2PSingleConnectionInfo *info, int listenPort,
                                                       const VeskNatServers &servers, QObject *parent)
    : VeskP2PConnection(info, parent)
    , m_transmission(new VeskP2PTcpTransmission)
    , m_servers(servers)
    , m_listenPort(qBound(0, listenPort, 65535))
{
    connect(m_transmission.data(), &QObject::destroyed, this, &VeskP2PTcpSingleConnection::transmissionDestroyed);
}

// A handed-over channel belongs to the transmission and is left alone; a granted router mapping
// goes back, as does anything a request still pending under m_cookie may yet receive.
VeskP2PTcpSingleConnection::~VeskP2PTcpSingleConnection()
{
    delete m_connectTimer;
    delete m_listenTimer;
    delete m_testSocket;
    if (m_channel && !m_handedOver)
        delete m_channel;
    delete m_server;
    if (m_mapping.success)
        VeskUpnp::getInstance()->removeMapping(m_mapping);
    vesk_natReleaseLateMapping(m_cookie);
    releaseTransmission(m_transmission.data(), m_handedOver, m_firstCipher, m_secondCipher);
}

VeskP2PTransmission *VeskP2PTcpSingleConnection::transmission()
{
    return m_transmission.data();
}

// Pointers are nulled after deletion so a new pair, or none, can take their place.
void VeskP2PTcpSingleConnection::dropCiphers()
{
    delete m_firstCipher;
    delete m_secondCipher;
    m_firstCipher = nullptr;
    m_secondCipher = nullptr;
}

void VeskP2PTcpSingleConnection::start()
{
    VeskP2PSingleConnectionInfo *record = info();
    if (!record)
        return;
    // Keys are always offered; only the user's global choice lets this side offer none.
    if (!m_allowUnencrypted)
        record->encrypt = 1;
    VeskP2PStanza offer = stanzaFor(VeskP2PStanza::Dc, 1);
    if (record->encrypt) {
        if (!vesk_p2pDrawKeys(offer.cipherKey, offer.nonce)) {
            fail();
            return;
        }
        dropCiphers();
        // Both ciphers come from the same key and nonce; handOver passes the first as the
        // transmission's decryptor and the second as its encryptor.
        m_firstCipher = makeCipher(offer.cipherKey, offer.nonce);
        m_secondCipher = makeCipher(offer.cipherKey, offer.nonce);
    }
    sendElement(vesk_p2pWriteElement(offer));
    // An offer nobody answers ends the attempt as a listener nobody reaches does, so the
    // next method gets its turn.
    armListenTimer();
}

void VeskP2PTcpSingleConnection::processNode(const VeskXmlNode &element)
{
    VeskP2PSingleConnectionInfo *record = info();
    if (m_finished || m_handedOver || !record)
        return;
    VeskP2PStanza stanza;
    if (element.name() != QLatin1String("dc") || !vesk_p2pReadElement(element, m_allowUnencrypted, stanza)) {
        fail();
        return;
    }
    // Each step belongs to one side; a step for the other side is no business of ours.
    const bool driving = record->outgoing;
    // Steps 2 and 5 go to the driving (outgoing) side, 1 and 4 to the waiting side, 6 to either; a
    // waiting side receiving step 5 returns here with nothing changed.
    const bool forDriving = stanza.step == 2 || stanza.step == 5;
    if (stanza.step != 6 && forDriving != driving)
        return;
    // connectionFailed reads the last step handled to decide whether to swap roles.
    m_step = stanza.step;
    switch (stanza.step) {
    case 1: {
        record->peerVersion = stanza.version;
        // The offered keys replace any earlier pair; with none offered, no cipher remains.
        dropCiphers();
        if (stanza.encrypt) {
            m_firstCipher = makeCipher(stanza.cipherKey, stanza.nonce);
            m_secondCipher = makeCipher(stanza.cipherKey, stanza.nonce);
        }
        // The answer says what this side runs: with no keys offered, claiming encryption
        // would leave the driving side encrypting for a side that cannot read it.
        record->encrypt = stanza.encrypt ? 1 : 0;
        sendElement(vesk_p2pWriteElement(stanzaFor(VeskP2PStanza::Dc, 2)));
        // A driving side that never names its address must not keep this side waiting.
        armListenTimer();
        break;
    }
    case 2:
        // A repeated step 2 is ignored once a server exists.
        if (m_server)
            return;
        makeServer();
        record->peerVersion = stanza.version;
        // The peer declined encryption, so the keys drawn in start() are dropped and this side
        // runs in the clear.
        if (!stanza.encrypt) {
            dropCiphers();
            record->encrypt = 0;
        }
        listenVia(4);
        break;
    case 4:
        // A repeated announcement is ignored while a connect is under way or done.
        if (m_channel)
            return;
        // From here the connect timer, then our own listening, bound the wait.
        if (m_listenTimer)
            m_listenTimer->stop();
        connectToPeer(stanza.address, stanza.port);
        break;
    case 5:
        if (m_channel)
            return;
        if (m_listenTimer)
            m_listenTimer->stop();
        // The roles have swapped: our own listener is closed and this side connects instead.
        if (m_server)
            m_server->close();
        connectToPeer(stanza.address, stanza.port);
        break;
    case 6:
        if (m_listenTimer)
            m_listenTimer->stop();
        // The peer gave up; this side ends without sending a step 6 of its own.
        fail();
        break;
    default:
        break;
    }
}

void VeskP2PTcpSingleConnection::makeServer()
{
    delete m_server;
    m_server = new QTcpServer(this);
    connect(m_server, &QTcpServer::newConnection, this, &VeskP2PTcpSingleConnection::connectedSlot);
}

// Replies arrive queued through the UPnP singleton's signals and are matched against a fresh
// cookie, so answers meant for other requesters or for an earlier request are ignored.
void VeskP2PTcpSingleConnection::listenVia(int nextStep)
{
    m_nextStep = nextStep;
    VeskUpnp *upnp = VeskUpnp::getInstance();
    connect(upnp, &VeskUpnp::getMapping, this, &VeskP2PTcpSingleConnection::getMapping, Qt::QueuedConnection);
    connect(upnp, &VeskUpnp::failedMapping, this, &VeskP2PTcpSingleConnection::failedMapping, Qt::QueuedConnection);
    // A request still out from listening before is of no use now: its mapping goes back.
    vesk_natReleaseLateMapping(m_cookie);
    m_cookie = vesk_natMappingCookie();
    upnp->requestMapping(NatMapping::Tcp, m_cookie);
}

void VeskP2PTcpSingleConnection::getMapping(NatMapping mapping, void *cookie)
{
    if (!cookie || cookie != m_cookie || !m_server || m_finished)
        return;
    if (mapping.success) {
        if (m_mapping.success)
            VeskUpnp::getInstance()->removeMapping(m_mapping);
        m_mapping = mapping;
        if (m_server->listen(mapping.internalAddress, mapping.internalPort)) {
            m_cookie = nullptr;
            announce(mapping.externalAddress.toString(), mapping.externalPort);
            return;
        }
    }
    // Either no mapping was granted or the server could not bind the internal address; the cookie
    // still matches, so the route-probe fallback runs.
    failedMapping(cookie);
}

void VeskP2PTcpSingleConnection::failedMapping(void *cookie)
{
    // Answers to other requesters come here too.
    if (!cookie || cookie != m_cookie || !m_server || m_finished || m_testSocket)
        return;
    // Clearing the cookie, together with the m_testSocket check above, lets the fallback run only
    // once per request.
    m_cookie = nullptr;
    m_testSocket = new QUdpSocket(this);
    connect(m_testSocket, &QUdpSocket::connected, this, &VeskP2PTcpSingleConnection::connectedToTestServer);
    connect(m_testSocket, &QAbstractSocket::errorOccurred, this, &VeskP2PTcpSingleConnection::notConnectedToTestServer);
    // A UDP "connection" sends nothing: it only picks the route, and with it the address
    // the peer can reach.
    m_testSocket->connectToHost(m_servers.first, m_servers.lookupPort, QIODevice::ReadWrite);
}

void VeskP2PTcpSingleConnection::connectedToTestServer()
{
    if (!m_testSocket)
        return;
    // Read before abort(), which resets the socket's local address.
    const QString local = m_testSocket->localAddress().toString();
    m_testSocket->disconnect(this);
    m_testSocket->abort();
    m_testSocket->deleteLater();
    m_testSocket = nullptr;
    if (!m_server || m_finished)
        return;
    if (!m_server->listen(QHostAddress::AnyIPv4, quint16(m_listenPort))) {
        fail();
        return;
    }
    // serverPort() gives the port actually bound, which matters when m_listenPort is 0.
    announce(local, m_server->serverPort());
}

void VeskP2PTcpSingleConnection::notConnectedToTestServer(QAbstractSocket::SocketError)
{
    if (!m_testSocket)
        return;
    m_testSocket->disconnect(this);
    m_testSocket->deleteLater();
    m_testSocket = nullptr;
    // Without a route to the test server there is no address to announce.
    fail();
}

void VeskP2PTcpSingleConnection::announce(const QString &address, int port)
{
    VeskP2PStanza stanza = stanzaFor(VeskP2PStanza::Dc, m_nextStep);
    stanza.address = address;
    stanza.port = port;
    // The timer is armed before the stanza goes out, and only if the server really listens, so the
    // peer gets the whole listen timeout.
    startListenTimer();
    sendElement(vesk_p2pWriteElement(stanza));
}

void VeskP2PTcpSingleConnection::startListenTimer()
{
    if (!m_server || !m_server->isListening())
        return;
    armListenTimer();
}

void VeskP2PTcpSingleConnection::armListenTimer()
{
    // Created once; each call restarts the single-shot wait, so every step that arms it resets the
    // deadline.
    if (!m_listenTimer) {
        m_listenTimer = new QTimer(this);
        m_listenTimer->setSingleShot(true);
        connect(m_listenTimer, &QTimer::timeout, this, &VeskP2PTcpSingleConnection::timeout);
    }
    m_listenTimer->start(VeskTimeScale::interval(ListenTimeout));
}

void VeskP2PTcpSingleConnection::connectToPeer(const QString &address, int port)
{
    m_channel = new QTcpSocket(this);
    connect(m_channel, &QTcpSocket::connected, this, &VeskP2PTcpSingleConnection::connected2Slot);
    connect(m_channel, &QAbstractSocket::errorOccurred, this, &VeskP2PTcpSingleConnection::connectionFailed);
    // Any earlier connect timer is replaced; its timeout leads into connectionFailed just like a
    // socket error.
    delete m_connectTimer;
    m_connectTimer = new QTimer(this);
    m_connectTimer->setSingleShot(true);
    connect(m_connectTimer, &QTimer::timeout, this, &VeskP2PTcpSingleConnection::connectionTimeout);
    m_connectTimer->start(VeskTimeScale::interval(ConnectTimeout));
    m_channel->connectToHost(QHostAddress(address), quint16(port), QIODevice::ReadWrite);
}

void VeskP2PTcpSingleConnection::connectedSlot()
{
    // Only the first peer to connect counts, and none after a failure.
    if (!m_server || m_channel || m_finished)
        return;
    if (m_listenTimer)
        m_listenTimer->stop();
    m_channel = m_server->nextPendingConnection();
    // One peer per attempt: later connections are refused.
    m_server->close();
    // Connections already queued before close() are dropped as well.
    while (QTcpSocket *extra = m_server->nextPendingConnection())
        delete extra;
    if (m_channel)
        handOver();
}

void VeskP2PTcpSingleConnection::connected2Slot()
{
    delete m_connectTimer;
    m_connectTimer = nullptr;
    // Socket errors from here on belong to the transmission and must not restart the attempt.
    disconnect(m_channel, &QAbstractSocket::errorOccurred, this, &VeskP2PTcpSingleConnection::connectionFailed);
    handOver();
}

void VeskP2PTcpSingleConnection::handOver()
{
    if (!m_transmission) {
        fail();
        return;
    }
    // Set first, so the destructor leaves the channel to the transmission and connectionFailed and
    // timeout ignore later events.
    m_handedOver = true;
    if (m_listenTimer)
        m_listenTimer->stop();
    m_channel->setParent(m_transmission.data());
    m_transmission->init(m_channel, m_firstCipher, m_secondCipher, info());
}

void VeskP2PTcpSingleConnection::connectionTimeout()
{
    if (m_connectTimer) {
        // deleteLater, because this runs inside the timer's own timeout signal; nulling the
        // pointer stops connectionFailed from deleting it again.
        m_connectTimer->deleteLater();
        m_connectTimer = nullptr;
    }
    connectionFailed(QAbstractSocket::SocketTimeoutError);
}

void VeskP2PTcpSingleConnection::connectionFailed(QAbstractSocket::SocketError)
{
    if (m_handedOver || m_finished)
        return;
    delete m_connectTimer;
    m_connectTimer = nullptr;
    if (m_channel) {
        m_channel->disconnect(this);
        m_channel->abort();
        // The socket may be the one emitting the error, so it is deleted later rather than at
        // once.
        m_channel->deleteLater();
        m_channel = nullptr;
    }
    if (m_step == 4) {
        // The driving side cannot be reached: listen here and let it connect instead.
        m_step = 0;
        makeServer();
        listenVia(5);
        return;
    }
    // Every other connect failure tells the peer with step 6 before ending.
    sendElement(vesk_p2pWriteElement(stanzaFor(VeskP2PStanza::Dc, 6)));
    fail();
}

void VeskP2PTcpSingleConnection::timeout()
{
    // A listen or offer wait that ran out ends the attempt, without a step 6.
    if (!m_handedOver)
        fail();
}

void VeskP2PTcpSingleConnection::fail()
{
    // Runs once; the other handlers check m_finished, and reporting the failure onward is left to
    // the transmission's own fail().
    if (m_finished)
        return;
    m_finished = true;
    if (m_listenTimer)
        m_listenTimer->stop();
    if (m_server)
        m_server->close();
    if (m_transmission)
        m_transmission->fail();
}

void VeskP2PTcpSingleConnection::transmissionDestroyed()
{
    deleteLater();
}
