// The chat view on a long conversation: 10,000 styled messages (two senders taking turns,
// a link and an emoticon in each) shown one by one in a VeskChatBrowser with the built-in
// chat style, with no message limit and with a limit of 50. Each message is timed up to
// the end of its event processing (the page laid out and painted). Two figures per run:
// the last 1,000 messages against the first 1,000 (a page that grew slower with its length
// would show here), and the whole run against appending the same HTML with
// QWebElement::appendInside into a plain QWebView page in the same run, left at its top
// and, as a third figure, kept at its end as the chat view keeps itself.
//
// bench_chatview

#include "benchtiming.h"
#include "veskchatbrowser.h"
#include "veskchatwindow.h"
#include "veskprofilemanager.h"
#include "veskstyledchat.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QWebElement>
#include <QWebFrame>
#include <QWebView>

#include <cstdio>

namespace {

const int Messages = benchSize<int>(10000, 200);
const int Window = benchSize<int>(1000, 50);

// The renderer's own filling of one message, for the baseline's HTML.
class HtmlSource : public VeskStyledChat
{
public:
    HtmlSource()
        : VeskStyledChat(nullptr)
    { }
    using VeskStyledChat::parseMessage;
    QString page() const { return pageHead() + pageEnd; }
};

VeskChatMessage message(int i)
{
    const int style = (i / 2) % 2 ? VeskChatWindow::MyMessage : VeskChatWindow::BuddyMessage;
    return VeskChatMessage(QStringLiteral("message %1, see http://example.org/page%1 :)").arg(i),
                           QDateTime(QDate(2026, 12, 14), QTime(12, 0)).addSecs(i), style, QString(), {}, true);
}

void setUp(VeskStyledChat &chat, int limit)
{
    chat.loadEmoticons(QStringLiteral("VeskNet"));
    const QString none;
    chat.setVariables(QStringLiteral("me"), QStringLiteral("Me"), none, none, QStringLiteral("you"),
                      QStringLiteral("You"), none, none, true, true, limit);
}

struct Run
{
    double first = 0; // ms of the first Window messages
    double last = 0;
    double total = 0;
};

Run viewRun(int limit)
{
    QWidget window;
    auto *view = new VeskChatBrowser(&window, nullptr);
    view->resize(600, 400);
    window.resize(600, 400);
    window.show();
    VeskStyledChat chat(view);
    setUp(chat, limit);
    chat.clearMessages();
    QCoreApplication::processEvents();
    Run run;
    QElapsedTimer timer;
    for (int i = 0; i < Messages; ++i) {
        timer.start();
        chat.addMessage(message(i), true);
        QCoreApplication::processEvents();
        const double ms = timer.nsecsElapsed() / 1e6;
        run.total += ms;
        if (i < Window)
            run.first += ms;
        if (i >= Messages - Window)
            run.last += ms;
    }
    return run;
}

// scroll: the plain page is also kept at its end, as the chat view keeps itself.
Run baselineRun(int limit, bool scroll)
{
    HtmlSource source;
    setUp(source, limit);
    QStringList html;
    for (int i = 0; i < Messages; ++i)
        html << source.parseMessage(message(i));

    QWidget window;
    auto *view = new QWebView(&window);
    view->resize(600, 400);
    window.resize(600, 400);
    window.show();
    view->setHtml(source.page());
    QCoreApplication::processEvents();
    QWebElement container = view->page()->mainFrame()->findFirstElement(QStringLiteral("#message_container"));
    Run run;
    QElapsedTimer timer;
    for (int i = 0; i < Messages; ++i) {
        timer.start();
        container.appendInside(html.at(i));
        if (limit > 0 && i >= limit)
            container.firstChild().removeFromDocument();
        if (scroll) {
            QWebFrame *frame = view->page()->mainFrame();
            frame->setScrollBarValue(Qt::Vertical, frame->scrollBarMaximum(Qt::Vertical));
        }
        QCoreApplication::processEvents();
        const double ms = timer.nsecsElapsed() / 1e6;
        run.total += ms;
        if (i < Window)
            run.first += ms;
        if (i >= Messages - Window)
            run.last += ms;
    }
    return run;
}

void report(const char *what, int limit)
{
    const Run view = viewRun(limit);
    const Run base = baselineRun(limit, false);
    const Run scrolled = baselineRun(limit, true);
    std::printf("| %-5s | %8.1f | %8.1f | %6.2f | %9.1f | %9.1f | %6.2f | %6.2f | %9.1f | %6.2f |\n", what, view.first,
                view.last, view.last / view.first, view.total, base.total, view.total / base.total,
                base.last / base.first, scrolled.total, view.total / scrolled.total);
}

} // namespace

int main(int argc, char *argv[])
{
    QTemporaryDir root;
    qputenv("APPDATA", QFile::encodeName(root.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root.path() + QStringLiteral("/config")));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    VeskProfileManager::getInstance()->addProfile(QStringLiteral("bench"));
    VeskProfileManager::getInstance()->loadProfile(QStringLiteral("bench"));

    std::printf(
        "| limit | first ms | last ms  | last / | total ms  | plain ms  | total/ | plain  | scrolled  | total/ |\n");
    std::printf(
        "|       | (1,000)  | (1,000)  |  first |           |           |  plain |  l / f | plain ms  | scrol. |\n");
    std::printf(
        "|-------|----------|----------|--------|-----------|-----------|--------|--------|-----------|--------|\n");
    report("off", 0);
    report("50", 50);
    VeskStyledChat::clear();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
