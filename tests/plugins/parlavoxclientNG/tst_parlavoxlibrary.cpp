#include "vesktest.h"

#include "veskconstrange.h"
#include "veskextensions.h"
#include "veskfield.h"
#include "veskguifixture.h"
#include "veskplugin.h"
#include "veskplugindata.h"
#include "veskpluginloader.h"
#include "veskpluginmanager.h"
#include "veskpluginmanager_p.h"
#include "veskscriptedmodals.h"
#include "vesksettingsframe.h"
#include "vesksettingsmanager.h"
#include "vesksettingsmanagerwindow.h"
#include "veskstandardpluginloader.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QUrl>

#include <memory>

// The softphone's library as the program has it: found in the data root's plug-ins folder
// by the standard loader, loaded by the plug-in manager with the GUI plug-in's world
// around it, its settings link opening its page in the settings window, and unloaded
// with its library.
class TestParlavoxLibrary : public QObject
{
    Q_OBJECT

private slots:
    void loadedThroughTheStandardLoader();
};

void TestParlavoxLibrary::loadedThroughTheStandardLoader()
{
    VeskScriptedModals modals;
    auto world = std::make_unique<VeskGuiFixture>();
    VeskSettingsManager *settings = VeskSettingsManager::getInstance();
    // Nothing leaves the machine: the registrar is a closed local port, the panel a name
    // that does not resolve.
    settings->writeGlobalSetting(
        VeskField::lineEdit(QString(), QStringLiteral("parlavox_registrar"), QStringLiteral("127.0.0.1:9")));
    settings->writeGlobalSetting(
        VeskField::lineEdit(QString(), QStringLiteral("parlavox_panel_url"), QStringLiteral("https://panel.invalid")));
    const QString pluginsDir = settings->getPluginsDir();
    QVERIFY(QDir().mkpath(pluginsDir));
    const QString library = QDir(pluginsDir).filePath(QStringLiteral("parlavoxclientNG.jvx"));
    QVERIFY(QFile::copy(QStringLiteral(VESK_PARLAVOX_PLUGIN), library));

    auto *loader = new VeskStandardPluginLoader;
    VeskPluginManager *manager = VeskPluginManager::getInstance();
    VeskPluginManagerPrivate *d = manager->d;
    d->pluginsById.insert(loader->getPluginId(), loader);
    d->pluginLoaderRegister(loader);

    _VeskPluginData *record = manager->getPluginInfoById(QStringLiteral("VeskPluginLoader.Parlavox"));
    QVERIFY(record);
    QCOMPARE(record->path, QFileInfo(library).absoluteFilePath());
    QCOMPARE(record->name, QStringLiteral("Parlavox"));
    QCOMPARE(record->friendlyName, QStringLiteral("Parlavox"));
    QCOMPARE(record->type, qint32(VeskPlugin::Plain));
    // A new profile's list of defaults names the softphone: registering the loader loaded it.
    QVERIFY(record->loaded);
    VeskPlugin *plugin = manager->getPluginByName(QStringLiteral("VeskPluginLoader.Parlavox"));
    QVERIFY(plugin);
    QCOMPARE(plugin->getPluginId(), QStringLiteral("VeskPluginLoader.Parlavox"));
    QCOMPARE(VeskPluginLoader::heldLoads(library), 1);

    // The credentials message's link, as the call window hands it to the desktop, leads
    // through the settings window's handler to the plug-in's own page.
    VeskSettingsManagerWindow *window = VeskSettingsManagerWindow::getInstance();
    QVERIFY(QDesktopServices::openUrl(QUrl(QStringLiteral("settingspanel://Parlavox"))));
    auto *content = window->widget()->findChild<QWidget *>(QStringLiteral("Preferences_ContentFrame"));
    QVERIFY(content);
    const QList<VeskSettingsFrame *> frames = content->findChildren<VeskSettingsFrame *>();
    QCOMPARE(frames.size(), 1);
    auto *name = frames.first()->findChild<QLabel *>(QStringLiteral("Preferences_SettingsPanel_Name"));
    QVERIFY(name);
    QCOMPARE(name->text(), QStringLiteral("Parlavox"));
    QVERIFY(window->widget()->isVisible());

    delete VeskSettingsManagerWindow::instance;
    d->pluginUnload(record, true);
    QVERIFY(!manager->getPluginByName(QStringLiteral("VeskPluginLoader.Parlavox")));
    QCOMPARE(VeskPluginLoader::heldLoads(library), 0);

    for (_VeskPluginData *description : vesk_constRange(manager->getPlugins()))
        d->pluginUnload(description, true);
    d->pluginLoaderUnregister(loader);
    d->pluginsById.remove(loader->getPluginId());
    delete loader;
    delete VeskExtensions::instance;
    VeskGuiFixture::closeTransientWindows();
    world.reset();
    QCOMPARE(modals.unexpected, 0);
}

VESK_TEST_MAIN(TestParlavoxLibrary)
#include "tst_parlavoxlibrary.moc"
