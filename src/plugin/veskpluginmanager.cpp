/*
 * Runs the plug-in manager singleton and its private state. The constructor creates and loads the
 * core plug-in, files it by the core id and registers the core bus signals as owned by it. A
 * registered loader hands over its descriptions; addPluginData fills their gaps and files each
 * under loaderId + "." + name, and the manager owns them from then on. Unregistering a loader
 * moves its descriptions to a detached list, still owned, and queues its loaded plug-ins and,
 * depth first, their dependants for unloading. The lookups return lists built from the private
 * tables' values or keys.
 */
#include "veskpluginmanager.h"

#include "veskcoreplugin.h"
#include "veskplugindata.h"
#include "veskpluginloader.h"
#include "veskpluginmanager_p.h"
#include "veskprofilemanager.h"
#include "veskprotocoldata.h"
#include "vesksettingsmanager.h"

// Created by the first getInstance; the destructor clears it only while it still points at the
// object being destroyed.
VeskPluginManager *VeskPluginManager::instance = nullptr;
VeskPluginManagerPrivate *VeskPluginManagerPrivate::instance = nullptr;

VeskPluginManager *VeskPluginManager::getInstance()
{
    if (!instance)
        instance = new VeskPluginManager;
    return instance;
}

VeskPluginManager::VeskPluginManager()
    : d(new VeskPluginManagerPrivate(this))
{
    // Set before the core plug-in is built and loaded, so the private instance is already in place
    // for anything they run.
    VeskPluginManagerPrivate::instance = d;
    d->corePlugin = new VeskCorePlugin;
    d->corePlugin->load();
    // Only pluginsById receives the core plug-in here, so getPluginByName finds it under the core
    // id; this constructor leaves loadedPlugins and availablePlugins untouched.
    d->pluginsById.insert(vesk_corePluginId(), d->corePlugin);
    // Needs corePlugin set first: every core signal is registered as owned by it.
    d->registerCoreSignals();
}

// Deletes the core plug-in, then every description still owned, available or detached, and last
// the private state; objects in loadedPlugins are not deleted here.
VeskPluginManager::~VeskPluginManager()
{
    if (instance == this)
        instance = nullptr;
    // The application may have deleted the core plug-in already; then the pointer is null.
    VeskCorePlugin *core = d->corePlugin;
    // Cleared before the delete, so the private state never holds a dangling core pointer while
    // the core plug-in is destroyed.
    d->corePlugin = nullptr;
    delete core;
    if (VeskPluginManagerPrivate::instance == d)
        VeskPluginManagerPrivate::instance = nullptr;
    // Deleting a description also deletes its protocol data.
    qDeleteAll(d->availablePlugins);
    qDeleteAll(d->detachedPluginData);
    delete d;
}

VeskPlugin *VeskPluginManager::getPluginByName(const QString &id)
{
    // Null when no plug-in is filed under the id.
    return d->pluginsById.value(id);
}

_VeskPluginData *VeskPluginManager::getPluginInfoById(const QString &key) const
{
    return d->availablePlugins.value(key);
}

QList<VeskPlugin *> VeskPluginManager::getLoadedPlugins() const
{
    return d->loadedPlugins.values();
}

QStringList VeskPluginManager::getLoadedPluginNames() const
{
    return d->pluginsById.keys();
}

QList<VeskPlugin *> VeskPluginManager::getPluginsWithService(const QString &service) const
{
    return d->serviceProviders.values(service);
}

QList<_VeskPluginData *> VeskPluginManager::getPlugins() const
{
    return d->availablePlugins.values();
}

QList<VeskProtocol *> VeskPluginManager::getRegisteredProtocols() const
{
    return d->protocols.values();
}

QStringList VeskPluginManager::getRegisteredProtocolNames() const
{
    return d->protocols.keys();
}

// The name is lowered before the lookup, so "Proto" and "proto" find the same entry; only
// lower-case keys can ever be found.
VeskProtocol *VeskPluginManager::getProtocolByName(const QString &name)
{
    return d->protocols.value(name.toLower());
}

QList<_VeskPluginData *> VeskPluginManager::getAvailableProtocols() const
{
    QList<_VeskPluginData *> result;
    for (_VeskPluginData *data : qAsConst(d->availablePlugins)) {
        // A protocol description without protocol data is left out.
        if (data->type == VeskPlugin::Protocol && data->protocolData)
            result.append(data);
    }
    return result;
}

VeskPluginManagerPrivate::VeskPluginManagerPrivate(VeskPluginManager *manager)
    : manager(manager)
{
    // Lets description pointers travel in QVariant and queued connections under this type name.
    qRegisterMetaType<_VeskPluginData *>("_VeskPluginData*");
}

VeskPluginManagerPrivate::~VeskPluginManagerPrivate() = default;

// Returns false for null or for a key already taken; then the caller still owns the description,
// although its empty fields have been filled.
bool VeskPluginManagerPrivate::addPluginData(_VeskPluginData *data, VeskPluginLoader *loader)
{
    if (!data)
        return false;
    const QString themeDir = VeskSettingsManager::getInstance()->getCurrentThemeDir();
    if (data->iconSmall.isEmpty())
        data->iconSmall = themeDir + QLatin1String("/icons/plug_def.png");
    if (data->iconMedium.isEmpty())
        data->iconMedium = themeDir + QLatin1String("/icons/plug_def_medium.png");
    if (data->iconBig.isEmpty())
        data->iconBig = themeDir + QLatin1String("/icons/plug_def_big.png");
    // A description with no loader id and no loader keeps an empty one, so its key starts with
    // "."; with loader id "native" and name "history" the key is "native.history".
    if (data->loaderId.isEmpty() && loader)
        data->loaderId = loader->getPluginId();

    const QString key = data->key();
    if (availablePlugins.contains(key))
        return false;
    availablePlugins.insert(key, data);
    return true;
}

void VeskPluginManagerPrivate::removePluginData(_VeskPluginData *data)
{
    if (!data)
        return;
    // take removes the entry before the delete, so the table never holds a freed pointer; a
    // description not filed under its key is left alone.
    delete availablePlugins.take(data->key());
}

void VeskPluginManagerPrivate::pluginLoaderRegister(VeskPluginLoader *loader)
{
    if (!loader)
        return;
    const QString loaderId = loader->getPluginId();
    // A loader id already registered is ignored, so each loader's descriptions are taken once.
    if (loaders.contains(loaderId))
        return;
    loaders.insert(loaderId, loader);

    const QList<_VeskPluginData *> offered = loader->getPluginList();
    for (_VeskPluginData *data : offered) {
        // The loader handed the description over; a refused one has no other owner.
        if (!addPluginData(data, loader))
            delete data;
    }
    // The loader's plug-ins are loaded here only while a profile is current.
    if (!VeskProfileManager::getInstance()->getCurrentProfile().isEmpty())
        loadPluginsForLoader(loader);
}

void VeskPluginManagerPrivate::pluginLoaderUnregister(VeskPluginLoader *loader)
{
    if (!loader)
        return;
    const QString loaderId = loader->getPluginId();
    if (!loaders.contains(loaderId))
        return;
    // Out of the table first, so that a loader met again while its dependants are queued
    // is not unregistered a second time.
    loaders.remove(loaderId);

    // A snapshot: the loop removes entries from availablePlugins, which must not change while it
    // is iterated.
    const QList<_VeskPluginData *> descriptions = availablePlugins.values();
    for (_VeskPluginData *data : descriptions) {
        if (data->loaderId != loaderId)
            continue;
        availablePlugins.remove(data->key());
        // Detached, not deleted: loadedPlugins and the unload queue still refer to it, and the
        // manager's destructor deletes it.
        detachedPluginData.append(data);
        if (loadedPlugins.contains(data)) {
            // Put at the front, ahead of everything queued, while its dependants are appended
            // behind it.
            unloadQueue.prepend(data);
            queuePluginsToUnload(data);
        }
    }
}

void VeskPluginManagerPrivate::queuePluginsToUnload(_VeskPluginData *data)
{
    // Nothing is queued for a description whose plug-in is not loaded.
    VeskPlugin *plugin = loadedPlugins.value(data);
    if (!plugin)
        return;
    // A loader unregisters first, so the plug-ins it provides are detached and queued as well; its
    // earlier removal from the loaders table stops this from recursing forever.
    if (plugin->getType() == VeskPlugin::Loader)
        pluginLoaderUnregister(dynamic_cast<VeskPluginLoader *>(plugin));

    const QString pluginName = plugin->name();
    // A snapshot, since the recursion below may change the tables.
    const QList<VeskPlugin *> loaded = loadedPlugins.values();
    for (VeskPlugin *candidate : loaded) {
        _VeskPluginData *dependant = availablePlugins.value(candidate->getPluginId());
        // Dependencies are matched against name(), not the plug-in id; a dependant whose
        // description is already detached is not found, and the contains check keeps a plug-in
        // from being queued twice and breaks cycles.
        if (!dependant || unloadQueue.contains(dependant) || !dependant->dependencies.contains(pluginName))
            continue;
        unloadQueue.append(dependant);
        queuePluginsToUnload(dependant);
    }
}

void VeskPluginManagerPrivate::saveLoadedPlugins()
{
    if (VeskProfileManager::getInstance()->getCurrentProfile().isEmpty())
        return;
    // Stored as a combo-box field whose items are the filed plug-in ids.
    const VeskField loaded = VeskField::comboBox(QString(), QStringLiteral("plugins/loaded"), pluginsById.keys(),
                                                 QStringList(), QString(), QString());
    VeskSettingsManager::getInstance()->writeGlobalSetting(loaded);
}

void VeskPluginManagerPrivate::appQuitting()
{
    // Saved first, so the stored list reflects the plug-ins filed before any receiver of
    // app_quitting runs.
    saveLoadedPlugins();
    quitting = true;
    emitCoreSignal(QStringLiteral("app_quitting"), {});
}

void VeskPluginManagerPrivate::registerCoreSignals()
{
    using T = VeskArg::Type;
    // Each entry pairs a signal name with its argument kinds in order; plugin_loaded, for example,
    // carries a string, a service list and a string list.
    const QList<QPair<QString, QList<T>>> coreSignals = {
        {QStringLiteral("app_initialized"), {}},
        {QStringLiteral("app_quitting"), {}},
        {QStringLiteral("account_enabled"), {VeskArg::Account}},
        {QStringLiteral("account_disabled"), {VeskArg::Account}},
        {QStringLiteral("account_removed"), {VeskArg::String, VeskArg::String}},
        {QStringLiteral("plugin_loaded"), {VeskArg::String, VeskArg::ServiceList, VeskArg::StringList}},
        {QStringLiteral("plugin_unloaded"), {VeskArg::String, VeskArg::ServiceList, VeskArg::StringList}},
        {QStringLiteral("protocol_loaded"), {VeskArg::String, VeskArg::Plugin}},
        {QStringLiteral("protocol_unloaded"), {VeskArg::String, VeskArg::String}},
        {QStringLiteral("message_about_to_send"),
         {VeskArg::Account, VeskArg::String, VeskArg::String, VeskArg::String}},
        {QStringLiteral("message_read"), {VeskArg::Buddy}},
        {QStringLiteral("post_notification"),
         {VeskArg::String, VeskArg::String, VeskArg::String, VeskArg::String, VeskArg::String, VeskArg::PluginAction,
          VeskArg::ArgList}},
        {QStringLiteral("update_plugin_gui"), {VeskArg::Plugin}},
        {QStringLiteral("register_account"), {}},
        {QStringLiteral("conference_message_about_to_send"),
         {VeskArg::Account, VeskArg::String, VeskArg::String, VeskArg::TextFormatList}},
        {QStringLiteral("conference_private_message_about_to_send"),
         {VeskArg::Account, VeskArg::String, VeskArg::String, VeskArg::String, VeskArg::TextFormatList}},
        {QStringLiteral("conference_leave"), {VeskArg::Account, VeskArg::String}},
        // Spelt as the core has always registered it; the protocols' own signal is "advertise_received".
        {QStringLiteral("advertise_recived"),
         {VeskArg::String, VeskArg::String, VeskArg::Int, VeskArg::Int, VeskArg::Int}},
    };
    for (const auto &coreSignal : coreSignals)
        signalRegister(corePlugin, coreSignal.first, coreSignal.second);
}
