#pragma once

#include "rosterspy.h"
#include "veskprofilefixture.h"
#include "veskroster.h"
#include "vesktestaccounts.h"

#include <memory>

class VeskAccountConnection;
class VeskRosterPrivate;

// One test's world: a loaded profile, the roster, a spy on its signals and a test protocol
// with one account ("me@host") enabled. Torn down in the order the program would: the
// accounts go (announced as disabled), then the roster, then the profile.
class RosterFixture
{
public:
    RosterFixture();
    ~RosterFixture();

    VeskRosterPrivate *data() const;
    VeskTestProtocol &protocol() { return accounts->protocol(); }
    VeskPresence presence(VeskPresence::Flag flag, const QString &description = QString());
    // An offline contact whose display name is its id.
    VeskBuddyContact contact(VeskAccountConnection *account, const QString &id, const QString &group,
                             const QString &meta = QString());

    std::unique_ptr<VeskProfileFixture> profile;
    VeskRoster *roster = nullptr;
    std::unique_ptr<RosterSpy> spy;
    std::unique_ptr<VeskTestAccounts> accounts;
    VeskAccountConnection *account = nullptr;
};
