/*
 * Owns a data root of its own and controls the lifetime of the profile and settings manager
 * singletons made over it.
 */
#include "veskprofilefixture.h"

#include "veskprofilemanager.h"
#include "veskprofilemanager_p.h"
#include "vesksettingsmanager.h"
#include "vesksettingsmanager_p.h"

VeskProfileFixture::VeskProfileFixture(const QString &profile)
{
    // The profile manager is made even when no profile is asked for.
    VeskProfileManager *profiles = VeskProfileManager::getInstance();
    if (profile.isEmpty())
        return;
    profiles->addProfile(profile);
    profiles->loadProfile(profile);
}

VeskProfileFixture::~VeskProfileFixture()
{
    deleteManagers();
}

QString VeskProfileFixture::dataDir() const
{
    return m_root.appData() + QStringLiteral("/VeskNet/");
}

void VeskProfileFixture::restart()
{
    deleteManagers();
    VeskProfileManager::getInstance();
}

void VeskProfileFixture::deleteManagers()
{
    // Both singletons are deleted through their private instance pointers; deleting a null one
    // does nothing.
    delete VeskProfileManagerPrivate::instance;
    delete VeskSettingsManagerPrivate::settingsMgrInstance;
}
