#include "vesktest.h"

#include "veskaccountmanager_p.h"
#include "veskbusrecorder.h"
#include "veskgaduprotocolnew.h"
#include "veskplugin.h"
#include "veskpluginlibrary.h"
#include "veskpluginmanager.h"
#include "veskpluginmanager_p.h"
#include "veskprofilefixture.h"
#include "veskprotocol.h"
#include "veskroster.h"

#include <QScopeGuard>

#include <memory>

namespace {

const QStringList transferSignals {
    QStringLiteral("transfer_manager_start"), QStringLiteral("transfer_manager_set_total_size"),
    QStringLiteral("transfer_manager_set_current_size"), QStringLiteral("transfer_manager_set_current_file"),
    QStringLiteral("transfer_manager_set_status")};

// A loaded profile with the roster and, when asked, a recorder standing for the GUI
// plug-in with the two signals the Gadu-Gadu plug-in listens to.
class Host
{
public:
    explicit Host(bool withGui)
        : roster(VeskRoster::getInstance())
        , gui(QStringLiteral("__VeskPluginGui"))
    {
        if (!withGui)
            return;
        gui.enterTable();
        gui.signalRegister(QStringLiteral("context_menu_requested"), {VeskArg::Pointer, VeskArg::Int, VeskArg::Int});
        gui.signalRegister(QStringLiteral("transfer_manager_stopped"), {VeskArg::String});
        inTable = true;
    }

    ~Host()
    {
        delete VeskAccountManagerPrivate::amInstance;
        roster->unload();
        delete roster;
        if (inTable)
            gui.leaveTable();
    }

    VeskProfileFixture profile;
    VeskRoster *roster;
    VeskBusRecorder gui;
    bool inTable = false;
};

} // namespace

class TestGaduPlugin : public QObject
{
    Q_OBJECT

private slots:
    void loadsWithGuiAndPeerToPeerCore();
    void needsThePeerToPeerCoreDescription();
    void loadResult_data();
    void loadResult();
    void identity();
};

void TestGaduPlugin::loadsWithGuiAndPeerToPeerCore()
{
    Host host(true);
    VeskPluginLibrary core(QStringLiteral(VESK_KIT_P2PCORE));
    VeskPluginLibrary gadu(QStringLiteral(VESK_GADU_PLUGIN));
    QVERIFY(core.load());
    QVERIFY(gadu.load());
    VeskPlugin *plugin = gadu.plugin();
    QVERIFY(plugin);
    QCOMPARE(plugin->name(), QStringLiteral("gadu"));
    QCOMPARE(plugin->getPluginDeps(), QStringList {QStringLiteral("P2PCore")});
    for (const QString &name : transferSignals)
        QVERIFY2(plugin->getRegisteredSignals().contains(name), qPrintable(name));
    QVERIFY(VeskPluginManager::getInstance()->getRegisteredProtocolNames().contains(QStringLiteral("gadu")));
    gadu.unload();
    QVERIFY(!VeskPluginManager::getInstance()->getRegisteredProtocolNames().contains(QStringLiteral("gadu")));
}

void TestGaduPlugin::needsThePeerToPeerCoreDescription()
{
    Host host(true);
    VeskPluginLibrary gadu(QStringLiteral(VESK_GADU_PLUGIN));
    QVERIFY(!gadu.load());
    QVERIFY(!gadu.plugin());
}

void TestGaduPlugin::loadResult_data()
{
    QTest::addColumn<bool>("withGui");
    QTest::addColumn<bool>("withCore");
    QTest::addColumn<bool>("loaded");
    QTest::newRow("both") << true << true << true;
    QTest::newRow("no GUI") << false << true << false;
    QTest::newRow("no core") << true << false << false;
}

// The object's own load, as the manager calls it: a missing owner makes it false, and the
// transfer signals are registered whatever failed.
void TestGaduPlugin::loadResult()
{
    QFETCH(bool, withGui);
    QFETCH(bool, withCore);
    QFETCH(bool, loaded);
    Host host(withGui);
    // Stands for the peer-to-peer core under the id the standard loader gives it.
    VeskBusRecorder core(QStringLiteral("VeskPluginLoader.P2PCore"));
    VeskPluginManagerPrivate *manager = VeskPluginManager::getInstance()->d;
    if (withCore) {
        core.enterTable();
        core.signalRegister(QStringLiteral("p2p_assigned_address"),
                            {VeskArg::String, VeskArg::String, VeskArg::Int, VeskArg::String, VeskArg::Int});
    }
    auto protocol = std::make_unique<VeskGaduProtocolNew>();
    manager->pluginsById.insert(protocol->getPluginId(), protocol.get());
    const auto cleanup = qScopeGuard([&] {
        protocol->unload();
        manager->pluginsById.remove(protocol->getPluginId());
        if (withCore)
            core.leaveTable();
    });
    QCOMPARE(protocol->load(), loaded);
    for (const QString &name : transferSignals)
        QVERIFY2(protocol->getRegisteredSignals().contains(name), qPrintable(name));
}

void TestGaduPlugin::identity()
{
    Host host(false);
    VeskGaduProtocolNew protocol;
    QCOMPARE(protocol.icon(0), QStringLiteral(":/gadu_icon.png"));
    QCOMPARE(protocol.icon(2), QStringLiteral(":/gadu_icon_big.png"));
    QCOMPARE(protocol.protocolFeatures(), 17);
    QCOMPARE(protocol.pingInterval(), 45u);
    QCOMPARE(protocol.getProtocolUrl(), QStringLiteral("gg"));
    QCOMPARE(protocol.maxDescriptionLength(), 255);
    QStringList ids;
    for (const VeskField &field : protocol.getAccountSettings())
        ids << field.getId();
    QCOMPARE(ids,
             (QStringList {"wait_for_ack", "private_status", "maximum_picture_size", "gg_specify_server",
                           "gg_server_address", "gg_server_port", "gg_show_live", "gg_show_blog",
                           "auto_accept_conference_in_roster", "gg_auto_export_roster", "link_censure",
                           "multilogon_status", "overwrite_birthday", "show_multi_message"}));
    QVERIFY(protocol.getAccountSettings().at(6).getLabel().endsWith(QLatin1Char(' ')));
    QCOMPARE(protocol.createPresenceWithId(QStringLiteral("chat"), QString()).getPriority(), 9u);
    QCOMPARE(protocol.createPresenceWithId(QStringLiteral("dnd"), QString()).getPriority(), 3u);
}

VESK_TEST_MAIN(TestGaduPlugin)
#include "tst_gaduplugin.moc"
