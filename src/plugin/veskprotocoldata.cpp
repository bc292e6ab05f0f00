/*
 * Frees the owned presence entries when the protocol data is destroyed.
 */
#include "veskprotocoldata.h"

_VeskProtocolData::~_VeskProtocolData()
{
    qDeleteAll(presences);
}
