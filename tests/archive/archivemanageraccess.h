#pragma once

#include "veskarchivemanager.h"
#include "veskarchivemodule.h"

// Reaches the manager's protected registry as the profile importer does. Never made: the
// members are reached through pointers to members, which a derived class may name.
struct ArchiveManagerAccess : VeskArchiveManager
{
    static void install(VeskArchiveBackend *backend)
    {
        (instance->*(&ArchiveManagerAccess::installArchiveBackend))(backend);
    }
    static void uninstall(VeskArchiveBackend *backend)
    {
        (instance->*(&ArchiveManagerAccess::uninstallArchiveBackend))(backend);
    }
    static void setActive(const QString &id) { (instance->*(&ArchiveManagerAccess::setActiveBackend))(id); }
    static QStringList installed() { return (instance->*(&ArchiveManagerAccess::installedArchiveBackends))(); }
    static VeskArchiveBackend *active() { return instance->*(&ArchiveManagerAccess::m_activeBackend); }
    static VeskArchive::VeskArchiveModule *defaultModule()
    {
        return instance->*(&ArchiveManagerAccess::m_defaultBackend);
    }
};
