#pragma once

// An account of a benchmark's own protocol: the protocol base parses only for a connection
// that exists, so a benchmark feeding a protocol by hand needs a real one.
#include "veskaccountmanager.h"
#include "veskprofilemanager.h"
#include "veskprotocol.h"

#include <QString>

// Loads the profile "bench" first when no profile is loaded (the data root must be set).
inline VeskAccountConnection *benchAccount(VeskProtocol *protocol, const QString &uid)
{
    VeskProfileManager *profiles = VeskProfileManager::getInstance();
    if (profiles->getCurrentProfile().isEmpty()) {
        profiles->addProfile(QStringLiteral("bench"));
        profiles->loadProfile(QStringLiteral("bench"));
    }
    return VeskAccountManager::getInstance()->createAccount(
        uid, uid, QStringLiteral("x"), false, protocol,
        protocol->createPresenceWithFlag(VeskPresence::Available, QString()), {});
}
