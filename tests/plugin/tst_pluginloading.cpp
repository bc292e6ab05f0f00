/*
 * Drives the plug-in manager's private side with plug-ins that live in memory. An Item appends its
 * load and unload to an event list shared with its loader. A TableLoader offers those Items by
 * name as descriptions and notes when one is handed back. Each test fills the table, registers the
 * loader, then calls pluginLoad, pluginUnload, pluginStop or unloadAllPlugins directly. It reads
 * results from the shared events, from recorders on the bus and from the manager's maps. init()
 * builds fresh objects for every test; cleanup() deletes the account and plug-in manager
 * singletons before the watcher, items and loader.
 */
#include "vesktest.h"

#include "veskaccountconnection.h"
#include "veskaccountmanager.h"
#include "veskaccountmanager_p.h"
#include "veskbusrecorder.h"
#include "veskconstrange.h"
#include "veskplugindata.h"
#include "veskpluginloader.h"
#include "veskpluginmanager.h"
#include "veskpluginmanager_p.h"
#include "veskprofilefixture.h"
#include "vesksettingsmanager.h"
#include "vesksettingsmanager_p.h"
#include "vesktestprotocol.h"

#include <memory>

namespace {
using Events = std::shared_ptr<QStringList>;

// A plug-in of the table loader: notes its load and unload, owns a signal, hears
// "app_quitting" and remembers the preference "level" as load() found it.
class Item : public VeskBusRecorder
{
public:
    // loads is the value load() returns, so a plug-in can fail only after it has registered its
    // signal and its connection.
    Item(const QString &name, Events events, bool loads = true)
        : VeskBusRecorder(name)
        , events(std::move(events))
        , loads(loads)
    { }
    bool load() override
    {
        VeskBusRecorder::load();
        events->append(QStringLiteral("load ") + name());
        // This signal appears again in the third argument of "plugin_unloaded" once the plug-in is
        // unloaded.
        signalRegister(QStringLiteral("item_signal"), {VeskArg::String});
        connectTo(QStringLiteral("__VeskPluginCore"), QStringLiteral("app_quitting"));
        // The preference is read while loading. The preferences test expects the stored 7 here for
        // a plug-in without a settings page, and the default 1 for one that has a page.
        levelAtLoad = getPluginPref(QStringLiteral("level")).getIntValue();
        return loads;
    }
    void unload() override
    {
        VeskBusRecorder::unload();
        events->append(QStringLiteral("unload ") + name());
    }
    QList<VeskService> getProvidedServices() const override { return services; }
    void addLevel()
    {
        // The stored copy in the preferences test is built the same way with 7 in place of 1, and
        // load() sees one value or the other.
        addPluginSettingsField(VeskField::spinBox(QStringLiteral("Level"), QStringLiteral("level"), 10, 0, 1));
    }

    Events events;
    bool loads;
    QList<VeskService> services;
    // Stays -1 as long as load() has not run.
    int levelAtLoad = -1;
};

// A loader whose plug-ins are objects of this test, found by name; it may itself be a
// plug-in of another table loader.
class TableLoader : public VeskPluginLoader
{
public:
    // loads lets a loader that is itself a plug-in fail its own load.
    TableLoader(const QString &name, Events events, bool loads = true)
        : events(std::move(events))
        , loads(loads)
        , m_name(name)
    { }
    QString name() const override { return m_name; }
    QString icon(int) const override { return QString(); }
    QString author() const override { return QString(); }
    QString description() const override { return QString(); }
    int version() const override { return 1; }
    QString web() const override { return QString(); }
    QString email() const override { return QString(); }
    bool load() override
    {
        events->append(QStringLiteral("load ") + name());
        return loads;
    }
    void unload() override { events->append(QStringLiteral("unload ") + name()); }
    // Builds new description records on every call, with the plug-in's name as its path, so
    // pluginLoad can later find the plug-in again by that path.
    QList<_VeskPluginData *> getPluginList() const override
    {
        QList<_VeskPluginData *> records;
        for (VeskPlugin *plugin : plugins) {
            auto *data = new _VeskPluginData;
            data->name = plugin->name();
            data->friendlyName = plugin->friendlyName();
            data->path = plugin->name();
            data->dependencies = plugin->getPluginDeps();
            data->type = plugin->getType();
            data->services = plugin->getProvidedServices();
            data->hasSettingsUi = !plugin->getPluginSettingsUi().isEmpty();
            records.append(data);
        }
        return records;
    }
    // Linear search by name; a path that matches no plug-in yields nullptr.
    VeskPlugin *pluginLoad(const QString &path) const override
    {
        for (VeskPlugin *plugin : plugins) {
            if (plugin->name() == path)
                return plugin;
        }
        return nullptr;
    }
    // The plug-ins belong to the test, so handing one back only records the event.
    void pluginUnload(VeskPlugin *plugin) const override
    {
        events->append(QStringLiteral("give back ") + plugin->name());
    }
    // Descriptions of this loader's plug-ins are found under "Table.<name>" and those of a nested
    // loader under "Table.<loader>.<name>".
    QString getLoaderId() const override { return QStringLiteral("Table"); }
    // The manager loads the ids listed here when this loader is loaded as a plug-in, as
    // loaderPluginLoadsItsOwn shows with "Table.Inner.Leaf".
    QStringList defaultPluginList() const override { return defaults; }

    Events events;
    bool loads;
    QList<VeskPlugin *> plugins;
    QStringList defaults;

private:
    QString m_name;
};

// Gathers the first argument of each recorded call, in order. For the "plugin_unloaded" listeners
// this is the plug-in id, so the list gives the order of unloading.
QStringList firstArguments(const VeskBusRecorder &recorder)
{
    QStringList values;
    for (const VeskBusRecorder::Call &call : qAsConst(*recorder.log))
        values.append(call.args.first().toString());
    return values;
}
// A protocol plug-in whose load() fails once its registration is done.
class FailingProtocol : public VeskTestProtocol
{
public:
    using VeskTestProtocol::VeskTestProtocol;
    bool load() override { return false; }
};
} // namespace

// Loading plug-ins with their loaders and dependencies, unloading them with their
// dependants, and the shutdown sequence.
class TestPluginLoading : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void dependenciesLoadFirst();
    void failureUndoesTheWholeRequest();
    void missingAndCyclicDependencies();
    void unloadingTakesTheDependantsAlong();
    void storedPreferencesBeforeOrAfterTheSettingsPage();
    void loaderPluginLoadsItsOwn_data();
    void loaderPluginLoadsItsOwn();
    void protocolPluginsAreRegistered();
    void servicesGoToTheirProtocol_data();
    void servicesGoToTheirProtocol();
    void pluginStopTakesThePluginOut();
    void unloadAllPluginsKeepsTheInternalOnes();
    void unloadAllPluginsLogsAccountsOutFirst();

private:
    // Every test reaches the manager's private state through this, so all assertions see the same
    // singleton.
    VeskPluginManagerPrivate *d() const { return VeskPluginManager::getInstance()->d; }
    Item *item(const QString &name, const QStringList &dependencies = {}, bool loads = true);
    _VeskPluginData *description(const QString &key) const { return d()->availablePlugins.value(key); }
    void registerTable();
    QStringList loadedIds() const;

    Events m_events;
    std::unique_ptr<TableLoader> m_table;
    QList<std::shared_ptr<Item>> m_items;
    std::unique_ptr<VeskBusRecorder> m_watcher;
};

void TestPluginLoading::init()
{
    // Each test gets a new event list, so events from earlier tests never show up.
    m_events = std::make_shared<QStringList>();
    m_table = std::make_unique<TableLoader>(QStringLiteral("Table"), m_events);
    m_watcher = std::make_unique<VeskBusRecorder>(QStringLiteral("Watcher"));
    // The watcher joins the table before connecting, and from then on it logs every
    // "plugin_unloaded" together with its arguments.
    m_watcher->enterTable();
    QVERIFY(m_watcher->connectTo(QStringLiteral("__VeskPluginCore"), QStringLiteral("plugin_unloaded")));
}

void TestPluginLoading::cleanup()
{
    // The singletons go first, while the plug-ins they may still point at are alive. The lambda in
    // the preferences test also needs its sender deleted before the items.
    delete VeskAccountManagerPrivate::amInstance;
    delete VeskPluginManager::instance;
    m_watcher.reset();
    m_items.clear();
    m_table.reset();
}

// The shared_ptr in m_items owns the Item and the loader only borrows the raw pointer.
// Dependencies must be added before registerTable, because getPluginList copies them into the
// descriptions.
Item *TestPluginLoading::item(const QString &name, const QStringList &dependencies, bool loads)
{
    auto plugin = std::make_shared<Item>(name, m_events, loads);
    for (const QString &dependency : dependencies)
        plugin->addPluginDependency(dependency);
    m_items.append(plugin);
    m_table->plugins.append(plugin.get());
    return plugin.get();
}

void TestPluginLoading::registerTable()
{
    // The loader is put under its own id by hand, as if it were loaded, and then registered so the
    // manager files its descriptions.
    d()->pluginsById.insert(m_table->getPluginId(), m_table.get());
    d()->pluginLoaderRegister(m_table.get());
}

QStringList TestPluginLoading::loadedIds() const
{
    QStringList ids;
    for (const VeskPlugin *plugin : qAsConst(d()->loadedPlugins))
        ids.append(plugin->getPluginId());
    // Sorted because the tests do not rely on the order of loadedPlugins.
    ids.sort();
    return ids;
}

// Top depends on Base, so loading Top loads Base first. pluginLoaded fires once for each of the
// two, and lastLoaded is empty after a success.
void TestPluginLoading::dependenciesLoadFirst()
{
    item(QStringLiteral("Base"));
    Item *top = item(QStringLiteral("Top"), {QStringLiteral("Base")});
    registerTable();
    QSignalSpy loaded(d(), &VeskPluginManagerPrivate::pluginLoaded);

    // True because Base is described by the same loader.
    QVERIFY(d()->checkPluginDeps(description(QStringLiteral("Table.Top"))));
    QVERIFY(d()->pluginLoad(description(QStringLiteral("Table.Top"))));
    QCOMPARE(*m_events, QStringList({"load Base", "load Top"}));
    QCOMPARE(loadedIds(), QStringList({"Table.Base", "Table.Top"}));
    QCOMPARE(d()->pluginsById.value(QStringLiteral("Table.Top")), top);
    QCOMPARE(top->getPluginId(), QStringLiteral("Table.Top"));
    QVERIFY(description(QStringLiteral("Table.Top"))->loaded);
    QCOMPARE(loaded.count(), 2);
    QVERIFY(d()->lastLoaded.isEmpty());

    // Loading it again is true and changes nothing.
    QVERIFY(d()->pluginLoad(description(QStringLiteral("Table.Top"))));
    // A second load returns true without calling load() again: still two events and a loadCount of
    // 1.
    QCOMPARE(m_events->size(), 2);
    QCOMPARE(top->loadCount, 1);
}

// A chain Top, Mid and Base in which Mid's load() fails. Base and Mid both offer "svc", to check
// that no provider entry is left behind.
void TestPluginLoading::failureUndoesTheWholeRequest()
{
    Item *base = item(QStringLiteral("Base"));
    base->services = {VeskService(QStringLiteral("svc"), QString(), QString(), QString(), VeskPluginAction())};
    Item *mid = item(QStringLiteral("Mid"), {QStringLiteral("Base")}, false);
    mid->services = base->services;
    item(QStringLiteral("Top"), {QStringLiteral("Mid")});
    registerTable();
    QSignalSpy loaded(d(), &VeskPluginManagerPrivate::pluginLoaded);

    // Top's load() is never called, because the request stops at Mid.
    QVERIFY(!d()->pluginLoad(description(QStringLiteral("Table.Top"))));
    // The failing plug-in is told to stop but not handed back; what loaded before it goes.
    QCOMPARE(*m_events, QStringList({"load Base", "load Mid", "unload Mid", "unload Base", "give back Base"}));
    QVERIFY(d()->loadedPlugins.isEmpty());
    QStringList ids = d()->pluginsById.keys();
    ids.sort();
    // Only the loader, the watcher and the core are left in the id map.
    QCOMPARE(ids, QStringList({"Table", "Watcher", "__VeskPluginCore"}));
    QVERIFY(d()->serviceProviders.isEmpty());
    QVERIFY(d()->lastLoaded.isEmpty());
    QVERIFY(d()->unloadQueue.isEmpty());
    QVERIFY(!description(QStringLiteral("Table.Base"))->loaded);
    // Only Base was announced as loaded, so only Base is announced as unloaded; Mid never reaches
    // the watcher.
    QCOMPARE(loaded.count(), 1);
    QCOMPARE(firstArguments(*m_watcher), QStringList {"Table.Base"});

    // Neither hears the bus any more.
    d()->emitCoreSignal(QStringLiteral("app_quitting"), {});
    QVERIFY(base->log->isEmpty());
    QVERIFY(mid->log->isEmpty());
}

void TestPluginLoading::missingAndCyclicDependencies()
{
    // Cases that cannot load: a dependency nobody describes, a two-plug-in cycle, and a plug-in
    // that depends on itself.
    item(QStringLiteral("Lonely"), {QStringLiteral("Ghost")});
    item(QStringLiteral("P"), {QStringLiteral("Q")});
    item(QStringLiteral("Q"), {QStringLiteral("P")});
    item(QStringLiteral("Self"), {QStringLiteral("Self")});
    registerTable();

    // A null description is refused by both calls.
    QVERIFY(!d()->checkPluginDeps(nullptr));
    QVERIFY(!d()->pluginLoad(nullptr));
    for (const QString &key : vesk_constRange(QStringList {"Table.Lonely", "Table.P", "Table.Self"})) {
        QVERIFY2(!d()->checkPluginDeps(description(key)), qPrintable(key));
        QVERIFY2(!d()->pluginLoad(description(key)), qPrintable(key));
    }
    // A description whose loader is neither registered nor described.
    auto *stray = new _VeskPluginData;
    stray->name = QStringLiteral("Stray");
    stray->loaderId = QStringLiteral("Nowhere");
    // addPluginData accepts the description, but the load fails because no loader with id
    // "Nowhere" exists.
    QVERIFY(d()->addPluginData(stray, nullptr));
    QVERIFY(!d()->pluginLoad(stray));
    QVERIFY(d()->loadedPlugins.isEmpty());
    // No load() ran at all, not even for a member of the cycle.
    QVERIFY(m_events->isEmpty());
}

void TestPluginLoading::unloadingTakesTheDependantsAlong()
{
    Item *base = item(QStringLiteral("Base"));
    const VeskService service(QStringLiteral("svc"), QString(), QString(), QString(), VeskPluginAction());
    // Listing the service twice gives two provider entries, checked just below.
    base->services = {service, service};
    item(QStringLiteral("Left"), {QStringLiteral("Base")});
    item(QStringLiteral("Right"), {QStringLiteral("Base")});
    item(QStringLiteral("Apart"));
    registerTable();
    // Left and Right both pull in Base, which loads only once.
    for (const QString &key : vesk_constRange(QStringList {"Table.Left", "Table.Right", "Table.Apart"}))
        QVERIFY(d()->pluginLoad(description(key)));
    QCOMPARE(d()->serviceProviders.count(QStringLiteral("svc")), 2);
    QSignalSpy unloaded(d(), &VeskPluginManagerPrivate::pluginUnloaded);
    m_events->clear();

    // Unloading Base also unloads Left and Right, which depend on it. Apart stays.
    d()->pluginUnload(description(QStringLiteral("Table.Base")), true);

    const QStringList order = firstArguments(*m_watcher);
    QCOMPARE(order.size(), 3);
    // Base is announced first; the order of the two dependants is not fixed, so they are compared
    // as a set.
    QCOMPARE(order.first(), QStringLiteral("Table.Base"));
    QCOMPARE(QSet<QString>(order.begin(), order.end()), QSet<QString>({"Table.Base", "Table.Left", "Table.Right"}));
    // Base's announcement carries its two services as the second argument and its registered
    // signals as the third.
    const QList<VeskArg> baseArgs = m_watcher->log->first().args;
    QCOMPARE(baseArgs.at(1).toServiceList().size(), 2);
    QCOMPARE(baseArgs.at(2).toStringList(), QStringList {"item_signal"});
    QCOMPARE(unloaded.count(), 3);
    QCOMPARE(unloaded.first().first().value<_VeskPluginData *>(), description(QStringLiteral("Table.Base")));
    // Each of the three is handed back to the loader exactly once.
    QCOMPARE(m_events->count(QStringLiteral("give back Base")), 1);
    QCOMPARE(m_events->filter(QStringLiteral("give back")).size(), 3);
    QCOMPARE(loadedIds(), QStringList {"Table.Apart"});
    QVERIFY(!d()->serviceProviders.contains(QStringLiteral("svc")));
    QVERIFY(d()->unloadQueue.isEmpty());
    QVERIFY(!description(QStringLiteral("Table.Left"))->loaded);

    // Unloading what is not loaded does nothing.
    d()->pluginUnload(description(QStringLiteral("Table.Base")), true);
    QCOMPARE(unloaded.count(), 3);
}

// Both plug-ins have a stored level of 7 under their ids. The plain one sees 7 already in load().
// The one with a settings page sees the default 1 in load() and when pluginLoaded fires, and 7
// only after the load has finished.
void TestPluginLoading::storedPreferencesBeforeOrAfterTheSettingsPage()
{
    VeskProfileFixture profile;
    Item *plain = item(QStringLiteral("Plain"));
    plain->addLevel();
    Item *paged = item(QStringLiteral("Paged"));
    paged->addLevel();
    paged->setPluginSettingsUi(QStringLiteral("page"));
    VeskSettingsManagerPrivate *store = VeskSettingsManagerPrivate::settingsMgrPrivInstance;
    for (const QString &id : vesk_constRange(QStringList {"Table.Plain", "Table.Paged"}))
        store->writePluginSettings(id,
                                   {VeskField::spinBox(QStringLiteral("Level"), QStringLiteral("level"), 10, 0, 7)});
    registerTable();
    int levelWhenAnnounced = -1;
    connect(d(), &VeskPluginManagerPrivate::pluginLoaded, this,
            // cleanup() deletes the sender first.
            [&] { levelWhenAnnounced = paged->getPluginPref(QStringLiteral("level")).getIntValue(); });  // clazy:exclude=lambda-in-connect

    QVERIFY(d()->pluginLoad(description(QStringLiteral("Table.Plain"))));
    QCOMPARE(plain->levelAtLoad, 7);
    QVERIFY(d()->pluginLoad(description(QStringLiteral("Table.Paged"))));
    QCOMPARE(paged->levelAtLoad, 1);
    QCOMPARE(levelWhenAnnounced, 1);
    QCOMPARE(paged->getPluginPref(QStringLiteral("level")).getIntValue(), 7);

    // Unloading writes them back under the plug-in id.
    paged->setPluginPref(QStringLiteral("level"), VeskArg(3), false);
    d()->pluginUnload(description(QStringLiteral("Table.Paged")), true);
    // paged's fields serve as the template the stored values are read into.
    const QList<VeskField> stored = store->readPluginSettings(QStringLiteral("Table.Paged"), paged->getPluginPrefs());
    QCOMPARE(stored.first().getIntValue(), 3);
}

void TestPluginLoading::loaderPluginLoadsItsOwn_data()
{
    QTest::addColumn<bool>("innerLoads");
    QTest::newRow("loads") << true;
    QTest::newRow("fails") << false;
}

// Inner is a loader and also a plug-in of the table, and it names Leaf as a default. In both rows
// Leaf gets loaded, with one status message, whether or not Inner's own load() then succeeds.
void TestPluginLoading::loaderPluginLoadsItsOwn()
{
    QFETCH(bool, innerLoads);
    VeskProfileFixture profile;
    TableLoader inner(QStringLiteral("Inner"), m_events, innerLoads);
    inner.defaults = QStringList {QStringLiteral("Table.Inner.Leaf")};
    auto leaf = std::make_shared<Item>(QStringLiteral("Leaf"), m_events);
    m_items.append(leaf);
    inner.plugins.append(leaf.get());
    m_table->plugins.append(&inner);
    registerTable();
    QSignalSpy status(d(), &VeskPluginManagerPrivate::showLoadingStatus);

    QCOMPARE(d()->pluginLoad(description(QStringLiteral("Table.Inner"))), innerLoads);
    QCOMPARE(status.count(), 1);
    QCOMPARE(status.first().first().toString(), QStringLiteral("Loading plugin Leaf"));
    if (innerLoads) {
        QCOMPARE(loadedIds(), QStringList({"Table.Inner", "Table.Inner.Leaf"}));
        // While loaded, Inner is filed as a loader under its plug-in id.
        QCOMPARE(d()->loaders.value(QStringLiteral("Table.Inner")), &inner);
        d()->pluginUnload(description(QStringLiteral("Table.Inner")), true);
    }
    // Its own plug-ins go before it, whether it is unloaded or failed to load.
    QCOMPARE(firstArguments(*m_watcher).constFirst(), QStringLiteral("Table.Inner.Leaf"));
    // Leaf's unload comes before Inner's in both rows.
    QCOMPARE(m_events->indexOf(QStringLiteral("unload Leaf")) < m_events->indexOf(QStringLiteral("unload Inner")),
             true);
    QVERIFY(d()->loadedPlugins.isEmpty());
    // Afterwards neither the nested loader nor its plug-in's id is left in the manager.
    QVERIFY(!d()->loaders.contains(QStringLiteral("Table.Inner")));
    QVERIFY(!d()->pluginsById.contains(QStringLiteral("Table.Inner.Leaf")));
    QVERIFY(d()->unloadQueue.isEmpty());
}

// Proto loads normally; Broken registers and then fails its load; twin's name "MAIN" clashes with
// the registered "Main". Lookups ignore case, as "PROTO" finding Proto shows.
void TestPluginLoading::protocolPluginsAreRegistered()
{
    VeskTestProtocol proto(QStringLiteral("Proto"));
    FailingProtocol broken(QStringLiteral("Broken"));
    FailingProtocol twin(QStringLiteral("MAIN"));
    m_table->plugins = {&proto, &broken, &twin};
    registerTable();
    VeskTestProtocol main(QStringLiteral("Main"));
    main.enterTable();
    d()->protocolRegister(&main);
    // These are the calls whose receiver ends in "/2" in the loop below; the rest are
    // "plugin_unloaded".
    QVERIFY(m_watcher->connectTo(QStringLiteral("__VeskPluginCore"), QStringLiteral("protocol_loaded"), true));
    QVERIFY(m_watcher->connectTo(QStringLiteral("__VeskPluginCore"), QStringLiteral("protocol_unloaded"), true));
    VeskPluginManager *manager = VeskPluginManager::getInstance();

    QVERIFY(d()->pluginLoad(description(QStringLiteral("Table.Proto"))));
    QCOMPARE(manager->getProtocolByName(QStringLiteral("PROTO")), &proto);
    QCOMPARE(proto.getPluginId(), QStringLiteral("Table.Proto"));
    d()->pluginUnload(description(QStringLiteral("Table.Proto")), true);
    QVERIFY(!manager->getProtocolByName(QStringLiteral("proto")));

    // A protocol that fails to load leaves no registration, and one refused for a taken
    // name leaves the other's alone.
    QVERIFY(!d()->pluginLoad(description(QStringLiteral("Table.Broken"))));
    QVERIFY(!manager->getProtocolByName(QStringLiteral("broken")));
    // Refused because "Main" is taken; the registered Main is left in place.
    QVERIFY(!d()->pluginLoad(description(QStringLiteral("Table.MAIN"))));
    QCOMPARE(manager->getProtocolByName(QStringLiteral("main")), &main);
    QCOMPARE(manager->getRegisteredProtocols().size(), 1);

    QStringList announced;
    for (const VeskBusRecorder::Call &call : qAsConst(*m_watcher->log)) {
        if (call.receiver.endsWith(QLatin1String("/2")))
            announced.append(call.args.first().toString() + QLatin1Char(' ') + call.args.at(1).getTypeName());
        else
            announced.append(QStringLiteral("unloaded ") + call.args.first().toString());
    }
    // Broken is announced as a loaded and then an unloaded protocol, but it gets no
    // "plugin_unloaded", since it never finished loading. The clashing twin is not announced at
    // all.
    QCOMPARE(announced,
             QStringList({"Proto VeskArg::Plugin", "Table.Proto VeskArg::String", "unloaded Table.Proto",
                          "Broken VeskArg::Plugin", "Table.Broken VeskArg::String"}));
    main.leaveTable();
}

void TestPluginLoading::servicesGoToTheirProtocol_data()
{
    QTest::addColumn<QString>("protocolName");
    QTest::addColumn<bool>("givenOnLoad");
    QTest::newRow("same case") << QStringLiteral("xmpp") << true;
    QTest::newRow("other case") << QStringLiteral("XMPP") << false;
}

// The service names protocol "xmpp". On load it is given only to a protocol whose name matches in
// case. On unload it is taken back in both rows, after the test adds it by hand.
void TestPluginLoading::servicesGoToTheirProtocol()
{
    QFETCH(QString, protocolName);
    QFETCH(bool, givenOnLoad);
    const VeskService service(QStringLiteral("svc"), QString(), QString(), QStringLiteral("xmpp"), VeskPluginAction());
    item(QStringLiteral("Svc"))->services = {service};
    registerTable();
    VeskTestProtocol protocol(protocolName);
    protocol.enterTable();
    d()->protocolRegister(&protocol);

    QVERIFY(d()->pluginLoad(description(QStringLiteral("Table.Svc"))));
    QCOMPARE(protocol.hasService(QStringLiteral("svc")), givenOnLoad);
    protocol.addService(service);
    d()->pluginUnload(description(QStringLiteral("Table.Svc")), true);
    QVERIFY(!protocol.hasService(QStringLiteral("svc")));
    protocol.leaveTable();
}

// main enters the table by hand and is loaded directly, not through the manager, so it is stopped
// under its bare id "Main".
void TestPluginLoading::pluginStopTakesThePluginOut()
{
    VeskProfileFixture profile;
    Item main(QStringLiteral("Main"), m_events);
    main.addLevel();
    main.enterTable();
    main.load();
    main.setPluginPref(QStringLiteral("level"), VeskArg(5), false);
    VeskBusRecorder listener(QStringLiteral("Listener"));
    listener.enterTable();
    QVERIFY(listener.connectTo(QStringLiteral("Main"), QStringLiteral("item_signal")));

    d()->pluginStop(&main);
    QCOMPARE(main.unloadCount, 1);
    QVERIFY(!d()->pluginsById.contains(QStringLiteral("Main")));
    // Stopping keeps the plug-in's list of registered signals, yet even after main re-enters the
    // table, listening to it fails.
    QCOMPARE(main.getRegisteredSignals(), QStringList {"item_signal"});
    main.enterTable();
    QVERIFY(!listener.connectTo(QStringLiteral("Main"), QStringLiteral("item_signal")));
    main.leaveTable();
    const QList<VeskField> stored = VeskSettingsManagerPrivate::settingsMgrPrivInstance->readPluginSettings(
        QStringLiteral("Main"), {VeskField::spinBox(QStringLiteral("Level"), QStringLiteral("level"), 10, 0, 1)});
    // The level set before stopping is stored under "Main".
    QCOMPARE(stored.first().getIntValue(), 5);

    // A plug-in outside the table is not stopped again.
    d()->pluginStop(&main);
    QCOMPARE(main.unloadCount, 1);
    listener.leaveTable();
}

// The core, "__VeskPluginGui" and "__VeskPluginRoster" survive unloadAllPlugins; everything else
// leaves the table.
void TestPluginLoading::unloadAllPluginsKeepsTheInternalOnes()
{
    item(QStringLiteral("Plain"));
    TableLoader inner(QStringLiteral("Inner"), m_events);
    m_table->plugins.append(&inner);
    registerTable();
    Item main(QStringLiteral("Main"), m_events);
    main.enterTable();
    VeskBusRecorder gui(QStringLiteral("__VeskPluginGui"));
    gui.enterTable();
    VeskBusRecorder roster(QStringLiteral("__VeskPluginRoster"));
    roster.enterTable();
    // The watcher leaves so that gui hears the unloads in its place.
    m_watcher->leaveTable();
    QVERIFY(gui.connectTo(QStringLiteral("__VeskPluginCore"), QStringLiteral("plugin_unloaded")));
    QVERIFY(d()->pluginLoad(description(QStringLiteral("Table.Inner"))));
    QVERIFY(d()->pluginLoad(description(QStringLiteral("Table.Plain"))));
    QSignalSpy unloaded(d(), &VeskPluginManagerPrivate::pluginUnloaded);

    d()->unloadAllPlugins();

    const QStringList order = firstArguments(gui);
    // Plain and Inner go first, in that order; after them come the loader and main, in either
    // order.
    QCOMPARE(order.mid(0, 2), QStringList({"Table.Plain", "Table.Inner"}));
    QCOMPARE(QSet<QString>(order.begin() + 2, order.end()), QSet<QString>({"Table", "Main"}));
    // Only the two described plug-ins raise pluginUnloaded, and none is handed back to its loader.
    QCOMPARE(unloaded.count(), 2);
    QStringList ids = d()->pluginsById.keys();
    ids.sort();
    QCOMPARE(ids, QStringList({"__VeskPluginCore", "__VeskPluginGui", "__VeskPluginRoster"}));
    QCOMPARE(m_events->filter(QStringLiteral("give back")), QStringList());
    QCOMPARE(main.unloadCount, 1);
    gui.leaveTable();
    roster.leaveTable();
}

void TestPluginLoading::unloadAllPluginsLogsAccountsOutFirst()
{
    VeskProfileFixture profile;
    VeskTestProtocol main(QStringLiteral("Main"));
    main.addPresenceType(QStringLiteral("available.png"), VeskPresence::Available);
    main.addPresenceType(QStringLiteral("unavailable.png"), VeskPresence::Unavailable);
    main.enterTable();
    d()->protocolRegister(&main);
    // Bob is logged in on protocol Main, so shutdown has a live account to log out.
    VeskAccountConnection *bob = VeskAccountManager::getInstance()->createAccount(
        QStringLiteral("Bob"), QStringLiteral("bob"), QStringLiteral("secret"), true, &main,
        main.createPresenceWithFlag(VeskPresence::Available, QString()), {});
    QVERIFY(bob);
    bob->setPresence(VeskPresence::Available, QString());
    main.accountLoggedIn(bob);
    QVERIFY(bob->isLoggedIn());
    main.calls.clear();
    QStringList registeredWhen;
    // Records each protocol call made while "main" is still registered; the map key is the name in
    // lower case.
    main.reaction = [&](const QString &call, VeskAccountConnection *) {
        if (d()->protocols.contains(QStringLiteral("main")))
            registeredWhen.append(call);
    };
    // Only the internal plug-ins stay to hear the end.
    m_watcher->leaveTable();
    VeskBusRecorder gui(QStringLiteral("__VeskPluginGui"));
    gui.enterTable();
    QVERIFY(gui.connectTo(QStringLiteral("__VeskPluginCore"), QStringLiteral("plugin_unloaded")));
    QVERIFY(gui.connectTo(QStringLiteral("__VeskPluginCore"), QStringLiteral("protocol_unloaded"), true));

    d()->unloadAllPlugins();

    // Logged out, and told of the drop, while the protocol was still registered.
    QCOMPARE(registeredWhen, QStringList({"changePresence", "socketDisconnected"}));
    QVERIFY(!d()->protocols.contains(QStringLiteral("main")));
    // The "protocol_unloaded" call, received as "/2", comes before "plugin_unloaded", and both
    // carry "Main".
    QCOMPARE(gui.order(), QStringList({"__VeskPluginGui/2", "__VeskPluginGui"}));
    QCOMPARE(firstArguments(gui), QStringList({"Main", "Main"}));
    gui.leaveTable();
}

VESK_TEST_MAIN(TestPluginLoading)
#include "tst_pluginloading.moc"
