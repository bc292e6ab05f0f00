// Incoming messages through the GUI plug-in: 10,000 "message_received" from 20 senders of
// the roster, each reaching the roster, the sender's chat window, the archive and the
// notification module (which has no rules, so nothing is shown), against the same
// chat-manager messageReceived and archive addMessage calls made directly on the same
// kind of world. Each run has a world of its own (a fresh profile and archive); the two
// kinds of run alternate. Medians of 3 runs; targets: the plug-in within 1.5 x the direct
// calls, the last 1,000 messages at most 1.3 x the first 1,000.
//
// bench_gui_messages (runs offscreen unless QT_QPA_PLATFORM says otherwise)
#include "benchtiming.h"
#include "veskaccountconnection.h"
#include "veskarchivebackendconversation.h"
#include "veskarchivebackendconversationentry.h"
#include "veskarchivebackendsearchcriteria.h"
#include "veskarchivemanager.h"
#include "veskchatmanager.h"
#include "veskchatmanager_p.h"
#include "veskguifixture.h"
#include "veskroster.h"
#include "vesktestaccounts.h"
#include "vesktestprotocol.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>

#include <cstdio>
#include <vector>

namespace {

const int messages = benchSize<int>(10000, 200);
const int senders = 20;
const int slice = benchSize<int>(1000, 100);
const int runs = benchSize<int>(3, 1);

struct Figures
{
    double total = 0;
    double first = 0;
    double last = 0;
    // Whether every sender ended with a window of its own and every message in the archive.
    bool complete = false;
};

QString textOf(int i)
{
    static const char *const words[] = {"dzień", "dobry",  "jak", "się", "masz", "widzimy", "jutro",
                                        "o",     "której", "tak", "nie", "może", "świetnie"};
    QString text;
    for (int w = 0; w < 3 + i % 9; ++w) {
        if (w)
            text += QLatin1Char(' ');
        text += QString::fromUtf8(words[(i * 7 + w * 3) % 13]);
    }
    return text + QLatin1Char(' ') + QString::number(i);
}

// One run on a fresh world: each message by the plug-in's road or by the direct calls.
Figures run(bool throughPlugin)
{
    VeskGuiFixture world;
    VeskTestAccounts &accounts = world.accounts();
    VeskAccountConnection *account = accounts.add(QStringLiteral("me@host"));
    VeskRoster *roster = VeskRoster::getInstance();
    const VeskPresence offline = accounts.protocol().createPresenceWithFlag(VeskPresence::Unavailable, QString());
    std::vector<VeskBuddy> buddies;
    QStringList ids;
    for (int s = 0; s < senders; ++s) {
        ids << QStringLiteral("friend%1@host").arg(s);
        buddies.push_back(roster->addContact(account, ids.last(), QStringLiteral("Friend %1").arg(s), offline,
                                             QStringLiteral("Friends"), QString(), VeskSubscriptionType()));
    }
    QStringList texts;
    for (int i = 0; i < messages; ++i)
        texts << textOf(i);
    QCoreApplication::processEvents();

    VeskArchiveManager *archive = VeskArchiveManager::getInstance();
    VeskChatManagerPrivate *chats = VeskChatManagerPrivate::instance;
    const QString uid = account->getUid();
    const QString protocolName = account->getProtocolName();
    const auto one = [&](int i) {
        const int s = i % senders;
        if (throughPlugin) {
            accounts.protocol().signalEmit(QStringLiteral("message_received"),
                                           {VeskArg(account), VeskArg(ids.at(s)), VeskArg(texts.at(i)),
                                            VeskArg(QString()), VeskArg(QStringLiteral("res")), VeskArg(QString())});
        } else {
            chats->messageReceived(buddies.at(s), texts.at(i), QString(), QStringLiteral("res"), QString());
            archive->addMessage(ids.at(s), uid, protocolName, texts.at(i),
                                VeskArchiveBackendConversationEntry::Received, QDateTime(), QString());
        }
    };

    Figures figures;
    for (int from = 0; from < messages; from += slice) {
        const double taken = seconds([&] {
            for (int i = from; i < from + slice; ++i)
                one(i);
        });
        figures.total += taken;
        if (from == 0)
            figures.first = taken;
        if (from + slice == messages)
            figures.last = taken;
        // Timers and deferred work between slices, as the event loop would run them.
        QCoreApplication::processEvents();
    }
    int stored = 0;
    for (const VeskArchiveBackendConversation &conversation :
         archive->searchForConversations(VeskArchiveBackendSearchCriteria(), true))
        stored += conversation.getEntries().size();
    figures.complete = VeskChatManager::getInstance()->getExistingChatWindows().size() == senders && stored == messages;
    return figures;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    std::vector<double> pluginTotal, pluginFirst, pluginLast, directTotal, directFirst, directLast;
    for (int r = 0; r < runs; ++r) {
        const Figures direct = run(false);
        const Figures plugin = run(true);
        if (!direct.complete || !plugin.complete) {
            std::fprintf(stderr, "run %d left windows or archive entries out\n", r + 1);
            return 1;
        }
        directTotal.push_back(direct.total);
        directFirst.push_back(direct.first);
        directLast.push_back(direct.last);
        pluginTotal.push_back(plugin.total);
        pluginFirst.push_back(plugin.first);
        pluginLast.push_back(plugin.last);
        std::fprintf(stderr, "run %d: plug-in %.3f s, direct %.3f s\n", r + 1, plugin.total, direct.total);
    }

    const double total = median(pluginTotal);
    const double baseline = median(directTotal);
    const double first = median(pluginFirst);
    const double last = median(pluginLast);
    std::printf("| operation                                   | plug-in ms | baseline ms |  ratio | target |\n");
    std::printf("|---------------------------------------------|------------|-------------|--------|--------|\n");
    std::printf("| 10,000 messages from 20 senders             | %10.1f | %11.1f | %6.2f |    1.5 |\n", total * 1e3,
                baseline * 1e3, total / baseline);
    std::printf("| last 1,000 messages against the first 1,000 | %10.1f | %11.1f | %6.2f |    1.3 |\n", last * 1e3,
                first * 1e3, last / first);
    std::printf("(direct calls: first 1,000 %.1f ms, last 1,000 %.1f ms)\n", median(directFirst) * 1e3,
                median(directLast) * 1e3);
    return 0;
}
