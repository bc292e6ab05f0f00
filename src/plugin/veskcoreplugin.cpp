/*
 * Gives the core plug-in a fixed name and empty metadata, and takes it out of the plug-in
 * manager's tables when it is deleted before the manager.
 */
#include "veskcoreplugin.h"

#include "veskpluginmanager_p.h"

VeskCorePlugin::~VeskCorePlugin()
{
    VeskPluginManagerPrivate *manager = VeskPluginManagerPrivate::instance;
    // Acts only while the manager still points here; the id entry goes only if it maps to this
    // object, so another plug-in under that name is kept.
    if (manager && manager->corePlugin == this) {
        manager->corePlugin = nullptr;
        if (manager->pluginsById.value(name()) == this)
            manager->pluginsById.remove(name());
    }
}

QString VeskCorePlugin::name() const
{
    return QStringLiteral("__VeskPluginCore");
}

QString VeskCorePlugin::icon(int size) const
{
    Q_UNUSED(size)
    return QString();
}

QString VeskCorePlugin::author() const
{
    return QString();
}

QString VeskCorePlugin::description() const
{
    return QString();
}

int VeskCorePlugin::version() const
{
    return 0;
}

QString VeskCorePlugin::web() const
{
    return QString();
}

QString VeskCorePlugin::email() const
{
    return QString();
}

bool VeskCorePlugin::load()
{
    return true;
}

void VeskCorePlugin::unload() { }
