// Participants joining a conference window: 2,000 joins in random order (the entry placed
// by name, its id kept, the renderer told, the title updated) against adding the same
// names, already sorted, to a plain QListWidget. The joins fall within the window's quiet
// period, so no join lines are written: what is timed is the participant list. Medians of
// 5 runs; targets: total within 3 x the baseline, the last 200 joins at most 2 x the first 200.
//
// bench_conference (runs offscreen unless QT_QPA_PLATFORM says otherwise)
#include "benchtiming.h"
#include "veskbuddycontact.h"
#include "veskconferencechatwindow.h"
#include "veskconferencechatwindow_p.h"
#include "veskprofilefixture.h"
#include "veskstyledchat.h"
#include "vesktimescale.h"

#include <QApplication>
#include <QCollator>
#include <QElapsedTimer>
#include <QListWidget>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>
#include <vector>

// Gathers in one class the window construction, addBuddy and the member list count that the
// benchmark needs.
class VeskConferenceChatWindowTestAccess
{
public:
    static VeskConferenceChatWindow *create()
    {
        return new VeskConferenceChatWindow(nullptr, QStringLiteral("room"), QStringLiteral("me"),
                                            QStringLiteral("Room"), QString(), {});
    }
    static void add(VeskConferenceChatWindow *window, const VeskBuddy &buddy) { window->addBuddy(buddy, 0, QString()); }
    // The number of entries in the window's participant list, used to check that every join was
    // kept.
    static int count(VeskConferenceChatWindow *window) { return window->d->m_members->count(); }
};

namespace {

const int joins = benchSize<int>(2000, 400);
// Both the first and the last slice are this many joins long.
const int slice = 200;

class Participant : public VeskBuddyContact
{
public:
    Participant(const QString &id, const QString &display)
        : VeskBuddyContact(nullptr, id, display, VeskPresence(), VeskSubscriptionType())
    { }
};

// Joins 2 to 4 of the 12 syllables, sometimes capitalises the first letter and appends 0 to 99,
// giving names such as "Kamito42". Names can repeat, but every participant has its own id.
QString randomName(QRandomGenerator &random)
{
    static const char *const syllables[] = {"ka", "mi", "to", "ra", "ne", "so", "lu", "wi", "da", "po", "ze", "fi"};
    QString name;
    const int count = 2 + random.bounded(3);
    for (int i = 0; i < count; ++i)
        name += QLatin1String(syllables[random.bounded(12)]);
    name[0] = random.bounded(2) ? name[0].toUpper() : name[0];
    return name + QString::number(random.bounded(100));
}

struct Figures
{
    double total;
    double first;
    double last;
};

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    VeskProfileFixture profile;
    // The quiet period outlasts every run.
    VeskTimeScale::setFactor(1000);

    // A fixed seed gives the same names in the same order in every run and on every machine.
    QRandomGenerator random(7);
    QList<VeskBuddy> participants;
    QStringList names;
    for (int i = 0; i < joins; ++i) {
        const QString name = randomName(random);
        names << name;
        participants << Participant(QStringLiteral("id%1").arg(i), name);
    }
    QStringList sorted = names;
    // The baseline adds names already in collation order, so the list widget only ever appends
    // while the window has to find each entry's place.
    QCollator collator;
    std::sort(sorted.begin(), sorted.end(),
              [&collator](const QString &a, const QString &b) { return collator.compare(a, b) < 0; });

    std::vector<double> totals, firsts, lasts, baselines;
    for (int run = 0; run < benchSize(5, 1); ++run) {
        VeskConferenceChatWindow *window = VeskConferenceChatWindowTestAccess::create();
        QCoreApplication::processEvents();
        QElapsedTimer timer;
        timer.start();
        double firstEnd = 0, lastStart = 0;
        for (int i = 0; i < joins; ++i) {
            // lastStart is taken before join joins - slice, and firstEnd after join slice - 1.
            // With 2,000 joins that is before join 1,800 and after join 199, so total - lastStart
            // covers the last 200 joins.
            if (i == joins - slice)
                lastStart = double(timer.nsecsElapsed()) / 1e6;
            VeskConferenceChatWindowTestAccess::add(window, participants.at(i));
            if (i == slice - 1)
                firstEnd = double(timer.nsecsElapsed()) / 1e6;
        }
        const double total = double(timer.nsecsElapsed()) / 1e6;
        // A count other than joins means a join was lost or merged, and the timings would not be
        // comparable.
        if (VeskConferenceChatWindowTestAccess::count(window) != joins) {
            std::fprintf(stderr, "the window lists %d participants, not %d\n",
                         VeskConferenceChatWindowTestAccess::count(window), joins);
            return 1;
        }
        totals.push_back(total);
        firsts.push_back(firstEnd);
        lasts.push_back(total - lastStart);
        delete window;

        QListWidget list;
        // The list is shown and pending events handled before the timer restarts, so its first
        // showing is not timed.
        list.show();
        QCoreApplication::processEvents();
        timer.restart();
        for (const QString &name : sorted)
            list.addItem(new QListWidgetItem(name));
        baselines.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    VeskStyledChat::clear();

    const double total = median(totals), baseline = median(baselines);
    const double first = median(firsts), last = median(lasts);
    std::printf("| %-44s | %9s | %11s | %6s | %6s |\n", "operation", "window ms", "baseline ms", "ratio", "target");
    // Both targets are only printed; the exit status is 0 whatever the ratios.
    std::printf("| %-44s | %9.2f | %11.2f | %6.2f | %6.1f |\n", "2,000 joins (random order)", total, baseline,
                total / baseline, 3.0);
    std::printf("| %-44s | %9.2f | %11.2f | %6.2f | %6.1f |\n", "last 200 joins against the first 200", last, first,
                last / first, 2.0);
    return 0;
}
