// The chat views drawn again after a chat setting changed: 20 open chat windows whose last
// conversations hold 2,000 messages each in a real archive, "chat_max_messages" 50. The
// settings window applies a new "chat_font_size" (the windows reload their settings and
// every view is refilled from the archive) against putting the same 50 visible messages
// straight into each renderer, in the same world. Medians of 5 runs; target: the refresh
// within 1.5 x the direct filling.
//
// bench_chatrestyle (runs offscreen unless QT_QPA_PLATFORM says otherwise)
#include "benchtiming.h"
#include "veskaccountconnection.h"
#include "veskarchivebackendconversation.h"
#include "veskarchivebackendconversationentry.h"
#include "veskarchivemanager.h"
#include "veskbuddycontact.h"
#include "veskbuddyfunctions.h"
#include "veskchatmanager.h"
#include "veskchatmessage.h"
#include "veskchatwindow.h"
#include "veskextensions.h"
#include "veskguifixture.h"
#include "veskroster.h"
#include "vesksettingsmanager_p.h"
#include "vesksettingsmanagerwindow.h"
#include "veskstyledchat.h"
#include "vesktestaccounts.h"
#include "vesktestprotocol.h"

#include <QApplication>
#include <QDateTime>
#include <QSpinBox>

#include <climits>
#include <cstdio>
#include <vector>

namespace {

const int windows = benchSize<int>(20, 2);
const int perConversation = benchSize<int>(2000, 100);
// Both the chat_max_messages setting and the final check that each view renders exactly this many
// messages use this value.
const int shown = 50;
const int runs = benchSize<int>(5, 1);

// Builds 3 to 11 words from the list, chosen by the index, so the messages vary in length. For
// example, i = 2 gives five words at indices 1, 4, 7, 10 and 0: "dobry masz o nie dzień". The
// words contain Polish letters and are decoded as UTF-8.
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
    return text;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    int status = 0;
    {
        VeskGuiFixture world;
        VeskTestAccounts &accounts = world.accounts();
        VeskAccountConnection *account = accounts.add(QStringLiteral("me@host"));
        // The message limit is written before any window exists, so every window is created with
        // it.
        VeskSettingsManagerPrivate::settingsMgrPrivInstance->writeGlobalSetting(
            VeskField::spinBox(QString(), QStringLiteral("chat_max_messages"), INT_MAX, 0, shown));
        const VeskPresence available = accounts.protocol().createPresenceWithFlag(VeskPresence::Available, QString());
        VeskArchiveManager *archive = VeskArchiveManager::getInstance();
        // Starting a day back with one second between messages keeps every archived entry in the
        // past. Even indices are stored as received and odd ones as sent.
        const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-1);
        std::vector<VeskChatWindow *> chats;
        for (int w = 0; w < windows; ++w) {
            const QString id = QStringLiteral("friend%1@host").arg(w);
            for (int i = 0; i < perConversation; ++i)
                archive->addMessage(id, account->getUid(), account->getProtocolName(), textOf(i),
                                    i % 2 ? VeskArchiveBackendConversationEntry::Sent
                                          : VeskArchiveBackendConversationEntry::Received,
                                    start.addSecs(i), QString());
            const VeskBuddyContact contact =
                VeskRoster::getInstance()->addContact(account, id, QStringLiteral("Friend %1").arg(w), available,
                                                      QString(), QString(), VeskSubscriptionType());
            chats.push_back(VeskChatManager::getInstance()->createChatWindow(contact));
        }
        // Lets the work posted by window creation finish before anything is measured.
        QCoreApplication::processEvents();

        VeskSettingsManagerWindow *settings = VeskSettingsManagerWindow::getInstance();
        settings->openSection(QStringLiteral("Chat"));
        // The spin box is found by its object name. If it is missing, the benchmark stops with
        // status 1.
        auto *fontSize = settings->widget()->findChild<QSpinBox *>(QStringLiteral("VeskFieldchat_font_size"));
        if (!fontSize) {
            std::fprintf(stderr, "no chat font size on the Chat page\n");
            return 1;
        }

        // The baseline's messages: what each view shows, read from the archive beforehand.
        std::vector<QList<VeskChatMessage>> visible;
        for (VeskChatWindow *chat : chats) {
            const VeskArchiveBackendConversation conversation = archive->getLastEntriesForBuddy(
                buddyId(chat->getBuddy()), account->getUid(), account->getProtocolName(),
                VeskArchiveBackendConversation::Chat, shown);
            QList<VeskChatMessage> messages;
            for (const VeskArchiveBackendConversationEntry *entry : conversation.getEntries())
                messages << VeskChatMessage(entry->getMessage(), entry->getTimestamp().toLocalTime(),
                                            entry->getType() == VeskArchiveBackendConversationEntry::Sent
                                                ? VeskChatWindow::MyMessage
                                                : VeskChatWindow::BuddyMessage,
                                            entry->getSender(), {}, true);
            visible.push_back(messages);
        }

        std::vector<double> refresh, direct;
        bool complete = true;
        for (int r = 0; r < runs; ++r) {
            direct.push_back(seconds([&] {
                for (size_t w = 0; w < chats.size(); ++w) {
                    VeskStyledChat *view = chats[w]->styledChat();
                    view->clearMessages();
                    for (const VeskChatMessage &message : visible[w])
                        view->addMessage(message, false);
                    view->reloadHtml();
                }
            }));
            // Raising the value by one each run means writeSettings always finds a changed font
            // size. Only the write itself is inside the timing.
            fontSize->setValue(fontSize->value() + 1);
            refresh.push_back(seconds([&] { settings->writeSettings(); }));
            // After each refresh, every view must hold exactly shown rendered messages; a single
            // miss marks the whole run incomplete.
            for (VeskChatWindow *chat : chats)
                complete = complete && chat->styledChat()->getRenderedMessages().size() == shown;
            // Posted work is handled here, outside the timing, so it does not spill into the next
            // run's direct filling.
            QCoreApplication::processEvents();
        }
        if (!complete) {
            std::fprintf(stderr, "a view did not show its last %d messages\n", shown);
            status = 1;
        }

        // Example: a refresh median of 300 ms against a direct median of 250 ms gives 1.20, within
        // the 1.5 target. The target is only printed; it does not affect the status.
        const double figure = median(refresh);
        const double baseline = median(direct);
        std::printf("| operation                                    | refresh ms | baseline ms |  ratio | target |\n");
        std::printf("|----------------------------------------------|------------|-------------|--------|--------|\n");
        std::printf("| 20 chat views of 2,000 archived messages, 50 | %10.1f | %11.1f | %6.2f |    1.5 |\n",
                    figure * 1e3, baseline * 1e3, figure / baseline);
        // The settings window is deleted inside the block, before the fixture goes out of scope;
        // VeskExtensions is deleted after it.
        delete VeskSettingsManagerWindow::instance;
    }
    delete VeskExtensions::instance;
    return status;
}
