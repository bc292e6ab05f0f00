#pragma once

#include <QByteArray>

// The writer side of a transmission, through which the packet layer sends finished packets.
class VeskP2PSender
{
public:
    // One packet, header included.
    virtual void sendPacket(QByteArray &packet) = 0;
    virtual ~VeskP2PSender();
    virtual void closeChannel() = 0;
};
