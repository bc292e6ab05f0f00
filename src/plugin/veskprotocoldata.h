#pragma once

#include "vesk_plugin_export.h"

#include "veskfield.h"

#include <QList>
#include <QString>

// One presence a protocol offers, as its plug-in description keeps it.
class VESK_PLUGIN_EXPORT _VeskProtocolPresenceData
{
public:
    QString id;
    QString display;
    QString icon;
};

// The protocol part of a plug-in description.
class VESK_PLUGIN_EXPORT _VeskProtocolData
{
public:
    _VeskProtocolData() = default;
    ~_VeskProtocolData();

    QString protocolName;
    QList<VeskField> accountSettings;
    // Owned, in the protocol's presence order.
    QList<_VeskProtocolPresenceData *> presences;
    QString validIdMask;

private:
    Q_DISABLE_COPY(_VeskProtocolData)
};
