/*
 * Base of the peer-to-peer channel. By default no header bytes are reserved.
 */
#include "veskp2ptransmission.h"

VeskP2PTransmission::VeskP2PTransmission(QObject *parent)
    : QObject(parent)
{ }

VeskP2PTransmission::~VeskP2PTransmission() = default;

int VeskP2PTransmission::headerSize() const
{
    return 0;
}
