/*
 * Stamps the creation time and makes the shared self pointer that every handle reads. The
 * destructor nulls it, so each handle then reads null.
 */
#include "veskp2psingleconnectioninfo.h"

#include "veskaccountconnection.h"

#include <QDateTime>

VeskP2PSingleConnectionInfo::VeskP2PSingleConnectionInfo()
    : created(QDateTime::currentSecsSinceEpoch())
    , m_self(QSharedPointer<VeskP2PSingleConnectionInfo *>::create(this))
{ }

VeskP2PSingleConnectionInfo::~VeskP2PSingleConnectionInfo()
{
    *m_self = nullptr;
}

void VeskP2PSingleConnectionInfo::setAccount(VeskAccountConnection *account)
{
    m_account = account;
    m_accountWatch = vesk_watch(account);
}
