#pragma once

#include "veskplugin.h"

#include <QDebug>
#include <QHash>

class VeskBusSignal;

// The state behind a plug-in. The plug-in manager, the bus and the loaders reach it
// directly through their friendship with VeskPlugin.
class VeskPluginPrivate
{
public:
    VeskPluginPrivate() = default;
    ~VeskPluginPrivate();

    QList<VeskField> preferences;
    QString settingsUiName;
    QStringList dependencies;
    void *libraryHandle = nullptr;
    VeskPluginLoader *loader = nullptr;
    qint32 type = VeskPlugin::Plain;
    QStringList registeredSignals;
    // Owned records of the bus signals this plug-in owns.
    QHash<QString, VeskBusSignal *> signalTable;

private:
    Q_DISABLE_COPY(VeskPluginPrivate)
};

// The debug form of a plug-in, headed by the name of the class it is printed as.
QDebug veskPrintPlugin(QDebug debug, const VeskPlugin *plugin, const char *className);
