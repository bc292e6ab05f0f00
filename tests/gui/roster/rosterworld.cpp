/*
 * Builds and tears down the shared roster fixture: a profile fixture, the roster singleton, two
 * test protocols with one account each, and a bus recorder that joins the table under the id
 * "plug". The constructor fills the members in their declared order. The destructor first deletes
 * the filters and sorters managers and takes the recorder off the table. It then unregisters the
 * Alpha protocol if a plug-in manager exists, and frees Beta, Alpha, the roster and the profile in
 * that order. restart and dropManagers let a test make the managers read the settings again
 * partway through.
 */
#include "rosterworld.h"

#include "veskaccountconnection.h"
#include "veskpluginmanager_p.h"
#include "veskprofilemanager.h"
#include "veskprotocol.h"
#include "veskrosterfiltersmanager.h"
#include "veskrostersortersmanager.h"

RosterWorld::RosterWorld()
    : profile(std::make_unique<VeskProfileFixture>())
    , roster(VeskRoster::getInstance())
    , alpha(std::make_unique<VeskTestAccounts>(QStringLiteral("Alpha")))
    , beta(std::make_unique<VeskTestAccounts>(QStringLiteral("Beta")))
{
    alphaAccount = alpha->add(QStringLiteral("me@alpha"));
    betaAccount = beta->add(QStringLiteral("me@beta"));
    owner = std::make_unique<VeskBusRecorder>(QStringLiteral("plug"));
    owner->enterTable();
}

RosterWorld::~RosterWorld()
{
    dropManagers();
    owner->leaveTable();
    // One account manager serves both protocols, and the first VeskTestAccounts to go
    // deletes it: both protocols leave it before that, each taking its accounts along.
    if (VeskPluginManagerPrivate *manager = VeskPluginManagerPrivate::instance)
        manager->protocolUnregister(&alpha->protocol());
    beta.reset();
    alpha.reset();
    roster->unload();
    delete roster;
    profile.reset();
}

void RosterWorld::dropManagers()
{
    delete VeskRosterFiltersManager::instance;
    delete VeskRosterSortersManager::instance;
}

void RosterWorld::restart()
{
    dropManagers();
    // The profile named "test" is loaded again only after its settings restart, so managers
    // created later read the fresh settings.
    profile->restart();
    VeskProfileManager::getInstance()->loadProfile(QStringLiteral("test"));
}

VeskPresence RosterWorld::presence(VeskPresence::Flag flag, const QString &description)
{
    return alpha->protocol().createPresenceWithFlag(flag, description);
}

VeskBuddyContact RosterWorld::contact(VeskAccountConnection *account, const QString &id, const QString &display,
                                      VeskPresence::Flag flag, const QString &group, const QString &meta,
                                      const QString &description)
{
    // The presence comes from the account's own protocol, so a Beta contact gets a Beta presence;
    // presence() above always asks Alpha.
    const VeskPresence presence = account->getProtocol()->createPresenceWithFlag(flag, description);
    return roster->addContact(account, id, display, presence, group, meta, VeskSubscriptionType());
}
