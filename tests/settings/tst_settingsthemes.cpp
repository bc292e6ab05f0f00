/*
 * Tests how the settings manager accepts or rejects theme folders, and which folder each theme
 * kind resolves to. The helpers in the anonymous namespace reach the singleton manager and its
 * private object. They also create files along with their parent folders, build extension
 * manifests, and write or read the selected entry of a "<kind>_theme" combo box in the global
 * settings. The data-driven tests check manifest parsing and per-kind folder validation on bare
 * folders. The other tests place files under the themes folder, select a theme, then call
 * readThemes or reload the profile to see whether the choice stays or falls back to the built-in
 * folder.
 */
#include "vesktest.h"

#include "veskprofilefixture.h"

#include "veskfield.h"
#include "veskprofilemanager.h"
#include "vesksettingsmanager.h"
#include "vesksettingsmanager_p.h"

namespace {

// Returns the singleton, so every helper and test works on one shared manager and its stored
// settings.
VeskSettingsManager *manager()
{
    return VeskSettingsManager::getInstance();
}

VeskSettingsManagerPrivate *settings()
{
    return manager()->d;
}

// Parent folders are made first, so a nested path such as "chat/blue/chat.style" can be written in
// one call. With the default empty content the file exists with zero bytes, which is enough where
// only its presence counts. A file that fails to open is skipped without any report.
void makeFile(const QString &path, const QByteArray &content = QByteArray())
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(content);
}

// Builds the smallest manifest with a type and an engine version, e.g. manifest("chat", "2") gives
// "<extension><type>chat</type><theme_engine_version>2</theme_engine_version></extension>".
QByteArray manifest(const QByteArray &type, const QByteArray &version)
{
    return "<extension><type>" + type + "</type><theme_engine_version>" + version
        + "</theme_engine_version></extension>";
}

// Writes a combo box setting "<kind>_theme" with the choices "default" and the given name, the
// name selected. Whether that choice survives is decided later by readThemes or by a profile load.
void chooseTheme(const QString &kind, const QString &name)
{
    settings()->writeGlobalSetting(
        VeskField::comboBox(QString(), kind + QStringLiteral("_theme"), {QStringLiteral("default"), name}, {}, name));
}

// Reads the same "<kind>_theme" setting with "default" as fallback and returns only the selected
// id, so a choice that was rejected and reset shows up as "default".
QString chosenTheme(const QString &kind)
{
    return settings()
        ->readGlobalSetting(VeskField::comboBox(QString(), kind + QStringLiteral("_theme"), {"default"}, {}, "default"))
        .getSelectedId();
}

} // namespace

class TestSettingsThemes : public QObject
{
    Q_OBJECT

private slots:
    void checkThemeVersion_data();
    void checkThemeVersion();
    void validTheme_data();
    void validTheme();
    void builtInThemes();
    void installedThemeAccepted();
    void unsupportedEngineFallsBack();
    void missingMarkerFallsBack();
    void soundsDefault();
    void defaultPrograms();
};

// Each row pairs manifest text with the type checkThemeVersion must return, an empty string
// meaning rejected. The limits depend on the type: chat passes at 1 and 2 but not 3, roster only
// at 1. Type matching is case-sensitive, and a missing or non-numeric version or broken XML
// rejects the manifest.
void TestSettingsThemes::checkThemeVersion_data()
{
    QTest::addColumn<QByteArray>("manifest");
    QTest::addColumn<QString>("result");
    QTest::newRow("chat 1") << manifest("chat", "1") << "chat";
    QTest::newRow("chat 2") << manifest("chat", "2") << "chat";
    QTest::newRow("chat 3") << manifest("chat", "3") << "";
    QTest::newRow("roster 1") << manifest("roster", "1") << "roster";
    QTest::newRow("roster 2") << manifest("roster", "2") << "";
    QTest::newRow("Chat is not chat") << manifest("Chat", "2") << "";
    QTest::newRow("no version") << QByteArray("<x><type>chat</type></x>") << "";
    QTest::newRow("version not a number") << manifest("emoticons", "one") << "";
    QTest::newRow("not well-formed") << QByteArray("<x><type>chat</type><theme_engine_version>1") << "";
    // Manifests come with downloaded extensions: one past the limits is not parsed at all.
    QTest::newRow("64 KiB") << manifest("chat", "1" + QByteArray(64 * 1024 - manifest("chat", "1").size(), ' '))
                            << "chat";
    // Adds 64 KiB of spaces on top of the whole manifest. The row above pads only up to a total of
    // exactly 64 * 1024 bytes and is still accepted.
    QTest::newRow("over 64 KiB") << manifest("chat", "1" + QByteArray(64 * 1024, ' ')) << "";
}

void TestSettingsThemes::checkThemeVersion()
{
    QFETCH(QByteArray, manifest);
    QFETCH(QString, result);
    VeskProfileFixture fixture {QString()};
    const QString type = settings()->checkThemeVersion(QString::fromLatin1(manifest));
    QCOMPARE(type, result);
    // A rejected manifest must come back empty but not null; QCOMPARE alone treats a null and an
    // empty QString as equal.
    QVERIFY(!type.isNull());
}

// Each row gives a kind, the files to create in the folder, an optional manifest and the expected
// verdict. A null manifest means no vesk_extension.xml is written. Main needs ui/MainWindow.ui and
// roster needs all thirteen icons. Sounds and unknown kinds pass with no files, but a malformed
// manifest fails even those.
void TestSettingsThemes::validTheme_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QByteArray>("manifest");
    QTest::addColumn<bool>("valid");

    QStringList rosterIcons;
    // Builds paths such as "icons/dnd.png" for each roster icon name.
    for (const char *icon : {"dnd", "invis", "away", "group_closed", "unauthorized", "half", "avail", "unread",
                             "unavail", "xa", "phone", "group_expanded", "chatty"})
        rosterIcons.append(QStringLiteral("icons/%1.png").arg(QLatin1String(icon)));

    QTest::newRow("main") << "main" << QStringList {"ui/MainWindow.ui"} << QByteArray() << true;
    QTest::newRow("main without form") << "main" << QStringList {"ui/Other.ui"} << QByteArray() << false;
    QTest::newRow("emoticons") << "emoticons" << QStringList {"emoticons.xml"} << QByteArray() << true;
    QTest::newRow("notify") << "notify" << QStringList {"vesk.notify"} << QByteArray() << true;
    QTest::newRow("tooltip") << "tooltip" << QStringList {"ToolTip.ui"} << QByteArray() << true;
    QTest::newRow("roster") << "roster" << rosterIcons << QByteArray() << true;
    // Dropping only the first icon, dnd, is enough to reject the roster theme.
    QTest::newRow("roster without one icon") << "roster" << QStringList(rosterIcons.mid(1)) << QByteArray() << false;
    QTest::newRow("sounds, empty") << "sounds" << QStringList() << QByteArray() << true;
    QTest::newRow("unknown kind") << "other" << QStringList() << QByteArray() << true;
    QTest::newRow("chat manifest 2") << "chat" << QStringList {"chat.style"} << manifest("chat", "2") << true;
    QTest::newRow("chat manifest 3") << "chat" << QStringList {"chat.style"} << manifest("chat", "3") << false;
    // The manifest's type is not compared with the kind.
    QTest::newRow("chat with roster manifest")
        << "chat" << QStringList {"chat.style"} << manifest("roster", "1") << true;
    QTest::newRow("sounds bad manifest") << "sounds" << QStringList() << QByteArray("<broken") << false;
}

void TestSettingsThemes::validTheme()
{
    QFETCH(QString, kind);
    QFETCH(QStringList, files);
    QFETCH(QByteArray, manifest);
    QFETCH(bool, valid);
    VeskProfileFixture fixture {QString()};
    // The folder path ends in a slash because file names are appended to it directly, and
    // validTheme receives it in that form.
    const QString dir = fixture.root().subdir(QStringLiteral("theme")) + QLatin1Char('/');
    for (const QString &file : files)
        makeFile(dir + file);
    // Tests isNull, not isEmpty, so only rows that give no manifest skip writing the file.
    if (!manifest.isNull())
        makeFile(dir + QStringLiteral("vesk_extension.xml"), manifest);
    QCOMPARE(settings()->validTheme(kind, dir), valid);
}

void TestSettingsThemes::builtInThemes()
{
    VeskProfileFixture fixture;
    // Only the chat kind has a built-in theme here: it stays chosen; the others fall back
    // to their built-in folders without validation and are stored as "default".
    QCOMPARE(manager()->getCurrentChatThemeDir(), QStringLiteral(":/windows/chat/"));
    QCOMPARE(manager()->getCurrentThemeDir(), QStringLiteral(":/windows/"));
    QCOMPARE(manager()->getCurrentEmoticonsDir(), QStringLiteral(":/windows/emoticons/"));
    QCOMPARE(manager()->getCurrentRosterThemeDir(), QStringLiteral(":/windows/roster/"));
    QCOMPARE(manager()->getCurrentNotifyThemeDir(), QStringLiteral(":/windows/notify/"));
    QCOMPARE(manager()->getCurrentToolTipThemeDir(), QStringLiteral(":/windows/tooltip/"));
    // A kind with no known folder gives an empty string.
    QCOMPARE(settings()->getThemeDir("nothing"), QString());

    // Reads the globals file directly in INI format to see what was stored: chat has no entry at
    // all, while roster was written with "default" selected.
    QSettings globals(manager()->getSettingsDir() + QStringLiteral("/globals"), QSettings::IniFormat);
    QVERIFY(!globals.contains("chat_theme"));
    QCOMPARE(globals.value("roster_theme/selected").toString(), QStringLiteral("default"));
}

void TestSettingsThemes::installedThemeAccepted()
{
    VeskProfileFixture fixture;
    // An installed theme lives under "<themes dir>/<kind>/<name>/"; a chat theme needs only
    // chat.style to be accepted.
    const QString dir = manager()->getThemesDir() + QStringLiteral("chat/blue/");
    makeFile(dir + QStringLiteral("chat.style"));
    chooseTheme("chat", "blue");
    manager()->readThemes();
    QCOMPARE(manager()->getCurrentChatThemeDir(), dir);
    QCOMPARE(chosenTheme("chat"), QStringLiteral("blue"));

    // A manifest with chat engine version 2, which checkThemeVersion accepts, keeps the same
    // folder after a second readThemes.
    makeFile(dir + QStringLiteral("vesk_extension.xml"), manifest("chat", "2"));
    manager()->readThemes();
    QCOMPARE(manager()->getCurrentChatThemeDir(), dir);
}

void TestSettingsThemes::unsupportedEngineFallsBack()
{
    VeskProfileFixture fixture;
    const QString dir = manager()->getThemesDir() + QStringLiteral("chat/blue/");
    makeFile(dir + QStringLiteral("chat.style"));
    // The same layout, but the manifest asks for chat engine version 3, which checkThemeVersion
    // rejects.
    makeFile(dir + QStringLiteral("vesk_extension.xml"), manifest("chat", "3"));
    chooseTheme("chat", "blue");
    const QString globals = manager()->getSettingsDir() + QStringLiteral("/globals");

    // Resolved at the next profile load.
    VeskProfileManager::getInstance()->loadProfile("test");
    // The rejected choice reverts to the built-in chat folder and to "default", both in memory and
    // in the globals file, while the list of choices still holds "blue".
    QCOMPARE(manager()->getCurrentChatThemeDir(), QStringLiteral(":/windows/chat/"));
    QCOMPARE(chosenTheme("chat"), QStringLiteral("default"));
    QSettings stored(globals, QSettings::IniFormat);
    QCOMPARE(stored.value("chat_theme/selected").toString(), QStringLiteral("default"));
    QCOMPARE(stored.value("chat_theme").toStringList(), QStringList({"default", "blue"}));
    // The copy next to globals with the .bak suffix must carry the reset selection too.
    QSettings backup(globals + QStringLiteral(".bak"), QSettings::IniFormat);
    QCOMPARE(backup.value("chat_theme/selected").toString(), QStringLiteral("default"));
}

void TestSettingsThemes::missingMarkerFallsBack()
{
    VeskProfileFixture fixture;
    // The folder has ui/Other.ui but lacks ui/MainWindow.ui, the file validTheme requires for
    // main, so readThemes drops the choice.
    makeFile(manager()->getThemesDir() + QStringLiteral("main/dark/ui/Other.ui"));
    chooseTheme("main", "dark");
    manager()->readThemes();
    QCOMPARE(manager()->getCurrentThemeDir(), QStringLiteral(":/windows/"));
    QCOMPARE(chosenTheme("main"), QStringLiteral("default"));
}

void TestSettingsThemes::soundsDefault()
{
    VeskProfileFixture fixture;
    const QString dir = manager()->getThemesDir() + QStringLiteral("sounds/default/");
    // Before the folder exists, the sound theme resolves to the themes folder's "sounds/default/"
    // path as it stands.
    QVERIFY(!QFileInfo::exists(dir));
    QCOMPARE(manager()->getCurrentSoundThemeDir(), dir);

    // Once a version 2 sounds manifest appears in that folder, readThemes switches to the built-in
    // ":/common/sounds/" folder.
    makeFile(dir + QStringLiteral("vesk_extension.xml"), manifest("sounds", "2"));
    manager()->readThemes();
    QCOMPARE(manager()->getCurrentSoundThemeDir(), QStringLiteral(":/common/sounds/"));
}

void TestSettingsThemes::defaultPrograms()
{
    VeskDataRoot root;
    const QByteArray savedPath = qgetenv("PATH");
    const QString bin = root.subdir(QStringLiteral("bin"));
    // A shell stub named xdg-open, executable for its owner, is the only program on the PATH set
    // below.
    makeFile(bin + QStringLiteral("/xdg-open"), "#!/bin/sh\n");
    QFile::setPermissions(bin + QStringLiteral("/xdg-open"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);

    // PATH goes to the stub folder, then to an empty folder, and is restored before any QCOMPARE.
    // A failing comparison returns at once and would otherwise leave PATH changed.
    qputenv("PATH", QFile::encodeName(bin));
    const QString browser = VeskSettingsManagerPrivate::getDefaultWebBrowser();
    const QString mail = VeskSettingsManagerPrivate::getDefaultMailClient();
    qputenv("PATH", QFile::encodeName(root.subdir(QStringLiteral("empty"))));
    const QString none = VeskSettingsManagerPrivate::getDefaultWebBrowser();
    qputenv("PATH", savedPath);

    // Both lookups return the stub's full path; with nothing on PATH the browser lookup gives an
    // empty string.
    QCOMPARE(browser, bin + QStringLiteral("/xdg-open"));
    QCOMPARE(mail, bin + QStringLiteral("/xdg-open"));
    QCOMPARE(none, QString());
}

VESK_TEST_MAIN(TestSettingsThemes)
#include "tst_settingsthemes.moc"
