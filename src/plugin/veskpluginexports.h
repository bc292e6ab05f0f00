#pragma once

#include "veskplugin.h"

#include <QtGlobal>

#include <list>
#include <memory>

// The entry points of a plug-in library, for its one plug-in class: "get_api_version",
// "get_plugin_handle", "retire_plugin_handle" and "release_plugin_handle". The library stays
// mapped once loaded, so its plug-in object is not left to the library's statics: each load
// after the loaders gave back all theirs (VeskPluginLoader::freeLibrary retires the object)
// builds a new one, and the release of the library's last load, pins included
// (VeskPluginLoader::releaseLibrary), destroys the objects built, as unmapping did. Nothing of
// a load (its profile's preferences, accounts, connections, lists) reaches the next one,
// while code of a retired object still on the stack finds it alive.
#define VESK_PLUGIN_EXPORTS(PluginClass)                                                                               \
    extern "C" Q_DECL_EXPORT int get_api_version()                                                                     \
    {                                                                                                                  \
        return 3;                                                                                                      \
    }                                                                                                                  \
    VESK_PLUGIN_OBJECT_EXPORTS(PluginClass)

// The plug-in object's entry points alone.
#define VESK_PLUGIN_OBJECT_EXPORTS(PluginClass)                                                                        \
    namespace {                                                                                                        \
    /* The object the loads get, then the retired ones. */                                                             \
    struct VeskPluginObjects                                                                                           \
    {                                                                                                                  \
        std::unique_ptr<PluginClass> current;                                                                          \
        std::list<std::unique_ptr<PluginClass>> retired;                                                               \
    };                                                                                                                 \
    VeskPluginObjects &vesk_pluginObjects()                                                                            \
    {                                                                                                                  \
        static VeskPluginObjects objects;                                                                              \
        return objects;                                                                                                \
    }                                                                                                                  \
    }                                                                                                                  \
    extern "C" Q_DECL_EXPORT VeskPlugin *get_plugin_handle()                                                           \
    {                                                                                                                  \
        VeskPluginObjects &objects = vesk_pluginObjects();                                                             \
        if (!objects.current)                                                                                          \
            objects.current = std::make_unique<PluginClass>();                                                         \
        return objects.current.get();                                                                                  \
    }                                                                                                                  \
    extern "C" Q_DECL_EXPORT void retire_plugin_handle()                                                               \
    {                                                                                                                  \
        VeskPluginObjects &objects = vesk_pluginObjects();                                                             \
        if (objects.current)                                                                                           \
            objects.retired.push_back(std::move(objects.current));                                                     \
    }                                                                                                                  \
    extern "C" Q_DECL_EXPORT void release_plugin_handle()                                                              \
    {                                                                                                                  \
        VeskPluginObjects &objects = vesk_pluginObjects();                                                             \
        /* A destructor may load or release the library again: nothing is left half-taken. */                          \
        std::list<std::unique_ptr<PluginClass>> going = std::move(objects.retired);                                    \
        objects.retired.clear();                                                                                       \
        if (objects.current)                                                                                           \
            going.push_back(std::move(objects.current));                                                               \
        going.clear();                                                                                                 \
    }
