#pragma once

#include "vesk_settings_export.h"

#include <QString>
#include <QStringList>

class VeskField;
class VeskSettingsManagerPrivate;

// Where every piece of per-user data lives: the data root and the folders below it, the
// folders of the loaded profile and the folder of the current theme of each kind. One per
// process, made by the first getInstance() and deleted by the application at shutdown.
class VESK_SETTINGS_EXPORT VeskSettingsManager
{
public:
    static VeskSettingsManager *getInstance();
    ~VeskSettingsManager();

    VeskSettingsManager(const VeskSettingsManager &) = delete;
    VeskSettingsManager &operator=(const VeskSettingsManager &) = delete;

    // Fixed for the life of the process. Each ends with "/" unless "-dir" named a folder
    // without one: the names below are appended to it as they are.
    QString getVeskDataDir() const;
    // The data root that getVeskDataDir() gives for a process with these arguments:
    // "-dir", else the program folder's "conf.ini", else "VeskNet/" in the user's
    // application-data folder.
    static QString resolveDataDir(const QStringList &arguments);
    QString getApplicationDir() const;
    QString getProfilesDir() const;
    QString getCacheDir() const;
    QString getPluginsDir() const;
    QString getThemesDir() const;

    // The loaded profile's folders ("%1/%2/..." with the profiles folder and the profile);
    // null strings while no profile is loaded.
    QString getCurrentProfileDir() const;
    QString getSettingsDir() const;
    QString getAccountsDir() const;

    // The global setting "download_dir"; empty until someone sets it.
    QString getDownloadDir() const;

    // The folder of the current theme of each kind; null until the first profile load.
    QString getCurrentThemeDir() const;
    QString getCurrentChatThemeDir() const;
    QString getCurrentEmoticonsDir() const;
    QString getCurrentRosterThemeDir() const;
    QString getCurrentNotifyThemeDir() const;
    QString getCurrentToolTipThemeDir() const;
    QString getCurrentSoundThemeDir() const;

    // Resolves the theme of every kind again from the global settings.
    void readThemes();

    VeskField readGlobalSetting(const VeskField &field) const;
    void writeGlobalSetting(const VeskField &field);

    VeskSettingsManagerPrivate *const d;

private:
    VeskSettingsManager();
};
