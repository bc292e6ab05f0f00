#pragma once

#include "veskaccountconnection.h"
#include "veskprotocolplugin.h"

#include <QString>

// What the avatar transfers share: the names of the picture service's links in the
// account's server configuration, and the plug-in an account belongs to.
namespace VeskAvatarLinks {

const QString baseKey = QStringLiteral("base");
const QString loginKey = QStringLiteral("login");
const QString tokenKey = QStringLiteral("avatar-token");

// The network's plug-in, which the account belongs to.
inline VeskProtocolPlugin *pluginOf(VeskAccountConnection *account)
{
    return account ? dynamic_cast<VeskProtocolPlugin *>(account->getProtocol()) : nullptr;
}

} // namespace VeskAvatarLinks
