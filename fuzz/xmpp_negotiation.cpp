// What an XMPP server says during and after the negotiation. Every input goes twice through
// the SASL DIGEST-MD5 challenge parser and the response built from it (raw, and as the
// Base64 text of a challenge element), and once as the body of a server stream through the
// plug-in's stream parser and dispatcher on one account, from a fresh stream each time.
// An "id" of "*" is replaced by an id the plug-in issued for the server, so results reach
// their handlers. Requests for the user's authorization are not fed: they ask in a window,
// which this program without widgets cannot show.
#include "veskfuzz.h"

#include "veskaccountconnection.h"
#include "veskaccountmanager.h"
#include "veskbusrecorder.h"
#include "veskconstrange.h"
#include "veskpluginmanager.h"
#include "veskpluginmanager_p.h"
#include "veskprofilefixture.h"
#include "veskroster.h"
#include "veskxmppplugin.h"
#include "veskxmppsasl.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

namespace {

void negotiate(const QByteArray &decoded)
{
    const VeskXmppSasl::Directives directives = VeskXmppSasl::parseChallenge(decoded);
    if (directives.size() > VeskXmppSasl::MaxDirectives)
        __builtin_trap();
    VeskXmppSasl::offersAuth(directives);
    VeskXmppSasl::Credentials credentials;
    credentials.username = VeskXmppSasl::value(directives, "username");
    credentials.realm = VeskXmppSasl::value(directives, "realm");
    credentials.nonce = VeskXmppSasl::value(directives, "nonce");
    credentials.cnonce = "00112233445566778899aabbccddeeff";
    credentials.digestUri = "xmpp/example.org";
    VeskXmppSasl::responseText(credentials);
    VeskXmppSasl::rspauthValue(credentials);
}

class FuzzedPlugin : public VeskXmppPlugin
{
public:
    using VeskXmlProtocol::reset;

protected:
    void onNode(const VeskXmlNode &node, VeskAccountConnection *connection) override
    {
        if (node.name() == QLatin1String("presence")
            && node.getAttribute(QStringLiteral("type")) == QLatin1String("subscribe"))
            return;
        VeskXmlNode stanza = node;
        if (stanza.getAttribute(QStringLiteral("id")) == QLatin1String("*"))
            stanza.setAttribute(QStringLiteral("id"), makeStanzaId(connection, QStringLiteral("fuzz")));
        VeskXmppPlugin::onNode(stanza, connection);
    }
};

struct World
{
    VeskProfileFixture profile;
    VeskRoster *roster = VeskRoster::getInstance();
    VeskBusRecorder gui {QStringLiteral("__VeskPluginGui")};
    FuzzedPlugin *plugin = new FuzzedPlugin;
    VeskAccountConnection *account = nullptr;

    World()
    {
        gui.enterTable();
        gui.signalRegister(QStringLiteral("context_menu_requested"), {VeskArg::Pointer, VeskArg::Int, VeskArg::Int});
        VeskPluginManagerPrivate *manager = VeskPluginManager::getInstance()->d;
        manager->pluginsById.insert(plugin->getPluginId(), plugin);
        plugin->load();
        manager->protocolRegister(plugin);
        QList<VeskField> fields;
        for (VeskField field : vesk_constRange(plugin->getAccountSettings())) {
            field = field.deepCopy();
            if (field.getId() == QLatin1String("allow_plain"))
                field.setChecked(true);
            fields << field;
        }
        account = VeskAccountManager::getInstance()->createAccount(
            QStringLiteral("me@example.org"), QStringLiteral("me@example.org"), QStringLiteral("secret"), true, plugin,
            VeskPresence(), fields);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    vesk_fuzzInit();
    static World *world = new World;
    const QByteArray bytes = vesk_fuzzBytes(data, size);
    negotiate(bytes);
    negotiate(QByteArray::fromBase64(bytes));

    // A stream of its own: nothing of the previous input is kept.
    world->plugin->socketDisconnected(world->account);
    world->plugin->reset(world->account);
    world->plugin->socketReadyRead(world->account,
                                   "<?xml version='1.0'?><stream:stream xmlns='jabber:client' "
                                   "xmlns:stream='http://etherx.jabber.org/streams' from='example.org' id='f1' "
                                   "version='1.0'>");
    world->plugin->socketReadyRead(world->account, bytes);
    world->gui.log->clear();
    return 0;
}
