// The GUI plug-in under a burst of contacts' presences: 5,000, then 20,000 contacts on two
// accounts logged in past their quiet period, with no notification rules and no presence
// archiving; each contact changes presence once (unavailable to available), so every
// change runs the whole presence block (notifications on the bus, the duplicate-name check,
// the roster view's item). The figure is the cost per contact at 20,000 against that at
// 5,000 in the same run (target: at most 1.5). Also reported: 5,000 contacts going offline
// with their account, per contact, against the single presence change at 5,000.
// Medians of 3 runs.
//
// bench_gui_presence (runs offscreen unless QT_QPA_PLATFORM says otherwise)
#include "benchtiming.h"
#include "veskaccountconnection.h"
#include "veskbuddycontact.h"
#include "veskbuddyresource.h"
#include "veskguifixture.h"
#include "vesknotificationmodule.h"
#include "veskroster.h"
#include "veskstyledchat.h"
#include "vesktestaccounts.h"
#include "vesktimescale.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTime>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

const int runs = benchSize<int>(3, 1);

struct Run
{
    double perContact = 0; // seconds per presence change
    double perOffline = 0; // seconds per contact set offline with its account (5,000 only)
};

void waitPastQuietPeriod(VeskAccountConnection *account)
{
    QElapsedTimer guard;
    guard.start();
    while (account->getLoginTime().msecsTo(QTime::currentTime()) <= VeskTimeScale::interval(3000)
           && guard.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

Run measure(int contactCount, bool offline)
{
    Run result;
    auto world = std::make_unique<VeskGuiFixture>();
    VeskNotificationModule *notifications = VeskNotificationModule::getInstance();
    for (VeskNotificationRule *rule : notifications->getNotificationRules())
        notifications->removeNotificationRule(rule);
    VeskTestAccounts &accounts = world->accounts();
    VeskAccountConnection *first = accounts.add(QStringLiteral("first@host"));
    VeskAccountConnection *second = accounts.add(QStringLiteral("second@host"));
    VeskTestProtocol &protocol = accounts.protocol();
    const VeskPresence unavailable = protocol.createPresenceWithFlag(VeskPresence::Unavailable, QString());
    const VeskPresence available = protocol.createPresenceWithFlag(VeskPresence::Available, QString());
    for (VeskAccountConnection *account : {first, second}) {
        account->setPresence(VeskPresence::Available, QString());
        protocol.accountLoggedIn(account);
    }
    VeskRoster *roster = VeskRoster::getInstance();
    QList<VeskBuddyContact> contacts;
    for (int i = 0; i < contactCount; ++i) {
        VeskAccountConnection *account = i % 2 ? second : first;
        contacts << roster->addContact(account, QStringLiteral("c%1@host").arg(i), QStringLiteral("Contact %1").arg(i),
                                       unavailable, QStringLiteral("Group %1").arg(i % 40), QString(),
                                       VeskSubscriptionType());
    }
    waitPastQuietPeriod(first);
    waitPastQuietPeriod(second);
    QCoreApplication::processEvents();

    result.perContact = seconds([&] {
                            for (const VeskBuddyContact &contact : qAsConst(contacts))
                                roster->updateContactPresence(contact, available, VeskBuddyResource());
                        })
        / contactCount;
    if (offline) {
        // The first account's half, then its other half comes with the second account.
        result.perOffline = seconds([&] {
                                protocol.accountLoggedOut(first);
                                protocol.accountLoggedOut(second);
                            })
            / contactCount;
    }
    world.reset();
    VeskStyledChat::clear();
    QCoreApplication::processEvents();
    return result;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The quiet period after a login, the roster view's refresh and the plug-in's timers run
    // on short intervals; the automatic presence finds no idle time offscreen.
    VeskTimeScale::setFactor(0.01);

    std::vector<double> small, large, offline;
    for (int run = 0; run < runs; ++run) {
        const Run atSmall = measure(benchSize(5000, 100), true);
        small.push_back(atSmall.perContact);
        offline.push_back(atSmall.perOffline);
        large.push_back(measure(benchSize(20000, 400), false).perContact);
    }
    const double smallMedian = median(small);
    const double largeMedian = median(large);
    const double offlineMedian = median(offline);
    std::printf("%-46s %14s %10s\n", "figure", "us/contact", "ratio");
    std::printf("%-46s %14.2f %10s\n", "presence change, 5,000 contacts (baseline)", smallMedian * 1e6, "1.00");
    std::printf("%-46s %14.2f %10.2f   (target <= 1.5)\n", "presence change, 20,000 contacts", largeMedian * 1e6,
                largeMedian / smallMedian);
    std::printf("%-46s %14.2f %10.2f\n", "offline with their account, 5,000 contacts", offlineMedian * 1e6,
                offlineMedian / smallMedian);
    return benchVerdict(largeMedian / smallMedian <= 1.5);
}
