/*
 * Builds and tears down the roster test world declared in the header, and offers shortcuts for
 * presences and offline contacts made through the test protocol.
 */
#include "rosterfixture.h"

#include "veskroster_p.h"

RosterFixture::RosterFixture()
    : profile(std::make_unique<VeskProfileFixture>())
    , roster(VeskRoster::getInstance())
    , spy(std::make_unique<RosterSpy>())
    , accounts(std::make_unique<VeskTestAccounts>())
{
    account = accounts->add(QStringLiteral("me@host"));
    // Clearing drops the signals caused by adding "me@host", so each test's log starts empty.
    spy->clear();
}

RosterFixture::~RosterFixture()
{
    accounts.reset();
    spy.reset();
    roster->unload();
    delete roster;
    profile.reset();
}

VeskRosterPrivate *RosterFixture::data() const
{
    return VeskRosterPrivate::instance;
}

VeskPresence RosterFixture::presence(VeskPresence::Flag flag, const QString &description)
{
    return protocol().createPresenceWithFlag(flag, description);
}

VeskBuddyContact RosterFixture::contact(VeskAccountConnection *account, const QString &id, const QString &group,
                                        const QString &meta)
{
    return roster->addContact(account, id, id, presence(VeskPresence::Unavailable), group, meta,
                              VeskSubscriptionType());
}
