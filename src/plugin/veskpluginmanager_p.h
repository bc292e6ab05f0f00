#pragma once

#include "vesk_plugin_export.h"

#include "veskarg.h"
#include "veskplugin.h"
#include "veskpresence.h"

#include <QHash>
#include <QList>
#include <QMultiHash>
#include <QObject>
#include <QString>

class VeskAccountConnection;
class VeskBusConnection;
class VeskBusSignal;
class VeskCorePlugin;
class VeskPluginLoader;
class VeskPluginManager;
class VeskProtocol;
class _VeskPluginData;

// The bus id of the core's own signals ("account_enabled", "plugin_loaded", ...).
inline QString vesk_corePluginId()
{
    return QStringLiteral("__VeskPluginCore");
}

// The tables of the plug-in manager and the work on them: loaders and descriptions, the
// named-signal bus and the core signals. Other libraries call it through instance and
// read, some also write, its public tables.
class VESK_PLUGIN_EXPORT VeskPluginManagerPrivate : public QObject
{
    Q_OBJECT

public:
    explicit VeskPluginManagerPrivate(VeskPluginManager *manager);
    ~VeskPluginManagerPrivate() override;

    // Descriptions reported by loaders, or by the extensions window.
    bool addPluginData(_VeskPluginData *data, VeskPluginLoader *loader);
    void removePluginData(_VeskPluginData *data);
    void pluginLoaderRegister(VeskPluginLoader *loader);
    void pluginLoaderUnregister(VeskPluginLoader *loader);
    // Appends the loaded plug-ins that depend on data to unloadQueue, depth first.
    void queuePluginsToUnload(_VeskPluginData *data);

    // Loading and unloading. A failed load leaves nothing behind of the whole request.
    // Loads the plug-ins of that loader listed in "plugins/loaded" (its defaults when unset).
    void loadPluginsForLoader(VeskPluginLoader *loader);
    // Writes the ids of the plug-in table as the global setting "plugins/loaded".
    void saveLoadedPlugins();
    bool pluginLoad(_VeskPluginData *data);
    bool pluginLoadWithDeps(_VeskPluginData *data);
    // True when every dependency, recursively, has a description; loads nothing.
    bool checkPluginDeps(_VeskPluginData *data);
    void unloadLastLoaded();
    // Unloads the plug-in, then every loaded plug-in that depends on it.
    void pluginUnload(_VeskPluginData *data, bool freeLibrary);
    void pluginStop(VeskPlugin *plugin);
    // The shutdown sequence: plain plug-ins, then the others, then the application's own
    // entries; the internal plug-ins stay. No library is released: each is kept for
    // releaseKeptLibraries().
    void unloadAllPlugins();
    // Releases the libraries of plug-ins unloaded without release. Only when nothing made by
    // their code is left: the last step of the shutdown.
    static void releaseKeptLibraries();

    // The named-signal bus. Refusals are silent.
    void signalRegister(VeskPlugin *owner, const QString &name, const QList<VeskArg::Type> &types);
    void signalUnregister(VeskPlugin *owner, const QString &name);
    bool slotConnect(QString ownerId, QString name, const QString &receiverId, VeskPlugin::Slot member);
    void slotDisconnect(const QString &ownerId, const QString &name, const QString &receiverId,
                        VeskPlugin::Slot member);
    void signalEmit(const QString &ownerId, const QString &name, QList<VeskArg> args);
    void emitCoreSignal(const QString &name, QList<VeskArg> args);
    void removeSignalReceiver(VeskPlugin *receiver);

    // Registers the protocol's bus signals, hands it the services on offer, enters it in
    // protocols, applies its stored settings, reads its accounts and announces
    // "protocol_loaded". A second protocol of the same name (in any case) changes nothing.
    void protocolRegister(VeskProtocol *protocol);
    // Writes and closes its accounts and its settings and announces "protocol_unloaded";
    // its signals stay until the plug-in is stopped.
    void protocolUnregister(VeskProtocol *protocol);

    // Saves the loaded plug-ins, marks the program as quitting and announces "app_quitting".
    void appQuitting();

    QHash<QString, VeskProtocol *> protocols;
    QHash<_VeskPluginData *, VeskPlugin *> loadedPlugins;
    QHash<QString, VeskPlugin *> pluginsById;
    QHash<QString, _VeskPluginData *> availablePlugins;
    QHash<QString, VeskPluginLoader *> loaders;
    QList<_VeskPluginData *> unloadQueue;
    QList<_VeskPluginData *> lastLoaded;
    bool quitting = false;
    VeskCorePlugin *corePlugin = nullptr;
    VeskPluginManager *manager = nullptr;
    QMultiHash<QString, VeskPlugin *> serviceProviders;
    // Filled on suspend with the presences of the logged-in accounts; a connection
    // takes itself out when it is deleted.
    QHash<VeskAccountConnection *, VeskPresence> storedPresences;

    static VeskPluginManagerPrivate *instance;

public slots:
    // Logs every logged-in account out, remembering its presence: the computer suspends.
    void storeAccountsPresence();
    // Asks each remembered account that still exists for its presence again.
    void restoreAccountsPresence();

signals:
    void defferedLoadUi(_VeskPluginData *data, VeskPlugin *plugin);
    void pluginLoaded(_VeskPluginData *data);
    void pluginUnloaded(_VeskPluginData *data);
    // Every plug-in the manager stops, before its unload: holders of its actions drop them.
    void pluginStopping(VeskPlugin *plugin);
    void quitApp();
    void showLoadingStatus(const QString &text);

private:
    friend class VeskPluginManager;

    void registerCoreSignals();
    void dispatch(const QString &ownerKey, const VeskBusSignal *record, const QList<VeskArg> &args);
    // Calls one receiver, the plug-in now in the table under its id (null: it went away).
    QList<VeskArg> deliver(const QString &ownerKey, const QString &ownerId, const QString &name,
                           const VeskBusConnection &connection, VeskPlugin *receiver, const QList<VeskArg> &args);
    // The record as it stands now, or null when its owner or the record went away.
    VeskBusSignal *liveRecord(const QString &ownerKey, const QString &name) const;
    void reportArgumentMismatch(const VeskBusSignal *record, const QList<VeskArg> &args) const;

    // Takes out everything a load entered for a plug-in whose load() failed and releases
    // its library.
    void undoFailedLoad(_VeskPluginData *data, VeskPlugin *plugin, VeskPluginLoader *loader);
    // Unloads what unloadQueue holds, in queue order; asked is the description whose unload
    // filled it.
    void unloadQueued(_VeskPluginData *asked, bool freeLibrary);
    // Takes the plug-in's services back from every protocol of their protocol name, in any case.
    void takeBackServices(VeskPlugin *plugin);
    // protocolUnregister for a protocol plug-in that is registered itself.
    void unregisterIfProtocol(VeskPlugin *plugin);
    // Descriptions whose load is under way, so a dependency cycle ends in a refusal.
    QList<_VeskPluginData *> loadsInProgress;

    // Descriptions that pluginLoaderUnregister took out of availablePlugins: an unload in
    // progress may still use them, so they are freed with the manager.
    QList<_VeskPluginData *> detachedPluginData;

    Q_DISABLE_COPY(VeskPluginManagerPrivate)
};
