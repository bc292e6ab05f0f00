#pragma once

#include "veskp2psender.h"
#include "veskp2psingleconnectioninfo.h"
#include "veskp2ptransmission.h"

#include <QQueue>

class QIODevice;
class QTcpSocket;
class VeskP2P;
class VeskP2PAuthorization;

// A transmission over a connected TCP socket: packets follow one another on the stream.
class VeskP2PTcpTransmission : public VeskP2PTransmission, public VeskP2PSender
{
    Q_OBJECT

public:
    // A body longer than this breaks the stream: the channel closes.
    static constexpr int maxBodyLength = 1048576;

    explicit VeskP2PTcpTransmission(QObject *parent = nullptr);
    ~VeskP2PTcpTransmission() override;

    void send(QByteArray &packet) override;
    void sendClose() override;
    int headerSize() const override;
    void init(QObject *channel, AesCtrCipher *decryptor, AesCtrCipher *encryptor,
              VeskP2PSingleConnectionInfo *info) override;
    void fail() override;
    QList<QByteArray> takePendingPackets() override;

    void sendPacket(QByteArray &packet) override;
    void closeChannel() override;

    bool isConnected() const { return m_connected; }
    // The packet reader over the stream (the socket's, or any other device).
    void readStream(QIODevice *device);

private slots:
    void receiveDataSlot();
    void sentDataSlot(qint64 written);
    void receivePacket(QByteArray &data);
    void authenticated();
    void disconnectedSlot();

private:
    VeskP2PAuthorization *m_authorization = nullptr;
    bool m_connected = false;
    int m_pendingLength = -1;
    QTcpSocket *m_socket = nullptr;
    quint32 m_pendingType = 0;
    QQueue<qint64> m_writtenSizes;
    VeskP2PSingleConnectionInfo::Handle m_info;
    bool m_receiving = false;
    bool m_streamBroken = false;
};

// A transmission over a datagram endpoint, plain or reliable: the packet stream rides in
// the endpoint's payloads.
class VeskP2PUdpTransmission : public VeskP2PTransmission, public VeskP2PSender
{
    Q_OBJECT

public:
    explicit VeskP2PUdpTransmission(QObject *parent = nullptr);
    ~VeskP2PUdpTransmission() override;

    void send(QByteArray &packet) override;
    void sendClose() override;
    int headerSize() const override;
    void init(QObject *channel, AesCtrCipher *decryptor, AesCtrCipher *encryptor,
              VeskP2PSingleConnectionInfo *info) override;
    void fail() override;
    QList<QByteArray> takePendingPackets() override;

    void sendPacket(QByteArray &packet) override;
    void closeChannel() override;

    bool isConnected() const { return m_connected; }

private slots:
    void receiveDataSlot(QByteArray &payload);
    void sentDataSlot();
    void receivePacket(QByteArray &data);
    void authenticated();
    void disconnectedSlot();

private:
    VeskP2P *m_endpoint = nullptr;
    VeskP2PAuthorization *m_authorization = nullptr;
    bool m_connected = false;
    VeskP2PSingleConnectionInfo::Handle m_info;
};
