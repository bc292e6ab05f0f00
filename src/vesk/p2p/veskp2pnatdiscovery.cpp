/*
 * Finds how this machine's NAT maps its sockets, by UDP or by TCP, and hands the probed socket to
 * whoever listens to detected(). Each discovery takes one of MaxRunning places shared across the
 * process, asks the UPnP service for a mapping under a fresh cookie, and carries on from whichever
 * of getMapping and failedMapping answers with that cookie. The UDP kind binds one socket, sends
 * probes on a timer, collects the answers in m_answers and classifies them once the rounds are
 * over. The TCP kind connects twice from one local port on its own thread, first to the first
 * server and then to the second, and derives the public port from the two ports the servers
 * report. The place is given back before any receiver of detected() or failed() runs, and a
 * mapping not handed over is released when the object goes.
 */
#include "veskp2pnatdiscovery.h"

#include "veskfield.h"
#include "veskp2pnativetcp.h"
#include "vesksettingsmanager.h"
#include "vesktimescale.h"
#include "veskupnp.h"

#include <QNetworkDatagram>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QTimer>
#include <QUdpSocket>
#include <QtEndian>

#include <atomic>
#include <cstring>

namespace {

// Reads a text setting through a line-edit field that names the key, trimmed so that stray spaces
// around a stored address or port do not make it unreadable.
QString globalSetting(const char *key)
{
    return VeskSettingsManager::getInstance()
        ->readGlobalSetting(VeskField::lineEdit(QString(), QString::fromLatin1(key), QString()))
        .getText()
        .trimmed();
}

// A port set in place of the servers' usual one (a test's servers, a relocated service).
quint16 portSetting(const char *key, quint16 fallback)
{
    // Anything that is not a number in 1-65535 keeps the fallback: "", "0" and "70000" all give
    // the default port, while "8890" gives 8890.
    bool ok = false;
    const int port = globalSetting(key).toInt(&ok);
    return ok && port > 0 && port <= 65535 ? quint16(port) : fallback;
}

bool sameIPv4(const QHostAddress &address, const QString &dotted)
{
    // An empty setting means the server is not configured, so no sender can match it.
    if (dotted.isEmpty())
        return false;
    bool ok = false;
    const quint32 ip = address.toIPv4Address(&ok);
    return ok && ip == QHostAddress(dotted).toIPv4Address();
}

} // namespace

VeskNatServers VeskNatServers::fromSettings()
{
    // Starts from the struct's default ports and lets each port setting replace only its own; the
    // server addresses stay empty unless they are set.
    VeskNatServers servers;
    servers.first = globalSetting("p2p_nat_server1");
    servers.second = globalSetting("p2p_nat_server2");
    servers.firstUdpPort = portSetting("p2p_nat_udp_port1", servers.firstUdpPort);
    servers.secondUdpPort = portSetting("p2p_nat_udp_port2", servers.secondUdpPort);
    servers.tcpPort = portSetting("p2p_nat_tcp_port", servers.tcpPort);
    return servers;
}

namespace {

// Touched on the GUI thread only: discoveries start, finish and go there.
int runningDiscoveries = 0;

} // namespace

VeskNatDiscovery::VeskNatDiscovery(const VeskNatServers &servers, QObject *parent)
    : QThread(parent)
    , m_servers(servers)
{
    // Made first, so the place is free again before any receiver of the outcome runs.
    connect(this, &VeskNatDiscovery::detected, this, &VeskNatDiscovery::releasePlace);
    connect(this, &VeskNatDiscovery::failed, this, &VeskNatDiscovery::releasePlace);
}

VeskNatDiscovery::~VeskNatDiscovery()
{
    // Covers a discovery deleted before it emitted anything, which would otherwise stay counted as
    // running; releasePlace does nothing when no place is held.
    releasePlace();
    // Every offer a peer repeats makes a discovery: what the router granted one that goes,
    // or grants it later, must not stay open until the service quits.
    if (!m_mappingHandedOver)
        vesk_natReleaseLateMapping(m_cookie);
}

NatMapping VeskNatDiscovery::handOverMapping()
{
    // An answer still out stays this object's to give back.
    m_mappingHandedOver = m_mapping.success;
    return m_mapping;
}

int VeskNatDiscovery::runningCount()
{
    return runningDiscoveries;
}

// A discovery that already holds a place keeps it. When MaxRunning (4) are counted, a fifth gets
// failed() from a zero timer rather than at once, so connections the caller makes after
// startDiscovery() still receive it; it never held a place, so releasePlace leaves the counter
// alone.
bool VeskNatDiscovery::claimPlace()
{
    if (m_holdsPlace)
        return true;
    if (runningDiscoveries >= MaxRunning) {
        qWarning("NAT: %d discoveries running, another is refused", runningDiscoveries);
        QTimer::singleShot(0, this, [this] { emit failed(); });
        return false;
    }
    ++runningDiscoveries;
    m_holdsPlace = true;
    return true;
}

void VeskNatDiscovery::releasePlace()
{
    // The m_holdsPlace guard lets the detected and failed connections and the destructor all call
    // this while the counter drops only once.
    if (!m_holdsPlace)
        return;
    m_holdsPlace = false;
    --runningDiscoveries;
}

void *vesk_natMappingCookie()
{
    // Counts up from 1, so the first cookie is not null like the m_cookie of a discovery that
    // never requested; the atomic keeps cookies distinct across threads, and the pointer is only
    // compared, never dereferenced.
    static std::atomic<quintptr> nextCookie {1};
    return reinterpret_cast<void *>(nextCookie++);
}

void vesk_natReleaseLateMapping(void *cookie)
{
    // The service does it itself: nothing of this library's code stays attached to it.
    // Without a service no request is out, and every mapping went with the last one.
    if (VeskUpnp *upnp = VeskUpnp::existingInstance())
        upnp->releaseLateMapping(cookie);
}

void *VeskNatDiscovery::requestMapping(NatMapping::Type type)
{
    // Each request replaces m_cookie, so isOwnCookie stops recognizing answers to any earlier
    // request.
    m_cookie = vesk_natMappingCookie();
    VeskUpnp::getInstance()->requestMapping(type, m_cookie);
    return m_cookie;
}

VeskUdpNatDiscovery::VeskUdpNatDiscovery(const VeskNatServers &servers, QObject *parent)
    : VeskNatDiscovery(servers, parent)
{ }

VeskUdpNatDiscovery::~VeskUdpNatDiscovery()
{
    // Not handed over yet: still ours.
    delete m_socket;
}

void VeskUdpNatDiscovery::startDiscovery()
{
    // m_started makes a repeated call do nothing, even when the first was refused a place.
    if (m_started)
        return;
    m_started = true;
    if (!claimPlace())
        return;
    // Made without a parent: it is deleted by the destructor, by fail(), or owned by the receiver
    // of detected().
    m_socket = new QUdpSocket;
    VeskUpnp *upnp = VeskUpnp::getInstance();
    // Queued, so the UPnP answer reaches this object from the event loop, after requestMapping has
    // returned and the cookie is stored.
    connect(upnp, &VeskUpnp::getMapping, this, &VeskUdpNatDiscovery::getMapping, Qt::QueuedConnection);
    connect(upnp, &VeskUpnp::failedMapping, this, &VeskUdpNatDiscovery::failedMapping, Qt::QueuedConnection);
    requestMapping(NatMapping::Udp);
}

void VeskUdpNatDiscovery::getMapping(NatMapping mapping, void *cookie)
{
    // Only the first answer for this cookie acts: once the socket is bound or connecting its state
    // is no longer unconnected, and after fail() or detected() m_socket is null.
    if (!isOwnCookie(cookie) || !m_socket || m_socket->state() != QAbstractSocket::UnconnectedState)
        return;
    m_mapping = mapping;
    // Binding to the mapped internal address and port sends the probes through the router's
    // mapping; if that port cannot be bound, the unmapped path runs instead while m_mapping keeps
    // the granted mapping.
    if (m_socket->bind(mapping.internalAddress, mapping.internalPort)) {
        startProbing();
        return;
    }
    failedMapping(cookie);
}

void VeskUdpNatDiscovery::failedMapping(void *cookie)
{
    // Same guard as getMapping, so a failure answer after a success, or a repeated one, is
    // ignored.
    if (!isOwnCookie(cookie) || !m_socket || m_socket->state() != QAbstractSocket::UnconnectedState)
        return;
    // Connecting a UDP socket sends nothing; it tells which local address faces the server.
    connect(m_socket, &QUdpSocket::connected, this, &VeskUdpNatDiscovery::connectedToTestServer);
    connect(m_socket, &QUdpSocket::errorOccurred, this, &VeskUdpNatDiscovery::notConnectedToTestServer);
    const QString &target = m_servers.first.isEmpty() ? m_servers.lookupAddress : m_servers.first;
    m_socket->connectToHost(QHostAddress(target), m_servers.lookupPort);
}

void VeskUdpNatDiscovery::connectedToTestServer()
{
    disconnect(m_socket, &QUdpSocket::connected, this, &VeskUdpNatDiscovery::connectedToTestServer);
    disconnect(m_socket, &QUdpSocket::errorOccurred, this, &VeskUdpNatDiscovery::notConnectedToTestServer);
    // The address and port chosen for the route are noted before disconnecting, since the socket
    // must be unconnected again before it can be bound.
    const QHostAddress local = m_socket->localAddress();
    const quint16 notedPort = m_socket->localPort();
    m_socket->disconnectFromHost();
    // Waits at most 1000 ms for a disconnect that does not complete at once.
    if (m_socket->state() != QAbstractSocket::UnconnectedState)
        m_socket->waitForDisconnected(1000);
    bool bound = false;
    // Up to 10 random ports in 10000-19999 (the upper end of bounded is excluded), then the port
    // the route look-up chose; only when all 11 binds fail does the discovery fail.
    for (int attempt = 0; attempt < 10 && !bound; ++attempt)
        bound = m_socket->bind(local, quint16(QRandomGenerator::global()->bounded(10000, 20000)));
    if (!bound)
        bound = m_socket->bind(local, notedPort);
    if (!bound) {
        qWarning("bind: %s", qPrintable(m_socket->errorString()));
        fail();
        return;
    }
    startProbing();
}

void VeskUdpNatDiscovery::notConnectedToTestServer(QAbstractSocket::SocketError)
{
    disconnect(m_socket, &QUdpSocket::connected, this, &VeskUdpNatDiscovery::connectedToTestServer);
    disconnect(m_socket, &QUdpSocket::errorOccurred, this, &VeskUdpNatDiscovery::notConnectedToTestServer);
    qWarning("NAT: %s", qPrintable(m_socket->errorString()));
    fail();
}

void VeskUdpNatDiscovery::fail()
{
    // deleteLater, since this runs inside a slot called by the socket's own signal; the null
    // pointer then keeps onTimer, finish and the destructor away from it.
    m_socket->deleteLater();
    m_socket = nullptr;
    emit failed();
}

void VeskUdpNatDiscovery::startProbing()
{
    // Answers are read as they arrive, while the classification waits for the timer.
    connect(m_socket, &QUdpSocket::readyRead, this, &VeskUdpNatDiscovery::readPendingDatagrams);
    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, &VeskUdpNatDiscovery::onTimer);
    // The first round goes out at the first timeout, not at once.
    m_timer->start(VeskTimeScale::interval(probeIntervalMsec));
}

void VeskUdpNatDiscovery::onTimer()
{
    if (!m_socket)
        return;
    // Ticks 1 to probeRounds (4) resend every probe still unanswered; the fifth tick stops the
    // timer and classifies, so at 125 ms a tick the result comes about 625 ms after probing began,
    // before any time scaling.
    ++m_probeRound;
    if (m_probeRound > probeRounds) {
        m_timer->stop();
        finish();
        return;
    }
    if (!m_answers.answered1)
        sendProbe(1);
    if (!m_answers.answered4)
        sendProbe(4);
    if (!m_answers.answered8)
        sendProbe(8);
    if (!m_answers.answered2)
        sendProbe(2);
}

void VeskUdpNatDiscovery::sendProbe(int id)
{
    // Probe 2 goes to the second server on its own port; the other probes go to the first server.
    const QString &server = id == 2 ? m_servers.second : m_servers.first;
    // A server that is not configured is sent no probes, so its answers stay missing and the
    // classification treats them as unanswered.
    if (server.isEmpty())
        return;
    const quint16 port = id == 2 ? m_servers.secondUdpPort : m_servers.firstUdpPort;
    // The flags ask the server to answer from another address (2) and another port (4).
    const char flags = id == 1 ? 0 : id == 8 ? 4 : 6;
    const char probe[2] = {char(id | 64), flags};
    m_socket->writeDatagram(probe, 2, QHostAddress(server), port);
}

bool VeskUdpNatDiscovery::takeAnswer(const QByteArray &datagram, const QHostAddress &sender)
{
    // Counts only datagrams of at least 8 bytes that come from a configured server; the low four
    // bits of the first byte name the probe, bytes 2-5 hold the reported address in network order,
    // and bytes 6-7 hold the port in little-endian order.
    if (datagram.size() < 8 || !(sameIPv4(sender, m_servers.first) || sameIPv4(sender, m_servers.second)))
        return false;
    const int id = datagram.at(0) & 15;
    const bool reportsAddress = datagram.at(1) & 1;
    const quint32 address = qFromBigEndian<quint32>(datagram.constData() + 2);
    const quint16 port = qFromLittleEndian<quint16>(datagram.constData() + 6);
    // Each id counts once; a repeated answer returns false and leaves the stored values alone.
    switch (id) {
    case 1:
    case 2: {
        bool &answered = id == 1 ? m_answers.answered1 : m_answers.answered2;
        // Without the flag the answer names no address: as good as none.
        if (answered || !reportsAddress)
            return false;
        answered = true;
        (id == 1 ? m_answers.address1 : m_answers.address2) = address;
        (id == 1 ? m_answers.port1 : m_answers.port2) = port;
        return true;
    }
    // Probes 4 and 8 test only whether an answer comes back from another address or port, so their
    // contents are not kept.
    case 4:
    case 8: {
        bool &answered = id == 4 ? m_answers.answered4 : m_answers.answered8;
        if (answered)
            return false;
        answered = true;
        return true;
    }
    default:
        return false;
    }
}

void VeskUdpNatDiscovery::readPendingDatagrams()
{
    while (m_socket && m_socket->hasPendingDatagrams()) {
        // A datagram longer than 64 bytes is cut to 64, which still covers the 8 bytes that are
        // read.
        const QNetworkDatagram datagram = m_socket->receiveDatagram(64);
        takeAnswer(datagram.data(), datagram.senderAddress());
    }
}

// Checked in order: no answer to 1 is Blocked; an address this machine owns means no NAT, Open
// when 4 got through, else Firewalled; otherwise an answer to 4 is FullCone. Next, both servers
// must report one address: equal ports give RestrictedCone if 8 answered, else PortRestrictedCone;
// ports such as 40000 then 40001 give SequentialSymmetric; anything else, including no answer to
// 2, is Symmetric.
int VeskUdpNatDiscovery::classify(const Answers &answers, bool firstAddressIsLocal)
{
    if (!answers.answered1)
        return Blocked;
    if (firstAddressIsLocal)
        return answers.answered4 ? Open : Firewalled;
    if (answers.answered4)
        return FullCone;
    if (answers.answered2 && answers.address1 == answers.address2) {
        if (answers.port2 == answers.port1)
            return answers.answered8 ? RestrictedCone : PortRestrictedCone;
        if (int(answers.port2) == int(answers.port1) + 1)
            return SequentialSymmetric;
    }
    return Symmetric;
}

void VeskUdpNatDiscovery::finish()
{
    bool local = false;
    if (m_answers.answered1) {
        // A scratch socket that can bind to the reported address proves that address belongs to
        // this machine; without an answer to 1, local stays false.
        QUdpSocket probe;
        local = probe.bind(QHostAddress(m_answers.address1), 0);
    }
    m_natType = classify(m_answers, local);
    int publicPort = m_answers.port2;
    // For SequentialSymmetric the next port is the one expected to be used: port2 40001 gives
    // 40002, while 65535 stays as it is.
    if (m_natType == SequentialSymmetric && publicPort < 65535)
        ++publicPort;
    // The socket is detached before the emit, so the receiver owns it and the destructor no longer
    // deletes it; the address sent is the one the second server reported.
    QUdpSocket *socket = m_socket;
    m_socket = nullptr;
    disconnect(socket, &QUdpSocket::readyRead, this, &VeskUdpNatDiscovery::readPendingDatagrams);
    emit detected(socket, m_natType, QHostAddress(m_answers.address2).toString(), publicPort);
}

VeskTcpNatDiscovery::VeskTcpNatDiscovery(const VeskNatServers &servers, QObject *parent)
    : VeskNatDiscovery(servers, parent)
{
    // run() leaves its result in m_descriptor; finished is emitted from the worker thread and
    // reaches connected() on the owner's thread.
    connect(this, &QThread::finished, this, &VeskTcpNatDiscovery::connected);
}

VeskTcpNatDiscovery::~VeskTcpNatDiscovery()
{
    // Joins the thread first, so run() cannot still be writing m_descriptor when it is closed
    // here.
    stop();
    VeskNativeTcp::close(m_descriptor);
    delete m_socket;
}

void VeskTcpNatDiscovery::stop()
{
    // connectWithin checks this flag between poll slices of at most 100 ms and the bind loop
    // checks it per attempt; connected() and disconnected() check it too, so nothing starts again.
    m_stopping = true;
    wait();
}

void VeskTcpNatDiscovery::startDiscovery()
{
    if (m_started)
        return;
    m_started = true;
    if (!claimPlace())
        return;
    VeskUpnp *upnp = VeskUpnp::getInstance();
    connect(upnp, &VeskUpnp::getMapping, this, &VeskTcpNatDiscovery::getMapping, Qt::QueuedConnection);
    connect(upnp, &VeskUpnp::failedMapping, this, &VeskTcpNatDiscovery::failedMapping, Qt::QueuedConnection);
    requestMapping(NatMapping::Tcp);
}

void VeskTcpNatDiscovery::getMapping(NatMapping mapping, void *cookie)
{
    // m_localPort set means the first connection already bound its port, so a late or repeated
    // UPnP answer starts no further run.
    if (!isOwnCookie(cookie) || isRunning() || m_localPort >= 0)
        return;
    m_mapping = mapping;
    start();
}

void VeskTcpNatDiscovery::failedMapping(void *cookie)
{
    if (!isOwnCookie(cookie) || isRunning() || m_localPort >= 0)
        return;
    start();
}

void VeskTcpNatDiscovery::run()
{
    m_descriptor = -1;
    int fd = -1;
    // The first run chooses and records the local port; the second rebinds the same address and
    // port, which the reuse options set in openBound permit while the first connection is still
    // closing.
    const bool firstRun = m_localPort < 0;
    if (firstRun) {
        for (int attempt = 0; attempt < 10 && fd < 0 && !m_stopping; ++attempt) {
            // With a mapping every attempt retries the mapped internal port; without one, each of
            // up to 10 attempts draws a port in 10001-20000.
            const quint16 port =
                m_mapping.success ? m_mapping.internalPort : quint16(QRandomGenerator::global()->bounded(10001, 20001));
            fd = VeskNativeTcp::openBound(QHostAddress(), port);
            if (fd >= 0)
                m_localPort = port;
        }
    } else {
        fd = VeskNativeTcp::openBound(m_localAddress, quint16(m_localPort));
    }
    // A failed bind or connect leaves m_descriptor at -1, which connected() turns into failed().
    if (fd < 0)
        return;
    const QHostAddress server(firstRun ? m_servers.first : m_servers.second);
    // Blocks this thread for at most connectTimeoutMsec after time scaling, waking in slices of at
    // most 100 ms to check m_stopping.
    const int error = VeskNativeTcp::connectWithin(fd, server, m_servers.tcpPort,
                                                   VeskTimeScale::interval(connectTimeoutMsec), m_stopping);
    if (error != 0) {
        qWarning("NAT: %s", strerror(error));
        VeskNativeTcp::close(fd);
        return;
    }
    // Kept from the first run so that the second binds to the interface actually used and not to
    // any interface.
    m_localAddress = VeskNativeTcp::localAddress(fd);
    m_descriptor = fd;
}

void VeskTcpNatDiscovery::connected()
{
    // A stop request discards the result; any descriptor left in m_descriptor is closed by the
    // destructor.
    if (m_stopping)
        return;
    if (m_descriptor < 0) {
        emit failed();
        return;
    }
    m_socket = new QTcpSocket;
    const int fd = m_descriptor;
    // Cleared before the hand-over, so the destructor cannot close a descriptor the QTcpSocket now
    // owns.
    m_descriptor = -1;
    if (!m_socket->setSocketDescriptor(fd, QAbstractSocket::ConnectedState, QIODevice::ReadWrite)) {
        VeskNativeTcp::close(fd);
        delete m_socket;
        m_socket = nullptr;
        emit failed();
        return;
    }
    connect(m_socket, &QTcpSocket::readyRead, this, &VeskTcpNatDiscovery::receiveDataSlot);
    // Each server replies to this request with a 16-byte report of the address and port it saw.
    m_socket->write("nattest", 7);
}

int VeskTcpNatDiscovery::publicPort(int firstPort, int secondPort)
{
    // Ports 5000 then 5001 give 5002, the next in the sequence; 5000 then 5007 give 5007; 65534
    // then 65535 stay at 65535.
    return secondPort == firstPort + 1 && secondPort < 65535 ? secondPort + 1 : secondPort;
}

bool VeskTcpNatDiscovery::parseAnswer(const QByteArray &answer, QHostAddress *address, int *port)
{
    // Bytes 2-5 are the address in network order and bytes 6-7 the port in little-endian order, as
    // in the UDP answers; the remaining bytes are not read.
    if (answer.size() < 16)
        return false;
    *address = QHostAddress(qFromBigEndian<quint32>(answer.constData() + 2));
    *port = qFromLittleEndian<quint16>(answer.constData() + 6);
    return true;
}

void VeskTcpNatDiscovery::receiveDataSlot()
{
    // Waits until the whole 16-byte answer is buffered before reading anything.
    if (!m_socket || m_socket->bytesAvailable() < 16)
        return;
    QHostAddress address;
    int port = 0;
    parseAnswer(m_socket->read(16), &address, &port);
    disconnect(m_socket, &QTcpSocket::readyRead, this, &VeskTcpNatDiscovery::receiveDataSlot);
    // The first answer only records the port and closes the connection, and disconnected() then
    // starts the second run; the second answer hands the socket over with the address the second
    // server saw and 0 as the NAT type.
    if (m_firstPort < 0) {
        m_firstPort = port;
        connect(m_socket, &QTcpSocket::disconnected, this, &VeskTcpNatDiscovery::disconnected);
        m_socket->disconnectFromHost();
        return;
    }
    QTcpSocket *socket = m_socket;
    m_socket = nullptr;
    emit detected(socket, 0, address.toString(), publicPort(m_firstPort, port));
}

void VeskTcpNatDiscovery::disconnected()
{
    if (!m_socket)
        return;
    // Drops every connection from the first socket to this object, so none of its late signals
    // reaches these slots once the second socket exists.
    m_socket->disconnect(this);
    m_socket->deleteLater();
    m_socket = nullptr;
    // Runs run() again; with m_localPort now set it takes the rebind branch toward the second
    // server.
    if (!m_stopping)
        start();
}
