#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QQueue>

class AesCtrCipher;
class QTimer;
class QUdpSocket;

// The UDP end of one peer-to-peer connection: a small handshake, keep-alives, data
// datagrams (optionally encrypted) and the tear-down, on a socket the connection code
// bound. Until the handshake completes the endpoint answers whoever sent the latest
// datagram (a NAT may rewrite the peer's port); from connected() on it hears only that peer.
class VeskP2P : public QObject
{
    Q_OBJECT

public:
    enum State { Idle = -1, Connected = 0, Connecting = 1, Closing = 2, Closed = 3 };
    enum Kind : unsigned char { Request = 1, Answer = 2, Disconnect = 4, Data = 8 };
    static constexpr int maxPayload = 1040;
    static constexpr int tickMsec = 50;

    explicit VeskP2P(QObject *parent = nullptr);
    ~VeskP2P() override;

    virtual void init(QUdpSocket *socket, AesCtrCipher *encryptor, AesCtrCipher *decryptor);
    virtual void connectTo(const QHostAddress &address, quint16 port, int mode);
    virtual void send(QByteArray &data);
    virtual void close();

    // The first byte of each buffer given to send() is the carrier's to overwrite.
    int reserveFirstByte();

    int state() const { return m_state; }
    // The mode of the last connectTo: 1 requests at once, 0 sends low-TTL probes first.
    int mode() const { return m_mode; }
    QHostAddress peerAddress() const { return m_peerAddress; }
    quint16 peerPort() const { return m_peerPort; }
    // Finished datagrams not yet written (nothing is written before init gives a socket).
    const QQueue<QByteArray> &pendingDatagrams() const { return m_sendQueue; }
    // Writes the queued datagrams now rather than at the next tick, for a user that paces
    // its datagrams by a faster clock of its own. A closed endpoint writes nothing.
    void writePending();

signals:
    void connected();
    void disconnected();
    void sentData();
    void receiveData(QByteArray &payload);

public slots:
    void onTimer();
    void onReceivePacket();

public:
    // One datagram as read from the socket, with its sender.
    void processDatagram(const QByteArray &datagram, const QHostAddress &sender, quint16 senderPort);

private:
    void queueControl(unsigned char kind);
    void queueData(const char *body, int length);
    void flush();
    void sendProbe(int ttl);
    // Both answer whether this endpoint still exists after the signal.
    bool emitConnected();
    bool emitDisconnected();

    QByteArray m_scratch;
    QQueue<QByteArray> m_sendQueue;
    QHostAddress m_peerAddress;
    quint16 m_peerPort = 0;
    int m_probeCount = 0;
    int m_tick = 0;
    int m_period = 50;
    int m_unanswered = 0;
    bool m_awaitingConfirmation = false;
    int m_state = Idle;
    int m_mode = 0;
    AesCtrCipher *m_encryptor = nullptr;
    AesCtrCipher *m_decryptor = nullptr;
    QUdpSocket *m_socket = nullptr;
    bool m_firstByteReserved = false;
    QTimer *m_timer = nullptr;
    bool m_peerLocked = false;
};
