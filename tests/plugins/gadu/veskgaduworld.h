#pragma once

// The Gadu-Gadu protocol object in a test's own process, beside the scripted server.
#include "veskaccountconnection.h"
#include "veskaccountmanager.h"
#include "veskaccountmanager_p.h"
#include "veskbuddycontact.h"
#include "veskbusrecorder.h"
#include "veskconstrange.h"
#include "veskgaduprotocolnew.h"
#include "veskgaduserver.h"
#include "veskpluginmanager.h"
#include "veskpluginmanager_p.h"
#include "veskprofilefixture.h"
#include "veskroster.h"
#include "veskservice.h"
#include "vesksettingsmanager.h"

#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>

namespace gaduworld {

inline const QString gadu = QStringLiteral("gadu");
inline const quint32 ownUin = 4242;
inline const QByteArray password = "sekret \xc5\xbc"; // UTF-8 on the wire

// An account of a Gadu-Gadu protocol (the object here or the plug-in library's) pointed at a
// server, offline until its presence is set.
inline VeskAccountConnection *addGaduAccount(VeskProtocol *protocol, int serverPort, quint32 uin,
                                             const QByteArray &pass, bool manual = true,
                                             const QString &host = QStringLiteral("127.0.0.1"))
{
    QList<VeskField> settings = protocol->getAccountSettings();
    for (VeskField &field : settings) {
        field = field.deepCopy();
        if (field.getId() == QLatin1String("gg_specify_server"))
            field.setChecked(manual);
        else if (field.getId() == QLatin1String("gg_server_address"))
            field.setText(host);
        else if (field.getId() == QLatin1String("gg_server_port"))
            field.setIntValue(serverPort);
    }
    const VeskPresence offline = protocol->createPresenceWithFlag(VeskPresence::Unavailable, QString());
    return VeskAccountManager::getInstance()->createAccount(QString::number(uin), QString::number(uin),
                                                            QString::fromUtf8(pass), true, protocol, offline, settings);
}

// The protocol object set up as the plug-in manager sets it up, beside a recorder standing
// for the GUI plug-in and a listener on the protocol's and the core's signals.
class World
{
public:
    // The real GUI plug-in's world in place of the recorder: made by realGui inside the
    // profile once the roster exists and before the protocol loads, so the GUI plug-in hears
    // of it as in the application; deleted before anything else.
    using GuiWorld = std::shared_ptr<void>;
    using GuiMaker = std::function<GuiWorld(VeskProfileFixture &profile)>;

    World()
        : World(GuiMaker())
    { }
    explicit World(const GuiMaker &realGui)
        : roster(VeskRoster::getInstance())
        , gui(QStringLiteral("__VeskPluginGui"), log)
        , listener(QStringLiteral("listener"), log)
        , loggedIn(QStringLiteral("loggedIn"))
        , authErrors(QStringLiteral("authErrors"))
        , protocol(new VeskGaduProtocolNew)
    {
        if (realGui) {
            realGuiWorld = realGui(profile);
        } else {
            gui.enterTable();
            gui.signalRegister(QStringLiteral("context_menu_requested"),
                               {VeskArg::Pointer, VeskArg::Int, VeskArg::Int});
            gui.signalRegister(QStringLiteral("transfer_manager_stopped"), {VeskArg::String});
        }
        listener.enterTable();
        server.addAccount(ownUin, password);
        // Nothing asks the network's real HTTP interface: a closed local port answers.
        VeskSettingsManager::getInstance()->writeGlobalSetting(VeskField::lineEdit(
            QString(), QStringLiteral("gadu_api_url"), QStringLiteral("http://127.0.0.1:9"), 32767));
        const bool listening = server.listen();
        Q_ASSERT(listening);
        Q_UNUSED(listening);
        VeskPluginManagerPrivate *manager = VeskPluginManager::getInstance()->d;
        manager->pluginsById.insert(protocol->getPluginId(), protocol);
        protocol->load();
        manager->protocolRegister(protocol);
        if (realGuiWorld) {
            // What the manager announces of a plug-in it loaded: the GUI plug-in takes up the
            // transfer signals of one that offers "transfers", named here when the protocol
            // does not name it itself.
            QList<VeskService> services = protocol->getProvidedServices();
            const auto transfers = std::find_if(services.cbegin(), services.cend(), [](const VeskService &service) {
                return service.getService() == QLatin1String("transfers");
            });
            if (transfers == services.cend())
                services.append(VeskService(QStringLiteral("transfers"), QStringLiteral("transfers"), QString(),
                                            QString(), VeskPluginAction()));
            manager->emitCoreSignal(
                QStringLiteral("plugin_loaded"),
                {VeskArg(protocol->getPluginId()), VeskArg(services), VeskArg(protocol->getRegisteredSignals())});
        }
        loggedIn.enterTable();
        authErrors.enterTable();
        loggedIn.connectTo(gadu, QStringLiteral("account_logged_in"));
        authErrors.connectTo(gadu, QStringLiteral("account_authorization_error"));
        listener.connectTo(QStringLiteral("__VeskPluginCore"), QStringLiteral("post_notification"));
    }

    ~World()
    {
        realGuiWorld.reset();
        if (VeskPluginManagerPrivate *manager = VeskPluginManagerPrivate::instance) {
            manager->serviceProviders.remove(QStringLiteral("blocking"));
            manager->protocolUnregister(protocol);
            protocol->unload();
            manager->pluginsById.remove(protocol->getPluginId());
        }
        delete VeskAccountManagerPrivate::amInstance;
        roster->unload();
        delete roster;
        delete protocol;
        authErrors.leaveTable();
        loggedIn.leaveTable();
        listener.leaveTable();
        gui.leaveTable();
    }

    // An account pointed at the kit server, offline until its presence is set.
    VeskAccountConnection *addAccount(quint32 uin = ownUin, const QByteArray &pass = password, bool manual = true,
                                      const QString &host = QStringLiteral("127.0.0.1"), int port = 0)
    {
        return addGaduAccount(protocol, port ? port : server.port(), uin, pass, manual, host);
    }

    // Logs the account in and waits until the server's acceptance has been acted on.
    bool logIn(VeskAccountConnection *account, const QString &description = QString())
    {
        account->setPresence(VeskPresence::Available, description);
        return QTest::qWaitFor([&] { return account->isLoggedIn(); }, 5000);
    }

    QStringList notificationTexts() const
    {
        QStringList texts;
        for (const VeskBusRecorder::Call &call : qAsConst(*log)) {
            if (call.ownerId == QLatin1String("__VeskPluginCore") && call.args.size() > 2)
                texts << call.args.at(2).toString();
        }
        return texts;
    }

    // The frames of one type a connection sent.
    QList<QByteArray> payloads(int connection, quint32 type) const
    {
        QList<QByteArray> out;
        for (const VeskGaduServer::Frame &frame : vesk_constRange(server.frames(connection))) {
            if (frame.type == type)
                out << frame.payload;
        }
        return out;
    }

    // The connection of the latest login.
    int conn() const { return server.logins().isEmpty() ? -1 : server.logins().constLast().connection; }

    VeskBuddyContact contact(VeskAccountConnection *account, const QString &id) const
    {
        return VeskBuddyContact(roster->getContactById(id, account));
    }

    std::shared_ptr<VeskBusRecorder::Log> log = std::make_shared<VeskBusRecorder::Log>();
    VeskProfileFixture profile;
    VeskRoster *roster;
    VeskBusRecorder gui;
    VeskBusRecorder listener;
    VeskBusRecorder loggedIn;
    VeskBusRecorder authErrors;
    VeskGaduServer server;
    VeskGaduProtocolNew *protocol;
    GuiWorld realGuiWorld;
};

} // namespace gaduworld
