#pragma once

#include "veskp2p.h"

#include <QList>
#include <QMap>

// An ordered, acknowledged message channel over a plain datagram endpoint (the carrier):
// the sender cuts data into segments of at most 1024 bytes and keeps them until they are
// acknowledged; the receiver buffers by sequence number, acknowledges cumulatively and
// delivers in order. A 10 ms tick drives transmission, acknowledgement delay and resends.
class VeskReliableTransfer : public VeskP2P
{
    Q_OBJECT

public:
    enum Flags : quint8 { DataSegment = 1, AckSegment = 2 };
    static constexpr int maxSegmentPayload = 1024;
    static constexpr int headerLength = 14; // as received: seq, ack, flags, 0, window, length
    static constexpr int tickMsec = 10;
    // How far above the next segment to deliver a data segment may be and still be kept.
    static constexpr quint32 receiveSpan = 4096;
    // The longest wait for an acknowledgement before resending; twenty such waits in a
    // row without one end the connection.
    static constexpr int resendRoundTicks = 570;
    static constexpr int maxIdleRounds = 20;
    // The resend time-out before the first round trip is measured, and its floor.
    static constexpr int initialResendTicks = 100;
    static constexpr int minResendTicks = 1;

    struct Segment
    {
        quint32 seq = 0;
        quint32 ack = 0;
        quint8 flags = 0;
        quint16 window = 0;
        QByteArray payload; // received segments only
        QByteArray bytes; // encoded for the carrier, byte 0 reserved
        int sentAt = 0; // tick of the latest transmission
        int transmissions = 0;
    };

    explicit VeskReliableTransfer(QObject *parent = nullptr);
    ~VeskReliableTransfer() override;

    void init(QUdpSocket *socket, AesCtrCipher *encryptor, AesCtrCipher *decryptor) override;
    void connectTo(const QHostAddress &address, quint16 port, int mode) override;
    void send(QByteArray &data) override;
    void close() override;

    // Encodes one segment as handed to the carrier (byte 0 reserved); parses one as the
    // carrier delivers it. parse answers false for a segment shorter than its header.
    static QByteArray encode(quint32 seq, quint32 ack, quint8 flags, quint16 window, const QByteArray &payload);
    static bool parse(const QByteArray &bytes, Segment *segment);

    VeskP2P *carrier() const { return m_carrier; }
    bool isConnected() const { return m_connected; }
    quint16 peerWindow() const { return m_peerWindow; }
    quint16 ownWindow() const { return m_ownWindow; }
    int burst() const { return m_burst; }
    int queueLimit() const { return m_queueLimit; }
    quint32 nextExpected() const { return m_nextExpected; }
    quint32 nextDeliver() const { return m_nextDeliver; }
    int queuedSegments() const { return m_sendQueue.size(); }
    // Ticks this side waits for an acknowledgement of a full window before resending.
    int resendTimeout() const { return m_resendTimeout; }

public slots:
    void onTimer2();
    void receiveData2(QByteArray &bytes);
    void connected2();
    void disconnected2();

private:
    void transmitNew();
    void goBack();
    bool headOverdue() const;
    int resendWait() const;
    void measureRoundTrip(int ticks);
    void sendAck();
    // Each answers whether this object still exists afterwards.
    bool deliver();
    bool emitSentData();
    void growWindow();
    void shrinkWindow();
    void applyPeerWindow(quint16 window);

    QList<Segment> m_sendQueue;
    QMap<quint32, Segment> m_receiveBuffer;
    quint16 m_peerWindow = 16;
    quint16 m_ownWindow = 16;
    int m_inFlight = 0;
    int m_receivedUnacked = 0;
    int m_queued = 0;
    int m_queueLimit = 16;
    quint32 m_nextSeq = 1;
    quint32 m_nextExpected = 1;
    quint32 m_nextDeliver = 1;
    QTimer *m_timer2 = nullptr;
    int m_idleRounds = 0;
    int m_retransmitTicks = 0;
    int m_ackDelay = 0;
    int m_ackDelayLimit = 24;
    int m_burst = 8;
    VeskP2P *m_carrier;
    bool m_sentDataPending = false;
    bool m_allTransmitted = false;
    bool m_ackPending = false;
    int m_nextToTransmit = 0;
    bool m_connected = false;
    // Resend timing: ticks while connected, the smoothed round trip and its variation in
    // ticks, and the time-outs in a row without an acknowledgement.
    int m_clock = 0;
    bool m_rttMeasured = false;
    double m_smoothedRtt = 0;
    double m_rttVariation = 0;
    int m_resendTimeout = initialResendTicks;
    int m_backoff = 0;
};
