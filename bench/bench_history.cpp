// The history window on a large archive: 200,000 conversations with 10,000 correspondents,
// 5,000 of them contacts of the roster. openArchive() (the buddy list, the "Any" search and
// the conversation list filled) against the two bare archive calls it makes, getBuddies()
// and searchForConversations(criteria, false). The ratio is what to compare.
// Then one conversation of 20,000 entries chosen in the list, up to its page's loadFinished,
// against the same rendered page loaded as static HTML into a plain QWebView of the same size.
//
// bench_history [long] (runs offscreen unless QT_QPA_PLATFORM says otherwise; "long" leaves
// out the 200,000 conversations and times only the long one)
#include "benchtiming.h"
#include "veskaccountconnection.h"
#include "veskaccountmanager.h"
#include "veskarchiveconversation.h"
#include "veskarchivemanager.h"
#include "veskarchivewindow.h"
#include "veskpluginmanager.h"
#include "veskpluginmanager_p.h"
#include "veskprofilemanager.h"
#include "veskquietprotocol.h"
#include "veskroster.h"
#include "vesksubscriptiontype.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QWebElement>
#include <QWebFrame>
#include <QWebPage>
#include <QWebView>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

namespace {

const int conversations = benchSize<int>(200000, 500);
const int correspondents = benchSize<int>(10000, 100);
const int contacts = benchSize<int>(5000, 100);
const int longEntries = benchSize<int>(20000, 100);

class BenchProtocol : public VeskQuietProtocol<VeskProtocol>
{
public:
    BenchProtocol()
        : VeskQuietProtocol(QStringLiteral("Bench"))
    {
        addPresenceType(QStringLiteral("unavailable.png"), VeskPresence::Unavailable);
    }
};

double bestMs(const std::function<void()> &work, int runs = 3)
{
    std::vector<double> times;
    for (int run = 0; run < benchSize(runs, 1); ++run) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    return *std::min_element(times.begin(), times.end());
}

// The processor time the process spent, in ms: on a loaded machine the wall clock also
// counts the time spent waiting for a processor.
double cpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Runs work and returns the ms until view reports its load finished.
double msToLoad(QWebView *view, const std::function<void()> &work)
{
    bool done = false;
    QEventLoop loop;
    const QMetaObject::Connection connection = QObject::connect(view, &QWebView::loadFinished, &loop, [&](bool) {
        done = true;
        loop.quit();
    });
    QElapsedTimer timer;
    timer.start();
    work();
    // A choice that changes nothing loads nothing: give up rather than hang.
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    if (!done)
        loop.exec();
    if (!done)
        return -1;
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    QObject::disconnect(connection);
    return ms;
}

double bestLoadMs(QWebView *view, const std::function<void()> &work)
{
    std::vector<double> times;
    for (int run = 0; run < benchSize(3, 1); ++run)
        times.push_back(msToLoad(view, work));
    return *std::min_element(times.begin(), times.end());
}

QString correspondent(int i)
{
    return QStringLiteral("user%1@bench.example").arg(i);
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir root;
    qputenv("APPDATA", QFile::encodeName(root.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root.path() + QStringLiteral("/config")));
    QApplication app(argc, argv);

    VeskProfileManager::getInstance()->addProfile(QStringLiteral("bench"));
    VeskProfileManager::getInstance()->loadProfile(QStringLiteral("bench"));
    VeskRoster *roster = VeskRoster::getInstance();
    BenchProtocol protocol;
    VeskPluginManager::getInstance()->d->pluginsById.insert(protocol.getPluginId(), &protocol);
    VeskPluginManager::getInstance()->d->protocolRegister(&protocol);
    const QString owner = QStringLiteral("me@bench.example");
    VeskAccountConnection *account = VeskAccountManager::getInstance()->createAccount(
        QStringLiteral("bench"), owner, QString(), false, &protocol, VeskPresence(), {});
    for (int i = 0; i < contacts; ++i)
        roster->addContact(account, correspondent(i), QStringLiteral("Contact %1").arg(i),
                           protocol.createPresenceWithFlag(VeskPresence::Unavailable, QString()), QString(), QString(),
                           VeskSubscriptionType());

    VeskArchiveManager::load(root.path() + QStringLiteral("/archive.db"), 30);
    VeskArchiveManager *archive = VeskArchiveManager::getInstance();
    const QDateTime start(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC);
    // Not a contact, so its row in the list shows its id. Written first, so that it is listed
    // last (the list shows the newest first): the row made current when "All chats" is
    // chosen is then one of the short ones, and the listing is timed without the rendering
    // of 20,000 entries, which the long conversation's own figure times.
    const QString talker = QStringLiteral("long@bench.example");
    {
        VeskArchiveConversation *record = archive->startConversation(
            {talker}, owner, QStringLiteral("Bench"), VeskArchiveBackendConversation::Chat, start, QString());
        for (int i = 0; i < longEntries; ++i)
            record->addEntry(i % 2 ? VeskArchiveBackendConversationEntry::Sent
                                   : VeskArchiveBackendConversationEntry::Received,
                             i % 2 ? owner : talker,
                             QStringLiteral("Message %1 of the long conversation, with a few more words").arg(i),
                             start.addSecs(i), QString());
        record->finishConversation();
        delete record;
    }

    const int count = argc > 1 && QByteArray(argv[1]) == "long" ? 0 : conversations;
    for (int i = 0; i < count; ++i) {
        VeskArchiveConversation *record =
            archive->startConversation({correspondent(i % correspondents)}, owner, QStringLiteral("Bench"),
                                       VeskArchiveBackendConversation::Chat, start.addSecs(i * 60), QString());
        record->finishConversation();
        delete record;
    }
    // openArchive chooses the first contact; "All chats" then lists every conversation.
    VeskArchiveBackendSearchCriteria first;
    first.types << VeskArchiveBackendConversation::Chat;
    first.protocolId = QStringLiteral("Bench");
    first.ownerId = owner;
    first.recipients << correspondent(0);
    VeskArchiveBackendSearchCriteria criteria;
    criteria.types << VeskArchiveBackendConversation::Chat;
    int rows = 0;
    int listed = 0;
    const auto bareRun = [&] {
        archive->getBuddies();
        archive->searchForConversations(first, false);
        rows = archive->searchForConversations(criteria, false).size();
    };
    const auto windowRun = [&] {
        VeskArchiveWindow::getInstance()->openArchive();
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *buddies = widget->findChild<QTreeWidget *>(QStringLiteral("History_BuddiesList")))
                buddies->setCurrentItem(buddies->topLevelItem(0));
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *list = widget->findChild<QTreeWidget *>(QStringLiteral("History_ResultsList")))
                listed = list->topLevelItemCount();
    };
    // The two alternate, so that a change in the machine's load falls on both alike.
    std::vector<double> bares, windows, bareCpu, windowCpu;
    for (int run = 0; run < benchSize(5, 1); ++run) {
        double start = cpuMs();
        bares.push_back(bestMs(bareRun, 1));
        bareCpu.push_back(cpuMs() - start);
        start = cpuMs();
        windows.push_back(bestMs(windowRun, 1));
        windowCpu.push_back(cpuMs() - start);
    }
    const double bare = *std::min_element(bares.begin(), bares.end());
    const double window = *std::min_element(windows.begin(), windows.end());
    const double bareCpuBest = *std::min_element(bareCpu.begin(), bareCpu.end());
    const double windowCpuBest = *std::min_element(windowCpu.begin(), windowCpu.end());

    std::printf("| %-44s | window ms | bare ms | ratio |\n", "operation");
    std::printf("|----------------------------------------------|-----------|---------|-------|\n");
    std::printf("| %-44s | %9.1f | %7.1f | %5.2f |\n",
                qPrintable(QStringLiteral("openArchive, %L1 conversations (rows)").arg(count)), window, bare,
                window / bare);
    std::printf("| %-44s | %9.1f | %7.1f | %5.2f |\n", "the same, processor time", windowCpuBest, bareCpuBest,
                windowCpuBest / bareCpuBest);
    std::printf("(%d conversations, %d rows listed; best of 5 runs each, alternating)\n", rows, listed);
    std::fflush(stdout);

    QTreeWidget *results = nullptr;
    QWebView *browser = nullptr;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (!results)
            results = widget->findChild<QTreeWidget *>(QStringLiteral("History_ResultsList"));
        if (QWidget *holder = widget->findChild<QWidget *>(QStringLiteral("History_Conversation")))
            browser = holder->findChild<QWebView *>();
    }
    const QList<QTreeWidgetItem *> found =
        results ? results->findItems(talker, Qt::MatchExactly, 0) : QList<QTreeWidgetItem *>();
    if (!browser || found.size() != 1) {
        std::fprintf(stderr, "the long conversation is not listed\n");
        return 1;
    }
    // The loads the search started settle first.
    msToLoad(browser, [&] {
        results->setCurrentItem(nullptr);
        results->setCurrentItem(found.constFirst());
    });
    const double shown = bestLoadMs(browser, [&] {
        results->setCurrentItem(nullptr);
        results->setCurrentItem(found.constFirst());
    });
    QWebFrame *frame = browser->page()->mainFrame();
    const QString html = frame->toHtml();
    const QUrl base = frame->baseUrl();
    const int elements = frame->findAllElements(QStringLiteral("#message_container > *")).count();
    QWidget plainWindow;
    auto *plain = new QWebView(&plainWindow);
    plainWindow.resize(browser->size());
    plain->resize(browser->size());
    plainWindow.show();
    const double statics = bestLoadMs(plain, [&] { plain->setHtml(html, base); });
    if (shown < 0 || statics < 0) {
        std::fprintf(stderr, "a page load was never reported\n");
        return 1;
    }
    std::printf("| %-44s | %9.1f | %7.1f | %5.2f |\n", "20,000-entry conversation, to loadFinished", shown, statics,
                shown / statics);
    std::printf("(page %d KiB, %d elements in the message container, view %dx%d)\n", int(html.size() / 512), elements,
                browser->width(), browser->height());

    VeskArchiveWindow::instance->deleteLater();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete VeskArchiveManager::instance;
    VeskArchiveManager::instance = nullptr;
    VeskPluginManager::getInstance()->d->protocolUnregister(&protocol);
    VeskPluginManager::getInstance()->d->pluginsById.remove(protocol.getPluginId());
    roster->unload();
    delete roster;
    return 0;
}
