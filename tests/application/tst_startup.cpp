#include "veskapplication.h"
#include "veskdataroot.h"
#include "veskprofilemanager.h"
#include "veskprofilemanager_p.h"
#include "veskscriptedmodals.h"
#include "vesksettingsmanager.h"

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

int main(int argc, char *argv[])
{
    VeskDataRoot dataRoot;
    VeskApplication application(argc, argv);
    TestStartup test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_startup.moc"
