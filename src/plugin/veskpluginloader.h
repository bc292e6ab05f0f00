#pragma once

#include "veskplugin.h"

class _VeskPluginData;

// The base of loaders: plug-ins that know where other plug-ins come from. The plug-in
// manager asks a registered loader for the descriptions it offers, then for the plug-in
// object of one of them, and gives the object back when it is unloaded.
class VESK_PLUGIN_EXPORT VeskPluginLoader : public VeskPlugin
{
public:
    ~VeskPluginLoader() override;

    // New records, one per plug-in this loader can provide; the caller owns them.
    virtual QList<_VeskPluginData *> getPluginList() const = 0;
    // The plug-in object of the record whose path is given, or null.
    virtual VeskPlugin *pluginLoad(const QString &path) const = 0;
    // The loader's short id, besides its plug-in id.
    virtual QString getLoaderId() const = 0;
    virtual void pluginUnload(VeskPlugin *plugin) const;
    // Plug-in ids to load when the profile stores no list of its own.
    virtual QStringList defaultPluginList() const;

    // One more load of the library that holds the address, when it is mapped already (nothing
    // new is loaded); null otherwise. Released by releaseLibrary.
    static void *holdLibrary(const void *address);
    // Releases one load of a dynamic library, made by a loader or holdLibrary. The release of
    // the last of them runs the library's "release_plugin_handle" (see veskpluginexports.h),
    // which destroys its plug-in object; the library itself stays mapped. False for a null
    // handle or a failed release.
    static bool releaseLibrary(void *handle);
    // The loads of the library at path made here and not released yet: 0 once its plug-in
    // object is gone, although the library stays mapped.
    static int heldLoads(const QString &path);

protected:
    VeskPluginLoader();

    // Dynamic libraries: each load is released by one freeLibrary. Symbols are bound at
    // once and stay private to the library, so two plug-ins may export the same names.
    void *loadLibrary(const char *path) const;
    void *loadLibrary(const QString &path) const;
    // Null for a null handle or a missing symbol.
    void *getSymbol(void *handle, const char *name) const;
    bool freeLibrary(void *handle) const;
    void setPluginLibraryHandle(VeskPlugin *plugin, void *handle) const;
    // Readable entries named "*.<extension>" in the program's "plugins" folder (the
    // program's folder itself when it has none), then in the data root's plug-in folder.
    QStringList getPluginsWithExtension(const QString &extension) const;

private:
    // Gives back a loader's load of the library as unloading its plug-in does, while the
    // library stays held until releaseLibrary: the last such load retires the plug-in object.
    static void retireLoad(void *handle);

    // The plug-in manager releases the libraries of the plug-ins it unloads.
    friend class VeskPluginManagerPrivate;
};
