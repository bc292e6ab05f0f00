#pragma once

#include <QElapsedTimer>
#include <QHostAddress>
#include <QThread>

#include <atomic>

class QTcpServer;
class QTcpSocket;
class QTimer;

// TCP hole punching: from the local port whose public mapping the peer was told, connect
// to the peer's public address and port. Takes the discovery's socket (still connected to
// the second NAT test server), closes it to free the port and goes on from there.
// Exactly one of connected() (handing the socket over) and connectionFailed() follows,
// unless the object is stopped or deleted first; deleting a running one joins its thread.
class VeskP2PTcpNatTraversal : public QThread
{
    Q_OBJECT

public:
    static constexpr int attemptMsec = 3000;

    explicit VeskP2PTcpNatTraversal(QObject *parent = nullptr);
    ~VeskP2PTcpNatTraversal() override;

    virtual void startTraversal(QTcpSocket *socket, const QHostAddress &peerAddress, int peerPort, bool drives);
    // Asks a running thread to stop and waits for it; nothing is emitted afterwards. Each
    // subclass with its own run() calls it in its own destructor: a thread started just
    // before would otherwise begin once the object is only a QThread, and wait for ever in
    // QThread's event loop.
    void stop();

    quint16 localPort() const { return quint16(m_localPort); }

signals:
    void connected(QTcpSocket *socket);
    void connectionFailed();

public slots:
    void disconnected();

protected:
    // After the discovery's socket has closed.
    virtual void begin() = 0;
    // Hands a connected descriptor over as a socket, or reports the failure.
    void handOver(int descriptor);

    QTcpSocket *m_socket = nullptr;
    QHostAddress m_peerAddress;
    int m_peerPort = 0;
    QHostAddress m_localAddress;
    int m_localPort = 0;
    bool m_drives = false;
    std::atomic<bool> m_stopping {false};
};

// Both sides connect at the same time: up to ten tries of 3 s, each from the same local
// port, which meanwhile also takes the peer's own connection should it arrive first.
class VeskP2PTcpNatTraversal1 : public VeskP2PTcpNatTraversal
{
    Q_OBJECT

public:
    static constexpr int tries = 10;

    explicit VeskP2PTcpNatTraversal1(QObject *parent = nullptr);
    ~VeskP2PTcpNatTraversal1() override;

public slots:
    void connectedSlot();

protected:
    void begin() override;
    void run() override;

private:
    int m_descriptor = -1;
};

// The waiting side sends one connection attempt to open its router, then listens on its
// port for one connection; the driving side connects to it 900 ms later. A driving connect
// refused outright (the listener not up yet, with nothing between that would drop it) is
// tried again every 100 ms within the 3 s of one try.
class VeskP2PTcpNatTraversal2 : public VeskP2PTcpNatTraversal
{
    Q_OBJECT

public:
    static constexpr int driveDelayMsec = 900;
    static constexpr int retryPauseMsec = 100;

    explicit VeskP2PTcpNatTraversal2(QObject *parent = nullptr);
    ~VeskP2PTcpNatTraversal2() override;

public slots:
    void connectedSlot();
    void connectedClientSlot();
    void threadFinished();
    void timeout();
    void connectionFailedSlot(QAbstractSocket::SocketError error);

protected:
    void begin() override;
    void run() override;

private:
    QTcpServer *m_server = nullptr;
    QTimer *m_timer = nullptr;
    QElapsedTimer m_driving;
};
