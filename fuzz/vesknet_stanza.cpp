// Home-network stanzas through the plug-in's dispatcher, as decoded from the stream: an
// input is one stanza, or a "batch" element whose children are fed in order (a request's
// reply after the stanza that made it, a join before a leave). Only the chat-room and
// notice names are fed ("p", "m", "iq"): the others may ask the user in a box, which this
// program without widgets cannot show.
#include "veskfuzz.h"

#include "veskaccountconnection.h"
#include "vesknetfixture.h"
#include "veskprotocolplugin.h"
#include "veskxmlnode.h"

namespace {

class StanzaPlugin : public VeskProtocolPlugin
{
public:
    using VeskProtocolPlugin::onNode;
};

struct World
{
    StanzaPlugin *plugin = new StanzaPlugin;
    VeskNetFixture fixture {plugin, false};
    VeskAccountConnection *account =
        fixture.addAccount(QStringLiteral("alice"), QStringLiteral("secret"), QStringLiteral("Home"));
};

bool fed(const VeskXmlNode &node)
{
    const QString name = node.name();
    return name == QLatin1String("p") || name == QLatin1String("m") || name == QLatin1String("iq");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    vesk_fuzzInit();
    static World *world = new World;
    VeskXmlNode root;
    if (!root.setContent(vesk_fuzzBytes(data, size)))
        return 0;
    QList<VeskXmlNode> stanzas;
    if (root.name() == QLatin1String("batch"))
        stanzas = root.getChildNodes();
    else
        stanzas.append(root);
    for (const VeskXmlNode &stanza : qAsConst(stanzas)) {
        if (!stanza.isNull() && fed(stanza))
            world->plugin->onNode(stanza, world->account);
    }
    return 0;
}
