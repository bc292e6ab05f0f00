#pragma once

#include "vesk_plugin_export.h"

#include <QList>
#include <QString>
#include <QStringList>

class VeskPlugin;
class VeskPluginManagerPrivate;
class VeskProtocol;
class _VeskPluginData;

// The one place that knows every plug-in of the running program. Answers are copies taken
// from the tables of VeskPluginManagerPrivate at the moment of the call; lookups that find
// nothing give null or empty results, never an error.
class VESK_PLUGIN_EXPORT VeskPluginManager
{
public:
    // Creates the manager, with its core plug-in and the core signals, on first use.
    static VeskPluginManager *getInstance();
    // Clears both singleton pointers; a later getInstance builds a new, empty manager.
    ~VeskPluginManager();

    // id is a plug-in id ("VeskPluginLoader.XMPP"), not a bare name.
    VeskPlugin *getPluginByName(const QString &id);
    // key is a description key (loaderId + "." + name).
    _VeskPluginData *getPluginInfoById(const QString &key) const;
    QList<VeskPlugin *> getLoadedPlugins() const;
    QStringList getLoadedPluginNames() const;
    // The most recently added provider first.
    QList<VeskPlugin *> getPluginsWithService(const QString &service) const;
    QList<_VeskPluginData *> getPlugins() const;
    QList<VeskProtocol *> getRegisteredProtocols() const;
    QStringList getRegisteredProtocolNames() const;
    // Without regard to case.
    VeskProtocol *getProtocolByName(const QString &name);
    // Protocol descriptions that carry protocol data, in table order.
    QList<_VeskPluginData *> getAvailableProtocols() const;

    static VeskPluginManager *instance;
    VeskPluginManagerPrivate *d;

private:
    VeskPluginManager();
    Q_DISABLE_COPY(VeskPluginManager)
};
