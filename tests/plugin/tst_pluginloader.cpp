/*
 * Tests the standard plug-in loader against fixture libraries built next to the test binary, and
 * the plug-in manager that loads, unloads and saves them within a VeskProfileFixture. init gives
 * each test a new loader. Tests that need the manager pass it through registerLoader, which, with
 * a profile loaded, loads the profile's stored list or the defaults inside that call. cleanup
 * unloads every description, deletes the manager and then the loader, and requires that no fixture
 * library is still held. Fixtures report their unloads through an environment variable, and isHeld
 * and isMapped tell a released load apart from an unmapped library.
 */
#include "vesktest.h"

#include "veskbusrecorder.h"
#include "veskconstrange.h"
#include "veskplugindata.h"
#include "veskpluginloader.h"
#include "veskpluginmanager.h"
#include "veskpluginmanager_p.h"
#include "veskprofilefixture.h"
#include "veskprotocoldata.h"
#include "vesksettingsmanager.h"
#include "vesksmsoperator.h"
#include "veskstandardpluginloader.h"
#include "vesktestprotocol.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>

#include <dlfcn.h>

namespace {
QString fixturePath(const QString &name)
{
    // Fixtures sit in a plugins folder beside the test binary as fixture_<name>.jvx; "xmpp", for
    // example, gives <binary dir>/plugins/fixture_xmpp.jvx.
    return QCoreApplication::applicationDirPath() + QStringLiteral("/plugins/fixture_") + name + QStringLiteral(".jvx");
}

// Whether a library file is mapped into this process now.
bool isMapped(const QString &path)
{
    // The process's own memory map lists each mapped file by path; if it cannot be opened, the
    // answer is false.
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    // Compares the canonical path, because the map shows each file under its resolved path.
    return maps.readAll().contains(QFileInfo(path).canonicalFilePath().toUtf8());
}

// Whether a loader or a pin still holds a load of the library: its last release destroys its
// plug-in object, while the library itself stays mapped.
bool isHeld(const QString &path)
{
    // Counts the loads still taken through VeskPluginLoader for this path; zero means every loader
    // and pin has released it.
    return VeskPluginLoader::heldLoads(path) > 0;
}

QStringList unloadedFixtures()
{
    // Reads the names the fixtures left in VESK_FIXTURE_UNLOADED, split on ';' with empty parts
    // dropped, so a second unload of one fixture gives its name twice; init clears the variable
    // for each test.
    return QString::fromUtf8(qgetenv("VESK_FIXTURE_UNLOADED")).split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

_VeskPluginData *recordNamed(const QList<_VeskPluginData *> &records, const QString &name)
{
    // Linear search that returns the first match; of the two XMPP records, the program folder's
    // comes first, because the data root's copy is scanned later.
    for (_VeskPluginData *record : records) {
        if (record->name == name)
            return record;
    }
    // No record of that name.
    return nullptr;
}

// Test data; no static initialiser reads it.
const QStringList allFixtures {"xmpp",  "old",    "handleless", "nullhandle", "broken",  // clazy:exclude=non-pod-global-static
                               "chain", "nested", "parlavox",   "smsorange",  "proto"};
} // namespace

// The standard loader over real plug-in libraries, and the plug-in manager loading them.
class TestPluginLoader : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void standardLoaderAnswers();
    void scanDescribesAcceptedLibrariesOnly();
    void protocolRecordCarriesItsPresences();
    void profileWithoutListLoadsTheDefaultsThatExist();
    void storedListIsLoadedAfterARestart();
    void failingDependencyLeavesNothing();
    void nestedLoaderLoadsThroughItsParent();
    void smsOperatorLibrary();
    void loadedAgainAsTheFirstTime();
    void protocolLibrary();
    void closedLibraryStaysMapped();

private:
    // Goes through getInstance, so calling it creates a manager when none exists; registerLoader
    // relies on this after a test deletes the manager.
    VeskPluginManagerPrivate *d() const { return VeskPluginManager::getInstance()->d; }
    // Enters the loader as the application does and registers it.
    void registerLoader();
    // Unloads every description with its library, as the application does with the profile.
    void unloadEverything();

    // Created in init and deleted in cleanup, after the manager that may still list it as a
    // plug-in and a loader.
    VeskStandardPluginLoader *m_loader = nullptr;
};

void TestPluginLoader::init()
{
    // Clears unload reports left by earlier tests, so unloadedFixtures shows only this test's.
    qunsetenv("VESK_FIXTURE_UNLOADED");
    // A fresh loader for each test, not yet known to any manager.
    m_loader = new VeskStandardPluginLoader;
}

void TestPluginLoader::cleanup()
{
    // Tested on the static pointer so that cleanup does not create a manager just to unload it.
    if (VeskPluginManager::instance)
        unloadEverything();
    delete VeskPluginManager::instance;
    delete m_loader;
    m_loader = nullptr;
    // With the manager and the loader both gone, no fixture may still hold a load; a failure names
    // the fixture.
    for (const QString &name : allFixtures)
        QVERIFY2(!isHeld(fixturePath(name)), qPrintable(name));
}

void TestPluginLoader::registerLoader()
{
    // The loader is entered by id before it is registered, because with a profile loaded the
    // register call already loads plug-ins through it.
    d()->pluginsById.insert(m_loader->getPluginId(), m_loader);
    d()->pluginLoaderRegister(m_loader);
}

void TestPluginLoader::unloadEverything()
{
    // Held as a copy, since each unload can change the manager's list.
    const QList<_VeskPluginData *> descriptions = VeskPluginManager::getInstance()->getPlugins();
    for (_VeskPluginData *data : descriptions)
        d()->pluginUnload(data, true);
}

void TestPluginLoader::standardLoaderAnswers()
{
    QCOMPARE(m_loader->name(), QStringLiteral("VeskPluginLoader"));
    QCOMPARE(m_loader->getPluginId(), QStringLiteral("VeskPluginLoader"));
    QCOMPARE(m_loader->getLoaderId(), QStringLiteral("Vesk"));
    QCOMPARE(m_loader->getType(), VeskPlugin::Loader);
    QCOMPARE(m_loader->author(), QStringLiteral("VeskTeam"));
    QCOMPARE(m_loader->version(), 1);
    QCOMPARE(m_loader->icon(1), QString());
    const QStringList defaults = m_loader->defaultPluginList();
    // The default list holds 15 ids under the loader's own id; only those with a fixture library
    // can load, as the profile test shows.
    QCOMPARE(defaults.size(), 15);
    QCOMPARE(defaults.first(), QStringLiteral("VeskPluginLoader.P2PCore"));
    QCOMPARE(defaults.at(4), QStringLiteral("VeskPluginLoader.CaptureRelay"));
    QCOMPARE(defaults.at(12), QStringLiteral("VeskPluginLoader.XMPP"));
    QCOMPARE(defaults.last(), QStringLiteral("VeskPluginLoader.Parlavox"));
    // Loading fails for a path that does not exist and for the handleless and nullhandle fixtures.
    QVERIFY(!m_loader->pluginLoad(QStringLiteral("/nonexistent/x.jvx")));
    QVERIFY(!m_loader->pluginLoad(fixturePath(QStringLiteral("handleless"))));
    QVERIFY(!m_loader->pluginLoad(fixturePath(QStringLiteral("nullhandle"))));
    // The failed load of nullhandle leaves no load held.
    QVERIFY(!isHeld(fixturePath(QStringLiteral("nullhandle"))));
}

void TestPluginLoader::scanDescribesAcceptedLibrariesOnly()
{
    VeskProfileFixture profile {QString()};
    const QString dataPlugins = VeskSettingsManager::getInstance()->getPluginsDir();
    // Adds three entries to the data root's plug-in folder: a directory with the library suffix, a
    // real library copied under another name, and a text file; only the copy is accepted.
    QVERIFY(QDir().mkpath(dataPlugins + QStringLiteral("folder.jvx")));
    QVERIFY(QFile::copy(fixturePath(QStringLiteral("xmpp")), dataPlugins + QStringLiteral("copy.jvx")));
    QFile junk(dataPlugins + QStringLiteral("junk.jvx"));
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write("not a library");
    junk.close();

    const QList<_VeskPluginData *> records = m_loader->getPluginList();
    // The scan returns records the caller owns, hence the guard that deletes them.
    const auto cleanup = qScopeGuard([&] { qDeleteAll(records); });
    // Scanning reads each library's description but keeps no load of it.
    for (const QString &name : allFixtures)
        QVERIFY2(!isHeld(fixturePath(name)), qPrintable(name));

    QStringList names;
    for (const _VeskPluginData *record : records)
        names.append(record->name);
    QStringList sorted = names;
    sorted.sort();
    // Ten records. The old, handleless and nullhandle fixtures, the folder and the junk file give
    // none; A and B come from the nested loader, and XMPP appears twice, once from the fixture and
    // once from its copy.
    QCOMPARE(sorted,
             QStringList({"A", "B", "Broken", "Chain", "Nested", "Parlavox", "Proto", "SMSOrange", "XMPP", "XMPP"}));

    // The nested loader's plug-ins come right before its own record, under its future id.
    const int nested = names.indexOf(QStringLiteral("Nested"));
    QCOMPARE(names.mid(nested - 2, 2), QStringList({"A", "B"}));
    QCOMPARE(records.at(nested - 2)->loaderId, QStringLiteral("VeskPluginLoader.Nested"));
    QCOMPARE(records.at(nested - 2)->author, QStringLiteral("nested author"));
    // B's path is the one the nested loader gives it, not a file in a folder.
    QCOMPARE(records.at(nested - 1)->path, QStringLiteral("inner:B"));
    // The loader's own record has no loaderId and is typed as a loader.
    QCOMPARE(records.at(nested)->loaderId, QString());
    QCOMPARE(records.at(nested)->type, qint32(VeskPlugin::Loader));

    // The data root's copy comes after the program's own folder.
    QCOMPARE(records.last()->name, QStringLiteral("XMPP"));
    QCOMPARE(records.last()->path, QDir(dataPlugins).absoluteFilePath(QStringLiteral("copy.jvx")));
    const _VeskPluginData *xmpp = recordNamed(records, QStringLiteral("XMPP"));
    QCOMPARE(xmpp->path, fixturePath(QStringLiteral("xmpp")));
    QCOMPARE(xmpp->friendlyName, QStringLiteral("Fixture XMPP"));
    QCOMPARE(xmpp->author, QStringLiteral("vesk tests"));
    QCOMPARE(xmpp->description, QStringLiteral("A fixture plug-in"));
    QCOMPARE(xmpp->version, 0x010203);
    QCOMPARE(xmpp->iconSmall, QStringLiteral("small.png"));
    QCOMPARE(xmpp->iconMedium, QString());
    QCOMPARE(xmpp->licenseName, QStringLiteral("VeskNet"));
    QCOMPARE(xmpp->searchPhrases, QStringList {"fixture"});
    // The xmpp fixture describes itself as a plain plug-in, so it carries no protocol data and is
    // not loaded by the scan.
    QCOMPARE(xmpp->type, qint32(VeskPlugin::Plain));
    QVERIFY(!xmpp->protocolData);
    QVERIFY(!xmpp->loaded);
    QVERIFY(!xmpp->hasSettingsUi);
    // The dependency is given by plug-in name, here the Broken fixture.
    QCOMPARE(recordNamed(records, QStringLiteral("Chain"))->dependencies, QStringList {"Broken"});
    const QList<VeskService> uiServices = recordNamed(records, QStringLiteral("Parlavox"))->services;
    QCOMPARE(uiServices.size(), 1);
    QCOMPARE(uiServices.first().getService(), QStringLiteral("gui"));
    QCOMPARE(recordNamed(records, QStringLiteral("SMSOrange"))->services.first().getService(), QStringLiteral("sms"));
    const _VeskProtocolData *proto = recordNamed(records, QStringLiteral("Proto"))->protocolData;
    QVERIFY(proto);
    QCOMPARE(proto->protocolName, QStringLiteral("Proto"));
    QStringList presences;
    for (const _VeskProtocolPresenceData *presence : proto->presences)
        presences.append(presence->id + QLatin1Char('/') + presence->display + QLatin1Char('/') + presence->icon);
    // Proto describes three presences, its custom chatty one first.
    QCOMPARE(presences.size(), 3);
    QCOMPARE(presences.first(), QStringLiteral("chatty/Chatty/chatty.png"));
}

void TestPluginLoader::protocolRecordCarriesItsPresences()
{
    // A protocol built in the test, so its record can be compared with what it was given.
    VeskTestProtocol protocol(QStringLiteral("Proto"));
    protocol.addPresenceType(QStringLiteral("unavail.png"), VeskPresence::Unavailable);
    // A custom presence with its own id and icon between two standard ones; the record must keep
    // all three in the protocol's order.
    protocol.addPresenceType(QStringLiteral("Chatty"), QStringLiteral("chatty"), QStringLiteral("chatty.png"), 99);
    protocol.addPresenceType(QStringLiteral("avail.png"), VeskPresence::Available);
    protocol.addAccountSettingsField(
        VeskField::lineEdit(QStringLiteral("Server"), QStringLiteral("server"), QStringLiteral("example.org")));

    // Describes an object already in hand; the record keeps the path exactly as it was passed.
    const QList<_VeskPluginData *> records = m_loader->getPluginData(&protocol, QStringLiteral("/x/proto.jvx"));
    const auto cleanup = qScopeGuard([&] { qDeleteAll(records); });
    QCOMPARE(records.size(), 1);
    const _VeskPluginData *record = records.first();
    QCOMPARE(record->type, qint32(VeskPlugin::Protocol));
    QCOMPARE(record->path, QStringLiteral("/x/proto.jvx"));
    QVERIFY(record->protocolData);
    QCOMPARE(record->protocolData->protocolName, QStringLiteral("Proto"));
    QCOMPARE(record->protocolData->validIdMask, protocol.validIdMask());
    QCOMPARE(record->protocolData->accountSettings.size(), 1);
    QCOMPARE(record->protocolData->accountSettings.first().getText(), QStringLiteral("example.org"));
    QStringList expected;
    // The expected strings come from the protocol itself, so the test does not depend on the
    // standard presences' ids or icons.
    for (const VeskPresence &presence : vesk_constRange(protocol.getAllPresences()))
        expected.append(presence.getId() + QLatin1Char('/') + presence.getDisplay() + QLatin1Char('/')
                        + presence.getIcon());
    QStringList described;
    for (const _VeskProtocolPresenceData *presence : qAsConst(record->protocolData->presences))
        described.append(presence->id + QLatin1Char('/') + presence->display + QLatin1Char('/') + presence->icon);
    QCOMPARE(described.size(), 3);
    QCOMPARE(described, expected);
}

void TestPluginLoader::profileWithoutListLoadsTheDefaultsThatExist()
{
    // A profile with no stored plug-in list, so registering the loader loads its defaults.
    VeskProfileFixture profile;
    VeskBusRecorder gui(QStringLiteral("__VeskPluginGui"));
    gui.enterTable();
    gui.signalRegister(QStringLiteral("plugin_gui_changed_widget_value"), {});
    VeskBusRecorder watcher(QStringLiteral("Watcher"));
    watcher.enterTable();
    // Watches the core plug-in's plugin_loaded announcements, whose first argument is the loaded
    // id.
    QVERIFY(watcher.connectTo(QStringLiteral("__VeskPluginCore"), QStringLiteral("plugin_loaded")));
    // The spy must exist before registerLoader, which emits the loading messages.
    QSignalSpy status(d(), &VeskPluginManagerPrivate::showLoadingStatus);

    registerLoader();

    QStringList texts;
    for (const QList<QVariant> &emitted : qAsConst(status))
        texts.append(emitted.first().toString());
    // Only three defaults have fixture libraries, and they load in list order; the status text
    // uses the friendly name, while plugin_loaded carries the id.
    QCOMPARE(texts,
             QStringList({"Loading plugin SMSOrange", "Loading plugin Fixture XMPP", "Loading plugin Parlavox"}));
    QStringList announced;
    for (const VeskBusRecorder::Call &call : qAsConst(*watcher.log))
        announced.append(call.args.first().toString());
    QCOMPARE(announced,
             QStringList({"VeskPluginLoader.SMSOrange", "VeskPluginLoader.XMPP", "VeskPluginLoader.Parlavox"}));

    VeskPluginManager *manager = VeskPluginManager::getInstance();
    VeskPlugin *xmpp = manager->getPluginByName(QStringLiteral("VeskPluginLoader.XMPP"));
    QVERIFY(xmpp);
    QCOMPARE(xmpp->getPluginId(), QStringLiteral("VeskPluginLoader.XMPP"));
    QCOMPARE(xmpp->name(), QStringLiteral("XMPP"));
    QVERIFY(manager->getPluginInfoById(QStringLiteral("VeskPluginLoader.XMPP"))->loaded);
    // Chain is described but not among the defaults, so it stays unloaded and its library unheld.
    QVERIFY(!manager->getPluginInfoById(QStringLiteral("VeskPluginLoader.Chain"))->loaded);
    QCOMPARE(manager->getLoadedPlugins().size(), 3);
    // Parlavox declares the gui service and is its only provider.
    QCOMPARE(manager->getPluginsWithService(QStringLiteral("gui")),
             QList<VeskPlugin *> {manager->getPluginByName(QStringLiteral("VeskPluginLoader.Parlavox"))});
    QVERIFY(isHeld(fixturePath(QStringLiteral("xmpp"))));
    QVERIFY(!isHeld(fixturePath(QStringLiteral("chain"))));

    unloadEverything();
    QVERIFY(manager->getLoadedPlugins().isEmpty());
    QVERIFY(!manager->getPluginByName(QStringLiteral("VeskPluginLoader.XMPP")));
    // Each of the three fixtures reports one unload; the list is sorted because the unload order
    // is not checked here.
    QStringList unloaded = unloadedFixtures();
    unloaded.sort();
    QCOMPARE(unloaded, QStringList({"Parlavox", "SMSOrange", "XMPP"}));
    QVERIFY(!isHeld(fixturePath(QStringLiteral("xmpp"))));
}

void TestPluginLoader::storedListIsLoadedAfterARestart()
{
    VeskProfileFixture profile;
    registerLoader();
    // Parlavox finds no GUI plug-in to connect to and fails: two of the three stay.
    QCOMPARE(VeskPluginManager::getInstance()->getLoadedPlugins().size(), 2);
    QVERIFY(!isHeld(fixturePath(QStringLiteral("parlavox"))));
    // Loading a plug-in of the nested loader also loads that loader and, through it, its default
    // B.
    d()->pluginLoad(VeskPluginManager::getInstance()->getPluginInfoById(QStringLiteral("VeskPluginLoader.Nested.A")));
    // Quitting writes the loaded ids to the global plugins/loaded setting, read back below as
    // combo-box ids.
    d()->appQuitting();
    const QStringList saved = VeskSettingsManager::getInstance()
                                  ->readGlobalSetting(VeskField::comboBox(QString(), QStringLiteral("plugins/loaded"),
                                                                          {}, {}, QString(), QString()))
                                  .getComboBoxIds();
    QStringList sortedSaved = saved;
    sortedSaved.sort();
    // The saved list holds the standard loader, the core plug-in, the nested loader with both its
    // plug-ins, and the two fixtures that loaded.
    QCOMPARE(sortedSaved,
             QStringList({"VeskPluginLoader", "VeskPluginLoader.Nested", "VeskPluginLoader.Nested.A",
                          "VeskPluginLoader.Nested.B", "VeskPluginLoader.SMSOrange", "VeskPluginLoader.XMPP",
                          "__VeskPluginCore"}));
    unloadEverything();
    // Stands for the restart: the next registerLoader goes through d() and so builds a new
    // manager, which reads the saved list.
    delete VeskPluginManager::instance;

    registerLoader();
    // The nested loader's plug-ins come back too, through their loader.
    QStringList loaded = VeskPluginManager::getInstance()->getLoadedPluginNames();
    loaded.sort();
    // The reloaded names match the saved ids exactly.
    QCOMPARE(loaded, sortedSaved);
}

void TestPluginLoader::failingDependencyLeavesNothing()
{
    VeskProfileFixture profile {QString()};
    registerLoader();
    VeskBusRecorder watcher(QStringLiteral("Watcher"));
    watcher.enterTable();
    QVERIFY(watcher.connectTo(QStringLiteral("__VeskPluginCore"), QStringLiteral("plugin_loaded")));
    QVERIFY(watcher.connectTo(QStringLiteral("__VeskPluginCore"), QStringLiteral("plugin_unloaded")));
    // Catches the manager's own Qt signal, apart from the bus announcements the watcher records.
    QSignalSpy loadedSpy(d(), &VeskPluginManagerPrivate::pluginLoaded);

    _VeskPluginData *chain = d()->availablePlugins.value(QStringLiteral("VeskPluginLoader.Chain"));
    QVERIFY(chain);
    // The dependency check passes because Broken is described; the failure only comes when Broken
    // itself loads.
    QVERIFY(d()->checkPluginDeps(chain));
    // Broken's preference is made of its library's literals, gone once the failed load released it.
    QVERIFY(!d()->pluginLoad(chain));

    // After the failed load nothing of Chain or Broken remains: no loaded plug-in, no ids besides
    // the loader, the watcher and the core plug-in, no service provider, nothing in lastLoaded,
    // and no announcement of a load or an unload.
    QVERIFY(d()->loadedPlugins.isEmpty());
    QStringList ids = d()->pluginsById.keys();
    ids.sort();
    QCOMPARE(ids, QStringList({"VeskPluginLoader", "Watcher", "__VeskPluginCore"}));
    QVERIFY(d()->serviceProviders.isEmpty());
    QVERIFY(d()->lastLoaded.isEmpty());
    QVERIFY(!chain->loaded);
    QVERIFY(watcher.log->isEmpty());
    QCOMPARE(loadedSpy.count(), 0);
    // Its timer was stopped by unload() before the library went away.
    QCOMPARE(unloadedFixtures(), QStringList {"Broken"});
    QVERIFY(!isHeld(fixturePath(QStringLiteral("broken"))));
    QVERIFY(!isHeld(fixturePath(QStringLiteral("chain"))));
    // Running events and the quitting signal after the release checks that nothing Broken set up
    // still runs once its load is gone.
    QCoreApplication::processEvents();
    d()->emitCoreSignal(QStringLiteral("app_quitting"), {});
    QCoreApplication::processEvents();

    // Nothing of the first attempt stands in the way of a second.
    QVERIFY(!d()->pluginLoad(chain));
    // The second failure unloads Broken again, so its name is reported twice.
    QCOMPARE(unloadedFixtures(), QStringList({"Broken", "Broken"}));
}

void TestPluginLoader::nestedLoaderLoadsThroughItsParent()
{
    VeskProfileFixture profile;
    registerLoader();
    VeskBusRecorder watcher(QStringLiteral("Watcher"));
    watcher.enterTable();
    // Only unload announcements are watched, which shows the order in which the nested loader's
    // plug-ins go.
    QVERIFY(watcher.connectTo(QStringLiteral("__VeskPluginCore"), QStringLiteral("plugin_unloaded")));

    VeskPluginManager *manager = VeskPluginManager::getInstance();
    QVERIFY(d()->pluginLoad(manager->getPluginInfoById(QStringLiteral("VeskPluginLoader.Nested.A"))));
    VeskPlugin *nested = manager->getPluginByName(QStringLiteral("VeskPluginLoader.Nested"));
    QVERIFY(nested);
    // The loaded nested plug-in is also entered as a loader under its own id.
    QVERIFY(d()->loaders.value(QStringLiteral("VeskPluginLoader.Nested")) == nested);
    // Registered with a profile loaded, it loaded its default plug-in at once.
    QVERIFY(manager->getPluginByName(QStringLiteral("VeskPluginLoader.Nested.B")));
    QCOMPARE(manager->getPluginByName(QStringLiteral("VeskPluginLoader.Nested.A"))->getPluginId(),
             QStringLiteral("VeskPluginLoader.Nested.A"));

    // Unloading the loader takes its plug-ins down first: three unload announcements with the
    // loader's own last, and the descriptions it supplied disappear with it.
    d()->pluginUnload(manager->getPluginInfoById(QStringLiteral("VeskPluginLoader.Nested")), true);
    QStringList order;
    for (const VeskBusRecorder::Call &call : qAsConst(*watcher.log))
        order.append(call.args.first().toString());
    QCOMPARE(order.size(), 3);
    QCOMPARE(order.last(), QStringLiteral("VeskPluginLoader.Nested"));
    QVERIFY(!d()->loaders.contains(QStringLiteral("VeskPluginLoader.Nested")));
    QVERIFY(!manager->getPluginInfoById(QStringLiteral("VeskPluginLoader.Nested.A")));
    QVERIFY(!isHeld(fixturePath(QStringLiteral("nested"))));
    unloadEverything();
}

void TestPluginLoader::smsOperatorLibrary()
{
    VeskProfileFixture profile;
    registerLoader();
    VeskPluginManager *manager = VeskPluginManager::getInstance();
    // Cast to the SMS operator interface; a null result fails the check below.
    auto *sms = dynamic_cast<VeskSMSOperator *>(manager->getPluginByName(QStringLiteral("VeskPluginLoader.SMSOrange")));
    QVERIFY(sms);
    QCOMPARE(manager->getPluginsWithService(QStringLiteral("sms")), QList<VeskPlugin *> {sms});
    QCOMPARE(sms->getRegisteredSignals(), QStringList({"sms_success", "sms_error"}));
    QCOMPARE(sms->maximumMessageLength(), 0u);
    QCOMPARE(sms->operatorName(), QStringLiteral("Orange"));

    VeskBusRecorder user(QStringLiteral("SMS"));
    user.enterTable();
    QVERIFY(user.connectTo(sms->getPluginId(), QStringLiteral("sms_success")));
    // The error signal is connected with true, so its calls are logged as SMS/2.
    QVERIFY(user.connectTo(sms->getPluginId(), QStringLiteral("sms_error"), true));
    QVERIFY(sms->acceptsNumber(QStringLiteral("+48501234567")));
    // An accepted number leads to sms_success with one text, and +1555 to sms_error with a text
    // and the number, as the log checks below show.
    sms->sendSms(QStringLiteral("+48501234567"), QStringLiteral("hello"), QString(), VeskArg());
    sms->sendSms(QStringLiteral("+1555"), QStringLiteral("hello"), QString(), VeskArg());

    QCOMPARE(user.order(), QStringList({"SMS", "SMS/2"}));
    // The owner id is the SMS plug-in's full id.
    QCOMPARE(user.log->at(0).ownerId, QStringLiteral("VeskPluginLoader.SMSOrange"));
    QCOMPARE(user.log->at(0).args.size(), 1);
    QCOMPARE(user.log->at(0).args.first().toString(), QStringLiteral("Message sent"));
    QCOMPARE(user.log->at(1).args.size(), 2);
    QCOMPARE(user.log->at(1).args.at(0).toString(), QStringLiteral("Error"));
    QCOMPARE(user.log->at(1).args.at(1).toString(), QStringLiteral("+1555"));
    unloadEverything();
}

// A library stays mapped once loaded; its plug-in object does not outlive its release: loaded
// again, the plug-in starts as it did the first time, not with what its first load
// registered and was given.
void TestPluginLoader::loadedAgainAsTheFirstTime()
{
    VeskProfileFixture profile;
    registerLoader();
    VeskPluginManager *manager = VeskPluginManager::getInstance();
    _VeskPluginData *record = manager->getPluginInfoById(QStringLiteral("VeskPluginLoader.SMSOrange"));
    QVERIFY(record && record->loaded);
    const QString path = fixturePath(QStringLiteral("smsorange"));
    // Three unload-and-load cycles. Each time the plug-in shows the same two registered signals,
    // with none added by an earlier load, and holds exactly one load, which the unload releases.
    for (int load = 1; load <= 3; ++load) {
        VeskPlugin *sms = manager->getPluginByName(QStringLiteral("VeskPluginLoader.SMSOrange"));
        QVERIFY(sms);
        QCOMPARE(sms->getRegisteredSignals(), QStringList({"sms_success", "sms_error"}));
        QCOMPARE(VeskPluginLoader::heldLoads(path), 1);
        d()->pluginUnload(record, true);
        QCOMPARE(VeskPluginLoader::heldLoads(path), 0);
        // Loading again must succeed, so the next cycle finds the plug-in.
        QVERIFY(d()->pluginLoad(record));
    }
    unloadEverything();
}

void TestPluginLoader::protocolLibrary()
{
    VeskProfileFixture profile {QString()};
    registerLoader();
    VeskBusRecorder watcher(QStringLiteral("Watcher"));
    watcher.enterTable();
    // Watches protocol_unloaded only, whose arguments are the plug-in id and the protocol name.
    QVERIFY(watcher.connectTo(QStringLiteral("__VeskPluginCore"), QStringLiteral("protocol_unloaded")));
    VeskPluginManager *manager = VeskPluginManager::getInstance();

    QVERIFY(d()->pluginLoad(manager->getPluginInfoById(QStringLiteral("VeskPluginLoader.Proto"))));
    // The protocol is looked up by the lower-case name and must be the same object as the plug-in.
    VeskProtocol *proto = manager->getProtocolByName(QStringLiteral("proto"));
    QVERIFY(proto);
    QCOMPARE(static_cast<VeskPlugin *>(proto), manager->getPluginByName(QStringLiteral("VeskPluginLoader.Proto")));
    QCOMPARE(manager->getAvailableProtocols().size(), 1);

    unloadEverything();
    // Unloading removes the protocol from the registered list and releases the library.
    QVERIFY(manager->getRegisteredProtocols().isEmpty());
    QVERIFY(!isHeld(fixturePath(QStringLiteral("proto"))));
    QCOMPARE(unloadedFixtures(), QStringList {"Proto"});
    // What the announcement carried stays readable after the library is gone.
    QCOMPARE(watcher.log->size(), 1);
    QCOMPARE(watcher.log->first().args.at(0).toString(), QStringLiteral("VeskPluginLoader.Proto"));
    QCOMPARE(watcher.log->first().args.at(1).toString(), QStringLiteral("Proto"));
    watcher.leaveTable();
}

// Closing a library never unmaps it: unloading still runs in full, what was read out of the
// library stays readable, and its statics stay as the last load left them.
void TestPluginLoader::closedLibraryStaysMapped()
{
    VeskProfileFixture profile {QString()};
    registerLoader();
    VeskPluginManager *manager = VeskPluginManager::getInstance();
    const QString path = fixturePath(QStringLiteral("xmpp"));
    _VeskPluginData *record = manager->getPluginInfoById(QStringLiteral("VeskPluginLoader.XMPP"));
    QVERIFY(record);
    QVERIFY(d()->pluginLoad(record));
    VeskPlugin *plugin = manager->getPluginByName(QStringLiteral("VeskPluginLoader.XMPP"));
    QVERIFY(plugin);
    // With RTLD_NOLOAD, dlopen returns a handle only if the library is already loaded and takes a
    // reference when it does; dlclose gives that reference back at once.
    void *library = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_NOLOAD);
    QVERIFY(library);
    // An int the fixture exports; the checks below show it rises by one for each load and is read
    // through a pointer that stays valid only while the library is mapped.
    const auto *loads = static_cast<const int *>(dlsym(library, "vesk_fixture_loads"));
    dlclose(library);
    QVERIFY(loads);
    const int loadsBefore = *loads;
    // A text in the library's read-only data.
    const QString name = plugin->name();

    // Unloading runs in full: the fixture reports it, the record is marked unloaded and the
    // plug-in is gone, yet the library stays mapped.
    d()->pluginUnload(record, true);
    QCOMPARE(unloadedFixtures(), QStringList {"XMPP"});
    QVERIFY(!record->loaded);
    QVERIFY(!manager->getPluginByName(QStringLiteral("VeskPluginLoader.XMPP")));
    QVERIFY(manager->getLoadedPlugins().isEmpty());
    QVERIFY(isMapped(path));
    // The name read before the unload is still intact.
    QCOMPARE(name, QStringLiteral("XMPP"));
    // Unloading leaves the exported value as it was; the next load raises it by one.
    QCOMPARE(*loads, loadsBefore);

    QVERIFY(d()->pluginLoad(record));
    QVERIFY(manager->getPluginByName(QStringLiteral("VeskPluginLoader.XMPP")));
    QCOMPARE(*loads, loadsBefore + 1);
}

VESK_TEST_MAIN(TestPluginLoader)
#include "tst_pluginloader.moc"
