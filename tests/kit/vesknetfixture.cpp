/*
 * Sets up the plug-in's test world in the constructors and takes it down in the destructor. setUp
 * starts veskd on a loopback port, points the plug-in at that port, enters the plug-in in the
 * plug-in manager's table, loads it and then registers it as a protocol, in that order. Accounts
 * made through addAccount exist both on veskd and in the account manager; connect and disable then
 * act on them through presence and the account manager.
 */
#include "vesknetfixture.h"

#include "veskaccountconnection.h"
#include "veskaccountmanager.h"
#include "veskaccountmanager_p.h"
#include "veskpluginmanager.h"
#include "veskpluginmanager_p.h"
#include "veskprotocolplugin.h"
#include "veskroster.h"

VeskNetFixture::VeskNetFixture(VeskProtocolPlugin *plugin, bool withGui)
    : m_roster(VeskRoster::getInstance())
    , m_gui(QStringLiteral("__VeskPluginGui"))
    , m_plugin(plugin ? plugin : VeskProtocolPlugin::getInstance())
{
    // The recorder's table and its two signals are in place before the plug-in is loaded and
    // registered.
    setUp(withGui);
}

VeskNetFixture::VeskNetFixture(VeskProtocolPlugin *plugin, const GuiMaker &realGui)
    : m_roster(VeskRoster::getInstance())
    , m_gui(QStringLiteral("__VeskPluginGui"))
    , m_plugin(plugin ? plugin : VeskProtocolPlugin::getInstance())
{
    // m_profile is declared before every other member, so it already exists when realGui receives
    // it, and the GUI world exists before setUp registers the protocol.
    m_realGui = realGui(m_profile);
    setUp(false);
}

void VeskNetFixture::setUp(bool withRecorder)
{
    if (withRecorder) {
        m_gui.enterTable();
        m_gui.signalRegister(QStringLiteral("context_menu_requested"), {VeskArg::Pointer, VeskArg::Int, VeskArg::Int});
        m_gui.signalRegister(QStringLiteral("chat_window_created"), {VeskArg::Pointer});
    }
    // A failed listen is only asserted; in a build without assertions the plug-in still gets
    // whatever port() returns.
    const bool listening = m_server.listen();
    Q_ASSERT(listening);
    Q_UNUSED(listening);
    m_plugin->setCustomHostAndPort(QStringLiteral("127.0.0.1"), m_server.port());

    VeskPluginManagerPrivate *manager = VeskPluginManager::getInstance()->d;
    // The plug-in must be in pluginsById before load and protocolRegister run.
    manager->pluginsById.insert(m_plugin->getPluginId(), m_plugin);
    m_loaded = m_plugin->load();
    manager->protocolRegister(m_plugin);
}

VeskNetFixture::~VeskNetFixture()
{
    // The GUI world goes first, while the plug-in, roster and account manager still exist.
    m_realGui.reset();
    // Unregistering and unloading happen only while the plug-in manager's private instance still
    // exists; the plug-in itself is deleted in either case.
    if (VeskPluginManagerPrivate *manager = VeskPluginManagerPrivate::instance) {
        manager->protocolUnregister(m_plugin);
        m_plugin->unload();
        manager->pluginsById.remove(m_plugin->getPluginId());
    }
    delete VeskAccountManagerPrivate::amInstance;
    m_roster->unload();
    delete m_roster;
    delete m_plugin;
    m_gui.leaveTable();
}

VeskAccountConnection *vesk_addVeskdAccount(Veskd &server, VeskProtocolPlugin *plugin, const QString &uid,
                                            const QString &password, const QString &resource)
{
    server.addAccount(plugin->toFullId(uid), password);
    // The resource goes into a copy of the plug-in's first account setting, and that copy becomes
    // the new account's only form field.
    VeskField resourceField = plugin->getAccountSettings().value(0).deepCopy();
    resourceField.setSelectedId(resource);
    const VeskPresence available = plugin->createPresenceWithFlag(VeskPresence::Available, QString());
    return VeskAccountManager::getInstance()->createAccount(uid, uid, password, true, plugin, available,
                                                            {resourceField});
}

VeskAccountConnection *VeskNetFixture::addAccount(const QString &uid, const QString &password, const QString &resource)
{
    return vesk_addVeskdAccount(m_server, m_plugin, uid, password, resource);
}

void VeskNetFixture::connect(VeskAccountConnection *account)
{
    account->setPresence(VeskPresence::Available, QString());
}

void VeskNetFixture::disable(VeskAccountConnection *account)
{
    VeskAccountManager::getInstance()->disableAccount(account->getUid(), account->getProtocolName());
}
