// Registering and unregistering protocols with VeskPluginManagerPrivate, and the presences
// of their accounts around a suspend of the computer.
#include "veskpluginmanager_p.h"

#include "veskaccountconnection.h"
#include "veskaccountinfo.h"
#include "veskaccountmanager.h"
#include "veskaccountmanager_p.h"
#include "veskplugin_p.h"
#include "veskprotocol.h"
#include "veskprotocol_p.h"
#include "vesksettingsmanager.h"
#include "vesksettingsmanager_p.h"

// Registers the protocol under its lower-cased name. The bus signals come first, then the node
// receiver of an XML protocol, then the services that loaded plug-ins already offer. Only after
// the protocol is inserted are its stored settings and accounts read, and "protocol_loaded" is
// announced last.
void VeskPluginManagerPrivate::protocolRegister(VeskProtocol *protocol)
{
    if (!protocol)
        return;
    const QString name = protocol->name().toLower();
    // A second protocol whose name matches in any letter case is ignored, and none of the steps
    // below run for it.
    if (protocols.contains(name))
        return;

    const bool xml = protocol->isXmlProtocol();
    // The set of bus signals depends on whether the protocol is an XML one; each pair is
    // registered as owned by this protocol.
    const QList<VeskProtocolPrivate::BusSignal> busSignals = VeskProtocolPrivate::busSignals(xml);
    for (const VeskProtocolPrivate::BusSignal &busSignal : busSignals)
        signalRegister(protocol, busSignal.first, busSignal.second);
    const QString protocolId = protocol->getPluginId();
    if (xml && protocol->d->xmlNodeReceiver) {
        slotConnect(protocolId, QStringLiteral("xml_protocol_on_node"), protocolId, protocol->d->xmlNodeReceiver);
    }

    // Plug-ins loaded before this protocol offered their services while it was absent, so those
    // naming this protocol (compared by exact name) are collected here. Null entries of
    // loadedPlugins are skipped.
    for (auto it = loadedPlugins.cbegin(); it != loadedPlugins.cend(); ++it) {
        if (!it.value())
            continue;
        const QList<VeskService> services = it.value()->getProvidedServices();
        for (const VeskService &service : services) {
            if (service.getProtocol() == protocol->name())
                protocol->addService(service);
        }
    }

    protocols.insert(name, protocol);
    protocol->setProtocolPrefs(
        VeskSettingsManagerPrivate::getInstance()->readProtocolSettings(name, protocol->getProtocolSettings()));
    VeskAccountManager::getInstance()->readProtocolAccounts(name);
    emitCoreSignal(QStringLiteral("protocol_loaded"),
                   {VeskArg(protocol->name()), VeskArg(static_cast<VeskPlugin *>(protocol))});
}

// Removes the protocol's registry entry and all of its accounts, but not the protocol object
// itself. Each connection is written back, announced as disabled and deleted; then its account
// infos are freed and the protocol settings are stored.
void VeskPluginManagerPrivate::protocolUnregister(VeskProtocol *protocol)
{
    if (!protocol)
        return;
    const QString name = protocol->name().toLower();
    VeskAccountManager *accountManager = VeskAccountManager::getInstance();
    // Taken before the next steps drop the protocol's entries from the account manager's maps.
    const QList<VeskAccountConnection *> accounts = accountManager->getAccountsForProtocol(name);
    protocols.remove(name);
    accountManager->d->accounts.remove(name);
    const QList<VeskAccountInfo *> infos = accountManager->d->infos.take(name);
    for (VeskAccountConnection *connection : accounts) {
        connection->writeAccount();
        emitCoreSignal(QStringLiteral("account_disabled"), {VeskArg(connection)});
        accountManager->updateMainAccount();
        delete connection;
    }
    qDeleteAll(infos);
    VeskSettingsManagerPrivate::getInstance()->writeProtocolSettings(protocol->name(), protocol->getProtocolSettings());
    emitCoreSignal(QStringLiteral("protocol_unloaded"), {VeskArg(protocol->getPluginId()), VeskArg(protocol->name())});
}

// Before a suspend: forgets any earlier table, then records the presence of each account still
// logged in and logs that account out, so restoreAccountsPresence can set the same presence again.
void VeskPluginManagerPrivate::storeAccountsPresence()
{
    storedPresences.clear();
    const QList<VeskAccountConnection *> accounts = VeskAccountManager::getInstance()->getLoggedInAccounts();
    for (VeskAccountConnection *connection : accounts) {
        if (!connection->isLoggedIn())
            continue;
        storedPresences.insert(connection, connection->getPresence());
        connection->logoutAccount();
    }
}

void VeskPluginManagerPrivate::restoreAccountsPresence()
{
    // A connection deleted meanwhile has taken itself out of the table, also when a
    // receiver of an earlier account's presence change deletes it during this walk.
    const QList<VeskAccountConnection *> connections = storedPresences.keys();
    for (VeskAccountConnection *connection : connections) {
        const auto stored = storedPresences.constFind(connection);
        if (stored != storedPresences.cend())
            connection->setPresence(stored.value());
    }
    // Cleared after the walk, so a second restore without a new store sets nothing.
    storedPresences.clear();
}
