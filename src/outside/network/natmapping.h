#pragma once

#include <QHostAddress>
#include <QMetaType>

// One port forwarded by the router: connections to externalAddress:externalPort reach
// internalAddress:internalPort. Passed by value; a mapping with success false is unusable.
struct NatMapping
{
    enum Type { Tcp = 0, Udp = 1 };

    QHostAddress internalAddress;
    QHostAddress externalAddress;
    quint16 internalPort = 0;
    quint16 externalPort = 0;
    // The Type, which the router needs again to release the mapping.
    quint32 type = Tcp;
    bool success = false;
};

Q_DECLARE_METATYPE(NatMapping)
