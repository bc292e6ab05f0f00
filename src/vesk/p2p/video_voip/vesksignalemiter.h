#pragma once

#include "veskarg.h"

#include <QList>
#include <QString>

class VeskP2PSingleConnectionInfo;

// How the media engine of a request reaches the plug-in that made it.
class VeskSignalEmiter
{
public:
    // A bus signal in the plug-in's name.
    virtual void emitSignal(const QString &name, QList<VeskArg> args) = 0;
    // A button of the request's window was pressed before the media started.
    virtual void guiEvent(VeskP2PSingleConnectionInfo *info, QString widget);
    // Both media directions have stopped.
    virtual void transmissionClosed(VeskP2PSingleConnectionInfo *info);
    // The request's window was closed.
    virtual void guiClosed(VeskP2PSingleConnectionInfo *info);
    virtual ~VeskSignalEmiter();
};
