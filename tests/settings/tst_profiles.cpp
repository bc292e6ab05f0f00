/*
 * Tests the profile manager against a scratch data folder set up by VeskProfileFixture. The cases
 * cover adding, loading, renaming and removing profiles, the default profile, stored passwords,
 * and the move of an older flat layout into a profile. Each case builds a fixture, calls the
 * manager singleton through profiles(), and checks the result three ways: the manager's getters,
 * signals caught by QSignalSpy on its private object d, and the files on disk, with profiles.ini
 * read directly through QSettings. fixture.restart() shows that state is read back at a new start,
 * and deleteManagers() comes before a case edits files that the managers would read.
 */
#include "vesktest.h"

#include "veskprofilefixture.h"

#include "veskprofilemanager.h"
#include "veskprofilemanager_p.h"
#include "veskscrambler.h"
#include "vesksettingsmanager.h"
#include "vesksettingsmanager_p.h"

#include <QDirIterator>
#include <QSettings>

namespace {

// Looked up on every call, so no pointer is held across fixture.restart() or deleteManagers().
VeskProfileManager *profiles()
{
    return VeskProfileManager::getInstance();
}

// The profiles folder as the settings manager reports it; every profile path in the cases is built
// from it.
QString profilesDir()
{
    return VeskSettingsManager::getInstance()->getProfilesDir();
}

// Reads one key of profiles.ini through a new QSettings object; a missing key yields an invalid
// QVariant, which the password and default cases tell apart from an empty string.
QVariant profilesIni(const QString &key)
{
    return QSettings(profilesDir() + QStringLiteral("/profiles.ini"), QSettings::IniFormat).value(key);
}

// Builds the form a password is expected to take in profiles.ini: its UTF-8 bytes passed through
// codeData, then Base64. The cases compare the stored value byte for byte against this.
QByteArray scrambledBase64(const QString &password)
{
    QByteArray bytes = password.toUtf8();
    codeData(bytes);
    return bytes.toBase64();
}

// Lists every file and folder under dir, recursing and including hidden entries, sorted so that
// two snapshots can be compared; refusedNames diffs a before and an after snapshot to find what
// the calls created.
QStringList entriesBelow(const QString &dir)
{
    QStringList result;
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        result.append(it.next());
    result.sort();
    return result;
}

// Takes the list by value, so the caller's list is untouched; used where a case compares profile
// lists without depending on their order.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// Masks out ReadUser, WriteUser and ExeUser, which Qt reports for the current user's access,
// leaving only owner, group and other bits; a folder with mode 0700 then compares equal to
// ReadOwner|WriteOwner|ExeOwner.
QFileDevice::Permissions modeOf(const QString &path)
{
    return QFile::permissions(path) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
}

// Creates the parent folders first; if the file can't be opened, nothing is written and nothing is
// reported.
void makeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(content);
}

} // namespace

class TestProfiles : public QObject
{
    Q_OBJECT

private slots:
    void addCreatesFoldersAndSignals();
    void refusedNames_data();
    void refusedNames();
    void usableProfileName_data();
    void usableProfileName();
    void loadIgnoresCaseAndCreatesFolders();
    void loadUnknownClearsCurrent();
    void defaultProfile();
    void defaultWithoutFolderIsCleared();
    void passwords();
    void removeProfile();
    void loadedProfileCannotBeRemoved();
    void removedProfileGetsNoWrites();
    void removeFollowsNoLink();
    void renameProfile();
    void renameRefused();
    void migrationOfTheOldLayout();
    void readOnlyFolderNotListed();
};

void TestProfiles::addCreatesFoldersAndSignals()
{
    VeskProfileFixture fixture {QString()};
    QSignalSpy added(profiles()->d, &VeskProfileManagerPrivate::profileAdded);
    profiles()->addProfile("Work");
    // The second add differs only in case and is expected to be refused, so there is one signal
    // and one list entry, keeping the first spelling "Work".
    profiles()->addProfile("work");
    QCOMPARE(added.count(), 1);
    QCOMPARE(added.at(0).at(0).toString(), QStringLiteral("Work"));
    QCOMPARE(profiles()->getProfilesList(), QStringList({"Work"}));
    QVERIFY(profiles()->getCurrentProfile().isNull());
    QVERIFY(profiles()->getDefaultProfile().isEmpty());
    QVERIFY(profiles()->getProfilePassword("Work").isEmpty());

    const QString dir = profilesDir() + QStringLiteral("Work/");
    // All of these sub-folders are expected right after addProfile, before the profile is ever
    // loaded.
    for (const char *folder : {"settings/notifications", "settings/protocols", "settings/roster_filters",
                               "settings/certificates", "accounts/roster", "downloads"})
        QVERIFY2(QFileInfo(dir + QLatin1String(folder)).isDir(), folder);
    // The profile folder and its settings and accounts folders are expected to carry no group or
    // other bits.
    const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    QCOMPARE(modeOf(dir), ownerOnly);
    QCOMPARE(modeOf(dir + QStringLiteral("settings")), ownerOnly);
    QCOMPARE(modeOf(dir + QStringLiteral("accounts")), ownerOnly);

    // The list is read back from the folders at the next start.
    fixture.restart();
    QCOMPARE(profiles()->getProfilesList(), QStringList({"Work"}));
}

void TestProfiles::refusedNames_data()
{
    // Names that must not be accepted: empty or blank ones, ones leading outside the profiles
    // folder or into a hidden one, separators of either kind, NUL or control characters, and
    // surrounding white space.
    QTest::addColumn<QString>("name");
    QTest::newRow("empty") << QString();
    QTest::newRow("parent") << QStringLiteral("../x");
    QTest::newRow("dots") << QStringLiteral("..");
    QTest::newRow("hidden") << QStringLiteral(".hidden");
    QTest::newRow("inner dots") << QStringLiteral("a..b");
    QTest::newRow("slash") << QStringLiteral("a/b");
    QTest::newRow("absolute") << QStringLiteral("/tmp/x");
    QTest::newRow("backslash") << QStringLiteral("a\\b");
    QTest::newRow("nul") << QStringLiteral("a") + QChar(0) + QStringLiteral("b");
    QTest::newRow("control") << QStringLiteral("a\nb");
    QTest::newRow("spaces only") << QStringLiteral("   ");
    QTest::newRow("surrounding space") << QStringLiteral(" padded\t");
}

void TestProfiles::refusedNames()
{
    QFETCH(QString, name);
    VeskProfileFixture fixture(QStringLiteral("home"));
    // Snapshot of the whole fixture root, so any folder a refused name creates, even outside the
    // profiles folder, shows up in the diff.
    const QStringList before = entriesBelow(fixture.root().path());
    QSignalSpy added(profiles()->d, &VeskProfileManagerPrivate::profileAdded);

    // The name is tried both as a new profile and as a rename target, first while "other" doesn't
    // exist and then after it is added; only the add of "other" may succeed.
    profiles()->addProfile(name);
    profiles()->renameProfile("other", name);
    profiles()->addProfile("other");
    profiles()->renameProfile("other", name);

    // The one signal comes from "other"; the fixture's "home" existed before the spy was attached.
    QCOMPARE(added.count(), 1);
    QCOMPARE(sorted(profiles()->getProfilesList()), QStringList({"home", "other"}));
    QStringList after = entriesBelow(fixture.root().path());
    for (const QString &entry : before)
        after.removeOne(entry);
    // Only the folders of "other" are new.
    for (const QString &entry : qAsConst(after))
        QVERIFY2(entry.startsWith(profilesDir() + QStringLiteral("other")), qPrintable(entry));
    // These are where "../x" and "/tmp/x" would land if the name were joined onto the profiles
    // folder unchecked or used as an absolute path.
    QVERIFY(!QFileInfo::exists(fixture.dataDir() + QStringLiteral("x")));
    QVERIFY(!QFileInfo::exists(QStringLiteral("/tmp/x/settings")));
}

void TestProfiles::usableProfileName_data()
{
    // A null expected name means the typed text is refused. Trimming covers tabs, newlines and
    // U+00A0, while inner spaces stay.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << "Work"
                           << "Work";
    QTest::newRow("surrounding space") << " \tWork \u00a0"
                                       << "Work";
    QTest::newRow("inner space kept") << "my work"
                                      << "my work";
    QTest::newRow("empty") << "" << QString();
    QTest::newRow("spaces only") << "   " << QString();
    QTest::newRow("white space only") << "\t\u00a0\n" << QString();
    // Trimming comes before the checks, so "  .x" becomes the hidden name ".x" and is refused.
    QTest::newRow("hidden after trimming") << "  .x" << QString();
    QTest::newRow("slash") << "a/b" << QString();
}

// The one check every window applies to a typed name; the manager takes the name it gives.
void TestProfiles::usableProfileName()
{
    QFETCH(QString, typed);
    QFETCH(QString, name);
    VeskProfileFixture fixture {QString()};
    // problem starts as "stale": on success it must come back empty, so an out-parameter left
    // untouched fails the case.
    QString problem = QStringLiteral("stale");
    const QString usable = VeskProfileManager::usableProfileName(typed, &problem);
    QCOMPARE(usable, name);
    // Checked on its own because QString comparison treats null and empty as equal; a refused name
    // must come back null, not just empty.
    QCOMPARE(usable.isNull(), name.isNull());
    QCOMPARE(problem.isEmpty(), !name.isNull());
    if (name.isNull())
        return;
    // A name that passed the check must then be taken by addProfile unchanged and get a folder of
    // that name.
    profiles()->addProfile(name);
    QCOMPARE(profiles()->getProfilesList(), QStringList({name}));
    QVERIFY(QFileInfo(profilesDir() + name).isDir());
}

void TestProfiles::loadIgnoresCaseAndCreatesFolders()
{
    VeskProfileFixture fixture {QString()};
    profiles()->addProfile("Work");
    // A profile folder from elsewhere, without the usual sub-folders.
    QDir().mkpath(profilesDir() + QStringLiteral("bare"));
    // After the restart, "bare" is listed along with "Work".
    fixture.restart();
    QSignalSpy changed(profiles()->d, &VeskProfileManagerPrivate::profileChanged);

    // Loading by a different case is expected to select the stored spelling "Work" and emit
    // profileChanged once; the profile, settings and accounts folders of the settings manager
    // follow it.
    profiles()->loadProfile("WORK");
    QCOMPARE(changed.count(), 1);
    QCOMPARE(profiles()->getCurrentProfile(), QStringLiteral("Work"));
    VeskSettingsManager *settings = VeskSettingsManager::getInstance();
    QCOMPARE(settings->getCurrentProfileDir(), profilesDir() + QStringLiteral("/Work/"));
    QCOMPARE(settings->getSettingsDir(), profilesDir() + QStringLiteral("/Work/settings/"));
    QCOMPARE(settings->getAccountsDir(), profilesDir() + QStringLiteral("/Work/accounts/"));

    // Loading "bare" is expected to create the same sub-folders that addProfile makes.
    profiles()->loadProfile("bare");
    QCOMPARE(changed.count(), 2);
    for (const char *folder : {"settings/notifications", "settings/protocols", "settings/roster_filters",
                               "settings/certificates", "accounts/roster", "downloads"})
        QVERIFY2(QFileInfo(settings->getCurrentProfileDir() + QLatin1String(folder)).isDir(), folder);

    // After unloading, the current profile and all three profile folders are null strings, not
    // just empty ones.
    profiles()->unloadCurrentProfile();
    QVERIFY(profiles()->getCurrentProfile().isNull());
    QVERIFY(settings->getSettingsDir().isNull());
    QVERIFY(settings->getAccountsDir().isNull());
    QVERIFY(settings->getCurrentProfileDir().isNull());
}

void TestProfiles::loadUnknownClearsCurrent()
{
    VeskProfileFixture fixture(QStringLiteral("home"));
    QSignalSpy changed(profiles()->d, &VeskProfileManagerPrivate::profileChanged);
    // The fixture has "home" loaded; loading an unknown name is expected to leave no profile
    // current, yet emit no profileChanged and create no folder.
    profiles()->loadProfile("nobody");
    QCOMPARE(changed.count(), 0);
    QVERIFY(profiles()->getCurrentProfile().isNull());
    QVERIFY(!QFileInfo::exists(profilesDir() + QStringLiteral("nobody")));
}

void TestProfiles::defaultProfile()
{
    VeskProfileFixture fixture {QString()};
    profiles()->addProfile("home");
    profiles()->addProfile("work");

    profiles()->setProfileDefault("home", true);
    QCOMPARE(profiles()->getDefaultProfile(), QStringLiteral("home"));
    QCOMPARE(profilesIni("default").toString(), QStringLiteral("home"));

    // Unsetting a profile that isn't the default, or setting a profile that doesn't exist, is
    // expected to leave "home" in place.
    profiles()->setProfileDefault("work", false);
    profiles()->setProfileDefault("nobody", true);
    QCOMPARE(profilesIni("default").toString(), QStringLiteral("home"));

    // Unsetting under another case still clears it; the key stays in profiles.ini with an empty
    // value instead of being removed.
    profiles()->setProfileDefault("HOME", false);
    QCOMPARE(profiles()->getDefaultProfile(), QString());
    QVERIFY(profilesIni("default").isValid());
    QCOMPARE(profilesIni("default").toString(), QString());

    // A default set before the restart is read back from profiles.ini.
    profiles()->setProfileDefault("work", true);
    fixture.restart();
    QCOMPARE(profiles()->getDefaultProfile(), QStringLiteral("work"));
}

void TestProfiles::defaultWithoutFolderIsCleared()
{
    VeskProfileFixture fixture {QString()};
    profiles()->addProfile("gone");
    profiles()->setProfileDefault("gone", true);
    // The managers are deleted before the folder goes, so the next profiles() call works from the
    // stored default and finds no folder for it.
    fixture.deleteManagers();
    QDir(fixture.dataDir() + QStringLiteral("vesk_profiles/gone")).removeRecursively();
    QCOMPARE(profiles()->getDefaultProfile(), QString());
    // Only the memory forgets it.
    QCOMPARE(profilesIni("default").toString(), QStringLiteral("gone"));
}

void TestProfiles::passwords()
{
    VeskProfileFixture fixture {QString()};
    profiles()->addProfile("home");
    // The password holds a non-ASCII letter, so the UTF-8 step before scrambling and Base64 is
    // exercised.
    profiles()->setProfilePassword("home", "tajne hasło");
    QCOMPARE(profiles()->getProfilePassword("home"), QStringLiteral("tajne hasło"));
    QCOMPARE(profilesIni("home_password").toByteArray(), scrambledBase64("tajne hasło"));
    QFile ini(profilesDir() + QStringLiteral("/profiles.ini"));
    QVERIFY(ini.open(QIODevice::ReadOnly));
    // The raw file must not hold the plain text's first word anywhere.
    QVERIFY(!ini.readAll().contains("tajne"));

    fixture.restart();
    QCOMPARE(profiles()->getProfilePassword("home"), QStringLiteral("tajne hasło"));
    // An empty password is expected to remove the key entirely instead of storing an empty value.
    profiles()->setProfilePassword("home", QString());
    QVERIFY(profiles()->getProfilePassword("home").isEmpty());
    QVERIFY(!profilesIni("home_password").isValid());
}

void TestProfiles::removeProfile()
{
    VeskProfileFixture fixture(QStringLiteral("current"));
    profiles()->addProfile("home");
    profiles()->setProfileDefault("home", true);
    profiles()->setProfilePassword("home", "secret");
    QSignalSpy removed(profiles()->d, &VeskProfileManagerPrivate::profileRemoved);

    // Removal under a different case is expected to delete the folder, clear the default in memory
    // and in profiles.ini, and drop the stored password.
    profiles()->removeProfile("HOME");
    QCOMPARE(removed.count(), 1);
    QCOMPARE(profiles()->getProfilesList(), QStringList({"current"}));
    QVERIFY(!QFileInfo::exists(profilesDir() + QStringLiteral("home")));
    QCOMPARE(profiles()->getDefaultProfile(), QString());
    QCOMPARE(profilesIni("default").toString(), QString());
    QVERIFY(!profilesIni("home_password").isValid());

    // A new profile of the same name starts without the old one's password.
    profiles()->addProfile("home");
    QVERIFY(profiles()->getProfilePassword("home").isEmpty());
    fixture.restart();
    QVERIFY(profiles()->getProfilePassword("home").isEmpty());

    // An unknown name emits no profileRemoved.
    profiles()->removeProfile("nobody");
    QCOMPARE(removed.count(), 1);
}

void TestProfiles::loadedProfileCannotBeRemoved()
{
    VeskProfileFixture fixture(QStringLiteral("current"));
    QSignalSpy removed(profiles()->d, &VeskProfileManagerPrivate::profileRemoved);
    // "current" is the loaded profile, so removing it, even spelled differently, is refused and
    // its folders stay.
    profiles()->removeProfile("Current");
    QCOMPARE(removed.count(), 0);
    QCOMPARE(profiles()->getProfilesList(), QStringList({"current"}));
    QVERIFY(QFileInfo(profilesDir() + QStringLiteral("current/settings")).isDir());
}

void TestProfiles::removedProfileGetsNoWrites()
{
    // The store keeps the files of the profile unloaded last open; once the profile is
    // removed, writes (as a quit makes them) bring nothing of it back.
    VeskProfileFixture fixture(QStringLiteral("current"));
    profiles()->addProfile("other");
    // The private store is driven directly, so every kind of write, plugin settings included, can
    // be tried after the removal.
    VeskSettingsManagerPrivate *store = VeskSettingsManagerPrivate::getInstance();
    const VeskField setting = VeskField::checkBox(QString(), QStringLiteral("flag"), true);
    store->writeGlobalSetting(setting);
    store->writePluginSettings(QStringLiteral("Plugin"), {setting});
    profiles()->unloadCurrentProfile();
    profiles()->removeProfile("current");
    QVERIFY(!QFileInfo::exists(profilesDir() + QStringLiteral("current")));

    // Each of these calls would bring the removed folder back if the store still wrote to its old
    // paths.
    store->writeGlobalSetting(setting);
    store->writePluginSettings(QStringLiteral("Plugin"), {setting});
    store->removeKey(QStringLiteral("flag"));
    store->clearGlobalSettings();
    QVERIFY(!QFileInfo::exists(profilesDir() + QStringLiteral("current")));
    fixture.restart();
    QCOMPARE(profiles()->getProfilesList(), QStringList({"other"}));
}

void TestProfiles::removeFollowsNoLink()
{
    VeskProfileFixture fixture {QString()};
    const QString outside = fixture.root().subdir(QStringLiteral("outside"));
    makeFile(outside + QStringLiteral("/keep.txt"), "keep");
    profiles()->addProfile("real");
    // A symbolic link in the profiles folder points at a folder outside it; after the restart it
    // is listed as the profile "linked".
    QVERIFY(QFile::link(outside, profilesDir() + QStringLiteral("linked")));
    fixture.restart();
    QVERIFY(profiles()->getProfilesList().contains("linked"));

    // Removing it is expected to drop the link and the listing, while the target folder and its
    // file stay.
    profiles()->removeProfile("linked");
    QVERIFY(!QFileInfo(profilesDir() + QStringLiteral("linked")).isSymLink());
    QVERIFY(QFile::exists(outside + QStringLiteral("/keep.txt")));
    QCOMPARE(profiles()->getProfilesList(), QStringList({"real"}));
}

void TestProfiles::renameProfile()
{
    VeskProfileFixture fixture {QString()};
    profiles()->addProfile("old");
    profiles()->setProfileDefault("old", true);
    profiles()->setProfilePassword("old", "pw");
    // A settings file in the old folder shows that rename moves the folder's content, not just the
    // name.
    makeFile(profilesDir() + QStringLiteral("old/settings/globals"), "[General]\nversion=1\n");

    // Renaming under a different case is expected to carry the default and the password over to
    // the new name, rewriting both keys in profiles.ini.
    profiles()->renameProfile("OLD", "new");
    QCOMPARE(profiles()->getProfilesList(), QStringList({"new"}));
    QCOMPARE(profiles()->getDefaultProfile(), QStringLiteral("new"));
    QCOMPARE(profilesIni("default").toString(), QStringLiteral("new"));
    QCOMPARE(profiles()->getProfilePassword("new"), QStringLiteral("pw"));
    QVERIFY(profiles()->getProfilePassword("old").isEmpty());
    QVERIFY(!profilesIni("old_password").isValid());
    QCOMPARE(profilesIni("new_password").toByteArray(), scrambledBase64("pw"));
    QVERIFY(QFile::exists(profilesDir() + QStringLiteral("new/settings/globals")));
    QVERIFY(!QFileInfo::exists(profilesDir() + QStringLiteral("old")));

    // A profile without a password leaves the new name without one.
    profiles()->addProfile("plain");
    profiles()->renameProfile("plain", "plainer");
    QVERIFY(!profilesIni("plainer_password").isValid());
    QCOMPARE(sorted(profiles()->getProfilesList()), QStringList({"new", "plainer"}));
}

void TestProfiles::renameRefused()
{
    VeskProfileFixture fixture(QStringLiteral("loaded"));
    profiles()->addProfile("a");
    profiles()->addProfile("b");
    QDir().mkpath(profilesDir() + QStringLiteral(".taken"));
    makeFile(profilesDir() + QStringLiteral("file"), "x");
    const QStringList before = sorted(profiles()->getProfilesList());

    // Each rename is expected to be refused: the loaded profile, a target matching another profile
    // except for case, a target that is an existing file or hidden folder, and a source that
    // doesn't exist.
    profiles()->renameProfile("loaded", "elsewhere");
    profiles()->renameProfile("a", "B");
    profiles()->renameProfile("a", "file");
    profiles()->renameProfile("a", ".taken");
    profiles()->renameProfile("missing", "c");
    QCOMPARE(sorted(profiles()->getProfilesList()), before);
    // Refused renames leave every folder, and the loaded profile, as they were.
    QVERIFY(QFileInfo(profilesDir() + QStringLiteral("a/settings")).isDir());
    QVERIFY(QFileInfo(profilesDir() + QStringLiteral("loaded/settings")).isDir());
    QVERIFY(QFileInfo(profilesDir() + QStringLiteral("b/settings")).isDir());
    QCOMPARE(profiles()->getCurrentProfile(), QStringLiteral("loaded"));
}

void TestProfiles::migrationOfTheOldLayout()
{
    VeskProfileFixture fixture {QString()};
    // The managers are deleted so that the old flat layout can be laid out under the data folder
    // before any manager reads it.
    fixture.deleteManagers();
    const QString data = fixture.dataDir();
    QVERIFY(!QFileInfo::exists(data + QStringLiteral("vesk_profiles")));
    makeFile(data + QStringLiteral("settings/globals"), "[General]\nversion=6\n");
    makeFile(data + QStringLiteral("accounts/john.xmpp"), "[General]\nuid=john\n");
    makeFile(data + QStringLiteral("certificates/ca.pem"), "pem");
    makeFile(data + QStringLiteral("downloads/file.txt"), "file");
    // Besides folders, a loose file at the data root belongs to the old layout and is moved as
    // well.
    makeFile(data + QStringLiteral("gemius.txt"), "cookie");

    // At the next start the old layout becomes a profile named "default": certificates end up
    // under settings, the rest keep their relative paths, and none of the old entries stay behind.
    fixture.restart();
    QCOMPARE(profiles()->getProfilesList(), QStringList({"default"}));
    const QString profile = profilesDir() + QStringLiteral("default/");
    for (const char *file :
         {"settings/globals", "accounts/john.xmpp", "settings/certificates/ca.pem", "downloads/file.txt", "gemius.txt"})
        QVERIFY2(QFile::exists(profile + QLatin1String(file)), file);
    for (const char *old : {"settings", "accounts", "certificates", "downloads", "gemius.txt"})
        QVERIFY2(!QFileInfo::exists(data + QLatin1String(old)), old);

    profiles()->loadProfile("default");
    // The version comes from the moved globals file, so it must match the one written before the
    // move.
    QCOMPARE(VeskSettingsManagerPrivate::settingsMgrPrivInstance->getSettingsVersion(), QStringLiteral("6"));
}

void TestProfiles::readOnlyFolderNotListed()
{
    VeskProfileFixture fixture {QString()};
    profiles()->addProfile("writable");
    const QString locked = profilesDir() + QStringLiteral("locked");
    QDir().mkpath(locked);
    // The folder keeps read and search rights but loses write, and after the restart it is
    // expected to be left out of the list.
    QVERIFY(QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    fixture.restart();
    QCOMPARE(profiles()->getProfilesList(), QStringList({"writable"}));
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

VESK_TEST_MAIN(TestProfiles)
#include "tst_profiles.moc"
