// The main window's quick search and filter tabs on 20,000 contacts in 50 groups on two
// test accounts: the real window, roster model, proxy and view.
//
// - One typed letter sent to the roster view, through the window's event filter, until the
//   view is filtered and the first match is current; against the roster view's own
//   updateFilterAndFocus with the same letter in the same run (target: at most 1.2).
// - A click on a filter tab between two stacks; against setCurrentFilter plus the view's
//   updateFilter in the same run (target: at most 1.2).
// Medians of 15 runs each.
//
// bench_quicksearch (runs offscreen unless QT_QPA_PLATFORM says otherwise)
#include "benchtiming.h"
#include "veskmainwindowloader.h"
#include "veskaccountconnection.h"
#include "veskbuddycontact.h"
#include "veskdataroot.h"
#include "veskguifixture.h"
#include "veskmainsearchwidget.h"
#include "veskmainwindowprivate.h"
#include "veskroster.h"
#include "veskrosterfiltersmanager.h"
#include "veskrosterfiltersstack.h"
#include "veskrosterview.h"
#include "vesktestaccounts.h"
#include "vesktimescale.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

const int runs = benchSize<int>(15, 1);
const int contactCount = benchSize<int>(20000, 200);
const int groupCount = benchSize<int>(50, 5);

// Two passes, so events posted while the first pass is being handled are processed before timing
// continues.
void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

} // namespace

int main(int argc, char *argv[])
{
    // Set before QApplication exists, since the platform plugin is chosen when it is constructed;
    // an explicit QT_QPA_PLATFORM is left alone.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    VeskDataRoot dataRoot;
    QApplication app(argc, argv);
    VeskTimeScale::setFactor(0.01);

    auto world = std::make_unique<VeskGuiFixture>();
    VeskTestAccounts &accounts = world->accounts();
    VeskAccountConnection *first = accounts.add(QStringLiteral("first@host"));
    VeskAccountConnection *second = accounts.add(QStringLiteral("second@host"));
    const VeskPresence unavailable = accounts.protocol().createPresenceWithFlag(VeskPresence::Unavailable, QString());
    VeskRoster *roster = VeskRoster::getInstance();
    // Even-numbered contacts go to the first account and odd ones to the second, grouped by i %
    // groupCount. For example, contact 57 with 50 groups is on second@host in Group 7.
    for (int i = 0; i < contactCount; ++i) {
        roster->addContact(i % 2 ? second : first, QStringLiteral("c%1@host").arg(i),
                           QStringLiteral("Contact %1").arg(i), unavailable,
                           QStringLiteral("Group %1").arg(i % groupCount), QString(), VeskSubscriptionType());
    }

    VeskRosterFiltersManager *filters = VeskRosterFiltersManager::getInstance();
    // Two enabled stack filters give two tabs, and starting on "one" makes the later click on
    // "two" a real switch.
    for (const char *name : {"one", "two"})
        filters->addStackFilter(QLatin1String(name), VeskRosterFilter::AND)->setEnabled(true);
    filters->setCurrentFilter(QStringLiteral("one"));

    std::unique_ptr<VeskMainWindowPrivate> window(loadMainWindow(*world));
    // Setup failures return 2 without timing anything.
    if (!window) {
        std::fprintf(stderr, "the main window form did not load\n");
        return 2;
    }
    window->show();
    settle();
    VeskRosterView *view = VeskRosterView::instance;
    VeskMainSearchWidget *search = window->searchWidget();

    // Every run starts with the search hidden and empty and the view unfiltered and focused, so
    // the key press lands on the view.
    auto reset = [&] {
        search->hideImmediately();
        search->setText(QString());
        view->updateFilter(QString());
        view->setFocus();
        settle();
    };

    std::vector<double> typed, direct, tabbed, plain;
    const QString letter = QStringLiteral("7");
    for (int run = 0; run < runs; ++run) {
        reset();
        // Only the key click is timed; the filtering and selection have to happen within it, as
        // the check below confirms.
        typed.push_back(seconds([&] { QTest::keyClick(view, Qt::Key_7); }));
        // A valid current index and "7" in the search box show the key went through the window's
        // search and was not swallowed by the view alone.
        if (!view->currentIndex().isValid() || search->text() != letter) {
            std::fprintf(stderr, "the typed letter did not filter the roster\n");
            return 2;
        }
        reset();
        // The baseline hands the same letter straight to the view.
        direct.push_back(seconds([&] { view->updateFilterAndFocus(letter); }));
    }
    reset();

    const QList<QAbstractButton *> tabs =
        window->findChildren<QAbstractButton *>(QStringLiteral("MainWindow_FilterButton"));
    QAbstractButton *one = nullptr;
    QAbstractButton *two = nullptr;
    // Tabs are told apart by their "name" property; if several share a name, the last one found is
    // kept.
    for (QAbstractButton *tab : tabs) {
        one = tab->property("name").toString() == QLatin1String("one") ? tab : one;
        two = tab->property("name").toString() == QLatin1String("two") ? tab : two;
    }
    if (!one || !two) {
        std::fprintf(stderr, "the filter tabs are missing\n");
        return 2;
    }
    // Each timed step starts from "one", so both the tab and the baseline runs switch from one to
    // two.
    auto backToOne = [&] {
        one->click();
        settle();
    };
    for (int run = 0; run < runs; ++run) {
        backToOne();
        tabbed.push_back(seconds([&] { two->click(); }));
        backToOne();
        plain.push_back(seconds([&] {
            filters->setCurrentFilter(QStringLiteral("two"));
            view->updateFilter();
        }));
    }
    backToOne();

    const double typedMedian = median(typed);
    const double directMedian = median(direct);
    const double tabbedMedian = median(tabbed);
    const double plainMedian = median(plain);
    std::printf("%-52s %10s %8s\n", "figure", "ms", "ratio");
    std::printf("%-52s %10.2f %8s\n", "updateFilterAndFocus, one letter (baseline)", directMedian * 1e3, "1.00");
    std::printf("%-52s %10.2f %8.2f   (target <= 1.2)\n", "letter typed into the roster, through the window",
                typedMedian * 1e3, typedMedian / directMedian);
    std::printf("%-52s %10.2f %8s\n", "setCurrentFilter + updateFilter (baseline)", plainMedian * 1e3, "1.00");
    std::printf("%-52s %10.2f %8.2f   (target <= 1.2)\n", "filter tab clicked", tabbedMedian * 1e3,
                tabbedMedian / plainMedian);

    // The window is destroyed first, as it was loaded from the fixture.
    window.reset();
    world.reset();
    // Passes only when both ratios are at most 1.2.
    return benchVerdict(typedMedian / directMedian <= 1.2 && tabbedMedian / plainMedian <= 1.2);
}
