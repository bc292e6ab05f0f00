#include "veskpluginloader.h"

#include "veskplugin_p.h"
#include "vesksettingsmanager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QMutex>

#include <dlfcn.h>
#include <link.h>

namespace {

// The loads of each library made here, by the loaders and the pins: a plug-in that pins its
// library for every message it holds releases it as often, and only the last release unloads.
// The loaders' own loads are counted apart as well: once they are all given back, the
// library's plug-in object is retired, however long pins keep it.
struct LibraryLoads
{
    QMutex lock;
    QHash<void *, int> counts;
    QHash<void *, int> loaderCounts;
    // The plug-in objects the loaders handed out, by address, with their library: the objects
    // live on the heap, where no address tells its library.
    QHash<const void *, void *> objectLibraries;
};

// Never destroyed: pins may go while statics go at exit.
LibraryLoads &libraryLoads()
{
    static auto *loads = new LibraryLoads;
    return *loads;
}

void *counted(void *handle, bool byLoader)
{
    if (handle) {
        LibraryLoads &loads = libraryLoads();
        const QMutexLocker locker(&loads.lock);
        ++loads.counts[handle];
        if (byLoader)
            ++loads.loaderCounts[handle];
    }
    return handle;
}

// True when releasing the handle gives back the last load of that count made here, or one not
// made here.
bool releasesLast(QHash<void *, int> LibraryLoads::*table, void *handle)
{
    LibraryLoads &loads = libraryLoads();
    const QMutexLocker locker(&loads.lock);
    QHash<void *, int> &counts = loads.*table;
    const auto found = counts.find(handle);
    if (found == counts.end())
        return true;
    if (--found.value() > 0)
        return false;
    counts.erase(found);
    return true;
}

// Every load of the library is given back: the next ones start counting afresh.
void forgetLoads(void *handle)
{
    LibraryLoads &loads = libraryLoads();
    const QMutexLocker locker(&loads.lock);
    loads.loaderCounts.remove(handle);
    for (auto it = loads.objectLibraries.begin(); it != loads.objectLibraries.end();) {
        if (it.value() == handle)
            it = loads.objectLibraries.erase(it);
        else
            ++it;
    }
}

// The file of the library that holds the address, or of the library whose plug-in object
// lies there; empty when none.
QByteArray libraryFileOf(const void *address)
{
    Dl_info info {};
    if (dladdr(address, &info) && info.dli_fname)
        return QByteArray(info.dli_fname);
    void *handle = nullptr;
    {
        LibraryLoads &loads = libraryLoads();
        const QMutexLocker locker(&loads.lock);
        handle = loads.objectLibraries.value(address);
    }
    link_map *map = nullptr;
    if (!handle || dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_name)
        return QByteArray();
    return QByteArray(map->l_name);
}

// Runs the library's export of that name, when it has one.
void runExport(void *handle, const char *name)
{
    using ExportFunction = void (*)();
    if (const auto function = reinterpret_cast<ExportFunction>(dlsym(handle, name)))
        function();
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
    return counted(dlopen(path, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE), true);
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
    if (!handle)
        return false;
    retireLoad(handle);
    return releaseLibrary(handle);
}

void VeskPluginLoader::retireLoad(void *handle)
{
    // The plug-in is unloaded: a load that follows builds a new plug-in object, even while
    // pins, or the shutdown, keep the retired one until they go.
    if (handle && releasesLast(&LibraryLoads::loaderCounts, handle))
        runExport(handle, "retire_plugin_handle");
}

void *VeskPluginLoader::holdLibrary(const void *address)
{
    const QByteArray file = address ? libraryFileOf(address) : QByteArray();
    if (file.isEmpty())
        return nullptr;
    return counted(dlopen(file.constData(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD), false);
}

bool VeskPluginLoader::releaseLibrary(void *handle)
{
    if (!handle)
        return false;
    if (releasesLast(&LibraryLoads::counts, handle)) {
        forgetLoads(handle);
        // The library stays mapped: its plug-in objects go here, as they went with the
        // unmapping.
        runExport(handle, "release_plugin_handle");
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
    if (!plugin)
        return;
    plugin->d->libraryHandle = handle;
    if (!handle)
        return;
    // A pin taken with the object's address, as its own class or as a plug-in, holds its library.
    LibraryLoads &loads = libraryLoads();
    const QMutexLocker locker(&loads.lock);
    loads.objectLibraries.insert(dynamic_cast<const void *>(plugin), handle);
    loads.objectLibraries.insert(plugin, handle);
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
