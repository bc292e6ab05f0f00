// Stanzas of the home network into the P2P core's stream receiver, as the main protocol
// hands them on, with a recording client on the six signals the core answers with.
#include "veskfuzz.h"

#include "veskbusrecorder.h"
#include "veskp2pcore.h"
#include "veskpluginmanager.h"
#include "veskpluginmanager_p.h"
#include "veskupnp.h"

#include <cstdlib>

namespace {

struct World
{
    VeskP2PCore core;
    VeskBusRecorder client {QStringLiteral("P2PTestClient")};

    World()
    {
        VeskPluginManager::getInstance()->d->pluginsById.insert(core.getPluginId(), &core);
        core.load();
        // The core's start asks for a router on a thread of its own: it must end before the
        // process does, or it runs on into the exit's teardown.
        std::atexit([] { delete VeskUpnp::existingInstance(); });
        client.enterTable();
        for (const char *signal : {"p2p_incoming", "p2p_message", "p2p_connection_progress", "p2p_connection_failed",
                                   "p2p_connection_established", "p2p_assigned_address"})
            client.connectTo(core.getPluginId(), QString::fromLatin1(signal));
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    vesk_fuzzInit();
    static World *world = new World;
    VeskXmlLimits limits;
    limits.maxSize = 8192;
    VeskXmlNode node;
    if (!node.setContent(vesk_fuzzBytes(data, size), limits))
        return 0;
    QList<VeskArg> args {VeskArg(static_cast<VeskAccountConnection *>(nullptr)), VeskArg(node)};
    world->core.xmlProtocolNodeSlot(QStringLiteral("VeskNet"), args);
    world->client.log->clear();
    return 0;
}
