// Negotiation elements of the video and voice chat plug-in, with any attributes, as the P2P
// core hands them on ("p2p_message"): an input is one element or a "batch" whose children
// come in order (a request before its cancel). A child's "_from" names its sender, else
// bob. Requests from strangers are not refused here, so windows and engines are made too;
// every input ends with the plug-in unloaded, which frees what the input left.
#include "veskfuzz.h"

#include "veskaccountconnection.h"
#include "veskcamera.h"
#include "veskfield.h"
#include "vesknetfixture.h"
#include "veskp2pvideovoip.h"
#include "veskpluginmanager.h"
#include "veskpluginmanager_p.h"
#include "vesksettingsmanager.h"
#include "veskxmlnode.h"

namespace {

class NoCameras : public VeskCameraFinder
{
public:
    QList<VeskCamera *> getCameras() override { return {}; }
};

struct World
{
    VeskNetFixture fixture {nullptr, false};
    VeskAccountConnection *account =
        fixture.addAccount(QStringLiteral("alice"), QStringLiteral("secret"), QStringLiteral("Home"));
    VeskP2PVideoVoip plugin;

    World()
    {
        VeskCameraFactory::setFinderFactory([] { return new NoCameras; });
        VeskSettingsManager::getInstance()->writeGlobalSetting(
            VeskField::checkBox(QString(), QStringLiteral("VideoVoip_deny"), false));
        VeskPluginManager::getInstance()->d->pluginsById.insert(plugin.getPluginId(), &plugin);
        plugin.load();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    vesk_fuzzInit();
    static World *world = new World;
    VeskXmlLimits limits;
    limits.maxSize = 8192;
    VeskXmlNode root;
    if (!root.setContent(vesk_fuzzBytes(data, size), limits))
        return 0;
    QList<VeskXmlNode> elements;
    if (root.name() == QLatin1String("batch"))
        elements = root.getChildNodes();
    else
        elements.append(root);
    for (const VeskXmlNode &element : qAsConst(elements)) {
        if (element.isNull())
            continue;
        QString from = element.getAttribute(QStringLiteral("_from"));
        if (from.isEmpty())
            from = QStringLiteral("bob@vesk.example/Vesk");
        QList<VeskArg> args {VeskArg(element.name()), VeskArg(element), VeskArg(world->account), VeskArg(from)};
        world->plugin.p2pMessageSlot(QStringLiteral("VeskPluginLoader.P2PCore"), args);
    }
    world->plugin.unload();
    world->plugin.load();
    return 0;
}
