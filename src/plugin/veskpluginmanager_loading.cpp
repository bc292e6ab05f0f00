// Loading and unloading plug-ins: VeskPluginManagerPrivate's side of the loaders.
#include "veskpluginmanager_p.h"

#include "veskaccountconnection.h"
#include "veskaccountmanager.h"
#include "veskaccountmanager_p.h"
#include "veskconstrange.h"
#include "veskplugin_p.h"
#include "veskplugindata.h"
#include "veskpluginloader.h"
#include "veskprotocol.h"
#include "vesksettingsmanager.h"
#include "vesksettingsmanager_p.h"

#include <QCoreApplication>

#include <algorithm>
#include <utility>

namespace {
// Read as a combo box of plug-in ids covering all loaders; each loader picks its own ids by
// prefix.
const QString loadedPluginsKey = QStringLiteral("plugins/loaded");

// Libraries of plug-ins unloaded for the shutdown, one entry per load.
QList<void *> &keptLibraries()
{
    // Built on first use and kept until releaseKeptLibraries empties it.
    static QList<void *> libraries;
    return libraries;
}

QString dependencyKey(const _VeskPluginData *data, const QString &dependency)
{
    // Dependencies are named relative to the dependant's loader: loader "L" and dependency "x"
    // give the key "L.x".
    return data->loaderId + QLatin1Char('.') + dependency;
}

QList<VeskArg> pluginSignalArguments(const QString &id, VeskPlugin *plugin)
{
    // The arguments of both "plugin_loaded" and "plugin_unloaded": the id, the provided services
    // and the registered signal names.
    return {VeskArg(id), VeskArg(plugin->getProvidedServices()), VeskArg(plugin->getRegisteredSignals())};
}

bool dependenciesDescribed(const QHash<QString, _VeskPluginData *> &available, _VeskPluginData *data,
                           QList<const _VeskPluginData *> &path)
{
    // A dependency without a description arrives here as null and fails the whole check.
    if (!data)
        return false;
    // A plug-in that needs itself through others can never be loaded.
    if (path.contains(data))
        return false;
    path.append(data);
    bool described = true;
    for (const QString &dependency : qAsConst(data->dependencies)) {
        if (!dependenciesDescribed(available, available.value(dependencyKey(data, dependency)), path)) {
            described = false;
            break;
        }
    }
    // Popping on the way back lets two branches share a dependency. With A needing B and C, and
    // both needing D, D is not mistaken for a cycle.
    path.removeLast();
    return described;
}
} // namespace

void VeskPluginManagerPrivate::loadPluginsForLoader(VeskPluginLoader *loader)
{
    if (!loader)
        return;
    // When "plugins/loaded" was never written, the loader's default list is what comes back.
    const VeskField defaults = VeskField::comboBox(QString(), loadedPluginsKey, loader->defaultPluginList(),
                                                   QStringList(), QString(), QString());
    const QStringList ids = VeskSettingsManager::getInstance()->readGlobalSetting(defaults).getComboBoxIds();
    const QString prefix = loader->getPluginId() + QLatin1Char('.');
    for (const QString &id : ids) {
        // With loader id "L", only ids starting with "L." are loaded here.
        if (!id.startsWith(prefix))
            continue;
        _VeskPluginData *data = availablePlugins.value(id);
        if (!data)
            continue;
        emit showLoadingStatus(QCoreApplication::translate("translation", "Loading plugin %1",
                                                           "string displaying currently loaded plugin name")
                                   .arg(data->friendlyName));
        // The result is not checked here; pluginLoad itself undoes a failed request.
        pluginLoad(data);
    }
}

bool VeskPluginManagerPrivate::pluginLoad(_VeskPluginData *data)
{
    // A loader loaded here may load its own plug-ins from inside this call; each call undoes
    // only what it loaded itself.
    const QList<_VeskPluginData *> outerLoads = std::exchange(lastLoaded, {});
    // On failure, every plug-in that this call loaded is unloaded with its library freed. That
    // covers dependencies that succeeded before the failing one.
    const bool loaded = pluginLoadWithDeps(data);
    if (!loaded)
        unloadLastLoaded();
    // Loads made by this call are not handed to the outer list, so a failing outer request does
    // not undo them.
    lastLoaded = outerLoads;
    return loaded;
}

bool VeskPluginManagerPrivate::pluginLoadWithDeps(_VeskPluginData *data)
{
    if (!data || loadsInProgress.contains(data))
        return false;
    loadsInProgress.append(data);
    // Every return must go through done so that loadsInProgress stays balanced for the caller's
    // own checks.
    const auto done = [this](bool result) {
        loadsInProgress.removeLast();
        return result;
    };

    if (!loaders.contains(data->loaderId)) {
        // The loader is itself a plug-in that is not loaded yet.
        _VeskPluginData *loaderData = availablePlugins.value(data->loaderId);
        // Loading the loader's description registers it through pluginLoaderRegister. A failure
        // there fails this request too.
        if (!loaderData || !pluginLoadWithDeps(loaderData))
            return done(false);
    }
    // Still null when the plug-in loaded under that id did not register as a loader.
    VeskPluginLoader *loader = loaders.value(data->loaderId);
    if (!loader)
        return done(false);
    // Checked after the loader, so an already loaded plug-in still needs its loader registered.
    if (loadedPlugins.contains(data))
        return done(true);

    // Dependencies load in their listed order before the plug-in itself. The first failure stops
    // the rest.
    for (const QString &dependency : qAsConst(data->dependencies)) {
        _VeskPluginData *dependencyData = availablePlugins.value(dependencyKey(data, dependency));
        if (!dependencyData || !pluginLoadWithDeps(dependencyData))
            return done(false);
    }

    VeskPlugin *plugin = loader->pluginLoad(data->path);
    if (!plugin)
        return done(false);

    plugin->d->loader = loader;
    const QString id = plugin->getPluginId();
    // The plug-in is entered before load() because signalRegister refuses owners that are not in
    // pluginsById.
    loadedPlugins.insert(data, plugin);
    pluginsById.insert(id, plugin);

    {
        const QList<VeskService> services = plugin->getProvidedServices();
        for (const VeskService &service : services) {
            // Only the first protocol whose name matches exactly gets the service.
            // takeBackServices, by contrast, compares without case and covers every protocol.
            for (VeskProtocol *protocol : vesk_constRange(protocols.values())) {
                if (protocol->name() == service.getProtocol()) {
                    protocol->addService(service);
                    break;
                }
            }
            // The plug-in is recorded as provider even when no protocol took the service.
            serviceProviders.insert(service.getService(), plugin);
        }
    }

    const QList<VeskField> stored =
        VeskSettingsManagerPrivate::getInstance()->readPluginSettings(id, plugin->getPluginPrefs());
    // Without a settings page the stored settings go in before load(). With one, they are applied
    // after pluginLoaded, once the page exists.
    if (!data->hasSettingsUi)
        plugin->setPluginPrefs(stored);

    // Loaders and protocols are registered before load(), so a loader may load its own plug-ins
    // here.
    if (plugin->getType() == VeskPlugin::Loader)
        pluginLoaderRegister(dynamic_cast<VeskPluginLoader *>(plugin));
    else if (plugin->getType() == VeskPlugin::Protocol)
        protocolRegister(dynamic_cast<VeskProtocol *>(plugin));

    if (!plugin->load()) {
        undoFailedLoad(data, plugin, loader);
        return done(false);
    }

    // Only fully loaded descriptions are recorded, so pluginLoad's undo touches nothing
    // half-entered.
    lastLoaded.append(data);
    data->loaded = true;
    // Bus receivers hear of the load before the Qt signal is emitted.
    emitCoreSignal(QStringLiteral("plugin_loaded"), pluginSignalArguments(id, plugin));
    emit pluginLoaded(data);
    // A settings page had its chance to be built on pluginLoaded.
    if (data->hasSettingsUi)
        plugin->setPluginPrefs(stored);
    return done(true);
}

void VeskPluginManagerPrivate::undoFailedLoad(_VeskPluginData *data, VeskPlugin *plugin, VeskPluginLoader *loader)
{
    // Every trace of the plug-in is removed in turn: its connections as a receiver, its table
    // entries and its providers.
    removeSignalReceiver(plugin);
    loadedPlugins.remove(data);
    for (auto it = pluginsById.begin(); it != pluginsById.end();) {
        if (it.value() == plugin)
            it = pluginsById.erase(it);
        else
            ++it;
    }
    for (auto it = serviceProviders.begin(); it != serviceProviders.end();) {
        if (it.value() == plugin)
            it = serviceProviders.erase(it);
        else
            ++it;
    }
    takeBackServices(plugin);
    if (plugin->getType() == VeskPlugin::Loader) {
        // Registering it may have loaded its own plug-ins already: they go before it does.
        pluginLoaderUnregister(dynamic_cast<VeskPluginLoader *>(plugin));
        // With asked null, each queued plug-in also loses its provider entries, and each library
        // is freed.
        unloadQueued(nullptr, true);
    } else {
        unregisterIfProtocol(plugin);
    }
    // The plug-in owns its signal records, so they are deleted here. That also ends any
    // connections to its signals.
    qDeleteAll(plugin->d->signalTable);
    plugin->d->signalTable.clear();
    // Timers or sockets it started must stop before its code goes away.
    void *library = plugin->d->libraryHandle;
    plugin->unload();
    loader->freeLibrary(library);
}

void VeskPluginManagerPrivate::takeBackServices(VeskPlugin *plugin)
{
    const QList<VeskService> services = plugin->getProvidedServices();
    for (const VeskService &service : services) {
        for (VeskProtocol *protocol : vesk_constRange(protocols.values())) {
            if (protocol->name().compare(service.getProtocol(), Qt::CaseInsensitive) == 0)
                protocol->removeService(service);
        }
    }
}

void VeskPluginManagerPrivate::unregisterIfProtocol(VeskPlugin *plugin)
{
    if (plugin->getType() != VeskPlugin::Protocol)
        return;
    // A protocol refused for a name already taken must not take the other one's place away.
    auto *protocol = dynamic_cast<VeskProtocol *>(plugin);
    // The protocol table is keyed by lower-case name, so only the instance actually stored under
    // it is unregistered.
    if (protocol && protocols.value(protocol->name().toLower()) == protocol)
        protocolUnregister(protocol);
}

bool VeskPluginManagerPrivate::checkPluginDeps(_VeskPluginData *data)
{
    // A fresh path for each check: nothing is cached between calls.
    QList<const _VeskPluginData *> path;
    return dependenciesDescribed(availablePlugins, data, path);
}

void VeskPluginManagerPrivate::unloadLastLoaded()
{
    // Works on a copy because unloading changes the tables. Dependants of each entry are unloaded
    // along with it.
    const QList<_VeskPluginData *> loaded = lastLoaded;
    for (_VeskPluginData *data : loaded)
        pluginUnload(data, true);
}

void VeskPluginManagerPrivate::pluginUnload(_VeskPluginData *data, bool freeLibrary)
{
    VeskPlugin *plugin = loadedPlugins.value(data);
    // A description that is not loaded leaves the call without effect.
    if (!plugin)
        return;
    if (plugin->getType() == VeskPlugin::Loader)
        pluginLoaderUnregister(dynamic_cast<VeskPluginLoader *>(plugin));
    {
        const QList<VeskService> services = plugin->getProvidedServices();
        for (const VeskService &service : services)
            serviceProviders.remove(service.getService(), plugin);
    }

    // The asked plug-in heads the queue and its dependants follow. The asked one is therefore
    // stopped before the plug-ins that depend on it.
    unloadQueue.append(data);
    queuePluginsToUnload(data);
    unloadQueued(data, freeLibrary);
}

void VeskPluginManagerPrivate::unloadQueued(_VeskPluginData *asked, bool freeLibrary)
{
    // Walks a copy: a nested unload started by a signal below may change the live queue.
    const QList<_VeskPluginData *> queue = unloadQueue;
    for (_VeskPluginData *queued : queue) {
        VeskPlugin *plugin = loadedPlugins.value(queued);
        // Already unloaded by a nested call; skipped.
        if (!plugin)
            continue;
        // Taken out of the live queue before it is stopped, so a nested unload does not process it
        // twice.
        unloadQueue.removeAll(queued);
        const QString id = plugin->getPluginId();
        takeBackServices(plugin);
        // pluginUnload already removed the providers of the asked plug-in.
        if (queued != asked) {
            const QList<VeskService> services = plugin->getProvidedServices();
            for (const VeskService &service : services)
                serviceProviders.remove(service.getService(), plugin);
        }
        loadedPlugins.remove(queued);
        unregisterIfProtocol(plugin);
        pluginStop(plugin);
        queued->loaded = false;
        // The plug-in object is still readable after pluginStop, so its id, services and signals
        // go into the arguments.
        emitCoreSignal(QStringLiteral("plugin_unloaded"), pluginSignalArguments(id, plugin));
        emit pluginUnloaded(queued);

        VeskPluginLoader *loader = loaders.value(queued->loaderId);
        // Without freeLibrary, the loader's unload step is skipped. The library is retired and
        // kept for releaseKeptLibraries. A plug-in without a handle, or without its loader, keeps
        // nothing.
        if (loader && freeLibrary) {
            void *library = plugin->d->libraryHandle;
            loader->pluginUnload(plugin);
            loader->freeLibrary(library);
        } else if (loader && plugin->d->libraryHandle) {
            VeskPluginLoader::retireLoad(plugin->d->libraryHandle);
            keptLibraries().append(plugin->d->libraryHandle);
        }
    }
    // Queued descriptions that were unloaded meanwhile must not hide a later dependant.
    unloadQueue.erase(std::remove_if(unloadQueue.begin(), unloadQueue.end(),
                                     [this](_VeskPluginData *queued) { return !loadedPlugins.contains(queued); }),
                      unloadQueue.end());
}

void VeskPluginManagerPrivate::pluginStop(VeskPlugin *plugin)
{
    if (!plugin)
        return;
    bool entered = false;
    // Searched by value: a plug-in that is no longer entered is left alone, so a second stop does
    // nothing.
    for (VeskPlugin *known : qAsConst(pluginsById))
        entered = entered || known == plugin;
    if (!entered)
        return;
    // Still entered with its signals: what hears of the stop may close the plug-in's
    // windows over the bus.
    emit pluginStopping(plugin);
    for (auto it = pluginsById.begin(); it != pluginsById.end();) {
        if (it.value() == plugin)
            it = pluginsById.erase(it);
        else
            ++it;
    }
    removeSignalReceiver(plugin);
    // Settings are written after the plug-in leaves the tables but before unload().
    VeskSettingsManagerPrivate::getInstance()->writePluginSettings(plugin->getPluginId(), plugin->getPluginPrefs());
    qDeleteAll(plugin->d->signalTable);
    plugin->d->signalTable.clear();
    plugin->unload();
}

void VeskPluginManagerPrivate::releaseKeptLibraries()
{
    // The list is emptied before anything is released, so a second call releases nothing.
    const QList<void *> libraries = std::exchange(keptLibraries(), {});
    for (void *library : libraries)
        VeskPluginLoader::releaseLibrary(library);
}

void VeskPluginManagerPrivate::unloadAllPlugins()
{
    // Without an account manager there are no accounts to log out.
    VeskAccountManager *accounts = VeskAccountManagerPrivate::amInstance;
    // Each logged-in account gets logoutAccount and then disconnected.
    if (accounts && !accounts->getAccounts().isEmpty()) {
        // The protocols see their accounts go offline before they are unloaded.
        const QList<VeskAccountConnection *> loggedIn = accounts->getLoggedInAccounts();
        for (VeskAccountConnection *connection : loggedIn) {
            connection->logoutAccount();
            connection->disconnected();
        }
    }
    // A snapshot of the keys: plain plug-ins go first. Each unload keeps its library, and entries
    // already unloaded as dependants fall through the loadedPlugins check.
    const QList<_VeskPluginData *> loadedFirst = loadedPlugins.keys();
    for (_VeskPluginData *data : loadedFirst) {
        if (data->type == VeskPlugin::Plain)
            pluginUnload(data, false);
    }
    // A second snapshot, taken after the first pass: loaders, protocols and any other remaining
    // types follow.
    const QList<_VeskPluginData *> loadedThen = loadedPlugins.keys();
    for (_VeskPluginData *data : loadedThen)
        pluginUnload(data, false);

    // These are the internal entries that stay entered through the shutdown.
    static const QStringList stayingIds {QStringLiteral("__VeskPluginGui"), QStringLiteral("__VeskPluginRoster"),
                                         QStringLiteral("__VeskPluginCore")};
    // What remains entered now has no loaded description. It is stopped from a copy of the table.
    const QHash<QString, VeskPlugin *> entries = pluginsById;
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        // Stopping one entry may have taken another out already.
        if (stayingIds.contains(it.key()) || pluginsById.value(it.key()) != it.value())
            continue;
        VeskPlugin *plugin = it.value();
        const QString id = plugin->getPluginId();
        pluginStop(plugin);
        // Stopped first, then unregistered if it is a protocol, then announced.
        unregisterIfProtocol(plugin);
        emitCoreSignal(QStringLiteral("plugin_unloaded"), pluginSignalArguments(id, plugin));
    }
}
