#pragma once

#include "veskbusrecorder.h"
#include "veskprofilefixture.h"
#include "veskroster.h"
#include "vesktestaccounts.h"

#include <memory>

class VeskAccountConnection;

// A loaded profile with the roster and two test protocols, "Alpha" and "Beta", with one
// account each ("me@alpha", "me@beta"). The roster filters and sorters managers made by a
// test go first at tear-down, then the accounts, the roster and the profile, in the order
// the program unloads a profile.
class RosterWorld
{
public:
    RosterWorld();
    ~RosterWorld();

    VeskPresence presence(VeskPresence::Flag flag, const QString &description = QString());
    VeskBuddyContact contact(VeskAccountConnection *account, const QString &id, const QString &display,
                             VeskPresence::Flag flag, const QString &group, const QString &meta = QString(),
                             const QString &description = QString());
    // Deletes the filters and sorters managers, so the next use reads the settings again.
    static void dropManagers();
    // Deletes the managers, restarts the settings and loads the profile again.
    void restart();

    // The plug-in that owns the custom items tests add.
    QString ownerId() const { return owner->getPluginId(); }

    std::unique_ptr<VeskProfileFixture> profile;
    VeskRoster *roster = nullptr;
    std::unique_ptr<VeskTestAccounts> alpha;
    std::unique_ptr<VeskTestAccounts> beta;
    VeskAccountConnection *alphaAccount = nullptr;
    VeskAccountConnection *betaAccount = nullptr;
    std::unique_ptr<VeskBusRecorder> owner;
};
