#pragma once

#include "veskfield.h"
#include "vesksettingsmanager.h"
#include "vesksettingsmanager_p.h"

#include <QString>

#include <climits>

// Global settings written straight into the settings manager's store, for tests that set up
// what a window reads.
namespace VeskTestSettings {

inline VeskSettingsManagerPrivate *store()
{
    VeskSettingsManager::getInstance();
    return VeskSettingsManagerPrivate::settingsMgrPrivInstance;
}

inline void writeCheck(const QString &key, bool on)
{
    store()->writeGlobalSetting(VeskField::checkBox(QString(), key, on));
}

inline void writeNumber(const QString &key, int value)
{
    store()->writeGlobalSetting(VeskField::spinBox(QString(), key, INT_MAX, INT_MIN, value));
}

} // namespace VeskTestSettings
