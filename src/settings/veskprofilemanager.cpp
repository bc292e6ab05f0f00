/*
 * Keeps the profile list as the usable subfolders of the profiles folder, with the default profile
 * and encoded passwords stored in profiles.ini. The constructor first moves a pre-profile
 * installation into "default", then checks profiles.ini for damage before opening it, and
 * readProfiles fills the list from disk. Every request looks its name up with listedName, so a
 * name typed in another case reaches the folder by its listed spelling. Each change to
 * profiles.ini is written at once through vesk_syncPrivate.
 */
#include "veskprofilemanager.h"
#include "veskprofilemanager_p.h"
#include "veskprofilename.h"

#include "veskfilesystem.h"
#include "veskprivatefiles.h"
#include "vesksettingsmanager.h"
#include "vesksettingsmanager_p.h"
#include "veskstoredpassword.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include <unistd.h>

// Set by the first getInstance and cleared by the destructor; VeskSettingsManager reads it
// directly to learn the current profile without creating the manager.
VeskProfileManager *VeskProfileManagerPrivate::instance = nullptr;

namespace {

// Key of a profile's password in profiles.ini: profile "work" is stored under "work_password".
QString passwordKey(const QString &name)
{
    return name + QStringLiteral("_password");
}

// A rename that never replaces what is already at the target.
void moveEntry(const QString &from, const QString &to)
{
    // QFileInfo::exists is false for a symbolic link whose target is missing, so the link is
    // checked on its own; when something is already at the target, the source stays where it was.
    if (QFileInfo::exists(to) || QFileInfo(to).isSymLink())
        return;
    QDir().rename(from, to);
}

// Data of an installation from before profiles existed goes into the profile "default".
void migrateOldLayout(const QString &dataDir, const QString &profilesDir)
{
    // Runs only while the old top-level "settings" folder is still there. Certificates are moved
    // after settings, so they land inside the profile's moved settings folder.
    if (!QFileInfo(dataDir + QStringLiteral("/settings")).isDir())
        return;
    const QString profile = profilesDir + QStringLiteral("/default/");
    vesk_makePrivatePath(profile);
    moveEntry(dataDir + QStringLiteral("/gemius.txt"), profile + QStringLiteral("/gemius.txt"));
    moveEntry(dataDir + QStringLiteral("/settings"), profile + QStringLiteral("/settings"));
    moveEntry(dataDir + QStringLiteral("/accounts"), profile + QStringLiteral("/accounts"));
    moveEntry(dataDir + QStringLiteral("/certificates"), profile + QStringLiteral("/settings/certificates"));
    moveEntry(dataDir + QStringLiteral("/downloads"), profile + QStringLiteral("/downloads"));
}

// Readable and writable by this process; a folder of our own also by its owner bits, so
// that a folder made read-only counts as such even for a privileged user.
bool usableFolder(const QFileInfo &info)
{
    // For a folder owned by someone else only the access checks count; our own folder without
    // owner read and write bits, say mode 0500, is left out of the list.
    if (!info.isReadable() || !info.isWritable())
        return false;
    if (info.ownerId() != ::geteuid())
        return true;
    const QFileDevice::Permissions owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    return (info.permissions() & owner) == owner;
}

QString profilesDir()
{
    return VeskSettingsManager::getInstance()->getProfilesDir();
}

// A name given exactly as usableProfileName hands it out.
bool isNewProfileName(const QString &name)
{
    // Refuses names that usableProfileName trims or rejects: " work" comes back as "work", so it
    // does not count as given exactly.
    const QString usable = VeskProfileManager::usableProfileName(name);
    return !usable.isNull() && usable == name;
}

} // namespace

VeskProfileManagerPrivate::VeskProfileManagerPrivate() = default;
VeskProfileManagerPrivate::~VeskProfileManagerPrivate() = default;

bool VeskProfileManagerPrivate::isValidProfileName(const QString &name)
{
    return vesk_isValidProfileName(name);
}

QString VeskProfileManagerPrivate::listedName(const QString &name) const
{
    // Linear scan in list order; "WORK" finds a listed "Work".
    for (const QString &profile : profiles) {
        if (profile.compare(name, Qt::CaseInsensitive) == 0)
            return profile;
    }
    return QString();
}

void VeskProfileManagerPrivate::readProfiles()
{
    profiles.clear();
    // Only entries that are folders and pass usableFolder become profiles.
    const QFileInfoList entries = QDir(profilesDir()).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo &entry : entries) {
        if (usableFolder(entry))
            profiles.append(entry.fileName());
    }
    // A default that names no listed folder is dropped from memory, but profiles.ini keeps it.
    if (listedName(defaultProfile).isNull())
        defaultProfile.clear();
    for (const QString &name : qAsConst(profiles)) {
        // A password that decodes to an empty string is not put into the hash.
        const QString password = vesk_decodeStoredPassword(profilesFile->value(passwordKey(name)).toByteArray());
        if (!password.isEmpty())
            passwords.insert(name, password);
    }
}

VeskProfileManager *VeskProfileManager::getInstance()
{
    if (!VeskProfileManagerPrivate::instance) {
        VeskSettingsManager::getInstance();
        VeskProfileManagerPrivate::instance = new VeskProfileManager;
    }
    return VeskProfileManagerPrivate::instance;
}

VeskProfileManager::VeskProfileManager()
    : d(new VeskProfileManagerPrivate)
{
    const VeskSettingsManager *settings = VeskSettingsManager::getInstance();
    // Migration runs before profiles.ini is opened and before the folders are read, so moved data
    // shows up at once as profile "default".
    migrateOldLayout(settings->getVeskDataDir(), settings->getProfilesDir());
    const QString profilesPath = settings->getProfilesDir() + QStringLiteral("/profiles.ini");
    // A damaged profiles.ini is moved aside here, so the QSettings below starts from an empty file
    // instead of reading it.
    VeskSettingsManagerPrivate::checkSettingsFile(profilesPath);
    d->profilesFile = new QSettings(profilesPath, QSettings::IniFormat);
    d->defaultProfile = d->profilesFile->value(QStringLiteral("default")).toString();
    d->readProfiles();
}

VeskProfileManager::~VeskProfileManager()
{
    if (VeskProfileManagerPrivate::instance == this)
        VeskProfileManagerPrivate::instance = nullptr;
    delete d->profilesFile;
    delete d;
}

QString VeskProfileManager::usableProfileName(const QString &typed, QString *problem)
{
    // Spaces alone would make a folder nobody can tell apart in a list.
    const QString name = typed.trimmed();
    QString why;
    // Examples: "  Home " gives "Home"; "   " gives the empty-name message; ".hidden" and "a..b"
    // give the rule message.
    if (name.isEmpty()) {
        why = QCoreApplication::translate("translation", "Enter a name for the profile.", "profile name");
    } else if (!VeskProfileManagerPrivate::isValidProfileName(name)) {
        why = QCoreApplication::translate(
            "translation",
            "A profile name cannot start with a dot or hold \"/\", \"\\\", \"..\" or control characters.",
            "profile name");
    }
    if (problem)
        *problem = why;
    return why.isEmpty() ? name : QString();
}

QStringList VeskProfileManager::getProfilesList() const
{
    return d->profiles;
}

QString VeskProfileManager::getCurrentProfile() const
{
    return d->currentProfile;
}

QString VeskProfileManager::getDefaultProfile() const
{
    return d->defaultProfile;
}

void VeskProfileManager::loadProfile(const QString &name)
{
    // The folder is reached by its listed spelling: the file system tells case apart.
    const QString listed = d->listedName(name);
    // An unlisted name leaves no profile loaded and emits nothing; a listed one is loaded into the
    // settings manager under its listed spelling before profileChanged is sent.
    d->currentProfile = listed;
    if (listed.isNull())
        return;
    VeskSettingsManager::getInstance()->d->loadProfile(listed);
    emit d->profileChanged(listed);
}

void VeskProfileManager::unloadCurrentProfile()
{
    // Only forgets the name: no signal is sent and the settings manager is not told.
    d->currentProfile = QString();
}

void VeskProfileManager::addProfile(const QString &name)
{
    if (!isNewProfileName(name)) {
        qCWarning(lcVeskSettings) << "refused profile name" << name;
        return;
    }
    // A name listed in any case, such as "home" beside "Home", is not added again.
    if (!d->listedName(name).isNull())
        return;
    d->profiles.append(name);
    VeskSettingsManagerPrivate::createProfileFolders(profilesDir() + name + QLatin1Char('/'));
    emit d->profileAdded(name);
}

void VeskProfileManager::removeProfile(const QString &name)
{
    const QString listed = d->listedName(name);
    if (listed.isNull())
        return;
    // Compared ignoring case, so "WORK" cannot remove the loaded "Work".
    if (listed.compare(d->currentProfile, Qt::CaseInsensitive) == 0) {
        qCWarning(lcVeskSettings) << "the loaded profile" << listed << "cannot be removed";
        return;
    }
    // Clears the default first if it named this profile; setProfileDefault ignores names that are
    // no longer listed.
    setProfileDefault(listed, false);
    // The store still holds the files of the profile unloaded last; a later write there
    // would bring the folder back.
    VeskSettingsManager::getInstance()->d->forgetProfile(listed);
    const QString folder = profilesDir() + QLatin1Char('/') + listed;
    // A profile that is a symbolic link loses only the link; the folder it points to is kept.
    if (QFileInfo(folder).isSymLink())
        QFile::remove(folder);
    else
        removeDir(folder);
    d->passwords.remove(listed);
    d->profilesFile->remove(passwordKey(listed));
    vesk_syncPrivate(d->profilesFile);
    d->readProfiles();
    emit d->profileRemoved(listed);
}

void VeskProfileManager::renameProfile(const QString &oldName, const QString &newName)
{
    const QString listed = d->listedName(oldName);
    // The loaded profile is never renamed, and a rename to the exact same spelling does nothing.
    if (listed.isNull() || listed.compare(d->currentProfile, Qt::CaseInsensitive) == 0 || listed == newName)
        return;
    if (!isNewProfileName(newName)) {
        qCWarning(lcVeskSettings) << "refused profile name" << newName;
        return;
    }
    const QString taken = d->listedName(newName);
    // A listed match that is the profile itself is allowed, which lets a rename change only the
    // case, such as "work" to "Work".
    if (!taken.isNull() && taken != listed)
        return;
    const QString target = profilesDir() + newName;
    // Nothing already at the target, a link included, is replaced; a failed folder rename leaves
    // the list and the file unchanged.
    if (QFileInfo::exists(target) || QFileInfo(target).isSymLink() || !QDir(profilesDir()).rename(listed, newName))
        return;

    // The new name is listed before setProfileDefault runs, because that call ignores unlisted
    // names; the old name is dropped only afterwards.
    d->profiles.append(newName);
    if (listed.compare(d->defaultProfile, Qt::CaseInsensitive) == 0)
        setProfileDefault(newName, true);
    d->profiles.removeAll(listed);
    d->profilesFile->remove(passwordKey(listed));
    // The password moves to the new key; when none was held, the empty value makes
    // setProfilePassword remove the key instead.
    setProfilePassword(newName, d->passwords.take(listed));
}

void VeskProfileManager::setProfileDefault(const QString &name, bool isDefault)
{
    if (name.isEmpty() || d->listedName(name).isNull())
        return;
    // Clearing acts only on the current default: clearing "other" while "work" is the default
    // changes nothing.
    const bool isCurrentDefault =
        !d->defaultProfile.isEmpty() && name.compare(d->defaultProfile, Qt::CaseInsensitive) == 0;
    if (!isDefault && !isCurrentDefault)
        return;
    d->defaultProfile = isDefault ? name : QString();
    // A cleared default is stored as an empty value, which the constructor reads back as no
    // default.
    d->profilesFile->setValue(QStringLiteral("default"), isDefault ? name : QStringLiteral(""));
    vesk_syncPrivate(d->profilesFile);
}

QString VeskProfileManager::getProfilePassword(const QString &name) const
{
    // Looked up with the exact spelling given, unlike the folder lookups.
    return d->passwords.value(name);
}

void VeskProfileManager::setProfilePassword(const QString &name, const QString &password)
{
    d->passwords.insert(name, password);
    if (password.isEmpty())
        d->profilesFile->remove(passwordKey(name));
    else
        d->profilesFile->setValue(passwordKey(name), vesk_encodeStoredPassword(password));
    vesk_syncPrivate(d->profilesFile);
}
