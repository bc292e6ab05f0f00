/*
 * Sets up, for one test, the XMPP plug-in library loaded the way the application loads it, a
 * recorder entered under the GUI plug-in's name, a profile of its own and the roster singleton.
 * The constructor loads the library and, only when that yields a protocol, starts listeners on
 * five of its signals, which nodes() and count() read back. addAccount fills copies of the
 * protocol's account settings with the loopback host, the given port and any check-box values. The
 * destructor releases the listeners, then the library, then the account manager, the roster and
 * the recorder's table entry.
 */
#pragma once

#include "veskaccountconnection.h"
#include "veskaccountmanager.h"
#include "veskaccountmanager_p.h"
#include "veskbuslisteners.h"
#include "veskbusrecorder.h"
#include "veskconstrange.h"
#include "veskpluginlibrary.h"
#include "veskprofilefixture.h"
#include "veskprotocol.h"
#include "veskroster.h"
#include "veskxmlnode.h"

#include <memory>

// The XMPP plug-in library loaded as the application loads it, beside a recorder standing
// for the GUI plug-in, in a profile of its own; accounts are made through the account
// manager with the server's loopback address and port in their settings.
class XmppWorld
{
public:
    explicit XmppWorld(bool withGui = true)
        : roster(VeskRoster::getInstance())
        , gui(QStringLiteral("__VeskPluginGui"))
    {
        gui.enterTable();
        // The recorder enters the table either way; withGui only decides whether it offers the
        // context_menu_requested signal.
        if (withGui) {
            gui.signalRegister(QStringLiteral("context_menu_requested"),
                               {VeskArg::Pointer, VeskArg::Int, VeskArg::Int});
        }
        // The library path comes from the VESK_XMPP_PLUGIN build definition.
        library = std::make_unique<VeskPluginLibrary>(QStringLiteral(VESK_XMPP_PLUGIN));
        loaded = library->load();
        // If loading fails or the plug-in is not a VeskProtocol, listeners stays null and loaded
        // tells the test.
        if (protocol()) {
            listeners = std::make_unique<VeskBusListeners>(protocol()->getPluginId());
            listeners->listen({QStringLiteral("account_logged_in"), QStringLiteral("account_resource_changed"),
                               QStringLiteral("account_authorization_error"), QStringLiteral("xml_protocol_on_node"),
                               QStringLiteral("xml_protocol_node_sent")});
        }
    }

    ~XmppWorld()
    {
        // Listeners are released while the plug-in is still loaded, before the library is
        // unloaded.
        listeners.reset();
        library.reset();
        delete VeskAccountManagerPrivate::amInstance;
        roster->unload();
        delete roster;
        gui.leaveTable();
    }

    // dynamic_cast yields null when the library's plug-in is not a VeskProtocol.
    VeskProtocol *protocol() const { return dynamic_cast<VeskProtocol *>(library->plugin()); }

    VeskAccountConnection *addAccount(const QString &uid, const QString &password, quint16 port,
                                      const QMap<QString, QVariant> &settings = {})
    {
        QList<VeskField> fields;
        for (VeskField field : vesk_constRange(protocol()->getAccountSettings())) {
            // Each field is deep-copied, so setting host, port or checks never touches the
            // protocol's own templates.
            field = field.deepCopy();
            if (field.getId() == QLatin1String("host"))
                field.setText(QStringLiteral("127.0.0.1"));
            if (field.getId() == QLatin1String("port"))
                field.setIntValue(port);
            // Values go through toBool, so only the checked state is set; a key that matches no
            // field id has no effect.
            if (settings.contains(field.getId()))
                field.setChecked(settings.value(field.getId()).toBool());
            fields << field;
        }
        // The protocol builds the Available presence the account starts with.
        const VeskPresence available = protocol()->createPresenceWithFlag(VeskPresence::Available, QString());
        return VeskAccountManager::getInstance()->createAccount(uid, uid, password, true, protocol(), available,
                                                                fields);
    }

    // The elements the plug-in wrote ("sent") or received ("on_node"), serialised.
    QStringList nodes(const QString &signal) const
    {
        QStringList found;
        // Each recorded call carries the XML node as its second argument; results keep the order
        // of the calls.
        for (const VeskBusRecorder::Call &call : vesk_constRange(listeners->calls(signal)))
            found << call.args.value(1).toXmlNode().toString();
        return found;
    }
    int count(const QString &signal) const { return listeners->calls(signal).size(); }

    VeskProfileFixture profile;
    VeskRoster *roster;
    VeskBusRecorder gui;
    std::unique_ptr<VeskPluginLibrary> library;
    std::unique_ptr<VeskBusListeners> listeners;
    bool loaded = false;
};
