#pragma once

#include "veskaccountconnection.h"
#include "veskaccountmanager.h"
#include "veskaccountmanager_p.h"
#include "veskbusrecorder.h"
#include "veskconstrange.h"
#include "veskpluginmanager.h"
#include "veskpluginmanager_p.h"
#include "veskprofilefixture.h"
#include "veskroster.h"
#include "veskxmppplugin.h"

#include <QMap>
#include <QStringList>

// The plug-in class itself, without its library, entered in the plug-in table and loaded in
// a profile of its own as the loader would; what it writes is kept, serialised, in sent.
// Its accounts never connect: stanzas are handed to the dispatcher by the test.
class StanzaPlugin : public VeskXmppPlugin
{
public:
    using VeskProtocol::getSubscriptionWithId;
    using VeskProtocol::resourceTypeExists;
    using VeskXmppPlugin::onNode;

    void writeData(VeskAccountConnection *connection, const VeskXmlNode &node) override
    {
        sent << node.toString();
        maxOutstanding = qMax(maxOutstanding, outstandingVCardRequests(connection));
        VeskXmppPlugin::writeData(connection, node);
    }
    void writeData(VeskAccountConnection *connection, const QByteArray &data, qint64 length) override
    {
        sent << QString::fromUtf8(length < 0 ? data : data.left(int(length)));
        VeskXmppPlugin::writeData(connection, data, length);
    }
    using VeskProtocol::writeData;

    // Stanzas through the stream parser, in a server stream opened on first use.
    void receive(VeskAccountConnection *connection, const QByteArray &stanzas)
    {
        if (!opened.contains(connection)) {
            opened << connection;
            socketReadyRead(connection,
                            "<?xml version='1.0'?><stream:stream xmlns='jabber:client' "
                            "xmlns:stream='http://etherx.jabber.org/streams' from='example.org' "
                            "id='s1' version='1.0'>");
        }
        socketReadyRead(connection, stanzas);
    }

    QList<VeskAccountConnection *> opened;
    QStringList sent;
    // The most contacts' vCard requests that waited for answers at once.
    int maxOutstanding = 0;
};

class XmppStanzaWorld
{
public:
    XmppStanzaWorld()
        : roster(VeskRoster::getInstance())
        , gui(QStringLiteral("__VeskPluginGui"))
    {
        gui.enterTable();
        gui.signalRegister(QStringLiteral("context_menu_requested"), {VeskArg::Pointer, VeskArg::Int, VeskArg::Int});
        VeskPluginManagerPrivate *manager = VeskPluginManager::getInstance()->d;
        manager->pluginsById.insert(plugin.getPluginId(), &plugin);
        loaded = plugin.load();
        manager->protocolRegister(&plugin);
    }

    ~XmppStanzaWorld()
    {
        if (VeskPluginManagerPrivate *manager = VeskPluginManagerPrivate::instance) {
            manager->protocolUnregister(&plugin);
            plugin.unload();
            manager->pluginsById.remove(plugin.getPluginId());
        }
        delete VeskAccountManagerPrivate::amInstance;
        roster->unload();
        delete roster;
        gui.leaveTable();
    }

    VeskAccountConnection *addAccount(const QString &uid, const QString &host = QString())
    {
        return addAccount(uid, QStringLiteral("secret"), host, 5222);
    }

    // An account of the profile, offline until its presence is set; settings are check boxes.
    VeskAccountConnection *addAccount(const QString &uid, const QString &password, const QString &host, quint16 port,
                                      const QMap<QString, bool> &settings = {})
    {
        QList<VeskField> fields;
        for (VeskField field : vesk_constRange(plugin.getAccountSettings())) {
            field = field.deepCopy();
            if (field.getId() == QLatin1String("host"))
                field.setText(host);
            if (field.getId() == QLatin1String("port"))
                field.setIntValue(port);
            if (settings.contains(field.getId()))
                field.setChecked(settings.value(field.getId()));
            fields << field;
        }
        return VeskAccountManager::getInstance()->createAccount(uid, uid, password, true, &plugin, VeskPresence(),
                                                                fields);
    }

    VeskProfileFixture profile;
    VeskRoster *roster;
    VeskBusRecorder gui;
    StanzaPlugin plugin;
    bool loaded = false;
};
