#pragma once

#include "vesk_data_export.h"

#include "veskpresence.h"

#include <QString>

// One presence type registered by a protocol. The protocol keeps it for as long as
// presences may point at it.
class VESK_DATA_EXPORT VeskPresenceType
{
public:
    VeskPresenceType(const QString &display, const QString &id, const QString &icon, unsigned int priority,
                     VeskPresence::Flag flag);
    VeskPresenceType(const VeskPresenceType &other) = default;
    VeskPresenceType &operator=(const VeskPresenceType &other) = default;
    ~VeskPresenceType() = default;

private:
    friend class VeskPresence;
    friend class VeskProtocol;

    QString display;
    QString id;
    QString icon;
    unsigned int priority;
    VeskPresence::Flag flag;
};
