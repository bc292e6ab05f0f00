/*
 * Holds the id, alias and protocol of one described account, and asks the account manager whether
 * that account is enabled.
 */
#include "veskaccountinfo.h"

#include "veskaccountmanager.h"
#include "veskprotocol.h"

VeskAccountInfo::VeskAccountInfo(const QString &id, const QString &alias, VeskProtocol *protocol)
    : id(id)
    , alias(alias)
    , protocol(protocol)
{ }

QString VeskAccountInfo::getId() const
{
    return id;
}

QString VeskAccountInfo::getAlias() const
{
    return alias;
}

VeskProtocol *VeskAccountInfo::getProtocol() const
{
    return protocol;
}

bool VeskAccountInfo::isEnabled() const
{
    // False without a protocol; otherwise only a loaded connection that is enabled counts.
    return protocol && VeskAccountManager::getInstance()->accountEnabled(id, protocol->name());
}
