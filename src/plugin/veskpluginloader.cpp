#include "veskpluginloader.h"

#include "veskplugin_p.h"
#include "vesksettingsmanager.h"

#include <QCoreApplication>
#include <QDir>

#include <dlfcn.h>

void (*VeskPluginLoader::beforeLibraryRelease)() = nullptr;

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

void *VeskPluginLoader::loadLibrary(const char *path) const
{
    if (!path || !*path)
        return nullptr;
    return dlopen(path, RTLD_NOW | RTLD_LOCAL);
}

void *VeskPluginLoader::loadLibrary(const QString &path) const
{
    return loadLibrary(path.toUtf8().constData());
}

void *VeskPluginLoader::getSymbol(void *handle, const char *name) const
{
    if (!handle || !name)
        return nullptr;
    return dlsym(handle, name);
}

bool VeskPluginLoader::freeLibrary(void *handle) const
{
    return releaseLibrary(handle);
}

bool VeskPluginLoader::releaseLibrary(void *handle)
{
    if (!handle)
        return false;
    if (beforeLibraryRelease)
        beforeLibraryRelease();
    return dlclose(handle) == 0;
}

void VeskPluginLoader::setPluginLibraryHandle(VeskPlugin *plugin, void *handle) const
{
    if (plugin)
        plugin->d->libraryHandle = handle;
}

QStringList VeskPluginLoader::getPluginsWithExtension(const QString &extension) const
{
    const QStringList nameFilter {QStringLiteral("*.") + extension};
    const QDir::Filters filter = QDir::Files | QDir::Dirs | QDir::Readable | QDir::NoDotAndDotDot;
    QStringList paths;
    const auto listInto = [&](const QDir &dir) {
        const QFileInfoList entries = dir.entryInfoList(nameFilter, filter, QDir::Unsorted);
        for (const QFileInfo &entry : entries)
            paths.append(entry.absoluteFilePath());
    };

    QDir programDir(QCoreApplication::applicationDirPath());
    programDir.cd(QStringLiteral("plugins"));
    listInto(programDir);
    // An empty path would name the current folder.
    const QString dataPluginsDir = VeskSettingsManager::getInstance()->getPluginsDir();
    if (!dataPluginsDir.isEmpty())
        listInto(QDir(dataPluginsDir));
    return paths;
}
