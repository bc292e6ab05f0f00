#pragma once

#include "veskbusconnection.h"

#include "veskarg.h"

#include <QList>
#include <QString>

// One registered bus signal, owned by its owner plug-in's signal table. The connections are
// values in an implicitly shared list, so a dispatch walks a snapshot that stays valid
// whatever its receivers connect, disconnect or unregister meanwhile.
class VeskBusSignal
{
public:
    QString ownerId;
    QList<VeskArg::Type> argumentTypes;
    QString name;
    QList<VeskBusConnection> connections;
};
