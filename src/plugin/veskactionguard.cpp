#include "veskactionguard.h"

#include "veskaccountconnection.h"
#include "veskaccountconnection_p.h"
#include "veskpluginmanager_p.h"

VeskActionGuard::VeskActionGuard(const VeskPluginAction &action, VeskAccountConnection *account, QObject *parent)
    : QObject(parent)
    , m_receiver(action.getReceiver())
    , m_watchAccount(account)
    , m_account(account ? account->d : nullptr)
{
    // Without a plug-in manager nothing can stop the receiver; none is made here.
    if (VeskPluginManagerPrivate *manager = m_receiver ? VeskPluginManagerPrivate::instance : nullptr) {
        connect(manager, &VeskPluginManagerPrivate::pluginStopping, this, &VeskActionGuard::pluginStopping);
        // Once the manager goes, no plug-in is loaded any more.
        connect(manager, &QObject::destroyed, this, &VeskActionGuard::markGone);
    }
    if (m_account)
        connect(m_account.data(), &QObject::destroyed, this, &VeskActionGuard::markGone);
    else if (m_watchAccount)
        m_alive = false;
}

VeskActionGuard::~VeskActionGuard() = default;

void VeskActionGuard::pluginStopping(VeskPlugin *plugin)
{
    if (plugin == m_receiver)
        markGone();
}

void VeskActionGuard::markGone()
{
    if (!m_alive)
        return;
    m_alive = false;
    emit gone();
}
