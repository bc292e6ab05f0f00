#pragma once

#include <QByteArray>

// What the video and voice engines of a call send through: the session engine, which puts
// their packets on the call's one transmission.
class VeskVVStreamTransmitter
{
public:
    enum Source { Video = 1, Voice = 2 };

    // packet: headerSize() reserved bytes, then the media packet.
    virtual void send(QByteArray &packet, int source) = 0;
    // Bytes to reserve at the front of every packet for the transmission's own header.
    virtual int headerSize() = 0;
    // Ends the session from the media side.
    virtual void close() = 0;
    // The engine of that source has stopped for good.
    virtual void finished(int source) = 0;
    virtual ~VeskVVStreamTransmitter() = default;
};
