#include "veskpluginloader.h"

#include "veskplugin_p.h"
#include "vesksettingsmanager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QMutex>

#include <dlfcn.h>

void (*VeskPluginLoader::beforeLibraryRelease)() = nullptr;

namespace {

// The loads of each library made here, by the loaders and the pins: a plug-in that pins its
// library for every message it holds releases it as often, and only the last release unloads.
struct LibraryLoads
{
    QMutex lock;
    QHash<void *, int> counts;
};

// Never destroyed: pins may go while statics go at exit.
LibraryLoads &libraryLoads()
{
    static auto *loads = new LibraryLoads;
    return *loads;
}

void *counted(void *handle)
{
    if (handle) {
        LibraryLoads &loads = libraryLoads();
        const QMutexLocker locker(&loads.lock);
        ++loads.counts[handle];
    }
    return handle;
}

// True when releasing the handle gives back the last load made here, or one not made here.
bool releasesLastLoad(void *handle)
{
    LibraryLoads &loads = libraryLoads();
    const QMutexLocker locker(&loads.lock);
    const auto found = loads.counts.find(handle);
    if (found == loads.counts.end())
        return true;
    if (--found.value() > 0)
        return false;
    loads.counts.erase(found);
    return true;
}

} // namespace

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
    // A library stays mapped until the process ends, whatever closes it: Qt shares a string
    // literal's data wherever it is copied (icons, item models, widget texts, caches), so no
    // copy at our own borders could keep every text of a plug-in alive past its unmapping.
    // Unloading still runs in full; a second load finds the library's statics as they were.
    return counted(dlopen(path, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE));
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

void *VeskPluginLoader::holdLibrary(const void *address)
{
    Dl_info info {};
    if (!address || !dladdr(address, &info) || !info.dli_fname)
        return nullptr;
    return counted(dlopen(info.dli_fname, RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD));
}

bool VeskPluginLoader::releaseLibrary(void *handle)
{
    if (!handle)
        return false;
    if (releasesLastLoad(handle)) {
        if (beforeLibraryRelease)
            beforeLibraryRelease();
        // The library stays mapped: its plug-in object goes here, as it went with the
        // unmapping, so that the next load builds a new one.
        using ReleaseFunction = void (*)();
        if (const auto release = reinterpret_cast<ReleaseFunction>(dlsym(handle, "release_plugin_handle")))
            release();
    }
    return dlclose(handle) == 0;
}

int VeskPluginLoader::heldLoads(const QString &path)
{
    void *handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    if (!handle)
        return 0;
    int held = 0;
    {
        LibraryLoads &loads = libraryLoads();
        const QMutexLocker locker(&loads.lock);
        held = loads.counts.value(handle);
    }
    dlclose(handle);
    return held;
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
