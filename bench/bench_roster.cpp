// The roster on a large account: 20,000 contacts in 50 groups added and removed again, and
// an account of 5,000 contacts in one group disabled. Each figure stands beside the bare
// buddy-handle operations on the same items in the same run (making a contact and putting
// it into its group; taking it out again, in the same order); the ratio is what to compare.
//
// bench_roster

#include "benchtiming.h"
#include "veskaccountconnection.h"
#include "veskaccountmanager.h"
#include "veskpluginmanager.h"
#include "veskpluginmanager_p.h"
#include "veskprofilemanager.h"
#include "veskprotocol.h"
#include "veskquietprotocol.h"
#include "veskroster.h"
#include "veskroster_p.h"
#include "vesksettingsmanager.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// The doors the roster uses, opened for the baseline by derivation.
class BareGroup : public VeskBuddyGroup
{
public:
    BareGroup() = default;
    explicit BareGroup(const QString &name)
        : VeskBuddyGroup(name)
    { }
    using VeskBuddyGroup::addBuddy;
    using VeskBuddyGroup::removeBuddy;
};

class BareContact : public VeskBuddyContact
{
public:
    BareContact(VeskAccountConnection *account, const QString &id)
        : VeskBuddyContact(account, id, id, VeskPresence(), VeskSubscriptionType())
    { }
};

// A protocol that does nothing, so that only the roster is timed.
class BenchProtocol : public VeskQuietProtocol<VeskProtocol>
{
public:
    BenchProtocol()
        : VeskQuietProtocol(QStringLiteral("Bench"))
    {
        addPresenceType(QStringLiteral("unavailable.png"), VeskPresence::Unavailable);
    }
};

struct Figures
{
    double addSeconds = 0;
    double removeSeconds = 0;
};

QString contactId(int i)
{
    return QStringLiteral("contact%1@bench.example").arg(i);
}

QString groupName(int i, int groups)
{
    return QStringLiteral("Group %1").arg(i % groups);
}

// The same items through the bare handles: made and put into their groups, then taken
// out in the order the roster's account table gives.
Figures bare(VeskAccountConnection *account, int contacts, int groups, const QList<QString> &removalOrder)
{
    Figures figures;
    QElapsedTimer timer;
    timer.start();
    QHash<QString, BareGroup> byName;
    QHash<QString, QPair<VeskBuddyContact, QString>> byKey;
    for (int i = 0; i < contacts; ++i) {
        const QString name = groupName(i, groups);
        auto group = byName.find(name);
        if (group == byName.end())
            group = byName.insert(name, BareGroup(name));
        const BareContact contact(account, contactId(i));
        group->addBuddy(contact);
        byKey.insert(contactId(i).toLower(), {contact, name});
    }
    figures.addSeconds = timer.nsecsElapsed() / 1e9;
    timer.restart();
    for (const QString &key : removalOrder) {
        const QPair<VeskBuddyContact, QString> entry = byKey.take(key);
        byName[entry.second].removeBuddy(entry.first);
    }
    figures.removeSeconds = timer.nsecsElapsed() / 1e9;
    return figures;
}

// The roster: addContact for each, then every contact of the account taken out as on
// "account_disabled", with its signals and the clean-up of the emptied groups.
Figures roster(VeskAccountConnection *account, int contacts, int groups, QList<QString> *removalOrder)
{
    VeskRoster *roster = VeskRoster::getInstance();
    const VeskPresence offline;
    Figures figures;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < contacts; ++i) {
        roster->addContact(account, contactId(i), QString(), offline, groupName(i, groups), QString(),
                           VeskSubscriptionType());
    }
    figures.addSeconds = timer.nsecsElapsed() / 1e9;
    const QList<VeskBuddy> buddies = roster->getBuddiesForAccount(account);
    removalOrder->clear();
    for (const VeskBuddy &buddy : buddies)
        removalOrder->append(VeskBuddyContact(buddy).getId().toLower());
    timer.restart();
    for (const VeskBuddy &buddy : buddies)
        VeskRosterPrivate::instance->removeFromRoster(buddy);
    figures.removeSeconds = timer.nsecsElapsed() / 1e9;
    if (!roster->getGroupsNames().isEmpty() || !roster->getBuddiesForAccount(account).isEmpty())
        qFatal("the roster is not empty after the removals");
    return figures;
}

void report(const char *what, int fullContacts, int groups, VeskAccountConnection *account)
{
    const int contacts = benchSize(fullContacts, 100);
    QList<QString> order;
    Figures best {1e9, 1e9};
    Figures baseline {1e9, 1e9};
    for (int run = 0; run < benchSize(3, 1); ++run) {
        const Figures measured = roster(account, contacts, groups, &order);
        const Figures plain = bare(account, contacts, groups, order);
        best = {qMin(best.addSeconds, measured.addSeconds), qMin(best.removeSeconds, measured.removeSeconds)};
        baseline = {qMin(baseline.addSeconds, plain.addSeconds), qMin(baseline.removeSeconds, plain.removeSeconds)};
    }
    std::printf("| %-32s | add    | %10.0f | %10.0f | %6.2f | %8.1f |\n", what, contacts / best.addSeconds,
                contacts / baseline.addSeconds, baseline.addSeconds / best.addSeconds, best.addSeconds * 1000);
    std::printf("| %-32s | remove | %10.0f | %10.0f | %6.2f | %8.1f |\n", what, contacts / best.removeSeconds,
                contacts / baseline.removeSeconds, baseline.removeSeconds / best.removeSeconds,
                best.removeSeconds * 1000);
}

} // namespace

int main(int argc, char *argv[])
{
    QTemporaryDir root;
    qputenv("APPDATA", QFile::encodeName(root.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root.path() + QStringLiteral("/config")));
    QCoreApplication app(argc, argv);

    VeskProfileManager::getInstance()->addProfile(QStringLiteral("bench"));
    VeskProfileManager::getInstance()->loadProfile(QStringLiteral("bench"));
    VeskRoster::getInstance();
    BenchProtocol protocol;
    VeskPluginManager::getInstance()->d->pluginsById.insert(protocol.getPluginId(), &protocol);
    VeskPluginManager::getInstance()->d->protocolRegister(&protocol);
    VeskAccountConnection *account =
        VeskAccountManager::getInstance()->createAccount(QStringLiteral("bench"), QStringLiteral("bench@bench.example"),
                                                         QString(), false, &protocol, VeskPresence(), {});

    std::printf("| %-32s | op     | roster / s |   bare / s |  ratio | roster ms |\n", "contacts");
    std::printf("|----------------------------------|--------|------------|------------|--------|----------|\n");
    report("20,000 contacts in 50 groups", 20000, 50, account);
    report("5,000 contacts in one group", 5000, 1, account);
    report("50,000 contacts in one group", 50000, 1, account);

    VeskPluginManager::getInstance()->d->protocolUnregister(&protocol);
    VeskPluginManager::getInstance()->d->pluginsById.remove(protocol.getPluginId());
    VeskRoster::getInstance()->unload();
    delete VeskRoster::getInstance();
    return 0;
}
