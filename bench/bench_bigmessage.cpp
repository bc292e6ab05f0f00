// A 5 MB message beside a normal one, on the paths that show or keep a message, in the GUI
// plug-in's test world. Each path runs with the normal message (the baseline) and with the
// huge one, alternating, in the same run; the figure is the median of the per-pair ratios,
// with the huge message's own median time beside it:
//
// - received: "message_received" through the plug-in: the chat window made and shown, the
//   message formatted into its view and laid out, archived, the notification posted;
// - view: the message alone put into an open chat view and laid out;
// - archive: the message alone archived (the word index included);
// - pop-up: the pop-up hint of the message made;
// - history search: the history window on the sender, searching a word of the message, up to
//   the found conversation's page loaded;
// - chat opened: a chat window made for the sender, its last archived messages shown.
//
// Targets: every huge-message path within 500 ms, what a user notices as a pause, and no ratio
// above 50.
//
// bench_bigmessage [runs] (runs offscreen unless QT_QPA_PLATFORM says otherwise)
#include "benchtiming.h"
#include "veskaccountconnection.h"
#include "veskarchivebackendconversationentry.h"
#include "veskarchivemanager.h"
#include "veskarchivewindow.h"
#include "veskbuddycontact.h"
#include "veskbuddyfunctions.h"
#include "veskchatmanager.h"
#include "veskchatmessage.h"
#include "veskchatwindow.h"
#include "veskguifixture.h"
#include "vesknotifywidget.h"
#include "veskroster.h"
#include "veskstyledchat.h"
#include "vesktestaccounts.h"
#include "vesktestprotocol.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTimer>
#include <QTreeWidget>
#include <QWebFrame>
#include <QWebView>

#include <cstdio>
#include <functional>
#include <vector>

namespace {

const int hugeSize = benchSize<int>(5 * 1024 * 1024, 256 * 1024);
const int defaultRuns = benchSize<int>(5, 1);
// A word both messages end with, which the history search looks for.
const char *const lastWord = "zebrafinch";

// Lines of ordinary words with now and then a link, a mail address and an emoticon text,
// up to `size` characters, ending with the searched word.
QString textOf(int size)
{
    static const char *const words[] = {"dzień", "dobry", "jak",  "się",  "masz", "widzimy", "jutro", "o",
                                        "której", "tak",  "nie",  "może", ":)",   "świetnie", "<b>",  "&amp;"};
    QString text;
    text.reserve(size + 64);
    int i = 0;
    while (text.size() < size - 16) {
        text += QString::fromUtf8(words[(i * 7) % 16]);
        ++i;
        if (i % 97 == 0)
            text += QStringLiteral(" http://example.com/page%1").arg(i);
        if (i % 251 == 0)
            text += QStringLiteral(" someone%1@example.com").arg(i);
        text += i % 13 == 0 ? QLatin1Char('\n') : QLatin1Char(' ');
    }
    return text + QLatin1String(lastWord);
}

// Lays the page out, as showing it does.
void layOut(QWebView *view)
{
    (void)view->page()->mainFrame()->toPlainText();
}

// Runs `start` and the event loop until the view reports a page loaded; false on time-out.
bool untilLoaded(QWebView *view, const std::function<void()> &start)
{
    bool done = false;
    QEventLoop loop;
    const QMetaObject::Connection connection = QObject::connect(view, &QWebView::loadFinished, &loop, [&](bool) {
        done = true;
        loop.quit();
    });
    start();
    QTimer::singleShot(300000, &loop, &QEventLoop::quit);
    if (!done)
        loop.exec();
    QObject::disconnect(connection);
    return done;
}

template<typename T> T *findPart(const char *name)
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (auto *part = window->findChild<T *>(QLatin1String(name)))
            return part;
    }
    return nullptr;
}

struct Figure
{
    const char *name;
    std::vector<double> ratios;
    std::vector<double> huge;
    std::vector<double> normal;
};

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? qMax(1, QByteArray(argv[1]).toInt()) : defaultRuns;

    const QString normalText = textOf(200);
    const QString hugeText = textOf(hugeSize);
    int status = 0;
    std::vector<Figure> figures = {{"received through the plug-in", {}, {}, {}},
                                   {"view: formatted and laid out", {}, {}, {}},
                                   {"archive: stored and indexed", {}, {}, {}},
                                   {"pop-up hint made", {}, {}, {}},
                                   {"history search, page loaded", {}, {}, {}},
                                   {"chat opened from the archive", {}, {}, {}}};
    {
        VeskGuiFixture world;
        VeskTestAccounts &accounts = world.accounts();
        VeskAccountConnection *account = accounts.add(QStringLiteral("me@host"));
        const VeskPresence available = accounts.protocol().createPresenceWithFlag(VeskPresence::Available, QString());
        VeskArchiveManager *archive = VeskArchiveManager::getInstance();
        VeskChatManager *chats = VeskChatManager::getInstance();
        int contacts = 0;
        const auto newContact = [&]() {
            const QString id = QStringLiteral("friend%1@host").arg(++contacts);
            return VeskBuddyContact(VeskRoster::getInstance()->addContact(
                account, id, QStringLiteral("Friend %1").arg(contacts), available, QString(), QString(),
                VeskSubscriptionType()));
        };
        // One open chat view that takes the messages of the "view" path.
        VeskChatWindow *viewWindow = chats->createChatWindow(newContact());
        VeskStyledChat *view = viewWindow->styledChat();
        bool complete = true;

        const auto timePath = [&](Figure &figure, const std::function<double(const QString &)> &path) {
            const double normal = path(normalText);
            const double huge = path(hugeText);
            figure.normal.push_back(normal);
            figure.huge.push_back(huge);
            figure.ratios.push_back(huge / normal);
        };

        for (int r = 0; r < runs; ++r) {
            timePath(figures[0], [&](const QString &text) {
                const VeskBuddyContact sender = newContact();
                const double taken = seconds([&] {
                    accounts.protocol().signalEmit(QStringLiteral("message_received"),
                                                   {VeskArg(account), VeskArg(buddyId(sender)), VeskArg(text),
                                                    VeskArg(QString()), VeskArg(QStringLiteral("res")),
                                                    VeskArg(QString())});
                    VeskChatWindow *window = chats->getChatWindow(sender);
                    complete = complete && window;
                    if (window)
                        layOut(window->styledChat()->view());
                });
                VeskGuiFixture::closeTransientWindows();
                return taken;
            });
            timePath(figures[1], [&](const QString &text) {
                return seconds([&] {
                    view->addMessage(VeskChatMessage(text, QDateTime::currentDateTime(),
                                                     VeskChatWindow::BuddyMessage, QString(), {}, true),
                                     true);
                    layOut(view->view());
                });
            });
            const VeskBuddyContact stored = newContact();
            timePath(figures[2], [&](const QString &text) {
                return seconds([&] {
                    archive->addMessage(buddyId(stored), account->getUid(), account->getProtocolName(), text,
                                        VeskArchiveBackendConversationEntry::Received, QDateTime(), QString());
                });
            });
            timePath(figures[3], [&](const QString &text) {
                return seconds([&] {
                    VeskNotifyWidget hint(QStringLiteral("message_received_initial"), text, QStringLiteral("Friend"),
                                          text, QString(), QString(), VeskPluginAction(), {}, false, false, nullptr,
                                          QRect());
                });
            });
            // A sender whose last conversation holds the message and a few lines around it.
            std::vector<VeskBuddyContact> senders;
            const auto sender = [&](const QString &text) {
                const VeskBuddyContact buddy = newContact();
                for (const QString &line : {QStringLiteral("hello"), text, QStringLiteral("bye")})
                    archive->addMessage(buddyId(buddy), account->getUid(), account->getProtocolName(), line,
                                        VeskArchiveBackendConversationEntry::Received, QDateTime(), QString());
                return buddy;
            };
            timePath(figures[4], [&](const QString &text) {
                const VeskBuddyContact buddy = sender(text);
                senders.push_back(buddy);
                VeskArchiveWindow::getInstance()->openBuddyArchive(buddy);
                QCoreApplication::processEvents();
                auto *field = findPart<QLineEdit>("History_TextEditSearch");
                auto *search = findPart<QAbstractButton>("History_ButtonSearch");
                auto *results = findPart<QTreeWidget>("History_ResultsList");
                QWebView *page = nullptr;
                if (auto *holder = findPart<QWidget>("History_Conversation"))
                    page = holder->findChild<QWebView *>();
                if (!field || !search || !results || !page) {
                    complete = false;
                    return 1.0;
                }
                field->setText(QLatin1String(lastWord));
                const double taken = seconds([&] {
                    complete = untilLoaded(page, [&] { search->click(); }) && complete;
                    layOut(page);
                });
                complete = complete && results->topLevelItemCount() == 1;
                return taken;
            });
            // Closing its form takes the history window with it.
            for (QWidget *window : QApplication::topLevelWidgets()) {
                if (window->findChild<QTreeWidget *>(QStringLiteral("History_ResultsList")))
                    window->close();
            }
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            timePath(figures[5], [&](const QString &text) {
                const VeskBuddyContact buddy = sender(text);
                return seconds([&] {
                    VeskChatWindow *window = chats->createChatWindow(buddy);
                    complete = complete && window;
                    if (window)
                        layOut(window->styledChat()->view());
                });
            });
            QCoreApplication::processEvents();
        }
        if (!complete) {
            std::fprintf(stderr, "a path did not reach its end (no window, page or search result)\n");
            status = 1;
        }
    }

    bool met = true;
    std::printf("| path (%.1f MB message against %d characters) | huge ms | normal ms |   ratio |\n",
                hugeSize / 1048576.0, int(normalText.size()));
    std::printf("|----------------------------------------------|---------|-----------|---------|\n");
    for (const Figure &figure : figures) {
        const double huge = median(figure.huge) * 1e3;
        const double ratio = median(figure.ratios);
        met = met && huge <= 500 && ratio <= 50;
        std::printf("| %-44s | %7.1f | %9.2f | %7.1f |\n", figure.name, huge, median(figure.normal) * 1e3, ratio);
    }
    std::printf("(medians of %d runs; targets: huge within 500 ms, ratio at most 50: %s)\n", runs,
                met ? "met" : "NOT met");
    return status ? status : benchVerdict(met);
}
