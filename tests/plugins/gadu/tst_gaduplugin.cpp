#include "vesktest.h"

#include "veskaccountmanager_p.h"
#include "veskbusrecorder.h"
#include "veskconstrange.h"
#include "veskgaduprotocolnew.h"
#include "veskgaduworld.h"
#include "veskplugin.h"
#include "veskpluginlibrary.h"
#include "veskpluginmanager.h"
#include "veskpluginmanager_p.h"
#include "veskprofilefixture.h"
#include "veskprotocol.h"
#include "veskroster.h"
#include "veskscriptedmodals.h"
#include "veskservice.h"
#include "vesksettingsmanager.h"

#include <QDir>
#include <QMessageBox>
#include <QScopeGuard>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtEndian>

#include <memory>

namespace {

const QStringList transferSignals {  // clazy:exclude=non-pod-global-static test data; no static initialiser reads it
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
    void unloadDuringTransfer();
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
    for (const VeskField &field : vesk_constRange(protocol.getAccountSettings()))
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

namespace {

template<typename T> QByteArray le(T value)
{
    QByteArray out(int(sizeof(T)), '\0');
    qToLittleEndian<T>(value, out.data());
    return out;
}

} // namespace

// The library unloaded while an incoming file moves (the test plays the sending peer): its
// connection closes, the partial file goes, and nothing of the library is left for the loop,
// which runs on after the library was released.
void TestGaduPlugin::unloadDuringTransfer()
{
    Host host(true);
    const quint32 uin = 5353;
    VeskGaduServer server;
    server.addAccount(uin, "b");
    QVERIFY(server.listen());
    QTemporaryDir downloads;
    VeskSettingsManager *settings = VeskSettingsManager::getInstance();
    settings->writeGlobalSetting(VeskField::dirEdit(QString(), QStringLiteral("download_dir"), downloads.path()));
    settings->writeGlobalSetting(
        VeskField::lineEdit(QString(), QStringLiteral("gadu_api_url"), QStringLiteral("http://127.0.0.1:9"), 32767));
    VeskPluginLibrary core(QStringLiteral(VESK_KIT_P2PCORE));
    VeskPluginLibrary gadu(QStringLiteral(VESK_GADU_PLUGIN));
    QVERIFY(core.load());
    QVERIFY(gadu.load());
    VeskPlugin *plugin = gadu.plugin();
    VeskPluginManagerPrivate *manager = VeskPluginManager::getInstance()->d;
    // The core serves the address requests of plug-ins offering "dc"; one that does not name
    // it itself is announced with it, as the manager announces a loaded plug-in.
    if (!manager->serviceProviders.values(QStringLiteral("dc")).contains(plugin)) {
        const VeskService dc(QStringLiteral("dc"), QStringLiteral("dc"), QString(), QString(), VeskPluginAction());
        manager->emitCoreSignal(QStringLiteral("plugin_loaded"),
                                {VeskArg(plugin->getPluginId()), VeskArg(QList<VeskService>({dc})),
                                 VeskArg(plugin->getRegisteredSignals())});
    }
    VeskBusRecorder progress(QStringLiteral("progress"));
    progress.enterTable();
    const auto leave = qScopeGuard([&] { progress.leaveTable(); });
    QVERIFY(progress.connectTo(plugin->getPluginId(), QStringLiteral("transfer_manager_set_current_size")));
    auto *protocol = dynamic_cast<VeskProtocol *>(plugin);
    QVERIFY(protocol);
    VeskAccountConnection *account = gaduworld::addGaduAccount(protocol, server.port(), uin, "b");
    account->setPresence(VeskPresence::Available, QString());
    QTRY_VERIFY(account->isLoggedIn());
    const int connection = server.logins().constLast().connection;

    VeskScriptedModals modals;
    modals.enqueue(VeskScriptedModals::press(QMessageBox::Yes));
    // An offer of 1 MB from 4242: id, sender, recipient, kind 4, the name in 255 bytes, the
    // size, 20 bytes nobody reads.
    const quint64 id = 0x0203040506070809ULL;
    const quint64 size = 1024 * 1024;
    QByteArray name("big.bin");
    name.resize(255);
    server.inject(connection, 0x20,
                  le(id) + le<quint32>(4242) + le<quint32>(uin) + le<quint32>(4) + name + le(size)
                      + QByteArray(20, '\0'));
    QTRY_COMPARE(modals.seen.size(), 1);
    QTRY_VERIFY(server.frameTypes(connection).contains(0x1f));
    QByteArray info;
    for (const VeskGaduServer::Frame &frame : vesk_constRange(server.frames(connection))) {
        if (frame.type == 0x1f)
            info = frame.payload;
    }
    // "address port" after the peer's number, the kind and the transfer id.
    const int port = info.mid(16).split('\0').value(0).split(' ').value(1).toInt();
    QVERIFY(port > 0);
    QTcpSocket peer;
    peer.connectToHost(QHostAddress::LocalHost, quint16(port));
    QVERIFY(peer.waitForConnected(5000));
    QTRY_VERIFY(peer.bytesAvailable() >= 8);
    QCOMPARE(peer.read(8), le(id));
    peer.write(le(id) + QByteArray(int(size / 2), 'x'));
    QTRY_VERIFY(!progress.log->isEmpty());
    QCOMPARE(QDir(downloads.path()).entryList(QDir::Files), QStringList({QStringLiteral("big.bin.part")}));

    gadu.unload();
    QVERIFY(!gadu.plugin());
    QTRY_COMPARE(peer.state(), QAbstractSocket::UnconnectedState);
    QVERIFY(QDir(downloads.path()).entryList(QDir::Files).isEmpty());
    // The loop runs on without the library: whatever it still held must not be of it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

VESK_TEST_MAIN(TestGaduPlugin)
#include "tst_gaduplugin.moc"
