// The main window's unread bookkeeping: 1,000 unread messages from 500 contacts of 10
// accounts, one message per event-loop turn as they come from the network, with
// "unread.txt" handed to its writer after each turn against the same burst with the file's
// writing off (target: at most 1.3); the median of 5 per-pair ratios, rounds of each kind
// alternating. Also printed: the burst until the file stands on disk, the same burst within
// one turn (one write), and one refresh of every presence icon with 1,000 unread contacts
// waiting.
//
// bench_unread (runs offscreen unless QT_QPA_PLATFORM says otherwise)
#include "benchtiming.h"
#include "veskmainwindowloader.h"
#include "veskaccountconnection.h"
#include "veskbuddycontact.h"
#include "veskdataroot.h"
#include "veskfaketray.h"
#include "veskguifixture.h"
#include "veskmainwindowprivate.h"
#include "veskroster.h"
#include "vesksettingsmanager.h"
#include "vesktestaccounts.h"
#include "vesktimescale.h"

#include <QApplication>
#include <QFile>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

const int rounds = benchSize<int>(5, 1);
const int accountCount = 10;
const int contactCount = benchSize<int>(1000, 100);
const int burstContacts = benchSize<int>(500, 50);
const int messagesPerContact = 2;

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    VeskDataRoot dataRoot;
    QApplication app(argc, argv);
    VeskTimeScale::setFactor(0.01);

    auto world = std::make_unique<VeskGuiFixture>();
    VeskTestAccounts &accounts = world->accounts();
    QList<VeskAccountConnection *> own;
    for (int i = 0; i < accountCount; ++i)
        own << accounts.add(QStringLiteral("account%1@host").arg(i));
    // Offline and settled: nothing opens the chats, only the unread mark blinks.
    const VeskPresence unavailable = accounts.protocol().createPresenceWithFlag(VeskPresence::Unavailable, QString());
    for (VeskAccountConnection *account : qAsConst(own))
        account->setPresence(unavailable);
    VeskRoster *roster = VeskRoster::getInstance();
    std::vector<VeskBuddy> contacts;
    for (int i = 0; i < contactCount; ++i) {
        contacts.push_back(roster->addContact(own.at(i % accountCount), QStringLiteral("c%1@host").arg(i),
                                              QStringLiteral("Contact %1").arg(i), unavailable, QStringLiteral("Group"),
                                              QString(), VeskSubscriptionType()));
    }

    std::unique_ptr<VeskMainWindowPrivate> window(loadMainWindow(*world));
    if (!window) {
        std::fprintf(stderr, "the main window form did not load\n");
        return 2;
    }
    window->reload();
    QCoreApplication::processEvents();
    const QString file = VeskSettingsManager::getInstance()->getCurrentProfileDir() + QStringLiteral("/unread.txt");

    auto readAll = [&](int count) {
        VeskMainWindowPrivate::setUnreadFileWritten(true);
        for (int i = 0; i < count; ++i)
            window->readMessage(contacts.at(i));
        QCoreApplication::processEvents();
        // The next round starts with the disk quiet, and without the fake notification
        // area's record of every tool-tip so far, which would slow each round more.
        window->waitForUnreadFile();
        world->tray->calls.clear();
    };
    bool turnEach = true;
    auto burst = [&] {
        for (int round = 0; round < messagesPerContact; ++round) {
            for (int i = 0; i < burstContacts; ++i) {
                window->unreadMessage(contacts.at(i));
                if (turnEach)
                    QCoreApplication::processEvents();
            }
        }
        QCoreApplication::processEvents();
    };
    // Per-pair ratios of the burst written against the burst not written.
    auto measure = [&](int count, std::vector<double> *written, std::vector<double> *unwritten,
                       std::vector<double> *settled) {
        std::vector<double> ratios;
        for (int round = 0; round < count; ++round) {
            readAll(burstContacts);
            VeskMainWindowPrivate::setUnreadFileWritten(false);
            unwritten->push_back(seconds(burst));
            readAll(burstContacts);
            const double settling = seconds([&] {
                written->push_back(seconds(burst));
                window->waitForUnreadFile();
            });
            settled->push_back(settling);
            if (!QFile::exists(file) || QFile(file).size() == 0)
                return std::vector<double>();
            ratios.push_back(written->back() / unwritten->back());
        }
        readAll(burstContacts);
        return ratios;
    };

    std::vector<double> written, unwritten, settled, writtenOnce, unwrittenOnce, settledOnce;
    const std::vector<double> ratios = measure(rounds, &written, &unwritten, &settled);
    turnEach = false;
    const std::vector<double> onceRatios = measure(3, &writtenOnce, &unwrittenOnce, &settledOnce);
    if (ratios.empty() || onceRatios.empty()) {
        std::fprintf(stderr, "unread.txt was not written\n");
        return 2;
    }

    // Every contact waiting, then one refresh of the icons, buttons and tool-tips.
    VeskMainWindowPrivate::setUnreadFileWritten(false);
    for (const VeskBuddy &contact : contacts)
        window->unreadMessage(contact);
    QCoreApplication::processEvents();
    std::vector<double> refresh;
    for (int round = 0; round < benchSize(15, 1); ++round)
        refresh.push_back(seconds([&] { QMetaObject::invokeMethod(window.get(), "setPresenceIcon"); }));
    readAll(contactCount);

    const double ratio = median(ratios);
    std::printf("%-58s %10s %8s\n", "figure", "ms", "ratio");
    std::printf("%-58s %10.2f %8s\n", "1,000 unread messages, file writing off (baseline)", median(unwritten) * 1e3,
                "1.00");
    std::printf("%-58s %10.2f %8.2f   (target <= 1.3)\n", "1,000 unread messages, unread.txt written",
                median(written) * 1e3, ratio);
    std::vector<double> settledRatios;
    for (size_t i = 0; i < settled.size(); ++i)
        settledRatios.push_back(settled[i] / unwritten[i]);
    std::printf("%-58s %10.2f %8.2f\n", "the same, until unread.txt stands on disk", median(settled) * 1e3,
                median(settledRatios));
    std::printf("%-58s %10.2f %8s\n", "the same in one event-loop turn, file writing off (baseline)",
                median(unwrittenOnce) * 1e3, "1.00");
    std::printf("%-58s %10.2f %8.2f\n", "the same in one event-loop turn, unread.txt written",
                median(writtenOnce) * 1e3, median(onceRatios));
    std::printf("%-58s %10.2f\n", "one presence-icon refresh, 1,000 unread contacts", median(refresh) * 1e3);

    window.reset();
    world.reset();
    return benchVerdict(ratio <= 1.3);
}
