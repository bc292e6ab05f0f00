#include "veskp2ptcpnattraversal.h"

#include "veskp2pnativetcp.h"
#include "vesktimescale.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <cstring>

VeskP2PTcpNatTraversal::VeskP2PTcpNatTraversal(QObject *parent)
    : QThread(parent)
{ }

VeskP2PTcpNatTraversal::~VeskP2PTcpNatTraversal()
{
    stop();
    delete m_socket;
}

void VeskP2PTcpNatTraversal::stop()
{
    m_stopping = true;
    wait();
}

void VeskP2PTcpNatTraversal::startTraversal(QTcpSocket *socket, const QHostAddress &peerAddress, int peerPort,
                                            bool drives)
{
    if (m_socket || !socket)
        return;
    m_socket = socket;
    m_peerAddress = peerAddress;
    m_peerPort = peerPort;
    m_drives = drives;
    m_localAddress = socket->localAddress();
    m_localPort = socket->localPort();
    if (socket->state() == QAbstractSocket::UnconnectedState) {
        QTimer::singleShot(0, this, &VeskP2PTcpNatTraversal::disconnected);
        return;
    }
    connect(socket, &QTcpSocket::disconnected, this, &VeskP2PTcpNatTraversal::disconnected);
    socket->disconnectFromHost();
}

void VeskP2PTcpNatTraversal::disconnected()
{
    if (!m_socket)
        return;
    m_socket->disconnect(this);
    m_socket->deleteLater();
    m_socket = nullptr;
    if (!m_stopping)
        begin();
}

void VeskP2PTcpNatTraversal::handOver(int descriptor)
{
    if (descriptor < 0) {
        emit connectionFailed();
        return;
    }
    auto *socket = new QTcpSocket;
    if (!socket->setSocketDescriptor(descriptor, QAbstractSocket::ConnectedState, QIODevice::ReadWrite)) {
        VeskNativeTcp::close(descriptor);
        delete socket;
        emit connectionFailed();
        return;
    }
    emit connected(socket);
}

VeskP2PTcpNatTraversal1::VeskP2PTcpNatTraversal1(QObject *parent)
    : VeskP2PTcpNatTraversal(parent)
{
    connect(this, &QThread::finished, this, &VeskP2PTcpNatTraversal1::connectedSlot);
}

VeskP2PTcpNatTraversal1::~VeskP2PTcpNatTraversal1()
{
    stop();
    VeskNativeTcp::close(m_descriptor);
}

void VeskP2PTcpNatTraversal1::begin()
{
    start();
}

void VeskP2PTcpNatTraversal1::run()
{
    m_descriptor = -1;
    // The port listens as well. Where nothing between the two ends drops the first
    // attempts (no router, or one that answers with a reset), each side's connect is
    // refused at once and the two never cross; the later side's connect then reaches this
    // listener instead.
    const int listener = VeskNativeTcp::listenBound(m_localAddress, quint16(m_localPort));
    for (int attempt = 0; attempt < tries && !m_stopping && m_descriptor < 0; ++attempt) {
        const int fd = VeskNativeTcp::openBound(m_localAddress, quint16(m_localPort));
        // A refusal counts as a failed try, but the try still takes its time: ten tries
        // spent in a moment would be over before the peer begins.
        const int connected = VeskNativeTcp::connectOrAccept(fd, listener, m_peerAddress, quint16(m_peerPort),
                                                             VeskTimeScale::interval(attemptMsec), m_stopping);
        if (connected != fd)
            VeskNativeTcp::close(fd);
        m_descriptor = connected;
    }
    VeskNativeTcp::close(listener);
}

void VeskP2PTcpNatTraversal1::connectedSlot()
{
    if (m_stopping)
        return;
    const int descriptor = m_descriptor;
    m_descriptor = -1;
    handOver(descriptor);
}

VeskP2PTcpNatTraversal2::VeskP2PTcpNatTraversal2(QObject *parent)
    : VeskP2PTcpNatTraversal(parent)
{
    connect(this, &QThread::finished, this, &VeskP2PTcpNatTraversal2::threadFinished);
}

VeskP2PTcpNatTraversal2::~VeskP2PTcpNatTraversal2()
{
    stop();
}

void VeskP2PTcpNatTraversal2::begin()
{
    if (!m_drives) {
        start();
        return;
    }
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    // Not earlier: a coarse timer may fire a little ahead of time.
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, &VeskP2PTcpNatTraversal2::timeout);
    m_timer->start(VeskTimeScale::interval(driveDelayMsec));
}

void VeskP2PTcpNatTraversal2::run()
{
    // One attempt outwards, so that this side's router lets the peer's connection in.
    const int fd = VeskNativeTcp::openBound(m_localAddress, quint16(m_localPort));
    if (fd < 0)
        return;
    VeskNativeTcp::connectWithin(fd, m_peerAddress, quint16(m_peerPort), VeskTimeScale::interval(attemptMsec),
                                 m_stopping);
    VeskNativeTcp::close(fd);
}

void VeskP2PTcpNatTraversal2::threadFinished()
{
    if (m_stopping || m_server)
        return;
    m_server = new QTcpServer(this);
    connect(m_server, &QTcpServer::newConnection, this, &VeskP2PTcpNatTraversal2::connectedClientSlot);
    // Natively, to share the port with the connection to the test server just closed.
    const int fd = VeskNativeTcp::listenBound(m_localAddress, quint16(m_localPort));
    if (fd < 0 || !m_server->setSocketDescriptor(fd)) {
        VeskNativeTcp::close(fd);
        emit connectionFailed();
    }
}

void VeskP2PTcpNatTraversal2::connectedClientSlot()
{
    QTcpSocket *socket = m_server->nextPendingConnection();
    if (!socket)
        return;
    // One connection is all this side waits for.
    m_server->close();
    disconnect(m_server, &QTcpServer::newConnection, this, &VeskP2PTcpNatTraversal2::connectedClientSlot);
    socket->setParent(nullptr);
    emit connected(socket);
}

void VeskP2PTcpNatTraversal2::timeout()
{
    if (m_socket)
        return;
    if (!m_driving.isValid())
        m_driving.start();
    m_socket = new QTcpSocket;
    connect(m_socket, &QTcpSocket::connected, this, &VeskP2PTcpNatTraversal2::connectedSlot);
    connect(m_socket, &QTcpSocket::errorOccurred, this, &VeskP2PTcpNatTraversal2::connectionFailedSlot);
    m_socket->connectToHost(m_peerAddress, quint16(m_peerPort));
}

void VeskP2PTcpNatTraversal2::connectedSlot()
{
    QTcpSocket *socket = m_socket;
    m_socket = nullptr;
    socket->disconnect(this);
    emit connected(socket);
}

void VeskP2PTcpNatTraversal2::connectionFailedSlot(QAbstractSocket::SocketError error)
{
    QTcpSocket *socket = m_socket;
    m_socket = nullptr;
    socket->disconnect(this);
    socket->deleteLater();
    const int pause = VeskTimeScale::interval(retryPauseMsec);
    if (error == QAbstractSocket::ConnectionRefusedError
        && m_driving.elapsed() + pause < VeskTimeScale::interval(attemptMsec)) {
        m_timer->start(pause);
        return;
    }
    emit connectionFailed();
}
