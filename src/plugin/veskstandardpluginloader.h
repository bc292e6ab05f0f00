#pragma once

#include "veskpluginloader.h"

// The loader of the system: plug-ins are dynamic libraries named "*.jvx" in the program's
// "plugins" folder and in the data root's plug-in folder. A library exports, as plain C
// symbols, "get_api_version" (it must answer 3) and "get_plugin_handle" (its plug-in
// object), and "release_plugin_handle" when its object goes at the library's release
// (veskpluginexports.h). A library whose plug-in is itself a loader has that loader's
// plug-ins described during the scan as well.
class VESK_PLUGIN_EXPORT VeskStandardPluginLoader : public VeskPluginLoader
{
public:
    // The plug-in interface version this loader accepts.
    static constexpr int apiVersion = 3;

    VeskStandardPluginLoader();
    ~VeskStandardPluginLoader() override;

    QString name() const override;
    QString icon(int size) const override;
    QString author() const override;
    QString description() const override;
    int version() const override;
    QString web() const override;
    QString email() const override;
    bool load() override;
    void unload() override;

    QList<_VeskPluginData *> getPluginList() const override;
    VeskPlugin *pluginLoad(const QString &path) const override;
    QString getLoaderId() const override;
    QStringList defaultPluginList() const override;

    // Describes the plug-in object taken from the library at path: a nested loader's
    // plug-ins first, then the plug-in's own record. New records, the caller owns them.
    // Their fields are records of their own, apart from the plug-in's.
    QList<_VeskPluginData *> getPluginData(VeskPlugin *plugin, const QString &path) const;
    // The records of the library at path, read as the scan reads them: only a library of
    // this loader's interface version is asked, and it is released again before this
    // returns. Empty when the library cannot be described.
    QList<_VeskPluginData *> describeLibrary(const QString &path) const;
};
