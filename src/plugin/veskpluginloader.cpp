#include "veskpluginloader.h"

#include "veskplugin_p.h"

VeskPluginLoader::VeskPluginLoader()
{
    d->type = Loader;
}

VeskPluginLoader::~VeskPluginLoader() = default;

void VeskPluginLoader::pluginUnload(VeskPlugin *plugin) const
{
    Q_UNUSED(plugin)
}

QStringList VeskPluginLoader::defaultPluginList() const
{
    return {};
}
