#pragma once

#include <QString>

#include <memory>

class VeskPlugin;
class VeskStandardPluginLoader;
struct _VeskPluginData;

// One plug-in library as the application loads it: described by a standard loader entered
// in the plug-in manager, loaded with its stored preferences applied, unloaded with them
// stored and its library released. Needs a loaded profile.
class VeskPluginLibrary
{
public:
    explicit VeskPluginLibrary(const QString &path);
    ~VeskPluginLibrary();

    VeskPluginLibrary(const VeskPluginLibrary &) = delete;
    VeskPluginLibrary &operator=(const VeskPluginLibrary &) = delete;

    // True once the plug-in is loaded (again).
    bool load();
    void unload();
    // The loaded plug-in object; null while unloaded.
    VeskPlugin *plugin() const;
    _VeskPluginData *record() const { return m_record; }

private:
    QString m_path;
    std::unique_ptr<VeskStandardPluginLoader> m_loader;
    _VeskPluginData *m_record = nullptr;
};
