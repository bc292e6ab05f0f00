#pragma once

#include "veskplugin.h"

#include <QtGlobal>

#include <optional>

// The entry points of a plug-in library, for its one plug-in class: "get_api_version",
// "get_plugin_handle" and "release_plugin_handle". The library stays mapped once loaded, so
// its plug-in object is not left to the library's statics: the first load after a release
// builds a new one and the release of the library's last load (VeskPluginLoader::
// releaseLibrary) destroys it, as unmapping did. Nothing of a load (its profile's
// preferences, accounts, connections, lists) reaches the next one.
#define VESK_PLUGIN_EXPORTS(PluginClass)                                                                               \
    extern "C" Q_DECL_EXPORT int get_api_version()                                                                     \
    {                                                                                                                  \
        return 3;                                                                                                      \
    }                                                                                                                  \
    VESK_PLUGIN_OBJECT_EXPORTS(PluginClass)

// The plug-in object's two entry points alone.
#define VESK_PLUGIN_OBJECT_EXPORTS(PluginClass)                                                                        \
    namespace {                                                                                                        \
    std::optional<PluginClass> &vesk_pluginObject()                                                                    \
    {                                                                                                                  \
        static std::optional<PluginClass> object;                                                                      \
        return object;                                                                                                 \
    }                                                                                                                  \
    }                                                                                                                  \
    extern "C" Q_DECL_EXPORT VeskPlugin *get_plugin_handle()                                                           \
    {                                                                                                                  \
        std::optional<PluginClass> &object = vesk_pluginObject();                                                      \
        if (!object)                                                                                                   \
            object.emplace();                                                                                          \
        return &*object;                                                                                               \
    }                                                                                                                  \
    extern "C" Q_DECL_EXPORT void release_plugin_handle()                                                              \
    {                                                                                                                  \
        vesk_pluginObject().reset();                                                                                   \
    }
