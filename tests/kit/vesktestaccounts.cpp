/*
 * Registers one test protocol with the plug-in manager per object and adds, disables and
 * re-enables its accounts through the account manager singleton. A file-wide counter of live
 * objects lets only the last destructor delete the shared account manager, after its own protocol
 * is unregistered.
 */
#include "vesktestaccounts.h"

#include "veskaccountconnection.h"
#include "veskaccountmanager.h"
#include "veskaccountmanager_p.h"
#include "veskpluginmanager.h"
#include "veskpluginmanager_p.h"
#include "vesksettingsmanager.h"
#include "vesksettingsmanager_p.h"

namespace {

// Several test protocols share the one account manager: the last to go deletes it.
int liveSets = 0;

} // namespace

VeskTestAccounts::VeskTestAccounts(const QString &protocolName, bool xml)
    : m_protocol(protocolName, xml)
{
    ++liveSets;
    // The types and the table are set up before registration, so the plug-in manager only ever
    // sees the finished protocol.
    m_protocol.addStandardTypes();
    m_protocol.enterTable();
    VeskPluginManager::getInstance()->d->protocolRegister(&m_protocol);
}

VeskTestAccounts::~VeskTestAccounts()
{
    // The plug-in manager may already be gone when this runs, hence the null check.
    if (VeskPluginManagerPrivate *manager = VeskPluginManagerPrivate::instance)
        manager->protocolUnregister(&m_protocol);
    // With two live objects the first destructor leaves the count at 1 and deletes nothing; the
    // second deletes the manager.
    if (--liveSets == 0)
        delete VeskAccountManagerPrivate::amInstance;
}

VeskAccountConnection *VeskTestAccounts::add(const QString &uid, const QString &password)
{
    const VeskPresence available = m_protocol.createPresenceWithFlag(VeskPresence::Available, QString());
    // The flag after the password is true only for a non-empty password.
    return VeskAccountManager::getInstance()->createAccount(uid, uid, password, !password.isEmpty(), &m_protocol,
                                                            available, {});
}

void VeskTestAccounts::disable(VeskAccountConnection *account)
{
    VeskAccountManager::getInstance()->disableAccount(account->getUid(), account->getProtocolName());
}

VeskAccountConnection *VeskTestAccounts::enable(const QString &uid)
{
    VeskAccountManager::getInstance()->enableAccount(uid, m_protocol.name());
    return VeskAccountManager::getInstance()->getAccount(uid, m_protocol.name());
}

void VeskTestAccounts::setMainAccount(const QString &uid)
{
    // Called only so the settings manager exists before its private instance is used.
    VeskSettingsManager::getInstance();
    // The value joins uid and protocol with "@@", e.g. "me@host@@Test".
    VeskSettingsManagerPrivate::settingsMgrPrivInstance->writeGlobalSetting(
        VeskField::lineEdit(QString(), QStringLiteral("main_account"), uid + QStringLiteral("@@") + m_protocol.name()));
}
