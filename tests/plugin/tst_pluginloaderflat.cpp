/*
 * Checks that the standard loader finds plug-in libraries beside the program when the program
 * folder has no "plugins" folder, and also in the profile's plug-ins folder. One fixture library
 * is copied twice into the data folder, under names whose extensions differ in case. The test then
 * expects three records, all named "Flat", with the program folder's copy listed first.
 */
#include "vesktest.h"

#include "veskplugindata.h"
#include "veskprofilefixture.h"
#include "vesksettingsmanager.h"
#include "veskstandardpluginloader.h"

#include <QDir>

// The standard loader in a program folder without a "plugins" folder.
class TestPluginLoaderFlat : public QObject
{
    Q_OBJECT

private slots:
    void librariesBesideTheProgramAreScanned();
};

void TestPluginLoaderFlat::librariesBesideTheProgramAreScanned()
{
    VeskProfileFixture profile {QString()};
    const QString programDir = QCoreApplication::applicationDirPath();
    // The test depends on this: with a "plugins" folder present, the libraries beside the program
    // would not be the case under test.
    QVERIFY(!QDir(programDir).exists(QStringLiteral("plugins")));
    const QString dataPlugins = VeskSettingsManager::getInstance()->getPluginsDir();
    QVERIFY(QDir().mkpath(dataPlugins));
    // The folder is joined to a name with no separator, so it must already end in one. The
    // upper-case ".JVX" checks that the extension is matched without regard to case.
    QVERIFY(QFile::copy(programDir + QStringLiteral("/fixture_flat.jvx"), dataPlugins + QStringLiteral("Flat.JVX")));
    QVERIFY(QFile::copy(programDir + QStringLiteral("/fixture_flat.jvx"), dataPlugins + QStringLiteral("again.jvx")));

    VeskStandardPluginLoader loader;
    const QList<_VeskPluginData *> records = loader.getPluginList();
    // Each record is a new heap object the test owns. The guard frees them even when a failed
    // QCOMPARE returns early.
    const auto cleanup = qScopeGuard([&] { qDeleteAll(records); });
    QStringList paths;
    for (const _VeskPluginData *record : records) {
        QCOMPARE(record->name, QStringLiteral("Flat"));
        paths.append(record->path);
    }
    // The program's folder first; the extension is matched without regard to case.
    QCOMPARE(paths.size(), 3);
    QCOMPARE(paths.takeFirst(), programDir + QStringLiteral("/fixture_flat.jvx"));
    // The test does not rely on the order of the two data-folder copies, so they are sorted before
    // being compared.
    paths.sort();
    QCOMPARE(paths,
             QStringList({QDir(dataPlugins).absoluteFilePath(QStringLiteral("Flat.JVX")),
                          QDir(dataPlugins).absoluteFilePath(QStringLiteral("again.jvx"))}));
}

VESK_TEST_MAIN(TestPluginLoaderFlat)
#include "tst_pluginloaderflat.moc"
