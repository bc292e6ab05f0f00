/*
 * Wraps one plug-in library in a VeskStandardPluginLoader. The constructor enters the loader in
 * the plug-in manager's private data, both by plug-in id and as a registered loader, and the
 * destructor takes it out again. load() describes the library only on its first call and keeps the
 * single record it yields, so later calls reuse that record and load and unload can alternate.
 */
#include "veskpluginlibrary.h"

#include "veskplugindata.h"
#include "veskpluginmanager.h"
#include "veskpluginmanager_p.h"
#include "veskstandardpluginloader.h"

namespace {
VeskPluginManagerPrivate *manager()
{
    return VeskPluginManager::getInstance()->d;
}
} // namespace

VeskPluginLibrary::VeskPluginLibrary(const QString &path)
    : m_path(path)
    , m_loader(std::make_unique<VeskStandardPluginLoader>())
{
    manager()->pluginsById.insert(m_loader->getPluginId(), m_loader.get());
    manager()->pluginLoaderRegister(m_loader.get());
}

VeskPluginLibrary::~VeskPluginLibrary()
{
    // When the manager instance is already gone there is nothing to unload from or unregister
    // with, so the destructor does nothing.
    if (!VeskPluginManager::instance)
        return;
    unload();
    manager()->pluginLoaderUnregister(m_loader.get());
    manager()->pluginsById.remove(m_loader->getPluginId());
}

bool VeskPluginLibrary::load()
{
    if (!m_record) {
        const QList<_VeskPluginData *> records = m_loader->describeLibrary(m_path);
        // Exactly one record is accepted; any other count deletes every record described and
        // fails.
        if (records.size() != 1) {
            qDeleteAll(records);
            return false;
        }
        if (!manager()->addPluginData(records.first(), m_loader.get())) {
            delete records.first();
            return false;
        }
        m_record = records.first();
    }
    // Success needs both the manager's answer and the record's loaded flag.
    return manager()->pluginLoad(m_record) && m_record->loaded;
}

void VeskPluginLibrary::unload()
{
    if (m_record && m_record->loaded)
        manager()->pluginUnload(m_record, true);
}

VeskPlugin *VeskPluginLibrary::plugin() const
{
    return m_record ? manager()->loadedPlugins.value(m_record) : nullptr;
}
