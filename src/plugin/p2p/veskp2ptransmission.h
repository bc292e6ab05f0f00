#pragma once

#include "vesk_plugin_export.h"

#include <QByteArray>
#include <QList>
#include <QObject>

class AesCtrCipher;
class VeskP2PSingleConnectionInfo;

// The authorized peer-to-peer channel handed to a client plug-in. Clients reach it only
// through these virtuals and connect its signals by name, so its one definition lives here.
class VESK_PLUGIN_EXPORT VeskP2PTransmission : public QObject
{
    Q_OBJECT

public:
    explicit VeskP2PTransmission(QObject *parent = nullptr);
    ~VeskP2PTransmission() override;

    // packet: headerSize() reserved bytes, then the payload.
    virtual void send(QByteArray &packet) = 0;
    virtual void sendClose() = 0;
    virtual int headerSize() const;
    // channel: the open QTcpSocket, or the datagram endpoint that has just connected.
    virtual void init(QObject *channel, AesCtrCipher *decryptor, AesCtrCipher *encryptor,
                      VeskP2PSingleConnectionInfo *info) = 0;
    // The attempt failed: connectionFailed(), then deferred deletion.
    virtual void fail() = 0;
    // Ends the holding of packets that arrived before the client listened.
    virtual QList<QByteArray> takePendingPackets() = 0;

signals:
    void connected(VeskP2PTransmission *transmission);
    void disconnected();
    void receiveData(QByteArray &payload);
    void sentData();
    void connectionFailed();
};
