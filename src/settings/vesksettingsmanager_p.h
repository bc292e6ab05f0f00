#pragma once

#include "vesk_settings_export.h"

#include "veskarg.h"
#include "veskfield.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class QSettings;
class VeskSettingsManager;

// The folders, the theme state and the settings store behind VeskSettingsManager. Other
// libraries reach it through settingsMgrPrivInstance once VeskSettingsManager::getInstance
// has run. Nothing here throws on bad stored data: what cannot be read keeps the template's
// value and is logged. Reads before the first profile load give the templates back and
// writes are dropped.
class VESK_SETTINGS_EXPORT VeskSettingsManagerPrivate : public QObject
{
    Q_OBJECT

public:
    VeskSettingsManagerPrivate();
    ~VeskSettingsManagerPrivate() override;

    static VeskSettingsManager *settingsMgrInstance;
    static VeskSettingsManagerPrivate *settingsMgrPrivInstance;
    // The private part of VeskSettingsManager::getInstance().
    static VeskSettingsManagerPrivate *getInstance();
    // The built-in themes inside the program's resources: ":/" followed by this.
    static const char *const builtInThemesFolder;

    // Themes.
    QString getThemeDir(const QString &kind) const;
    QList<int> getThemeEngineVersion(const QString &type) const;
    // Theme manifests come with downloaded extensions; a larger one is refused unread.
    static constexpr qint64 maxManifestSize = 64 * 1024;
    // The manifest's type when its engine version is supported for that type, else an
    // empty (not null) string; also for a manifest over maxManifestSize characters.
    QString checkThemeVersion(const QString &manifest);
    bool validTheme(const QString &kind, const QString &dir) const;
    // The picture shown for a contact or account without an avatar of its own.
    QString defaultAvatarPath() const;
    void readThemes();

    static QString getDefaultWebBrowser();
    static QString getDefaultMailClient();

    // Global settings of the loaded profile. Every write refreshes "globals.bak" and
    // emits settingsChanged.
    VeskField readGlobalSetting(const VeskField &field) const;
    QHash<QString, VeskField> readGlobalSettings(const QList<VeskField> &fields) const;
    QList<VeskField> readGlobalSettingsInOrder(const QList<VeskField> &fields) const;
    void writeGlobalSetting(const VeskField &field);
    void writeGlobalSettings(const QList<VeskField> &fields);
    void removeKey(const QString &key);
    void removeKeys(const QStringList &keys);
    void clearGlobalSettings();
    QString getSettingsVersion() const;

    // Global settings of a named profile, loaded or not (the importer keeps its progress
    // in profiles it does not run). The loaded profile's go through its open file. Writing
    // answers false when the name is refused, the profile has no folder or the file
    // cannot be written; reading such a profile answers the templates.
    QHash<QString, VeskField> readProfileGlobalSettings(const QString &profile, const QList<VeskField> &fields) const;
    bool writeProfileGlobalSettings(const QString &profile, const QList<VeskField> &fields);

    // Opens the profile's globals file (restoring it from the backup when it lost its
    // "version") and resolves the themes. Called by the profile manager only.
    void loadProfile(const QString &name);
    // Closes the files kept open in the named profile's folder, before the folder goes:
    // nothing is written there afterwards. Called by the profile manager only.
    void forgetProfile(const QString &name);

    // Plug-in files, one per lower-cased plug-in name, kept open until another profile loads.
    QList<VeskField> readPluginSettings(const QString &pluginName, const QList<VeskField> &fields);
    void writePluginSettings(const QString &pluginName, const QList<VeskField> &fields);

    QList<VeskField> readProtocolSettings(const QString &protocolName, const QList<VeskField> &fields);
    void writeProtocolSettings(const QString &protocolName, const QList<VeskField> &fields);

    void writeAccount(const QString &accountId, const QString &protocolName, const QList<VeskField> &globalFields,
                      const QList<VeskField> &protocolFields);
    QList<VeskField> readAccountGlobals(const QString &accountId, const QString &protocolName);
    QList<VeskField> readAccountProtocolFields(const QString &accountId, const QString &protocolName,
                                               const QList<VeskField> &fields);
    // Where the account's file is, or would be; empty while no profile is loaded.
    QString accountFilePath(const QString &accountId, const QString &protocolName) const;

    // The layout of fields and attributes in any INI file; the caller syncs.
    QHash<QString, VeskField> readWithQSettings(const QList<VeskField> &fields, QSettings *settings) const;
    void writeWithQSettings(const QList<VeskField> &fields, QSettings *settings);
    // Reading skips (and logs) entries of an unknown type; writing an argument of a type
    // that cannot be stored throws the unsupported-type error.
    QHash<QString, VeskArg> readAttribsWithQSettings(QSettings *settings) const;
    void writeAttribsWithQSettings(const QHash<QString, VeskArg> &attribs, QSettings *settings);

    // Called before a settings file is opened: a file with a value that only damage can
    // have put there (a stored object of a kind never written here) is moved aside to
    // "<path>.damaged" with a warning, and false is answered; QSettings then starts empty.
    static bool checkSettingsFile(const QString &path);

    // Creates the folders that every profile has, under "<profiles>/<name>/".
    static void createProfileFolders(const QString &profileDir);

    QString profilesDir;
    QString dataDir;
    QString cacheDir;
    QHash<QString, QString> themeDirs;
    QSettings *globals = nullptr;
    QHash<QString, QSettings *> pluginFiles;

signals:
    void settingsChanged(QList<VeskField> fields);

private:
    VeskField readField(const VeskField &field, QSettings *settings) const;
    QSettings *pluginFile(const QString &pluginName);
    QString protocolFilePath(const QString &protocolName) const;
    void openGlobals(const QString &path);
    QString profileGlobalsPath(const QString &profile) const;
    bool isLoadedGlobals(const QString &path) const;
    void dropPluginFiles();
};
