#include "veskapplication.h"
#include "veskdataroot.h"
#include "veskdesktopassociations.h"
#include "veskfield.h"
#include "veskprofilemanager.h"
#include "veskprofilemanager_p.h"
#include "veskrostersortersmanager.h"
#include "veskscriptedmodals.h"
#include "vesksettingsmanager.h"
#include "vesksettingsmanager_p.h"

#include <QtTest>

namespace {
VeskApplication *app()
{
    return VeskApplication::instance();
}

void makeFile(const QString &path, const QByteArray &bytes = QByteArray())
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}
} // namespace

// The start-up sequence as far as it decides whether the client starts: the first-run
// assistant, the profile choice, and what stays untouched when the user cancels.
class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void firstRunCancelled_data();
    void firstRunCancelled();
    void profileChoiceCancelled_data();
    void profileChoiceCancelled();
    void archiveBackup();
    void newProfileDefaults_data();
    void newProfileDefaults();
    void associations();

private:
    std::unique_ptr<QTemporaryDir> m_root;
    QByteArray m_savedAppData;
};

void TestStartup::init()
{
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    m_savedAppData = qgetenv("APPDATA");
    qputenv("APPDATA", QFile::encodeName(m_root->path()));
    // The desktop's associations go to this case's own folders.
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_root->filePath(QStringLiteral("data"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_root->filePath(QStringLiteral("config"))));
}

void TestStartup::cleanup()
{
    // What the start made goes as at shutdown.
    app()->clearApp();
    qputenv("APPDATA", m_savedAppData);
    m_root.reset();
}

void TestStartup::firstRunCancelled_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::newRow("no profiles folder") << QStringList();
    QTest::newRow("only files in it") << QStringList {"VeskNet/vesk_profiles/profiles.ini", "VeskNet/vesk_profiles/x"};
}

void TestStartup::firstRunCancelled()
{
    QFETCH(QStringList, files);
    for (const QString &file : files)
        makeFile(m_root->filePath(file));
    VeskScriptedModals modals;
    modals.enqueue(VeskScriptedModals::cancel());
    QVERIFY(!app()->initApp());
    QCOMPARE(modals.seen.size(), 1);
    QCOMPARE(modals.seen.first().title,
             QCoreApplication::translate("translation", "Vesk7 - First run assistant", "reg_wiz"));
    // Nothing was chosen, loaded or made for a profile.
    QCOMPARE(VeskProfileManager::getInstance()->getCurrentProfile(), QString());
    QVERIFY(!app()->mainWindowWidget());
    QVERIFY(!QDir(m_root->filePath(QStringLiteral("VeskNet/vesk_profiles"))).exists()
            || QDir(m_root->filePath(QStringLiteral("VeskNet/vesk_profiles")))
                   .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
                   .isEmpty());
    // The shutdown of a start that ended here skips what was never made; no user
    // interface ever said otherwise, so the host starts again.
    app()->clearApp();
    QVERIFY(app()->needRestart());
    QVERIFY(!VeskProfileManagerPrivate::instance);
}

void TestStartup::profileChoiceCancelled_data()
{
    QTest::addColumn<QString>("defaultProfile");
    QTest::addColumn<QString>("password");
    QTest::newRow("no default profile") << QString() << QString();
    QTest::newRow("protected default profile") << "ala"
                                               << "s3cret";
}

void TestStartup::profileChoiceCancelled()
{
    QFETCH(QString, defaultProfile);
    QFETCH(QString, password);
    VeskProfileManager *profiles = VeskProfileManager::getInstance();
    profiles->addProfile(QStringLiteral("ala"));
    profiles->addProfile(QStringLiteral("ola"));
    if (!defaultProfile.isEmpty())
        profiles->setProfileDefault(defaultProfile, true);
    if (!password.isEmpty())
        profiles->setProfilePassword(defaultProfile, password);

    VeskScriptedModals modals;
    QString asked;
    modals.enqueue([&asked](QDialog *dialog) {
        asked = dialog->objectName();
        return int(QDialog::Rejected);
    });
    QVERIFY(!app()->initApp());
    // The profiles window asked, and nothing was loaded.
    QCOMPARE(asked, QStringLiteral("Profiles"));
    QCOMPARE(modals.seen.size(), 1);
    QCOMPARE(profiles->getCurrentProfile(), QString());
}

void TestStartup::archiveBackup()
{
    const QString folder = m_root->path() + QLatin1Char('/');
    // An import that did not finish left its safety copy: it replaces the archive and the
    // journal of the abandoned one.
    makeFile(folder + QStringLiteral("archive.db"), "B");
    makeFile(folder + QStringLiteral("archive.db-wal"), "B journal");
    makeFile(folder + QStringLiteral("archive.db.backup"), "A");
    QVERIFY(VeskApplication::restoreArchiveBackup(folder));
    QFile archive(folder + QStringLiteral("archive.db"));
    QVERIFY(archive.open(QIODevice::ReadOnly));
    QCOMPARE(archive.readAll(), QByteArray("A"));
    QVERIFY(!QFile::exists(folder + QStringLiteral("archive.db-wal")));
    QVERIFY(!QFile::exists(folder + QStringLiteral("archive.db.backup")));
    // Without a safety copy nothing changes.
    QVERIFY(VeskApplication::restoreArchiveBackup(folder));
    QVERIFY(QFile::exists(folder + QStringLiteral("archive.db")));

    // When the abandoned archive's journal cannot be removed (here a folder stands in its
    // place), the safety copy is kept and the archive is left as it is.
    makeFile(folder + QStringLiteral("archive.db.backup"), "C");
    makeFile(folder + QStringLiteral("archive.db-wal/held"), "x");
    QVERIFY(!VeskApplication::restoreArchiveBackup(folder));
    QVERIFY(QFile::exists(folder + QStringLiteral("archive.db.backup")));
    QFile kept(folder + QStringLiteral("archive.db.backup"));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("C"));
    QFile untouched(folder + QStringLiteral("archive.db"));
    QVERIFY(untouched.open(QIODevice::ReadOnly));
    QCOMPARE(untouched.readAll(), QByteArray("A"));
}

void TestStartup::newProfileDefaults_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("isNew");
    QTest::newRow("no version") << QString() << true;
    QTest::newRow("dot") << "." << true;
    QTest::newRow("two dots") << ".." << true;
    QTest::newRow("stored version") << "7.1" << false;
}

void TestStartup::newProfileDefaults()
{
    QFETCH(QString, version);
    QFETCH(bool, isNew);
    VeskProfileManager *profiles = VeskProfileManager::getInstance();
    profiles->addProfile(QStringLiteral("ala"));
    profiles->loadProfile(QStringLiteral("ala"));
    if (!version.isEmpty())
        VeskSettingsManagerPrivate::getInstance()->writeGlobalSetting(
            VeskField::lineEdit(QString(), QStringLiteral("version"), version));
    VeskSettingsManager *settings = VeskSettingsManager::getInstance();
    const QString filter = settings->getSettingsDir() + QStringLiteral("/roster_filters/online");
    const QString sounds = settings->getThemesDir() + QStringLiteral("sounds/default/");
    const QString scheme = m_root->filePath(QStringLiteral("data/applications/vesk.desktop"));

    QVERIFY(QMetaObject::invokeMethod(app(), "updateProfile"));
    QCOMPARE(QFile::exists(filter), isNew);
    if (isNew) {
        QFile written(filter);
        QFile builtIn(QStringLiteral(":/common/roster_filters/online"));
        QVERIFY(written.open(QIODevice::ReadOnly) && builtIn.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), builtIn.readAll());
    }
    // The chains and the sounds do not depend on the version.
    VeskRosterSortersManager *sorters = VeskRosterSortersManager::getInstance();
    QCOMPARE(sorters->getSorters().size(), 5);
    QCOMPARE(sorters->getSorters(QCoreApplication::translate("translation", "Presence first then name", "sortowanie")),
             QStringList({"presence", "name"}));
    QCOMPARE(QDir(sounds).entryList(QDir::Files).size(), 9);
    QCOMPARE(QFile::exists(scheme), isNew);

    // Again: the user's filter stays, no chain is added twice, an existing sounds folder
    // is not filled up.
    if (isNew) {
        QFile edited(filter);
        QVERIFY(edited.open(QIODevice::WriteOnly) && edited.write("edited") == 6);
    }
    QVERIFY(QFile::remove(sounds + QStringLiteral("bell.wav")));
    QVERIFY(QMetaObject::invokeMethod(app(), "updateProfile"));
    if (isNew) {
        QFile kept(filter);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("edited"));
    }
    QCOMPARE(sorters->getSorters().size(), 5);
    QCOMPARE(QDir(sounds).entryList(QDir::Files).size(), 8);
}

void TestStartup::associations()
{
    const QString applications = m_root->filePath(QStringLiteral("data/applications/"));
    const QString list = m_root->filePath(QStringLiteral("config/mimeapps.list"));
    makeFile(list, "[Default Applications]\nx-scheme-handler/vesk=other.desktop\n");
    makeFile(applications + QStringLiteral("vesk.desktop"),
             "[Desktop Entry]\nExec=\"/other/program\" %u\nX-Mark=1\n");
    QVERIFY(VeskDesktopAssociations::writeProfileAssociations(QStringLiteral("/opt/vesk/vesk7")));

    const auto read = [](const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    // The link entry named another program: rewritten for this one.
    QByteArray schemeEntry = read(applications + QStringLiteral("vesk.desktop"));
    QVERIFY(schemeEntry.contains("Exec=\"/opt/vesk/vesk7\" %u\n"));
    QVERIFY(schemeEntry.contains("MimeType=x-scheme-handler/vesk;"));
    QVERIFY(!schemeEntry.contains("X-Mark"));
    QVERIFY(read(applications + QStringLiteral("vesk-extensions.desktop")).contains("Exec=\"/opt/vesk/vesk7\" %F\n"));
    QVERIFY(QFile::exists(m_root->filePath(QStringLiteral("data/mime/packages/vesk.xml"))));
    // The user's own default for links stays; the two file kinds get ours.
    const QByteArray defaults = read(list);
    QVERIFY(defaults.contains("x-scheme-handler/vesk=other.desktop\n"));
    QVERIFY(defaults.contains("application/x-vesk-extension=vesk-extensions.desktop\n"));
    QVERIFY(defaults.contains("application/x-vesk-plugin=vesk-extensions.desktop\n"));

    // An entry that names this program already is left as the user keeps it.
    makeFile(applications + QStringLiteral("vesk.desktop"), schemeEntry + "X-Mark=2\n");
    QVERIFY(VeskDesktopAssociations::writeProfileAssociations(QStringLiteral("/opt/vesk/vesk7")));
    QVERIFY(read(applications + QStringLiteral("vesk.desktop")).contains("X-Mark=2"));
    QCOMPARE(read(list), defaults);
}

int main(int argc, char *argv[])
{
    VeskDataRoot dataRoot;
    VeskApplication application(argc, argv);
    TestStartup test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_startup.moc"
