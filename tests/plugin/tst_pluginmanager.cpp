/*
 * Checks the plug-in manager singleton and its private half. Each test reaches the instance
 * through getInstance, reads or fills the private tables directly (loaders, available
 * descriptions, protocols, service providers) and compares what the public lookups return. cleanup
 * deletes the instance after every test, and the destructor clears both static pointers, so the
 * next getInstance builds a new manager with a new core plug-in. ListLoader feeds fixed
 * descriptions into loader registration. VeskBusRecorder objects join the bus table under chosen
 * names and record which core signals reach them and in what order.
 */
#include "vesktest.h"

#include "veskbusrecorder.h"
#include "veskcoreplugin.h"
#include "veskplugindata.h"
#include "veskpluginloader.h"
#include "veskpluginmanager.h"
#include "veskpluginmanager_p.h"
#include "veskprofilefixture.h"
#include "veskprofilemanager.h"
#include "veskprotocoldata.h"
#include "vesksettingsmanager.h"

namespace {
// Builds a heap description with only name, loaderId and type set, leaving icons and protocol data
// empty so the manager's defaults show. Accepted descriptions are handed to the manager; a refused
// one is kept by the caller in a unique_ptr, as descriptionsFromLoaders does.
_VeskPluginData *makeDescription(const QString &name, const QString &loaderId = QString(), int type = VeskPlugin::Plain)
{
    auto *data = new _VeskPluginData;
    data->name = name;
    data->loaderId = loaderId;
    data->type = type;
    return data;
}

// A loader that offers fixed descriptions and loads nothing.
class ListLoader : public VeskPluginLoader
{
public:
    // Every getPluginList call builds new descriptions from the offered names, each with an empty
    // loaderId, so registration has to fill the loader in. A name offered twice yields two
    // descriptions with one key.
    explicit ListLoader(const QString &name, const QStringList &offered)
        : m_name(name)
        , m_offered(offered)
    { }
    QString name() const override { return m_name; }
    QString icon(int) const override { return QString(); }
    QString author() const override { return QString(); }
    QString description() const override { return QString(); }
    int version() const override { return 1; }
    QString web() const override { return QString(); }
    QString email() const override { return QString(); }
    bool load() override { return true; }
    void unload() override { }
    QList<_VeskPluginData *> getPluginList() const override
    {
        QList<_VeskPluginData *> list;
        for (const QString &name : m_offered)
            list.append(makeDescription(name));
        return list;
    }
    // Returns no plug-in, so registering this loader adds descriptions but never loads one.
    VeskPlugin *pluginLoad(const QString &) const override { return nullptr; }
    // The same id for every instance; the keys the tests expect, such as First.A, come from name()
    // and not from this id.
    QString getLoaderId() const override { return QStringLiteral("List"); }

private:
    QString m_name;
    QStringList m_offered;
};
} // namespace

// The plug-in manager's tables, its core plug-in and its lifetime.
class TestPluginManager : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void freshManagerHoldsOnlyTheCore();
    void coreSignalsInOrder();
    void deletingTheManagerClearsItsPointers();
    void coreDeletedBeforeTheManager();
    void descriptionsFromLoaders();
    void defaultIconsAndLoaderIds();
    void unregisteringALoaderTakesItsDescriptions();
    void protocolLookups();
    void servicesNewestFirst();
    void appQuittingSavesBeforeAnnouncing();
    void pluginDataPassesQueuedConnections();

private:
    // Goes through getInstance on every call, so after cleanup has deleted the manager the first
    // use builds a fresh one.
    VeskPluginManagerPrivate *d() const { return VeskPluginManager::getInstance()->d; }
};

void TestPluginManager::cleanup()
{
    // The destructor clears both static instance pointers, as deletingTheManagerClearsItsPointers
    // checks, so the next test's getInstance starts over.
    delete VeskPluginManager::instance;
}

void TestPluginManager::freshManagerHoldsOnlyTheCore()
{
    VeskPluginManager *manager = VeskPluginManager::getInstance();
    // The public and private halves point at each other, and getInstance keeps returning the same
    // object while it lives.
    QCOMPARE(VeskPluginManager::instance, manager);
    QCOMPARE(VeskPluginManagerPrivate::instance, manager->d);
    QCOMPARE(manager->d->manager, manager);
    QCOMPARE(VeskPluginManager::getInstance(), manager);

    // The core plug-in is found by its exact name, though it appears only among loaded names and
    // not among loaded plug-ins.
    VeskPlugin *core = manager->getPluginByName(QStringLiteral("__VeskPluginCore"));
    QVERIFY(core);
    QCOMPARE(static_cast<VeskPlugin *>(manager->d->corePlugin), core);
    QCOMPARE(core->getPluginId(), QStringLiteral("__VeskPluginCore"));
    QCOMPARE(core->friendlyName(), QStringLiteral("__VeskPluginCore"));
    QCOMPARE(core->version(), 0);
    QVERIFY(manager->getLoadedPlugins().isEmpty());
    QCOMPARE(manager->getLoadedPluginNames(), QStringList {"__VeskPluginCore"});
    QVERIFY(!manager->d->quitting);
    // Name lookup takes the full name; a fragment such as core finds nothing.
    QVERIFY(!manager->getPluginByName(QStringLiteral("core")));
    // No loader is registered yet, so there are no descriptions.
    QVERIFY(manager->getPlugins().isEmpty());

    VeskBusRecorder gui(QStringLiteral("__VeskPluginGui"));
    QVERIFY(gui.connectTo(QStringLiteral("__VeskPluginCore"), QStringLiteral("plugin_loaded")));
    // The recorder joins the bus table after connecting, and emitCoreSignal still reaches it.
    gui.enterTable();
    manager->d->emitCoreSignal(QStringLiteral("plugin_loaded"), {VeskArg("x")});
    // An unregistered signal name emits nothing and does not fail, so the order holds only the one
    // delivery of plugin_loaded.
    manager->d->emitCoreSignal(QStringLiteral("no_such_core_signal"), {});
    QCOMPARE(gui.order(), QStringList {"__VeskPluginGui"});
}

void TestPluginManager::coreSignalsInOrder()
{
    // The core registers exactly these 18 signals in this order; receivers elsewhere connect by
    // these names, so a rename or reorder breaks the comparison.
    const QStringList expected {"app_initialized",
                                "app_quitting",
                                "account_enabled",
                                "account_disabled",
                                "account_removed",
                                "plugin_loaded",
                                "plugin_unloaded",
                                "protocol_loaded",
                                "protocol_unloaded",
                                "message_about_to_send",
                                "message_read",
                                "post_notification",
                                "update_plugin_gui",
                                "register_account",
                                "conference_message_about_to_send",
                                "conference_private_message_about_to_send",
                                "conference_leave",
                                "advertise_recived"};
    QCOMPARE(d()->corePlugin->getRegisteredSignals(), expected);

    VeskBusRecorder receiver(QStringLiteral("Receiver"));
    receiver.enterTable();
    for (const QString &name : expected)
        QVERIFY2(receiver.connectTo(QStringLiteral("__VeskPluginCore"), name), qPrintable(name));
    // Only the core's own spelling, advertise_recived, is connectable on the core; the spelling
    // that protocol signals use is refused.
    QVERIFY(!receiver.connectTo(QStringLiteral("__VeskPluginCore"), QStringLiteral("advertise_received")));
}

void TestPluginManager::deletingTheManagerClearsItsPointers()
{
    VeskPluginManager *first = VeskPluginManager::getInstance();
    // Added with no loader, to show that a description is not carried over into the next manager.
    d()->addPluginData(makeDescription(QStringLiteral("Kept"), QStringLiteral("L")), nullptr);
    delete first;
    QVERIFY(!VeskPluginManager::instance);
    QVERIFY(!VeskPluginManagerPrivate::instance);

    // A new manager starts empty, with a core plug-in of its own.
    VeskPluginManager *second = VeskPluginManager::getInstance();
    QVERIFY(second->getPlugins().isEmpty());
    // 18 is the size of the core signal list checked in coreSignalsInOrder.
    QCOMPARE(second->d->corePlugin->getRegisteredSignals().size(), 18);
}

void TestPluginManager::coreDeletedBeforeTheManager()
{
    VeskCorePlugin *core = d()->corePlugin;
    // Unloading and deleting the core while the manager lives clears the private corePlugin
    // pointer, so later lookups and emissions find no core.
    core->unload();
    delete core;
    QVERIFY(!d()->corePlugin);
    QVERIFY(!VeskPluginManager::getInstance()->getPluginByName(QStringLiteral("__VeskPluginCore")));
    // With no core there is nothing to emit through; the test only requires the call to return.
    d()->emitCoreSignal(QStringLiteral("app_initialized"), {});
}

void TestPluginManager::descriptionsFromLoaders()
{
    // First offers A twice, and Second offers a name that First also offers.
    ListLoader first(QStringLiteral("First"), {"A", "B", "A"});
    ListLoader second(QStringLiteral("Second"), {"A"});
    d()->pluginLoaderRegister(&first);
    // A second registration of the same loader and a null loader are both ignored, which leaves
    // two loaders.
    d()->pluginLoaderRegister(&first);
    d()->pluginLoaderRegister(&second);
    d()->pluginLoaderRegister(nullptr);

    VeskPluginManager *manager = VeskPluginManager::getInstance();
    QCOMPARE(d()->loaders.size(), 2);
    QCOMPARE(d()->loaders.value(QStringLiteral("First")), &first);
    QStringList keys = d()->availablePlugins.keys();
    keys.sort();
    // Keys join the loader name and the description name with a dot: First plus A gives First.A.
    // The repeated A from First yields the same key and is dropped, while Second.A stays apart.
    QCOMPARE(keys, QStringList({"First.A", "First.B", "Second.A"}));
    QCOMPARE(manager->getPluginInfoById(QStringLiteral("First.A"))->loaderId, QStringLiteral("First"));
    // The bare description name is not a key.
    QVERIFY(!manager->getPluginInfoById(QStringLiteral("A")));
    // No profile is loaded: nothing was loaded.
    QVERIFY(manager->getLoadedPlugins().isEmpty());

    // A duplicate key is refused and the first description stays.
    _VeskPluginData *firstA = manager->getPluginInfoById(QStringLiteral("First.A"));
    std::unique_ptr<_VeskPluginData> duplicate(makeDescription(QStringLiteral("A"), QStringLiteral("First")));
    // addPluginData returns false for a key that is already present and leaves the stored pointer
    // in place.
    QVERIFY(!d()->addPluginData(duplicate.get(), &first));
    QCOMPARE(manager->getPluginInfoById(QStringLiteral("First.A")), firstA);

    d()->removePluginData(duplicate.get()); // same key: the stored description goes
    QVERIFY(!manager->getPluginInfoById(QStringLiteral("First.A")));
    // First.A is gone, leaving First.B and Second.A.
    QCOMPARE(manager->getPlugins().size(), 2);
}

void TestPluginManager::defaultIconsAndLoaderIds()
{
    // The default icon paths are built under the current theme directory.
    const QString themeDir = VeskSettingsManager::getInstance()->getCurrentThemeDir();
    ListLoader loader(QStringLiteral("L"), {});
    _VeskPluginData *plain = makeDescription(QStringLiteral("Plain"));
    plain->iconMedium = QStringLiteral("/own/medium.png");
    // Passing the loader fills the empty loaderId with the loader's name.
    QVERIFY(d()->addPluginData(plain, &loader));
    QCOMPARE(plain->loaderId, QStringLiteral("L"));
    // Empty icon fields get the theme defaults; an icon already set, here the medium one, is kept.
    QCOMPARE(plain->iconSmall, themeDir + "/icons/plug_def.png");
    QCOMPARE(plain->iconMedium, QStringLiteral("/own/medium.png"));
    QCOMPARE(plain->iconBig, themeDir + "/icons/plug_def_big.png");

    // A loaderId already set is kept even though it differs from the loader's name, and the key is
    // that id plus the name: L.Nested plus Inner gives L.Nested.Inner.
    _VeskPluginData *nested = makeDescription(QStringLiteral("Inner"), QStringLiteral("L.Nested"));
    QVERIFY(d()->addPluginData(nested, &loader));
    QCOMPARE(nested->loaderId, QStringLiteral("L.Nested"));
    QCOMPARE(VeskPluginManager::getInstance()->getPluginInfoById(QStringLiteral("L.Nested.Inner")), nested);
}

void TestPluginManager::unregisteringALoaderTakesItsDescriptions()
{
    ListLoader first(QStringLiteral("First"), {"A", "B"});
    ListLoader second(QStringLiteral("Second"), {"A"});
    d()->pluginLoaderRegister(&first);
    d()->pluginLoaderRegister(&second);

    // Unregistering removes the loader and every description keyed under it; doing it twice
    // changes nothing.
    d()->pluginLoaderUnregister(&first);
    d()->pluginLoaderUnregister(&first);
    QCOMPARE(d()->availablePlugins.keys(), QStringList {"Second.A"});
    QCOMPARE(d()->loaders.keys(), QStringList {"Second"});
    // Nothing from First was loaded, so nothing waits to be unloaded.
    QVERIFY(d()->unloadQueue.isEmpty());
}

void TestPluginManager::protocolLookups()
{
    VeskPluginManager *manager = VeskPluginManager::getInstance();
    // The table holds protocols by their lower-cased names and never looks inside them.
    int placeholder = 0;
    auto *protocol = reinterpret_cast<VeskProtocol *>(&placeholder);
    // Keys are stored in lower case and the lookup lower-cases its argument, so VESKNET and
    // VeskNet both reach the vesknet entry.
    d()->protocols.insert(QStringLiteral("vesknet"), protocol);
    QCOMPARE(manager->getProtocolByName(QStringLiteral("VESKNET")), protocol);
    QCOMPARE(manager->getProtocolByName(QStringLiteral("VeskNet")), protocol);
    QVERIFY(!manager->getProtocolByName(QStringLiteral("xmpp")));
    // Names come back as the stored keys, in lower case.
    QCOMPARE(manager->getRegisteredProtocolNames(), QStringList {"vesknet"});
    QCOMPARE(manager->getRegisteredProtocols().size(), 1);

    _VeskPluginData *withData = makeDescription(QStringLiteral("XMPP"), QStringLiteral("L"), VeskPlugin::Protocol);
    withData->protocolData = new _VeskProtocolData;
    withData->protocolData->presences.append(new _VeskProtocolPresenceData {"online", "Online", ""});
    d()->addPluginData(withData, nullptr);
    d()->addPluginData(makeDescription(QStringLiteral("Bare"), QStringLiteral("L"), VeskPlugin::Protocol), nullptr);
    d()->addPluginData(makeDescription(QStringLiteral("Plain"), QStringLiteral("L")), nullptr);
    // Only descriptions of protocol type that carry protocol data count: XMPP has both, Bare lacks
    // the data and Plain is not a protocol.
    QCOMPARE(manager->getAvailableProtocols(), QList<_VeskPluginData *> {withData});
}

void TestPluginManager::servicesNewestFirst()
{
    VeskPluginManager *manager = VeskPluginManager::getInstance();
    VeskBusRecorder older(QStringLiteral("Older"));
    VeskBusRecorder newer(QStringLiteral("Newer"));
    // Both inserts under one key are kept, and the lookup lists the later insert first.
    d()->serviceProviders.insert(QStringLiteral("blocking"), &older);
    d()->serviceProviders.insert(QStringLiteral("blocking"), &newer);
    QCOMPARE(manager->getPluginsWithService(QStringLiteral("blocking")), QList<VeskPlugin *>({&newer, &older}));
    // A service nobody provides yields an empty list.
    QVERIFY(manager->getPluginsWithService(QStringLiteral("spell")).isEmpty());
}

void TestPluginManager::appQuittingSavesBeforeAnnouncing()
{
    // The fixture makes quitter the current profile, so the global setting has somewhere to be
    // written.
    VeskProfileFixture profile(QStringLiteral("quitter"));
    QCOMPARE(VeskProfileManager::getInstance()->getCurrentProfile(), QStringLiteral("quitter"));

    VeskBusRecorder gui(QStringLiteral("__VeskPluginGui"));
    gui.enterTable();
    QStringList savedWhenAnnounced;
    bool quittingWhenAnnounced = false;
    // Runs inside the app_quitting delivery and reads what is stored at that moment, so it sees
    // the state the receivers see.
    gui.reaction = [&](VeskBusRecorder *, const QString &, QList<VeskArg> &) {
        const VeskField stored = VeskSettingsManager::getInstance()->readGlobalSetting(
            VeskField::comboBox(QString(), QStringLiteral("plugins/loaded"), {}, {}, QString(), QString()));
        savedWhenAnnounced = stored.getComboBoxIds();
        quittingWhenAnnounced = d()->quitting;
    };
    QVERIFY(gui.connectTo(QStringLiteral("__VeskPluginCore"), QStringLiteral("app_quitting")));

    // appQuitting has to store the loaded-plug-in list and set quitting before it emits, because
    // receivers may read both while they handle the signal.
    d()->appQuitting();
    QCOMPARE(gui.order(), QStringList {"__VeskPluginGui"});
    QVERIFY(quittingWhenAnnounced);
    savedWhenAnnounced.sort();
    // The stored ids are the names of the core and of the recorder on the bus table.
    QCOMPARE(savedWhenAnnounced, QStringList({"__VeskPluginCore", "__VeskPluginGui"}));
}

void TestPluginManager::pluginDataPassesQueuedConnections()
{
    _VeskPluginData data;
    _VeskPluginData *received = nullptr;
    QObject context;
    // A queued connection carries the pointer through the event loop, which Qt does only for
    // argument types known to its meta-type system; otherwise the call is not delivered and
    // received stays null.
    connect(
        // Context is declared after the local.
        d(), &VeskPluginManagerPrivate::pluginLoaded, &context, [&](_VeskPluginData *value) { received = value; },  // clazy:exclude=lambda-in-connect
        Qt::QueuedConnection);
    emit d()->pluginLoaded(&data);
    // QTRY_COMPARE spins the event loop until the queued call has run or the timeout passes.
    QTRY_COMPARE(received, &data);
}

VESK_TEST_MAIN(TestPluginManager)
#include "tst_pluginmanager.moc"
