// The peer-to-peer core as its clients meet it on the bus, for tests: "P2PCore" owns
// "p2p_assigned_address" and answers every "p2p_request_address" of a plug-in that offers
// the service "dc" at once, with the loopback address and port 0 in both places.
#include "veskplugin.h"
#include "veskpluginexports.h"
#include "veskpluginmanager.h"
#include "veskservice.h"

namespace {

// Owner id of the plugin_loaded signal that reports each newly loaded plug-in.
const QString corePlugin = QStringLiteral("__VeskPluginCore");

class VeskKitP2PCore : public VeskPlugin
{
public:
    QString name() const override { return QStringLiteral("P2PCore"); }
    QString icon(int) const override { return QString(); }
    QString author() const override { return QStringLiteral("tests"); }
    QString description() const override { return QString(); }
    int version() const override { return 1; }
    QString web() const override { return QString(); }
    QString email() const override { return QString(); }

    bool load() override
    {
        // Five arguments, matching what requested emits: the requester's id, then address and port
        // twice.
        signalRegister(QStringLiteral("p2p_assigned_address"),
                       {VeskArg::String, VeskArg::String, VeskArg::Int, VeskArg::String, VeskArg::Int});
        const bool ok =
            slotConnect(corePlugin, QStringLiteral("plugin_loaded"), static_cast<Slot>(&VeskKitP2PCore::pluginLoaded));
        // Plug-ins that already offer "dc" are found here. Those loaded later are caught by
        // pluginLoaded, so each provider gets connected whenever it loads.
        const QList<VeskPlugin *> providers =
            VeskPluginManager::getInstance()->getPluginsWithService(QStringLiteral("dc"));
        for (VeskPlugin *provider : providers)
            listenTo(provider->getPluginId());
        // Only the plugin_loaded connection decides success; the results of the listenTo
        // connections are not checked.
        return ok;
    }

    void unload() override { signalUnregister(QStringLiteral("p2p_assigned_address")); }

private:
    void listenTo(const QString &id)
    {
        slotConnect(id, QStringLiteral("p2p_request_address"), static_cast<Slot>(&VeskKitP2PCore::requested));
    }

    void pluginLoaded(const QString &, QList<VeskArg> &args)
    {
        // args[0] is the loaded plug-in's id and args[1] its service list; returning on the first
        // "dc" entry connects a plug-in once even if it lists the service twice.
        const QList<VeskService> services = args.value(1).toServiceList();
        for (const VeskService &service : services) {
            if (service.getService() == QLatin1String("dc")) {
                listenTo(args.value(0).toString());
                return;
            }
        }
    }

    void requested(const QString &, QList<VeskArg> &args)
    {
        const QString loopback = QStringLiteral("127.0.0.1");
        // Answers at once, inside the request's own call, echoing args[0] as the first argument so
        // the requester can match the reply; both addresses are loopback with port 0.
        signalEmit(QStringLiteral("p2p_assigned_address"), {args.value(0).toString(), loopback, 0, loopback, 0});
    }
};

} // namespace

VESK_PLUGIN_EXPORTS(VeskKitP2PCore)
