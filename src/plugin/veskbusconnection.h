#pragma once

#include "veskplugin.h"

#include <QString>

// One receiver connected to a bus signal: the receiver's plug-in id and its member.
class VeskBusConnection
{
public:
    QString receiverId;
    VeskPlugin::Slot member = nullptr;

    bool operator==(const VeskBusConnection &other) const
    {
        return member == other.member && receiverId == other.receiverId;
    }
};
