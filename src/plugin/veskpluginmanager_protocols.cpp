// Registering and unregistering protocols with VeskPluginManagerPrivate.
#include "veskpluginmanager_p.h"

#include "veskplugin_p.h"
#include "veskprotocol.h"
#include "veskprotocol_p.h"
#include "vesksettingsmanager.h"
#include "vesksettingsmanager_p.h"

namespace {
// Accounts: the account manager reads the protocol's account files here and enables the
// enabled ones, each announced with "account_enabled". Filled in with the account manager.
void readProtocolAccounts(const QString &name)
{
    Q_UNUSED(name)
}

// Accounts: for each loaded connection of the protocol, in the account manager's order,
// write its file, announce "account_disabled", update the main account and delete it;
// the protocol then leaves the account manager's tables. Filled in with the account manager.
void closeProtocolAccounts(const QString &name)
{
    Q_UNUSED(name)
}

VeskSettingsManagerPrivate *settingsStore()
{
    VeskSettingsManager::getInstance();
    return VeskSettingsManagerPrivate::settingsMgrPrivInstance;
}
} // namespace

void VeskPluginManagerPrivate::protocolRegister(VeskProtocol *protocol)
{
    if (!protocol)
        return;
    const QString name = protocol->name().toLower();
    if (protocols.contains(name))
        return;

    const bool xml = protocol->isXmlProtocol();
    const QList<VeskProtocolPrivate::BusSignal> busSignals = VeskProtocolPrivate::busSignals(xml);
    for (const VeskProtocolPrivate::BusSignal &busSignal : busSignals)
        signalRegister(protocol, busSignal.first, busSignal.second);
    const QString protocolId = protocol->getPluginId();
    if (xml && protocol->d->xmlNodeReceiver) {
        slotConnect(protocolId, QStringLiteral("xml_protocol_on_node"), protocolId, protocol->d->xmlNodeReceiver);
    }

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
    protocol->setProtocolPrefs(settingsStore()->readProtocolSettings(name, protocol->getProtocolSettings()));
    readProtocolAccounts(name);
    emitCoreSignal(QStringLiteral("protocol_loaded"),
                   {VeskArg(protocol->name()), VeskArg(static_cast<VeskPlugin *>(protocol))});
}

void VeskPluginManagerPrivate::protocolUnregister(VeskProtocol *protocol)
{
    if (!protocol)
        return;
    const QString name = protocol->name().toLower();
    protocols.remove(name);
    closeProtocolAccounts(name);
    settingsStore()->writeProtocolSettings(protocol->name(), protocol->getProtocolSettings());
    emitCoreSignal(QStringLiteral("protocol_unloaded"), {VeskArg(protocol->getPluginId()), VeskArg(protocol->name())});
}
