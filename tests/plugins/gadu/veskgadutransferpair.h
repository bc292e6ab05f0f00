#pragma once

// Two accounts of one protocol object on the scripted server, with the kit's peer-to-peer
// core handing out loopback addresses, and a log of the protocol's transfer signals.
#include "veskgaduworld.h"

#include "veskconstrange.h"
#include "veskgaduaccountsession.h"
#include "veskpluginlibrary.h"
#include "vesksettingsmanager.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtEndian>

#include <memory>
#include <vector>

namespace gaduworld {

inline const quint32 uinB = 5353;

inline QByteArray le32(quint32 value)
{
    QByteArray out(4, '\0');
    qToLittleEndian(value, out.data());
    return out;
}

inline QByteArray randomBytes(int size)
{
    QByteArray out(size, '\0');
    for (char &c : out)
        c = char(QRandomGenerator::global()->bounded(256));
    return out;
}

// The protocol's signals of the transfers window and its address requests, in order.
class Signals
{
public:
    Signals()
    {
        for (const char *signal :
             {"transfer_manager_start", "transfer_manager_set_status", "transfer_manager_set_total_size",
              "transfer_manager_set_current_size", "transfer_manager_set_current_file", "p2p_request_address"}) {
            auto recorder = std::make_unique<VeskBusRecorder>(QString::fromLatin1(signal), log);
            recorder->enterTable();
            recorder->connectTo(gadu, QString::fromLatin1(signal));
            recorders.push_back(std::move(recorder));
        }
    }
    ~Signals()
    {
        for (auto &recorder : recorders)
            recorder->leaveTable();
    }

    QList<QList<VeskArg>> of(const QString &signal) const
    {
        QList<QList<VeskArg>> out;
        for (const VeskBusRecorder::Call &call : qAsConst(*log)) {
            if (call.receiver == signal)
                out.append(call.args);
        }
        return out;
    }
    QList<int> statuses() const
    {
        QList<int> out;
        for (const QList<VeskArg> &args : vesk_constRange(of(QStringLiteral("transfer_manager_set_status"))))
            out.append(args.value(1).toInt());
        return out;
    }
    QList<quint64> steps() const
    {
        QList<quint64> out;
        for (const QList<VeskArg> &args : vesk_constRange(of(QStringLiteral("transfer_manager_set_current_size"))))
            out.append(args.value(1).toUInt64());
        return out;
    }
    QStringList names() const
    {
        QStringList out;
        for (const VeskBusRecorder::Call &call : qAsConst(*log))
            out.append(call.receiver);
        return out;
    }

    std::shared_ptr<VeskBusRecorder::Log> log = std::make_shared<VeskBusRecorder::Log>();
    std::vector<std::unique_ptr<VeskBusRecorder>> recorders;
};

// Two logged-in accounts, A knowing B, and the kit's peer-to-peer core on the bus; B's
// download folder is a temporary one.
class Pair
{
public:
    // realGui: the real GUI plug-in's world in place of the recorder (see World); without
    // bothOnline B stays offline, and the test plays the peer.
    explicit Pair(const World::GuiMaker &realGui = World::GuiMaker(), bool bothOnline = true)
        : world(realGui)
        , core(QStringLiteral(VESK_KIT_P2PCORE))
    {
        world.server.addAccount(uinB, "b");
        VeskPluginManagerPrivate *manager = VeskPluginManager::getInstance()->d;
        manager->serviceProviders.insert(QStringLiteral("dc"), world.protocol);
        coreLoaded = core.load();
        // The core is there now: the protocol connects to its addresses.
        world.protocol->load();
        a = world.addAccount();
        b = world.addAccount(uinB, "b");
        const VeskPresence offline = world.protocol->createPresenceWithFlag(VeskPresence::Unavailable, QString());
        world.roster->addContact(a, QString::number(uinB), QString(), offline, QString(), QString(), {});
        loggedIn = world.logIn(a) && (!bothOnline || world.logIn(b));
        downloads = downloadRoot.filePath(QStringLiteral("downloads"));
        VeskSettingsManager::getInstance()->writeGlobalSetting(
            VeskField::dirEdit(QString(), QStringLiteral("download_dir"), downloads));
    }
    ~Pair()
    {
        VeskPluginManager::getInstance()->d->serviceProviders.remove(QStringLiteral("dc"));
        core.unload();
    }

    void offer(const QString &path)
    {
        QList<VeskArg> args {VeskArg(VeskBuddy(world.contact(a, QString::number(uinB)))), VeskArg(path)};
        world.protocol->sendFileAction(args);
    }
    // The connection index of an account's login on the server.
    int connOf(quint32 uin) const
    {
        for (const VeskGaduServer::Login &login : vesk_constRange(world.server.logins())) {
            if (login.uin == uin)
                return login.connection;
        }
        return -1;
    }

    World world;
    Signals events;
    VeskPluginLibrary core;
    bool coreLoaded = false;
    bool loggedIn = false;
    VeskAccountConnection *a = nullptr;
    VeskAccountConnection *b = nullptr;
    QTemporaryDir downloadRoot;
    QString downloads;
};

inline QByteArray le64(quint64 value)
{
    QByteArray out(8, '\0');
    qToLittleEndian(value, out.data());
    return out;
}

} // namespace gaduworld
