/*
 * Works out the data folder once per process and derives the cache, profiles, plug-in and theme
 * folders from it; the per-profile folders follow whichever profile the profile manager has
 * loaded. readThemes must run before the theme getters return anything. It resolves each theme
 * kind from its global "<kind>_theme" setting and checks the folder against marker files and an
 * optional manifest. When the choice is unusable, it rewrites the setting and falls back to the
 * built-in resources.
 */
#include "vesksettingsmanager.h"
#include "vesksettingsmanager_p.h"

#include "veskplatformpaths.h"
#include "veskprivatefiles.h"
#include "veskprofilemanager.h"
#include "veskprofilemanager_p.h"
#include "veskxmlnode.h"

#include <QCoreApplication>
#include <QFile>
#include <QSettings>

// Both are set by the constructor of VeskSettingsManager; the private pointer lets
// VeskSettingsManagerPrivate::getInstance reach that object.
VeskSettingsManager *VeskSettingsManagerPrivate::settingsMgrInstance = nullptr;
VeskSettingsManagerPrivate *VeskSettingsManagerPrivate::settingsMgrPrivInstance = nullptr;
// Resource folder of the built-in themes, below ":/".
const char *const VeskSettingsManagerPrivate::builtInThemesFolder = "windows/";

namespace {

// A theme kind: its setting name and theme folder use kind, and every marker path must exist in a
// folder of that kind for it to count as usable; sounds have none.
struct ThemeKind
{
    const char *kind;
    QStringList markers;
};

// In the order readThemes resolves them.
const QList<ThemeKind> &themeKinds()
{
    static const QList<ThemeKind> kinds = {
        {"main", {QStringLiteral("ui/MainWindow.ui")}},
        {"chat", {QStringLiteral("chat.style")}},
        {"emoticons", {QStringLiteral("emoticons.xml")}},
        {"roster",
         {QStringLiteral("icons/dnd.png"), QStringLiteral("icons/invis.png"), QStringLiteral("icons/away.png"),
          QStringLiteral("icons/group_closed.png"), QStringLiteral("icons/unauthorized.png"),
          QStringLiteral("icons/half.png"), QStringLiteral("icons/avail.png"), QStringLiteral("icons/unread.png"),
          QStringLiteral("icons/unavail.png"), QStringLiteral("icons/xa.png"), QStringLiteral("icons/phone.png"),
          QStringLiteral("icons/group_expanded.png"), QStringLiteral("icons/chatty.png")}},
        {"notify", {QStringLiteral("vesk.notify")}},
        {"sounds", {}},
        {"tooltip", {QStringLiteral("ToolTip.ui")}},
    };
    return kinds;
}

QString builtInRoot()
{
    return QStringLiteral(":/") + QLatin1String(VeskSettingsManagerPrivate::builtInThemesFolder);
}

// Where the theme named `name` of `kind` lives; "default" is the built-in one, except for
// sounds, which have no built-in folder of that name.
QString themeDirectory(const QString &themesDir, const QString &kind, const QString &name)
{
    // With themes folder T: ("main", "default") gives ":/windows/", ("chat", "default") gives
    // ":/windows/chat/", ("sounds", "default") gives "T/sounds/default/" and ("chat", "blue")
    // gives "T/chat/blue/".
    const bool isDefault = name == QLatin1String("default");
    if (isDefault && kind == QLatin1String("main"))
        return builtInRoot();
    if (isDefault && kind.compare(QLatin1String("sounds"), Qt::CaseInsensitive) != 0)
        return builtInRoot() + kind + QLatin1Char('/');
    return themesDir + kind + QLatin1Char('/') + name + QLatin1Char('/');
}

QString fallbackDirectory(const QString &kind)
{
    // Used when the chosen folder fails validTheme; sounds fall back to ":/common/sounds/" rather
    // than a folder under the built-in themes.
    if (kind == QLatin1String("main"))
        return builtInRoot();
    if (kind == QLatin1String("sounds"))
        return QStringLiteral(":/common/sounds/");
    return builtInRoot() + kind + QLatin1Char('/');
}

QString currentProfile()
{
    // Reads the instance pointer rather than calling getInstance, so asking for a folder never
    // creates the profile manager; with no manager, no profile is loaded.
    VeskProfileManager *profiles = VeskProfileManagerPrivate::instance;
    return profiles ? profiles->getCurrentProfile() : QString();
}

} // namespace

VeskSettingsManager *VeskSettingsManager::getInstance()
{
    if (!VeskSettingsManagerPrivate::settingsMgrInstance)
        VeskSettingsManagerPrivate::settingsMgrInstance = new VeskSettingsManager;
    return VeskSettingsManagerPrivate::settingsMgrInstance;
}

QString VeskSettingsManager::resolveDataDir(const QStringList &arguments)
{
    QString root;
    // Precedence: a "-dir" argument that has a value after it, then conf.ini beside the program,
    // then the platform's application data folder.
    const int dirOption = arguments.indexOf(QStringLiteral("-dir"));
    if (dirOption >= 0 && dirOption + 1 < arguments.size())
        root = arguments.at(dirOption + 1);

    const QString confPath = QCoreApplication::applicationDirPath() + QStringLiteral("/conf.ini");
    if (root.isEmpty() && QFile::exists(confPath)) {
        QSettings conf(confPath, QSettings::IniFormat);
        // confdir "user" takes settings/path and "install" takes the program's folder; "home", the
        // default, or any other value leaves the root to the platform folder.
        const QString confDir = conf.value(QStringLiteral("settings/confdir"), QStringLiteral("home")).toString();
        if (confDir == QLatin1String("user"))
            root = conf.value(QStringLiteral("settings/path")).toString();
        else if (confDir == QLatin1String("install"))
            root = QCoreApplication::applicationDirPath();
    }
    // The folders' names are appended to the root: "-dir /tmp/try" means inside that folder,
    // not beside it ("/tmp/trycache").
    if (!root.isEmpty() && !root.endsWith(QLatin1Char('/')) && !root.endsWith(QLatin1Char('\\')))
        root += QLatin1Char('/');

    // Also reached when "user" gives an empty path. The result can stay empty, and then every
    // derived folder is a relative name such as "cache/".
    if (root.isEmpty()) {
        const QString appData = vesk_applicationDataFolder();
        if (!appData.isEmpty())
            root = appData + QStringLiteral("/VeskNet/");
    }
    return root;
}

VeskSettingsManager::VeskSettingsManager()
    : d(new VeskSettingsManagerPrivate)
{
    const QString root = resolveDataDir(QCoreApplication::arguments());
    VeskSettingsManagerPrivate::settingsMgrPrivInstance = d;

    // Every folder below is made by plain appending, which relies on the trailing separator added
    // by resolveDataDir.
    d->dataDir = root;
    d->cacheDir = root + QStringLiteral("cache/");
    d->profilesDir = root + QStringLiteral("vesk_profiles/");
}

VeskSettingsManager::~VeskSettingsManager()
{
    // Each static is cleared only while it still points at this object, so a later getInstance
    // builds a fresh manager.
    if (VeskSettingsManagerPrivate::settingsMgrInstance == this)
        VeskSettingsManagerPrivate::settingsMgrInstance = nullptr;
    if (VeskSettingsManagerPrivate::settingsMgrPrivInstance == d)
        VeskSettingsManagerPrivate::settingsMgrPrivInstance = nullptr;
    delete d;
}

QString VeskSettingsManager::getVeskDataDir() const
{
    return d->dataDir;
}

QString VeskSettingsManager::getApplicationDir() const
{
    return QCoreApplication::applicationDirPath() + QLatin1Char('/');
}

QString VeskSettingsManager::getProfilesDir() const
{
    return d->profilesDir;
}

QString VeskSettingsManager::getCacheDir() const
{
    return d->cacheDir;
}

QString VeskSettingsManager::getPluginsDir() const
{
    return d->dataDir + QStringLiteral("plugins/");
}

QString VeskSettingsManager::getThemesDir() const
{
    return d->dataDir + QStringLiteral("themes/");
}

QString VeskSettingsManager::getCurrentProfileDir() const
{
    const QString profile = currentProfile();
    // Null when no profile is loaded, so callers get a null path rather than one naming the
    // profiles folder itself.
    return profile.isEmpty() ? QString() : QStringLiteral("%1/%2/").arg(d->profilesDir, profile);
}

QString VeskSettingsManager::getSettingsDir() const
{
    const QString profile = currentProfile();
    return profile.isEmpty() ? QString() : QStringLiteral("%1/%2/settings/").arg(d->profilesDir, profile);
}

QString VeskSettingsManager::getAccountsDir() const
{
    const QString profile = currentProfile();
    return profile.isEmpty() ? QString() : QStringLiteral("%1/%2/accounts/").arg(d->profilesDir, profile);
}

QString VeskSettingsManager::getDownloadDir() const
{
    // The download folder is the global "download_dir" setting, empty when it was never set.
    return d->readGlobalSetting(VeskField::dirEdit(QString(), QStringLiteral("download_dir"), QString(), QString()))
        .getText();
}

QString VeskSettingsManager::getCurrentThemeDir() const
{
    return d->getThemeDir(QStringLiteral("main"));
}

QString VeskSettingsManager::getCurrentChatThemeDir() const
{
    return d->getThemeDir(QStringLiteral("chat"));
}

QString VeskSettingsManager::getCurrentEmoticonsDir() const
{
    return d->getThemeDir(QStringLiteral("emoticons"));
}

QString VeskSettingsManager::getCurrentRosterThemeDir() const
{
    return d->getThemeDir(QStringLiteral("roster"));
}

QString VeskSettingsManager::getCurrentNotifyThemeDir() const
{
    return d->getThemeDir(QStringLiteral("notify"));
}

QString VeskSettingsManager::getCurrentToolTipThemeDir() const
{
    return d->getThemeDir(QStringLiteral("tooltip"));
}

QString VeskSettingsManager::getCurrentSoundThemeDir() const
{
    return d->getThemeDir(QStringLiteral("sounds"));
}

void VeskSettingsManager::readThemes()
{
    d->readThemes();
}

VeskField VeskSettingsManager::readGlobalSetting(const VeskField &field) const
{
    return d->readGlobalSetting(field);
}

void VeskSettingsManager::writeGlobalSetting(const VeskField &field)
{
    d->writeGlobalSetting(field);
}

VeskSettingsManagerPrivate::VeskSettingsManagerPrivate() = default;

VeskSettingsManagerPrivate *VeskSettingsManagerPrivate::getInstance()
{
    // Constructing the public manager is what sets settingsMgrPrivInstance.
    VeskSettingsManager::getInstance();
    return settingsMgrPrivInstance;
}

VeskSettingsManagerPrivate::~VeskSettingsManagerPrivate()
{
    dropPluginFiles();
    delete globals;
}

QString VeskSettingsManagerPrivate::getThemeDir(const QString &kind) const
{
    // Empty until readThemes has stored a folder for the kind.
    return themeDirs.value(kind);
}

QString VeskSettingsManagerPrivate::defaultAvatarPath() const
{
    // Before readThemes has run, this is the bare relative "icons/avatar.png".
    return getThemeDir(QStringLiteral("main")) + QStringLiteral("icons/avatar.png");
}

QList<int> VeskSettingsManagerPrivate::getThemeEngineVersion(const QString &type) const
{
    // Chat themes of engine version 1 or 2 are accepted; every other type accepts only version 1.
    if (type == QLatin1String("chat"))
        return {1, 2};
    return {1};
}

QString VeskSettingsManagerPrivate::checkThemeVersion(const QString &manifest)
{
    // Parsed with maxManifestSize as the size limit. A manifest with type "chat" and version 2
    // yields "chat"; type "main" with version 2, or no type at all, yields an empty string.
    VeskXmlNode root;
    VeskXmlLimits limits;
    limits.maxSize = maxManifestSize;
    root.setContent(manifest, limits);
    const QString type = root.getChild(QStringLiteral("type")).getData();
    const int version = root.getChild(QStringLiteral("theme_engine_version")).getData().toInt();
    if (!type.isEmpty() && getThemeEngineVersion(type).contains(version))
        return type;
    return QStringLiteral("");
}

bool VeskSettingsManagerPrivate::validTheme(const QString &kind, const QString &dir) const
{
    // Every marker of the matching kind must exist under dir; an unknown kind has no markers to
    // check.
    for (const ThemeKind &known : themeKinds()) {
        if (kind != QLatin1String(known.kind))
            continue;
        for (const QString &marker : known.markers) {
            if (!QFile::exists(dir + marker))
                return false;
        }
    }
    // Built-in resource folders skip the manifest check, and a folder with no readable manifest
    // passes on its markers alone.
    if (dir.startsWith(QLatin1String(":/")))
        return true;
    QFile manifest(dir + QStringLiteral("vesk_extension.xml"));
    if (!manifest.open(QIODevice::ReadOnly))
        return true;
    // One byte past the limit is read, so the parser's size limit sees a manifest that is too long
    // instead of a truncated one.
    return !const_cast<VeskSettingsManagerPrivate *>(this)
                ->checkThemeVersion(QString::fromLatin1(manifest.read(maxManifestSize + 1)))
                .isEmpty();
}

void VeskSettingsManagerPrivate::readThemes()
{
    const QString themesDir = dataDir + QStringLiteral("themes/");
    const QString defaultName = QStringLiteral("default");
    const QString defaultLabel = QCoreApplication::translate("translation", "default", "nc");
    // Kinds are handled in themeKinds order. Example: if chat_theme is "blue" and that folder has
    // no chat.style, the setting is rewritten to "default" and the chat folder becomes
    // ":/windows/chat/".
    for (const ThemeKind &theme : themeKinds()) {
        const QString kind = QLatin1String(theme.kind);
        VeskField setting = readGlobalSetting(VeskField::comboBox(QString(), kind + QStringLiteral("_theme"),
                                                                  {defaultName}, {defaultLabel}, defaultName));
        const QString dir = themeDirectory(themesDir, kind, setting.getSelectedId());
        // Stored before the check and replaced on failure, so every kind has an entry once the
        // loop ends.
        themeDirs.insert(kind, dir);
        if (!validTheme(kind, dir)) {
            qCInfo(lcVeskSettings) << "theme" << dir << "is not usable, using the built-in one";
            setting.setSelectedId(defaultName);
            writeGlobalSetting(setting);
            themeDirs.insert(kind, fallbackDirectory(kind));
        }
    }
}

QString VeskSettingsManagerPrivate::getDefaultWebBrowser()
{
    // Web links and mail links go to the same platform opener.
    return vesk_defaultOpener();
}

QString VeskSettingsManagerPrivate::getDefaultMailClient()
{
    return vesk_defaultOpener();
}
