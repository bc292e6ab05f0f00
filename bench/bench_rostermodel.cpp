// The roster view's model and proxy on a large roster: 20,000 contacts in 50 groups made
// through the roster (untimed), then
// - fill: every item added to the model with the proxy attached, the proxy re-filtered and
//   sorted on column 0, descending, with the chain "Presence first then name", and every
//   group's rows mapped;
// - keystroke: a one-letter quick-search text set, and every group's rows mapped again.
// The baseline does the same steps in the same run with a QStandardItemModel holding the
// same tree and display texts under a QSortFilterProxyModel (recursive filtering, fixed
// string without regard to case, locale-aware sort). Figures are medians of 5 runs.
// Then the view painted by the roster delegate with avatars shown (every contact has one of
// 200 avatar files of 96 x 96 pixels), on a viewport of 300 x 800:
// - first screen: the picture cache emptied, the groups expanded and the viewport painted;
// - scroll: 100 pages scrolled down, the viewport painted at each.
// These two have no baseline: the model's rows take their heights from the roster delegate,
// so no other delegate paints the same view; compare them between builds.
//
// bench_rostermodel

#include "benchtiming.h"
#include "veskaccountconnection.h"
#include "veskaccountmanager.h"
#include "veskbuddycontact.h"
#include "veskfield.h"
#include "veskpluginmanager.h"
#include "veskpluginmanager_p.h"
#include "veskprofilemanager.h"
#include "veskprotocol.h"
#include "veskquietprotocol.h"
#include "veskroster.h"
#include "veskrosterdelegate.h"
#include "veskrosterfilterproxy.h"
#include "veskrosterfiltersmanager.h"
#include "veskrostermodel.h"
#include "veskrostersortersmanager.h"
#include "vesksettingsmanager_p.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPixmapCache>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// The first argument of each benchSize call is the size the header describes; the second is the
// smaller one benchSize can pick instead.
const int contactCount = benchSize<int>(20000, 200);
const int groupCount = benchSize<int>(50, 5);
const int runs = benchSize<int>(5, 1);

// The three presence types added here let main make contacts of each flag with
// createPresenceWithFlag.
class BenchProtocol : public VeskQuietProtocol<VeskProtocol>
{
public:
    BenchProtocol()
        : VeskQuietProtocol(QStringLiteral("Bench"))
    {
        addPresenceType(QStringLiteral("available.png"), VeskPresence::Available);
        addPresenceType(QStringLiteral("away.png"), VeskPresence::Away);
        addPresenceType(QStringLiteral("unavailable.png"), VeskPresence::Unavailable);
    }
};

// Joins 2 to 4 syllables, because bounded(3) gives 0 to 2. It upper-cases the first letter and
// appends a space and a number from 0 to 999. For example, "ka", "lu", "mi" and 412 give "Kalumi
// 412". The last syllable is not plain ASCII, so sorting and case-insensitive filtering also meet
// such letters.
QString personName(QRandomGenerator &random)
{
    static const char *const syllables[] = {"an", "bo", "ce", "da", "el", "fi", "go", "ha", "ir", "jo", "ka",
                                            "lu", "mi", "no", "ol", "pe", "ra", "si", "tu", "wy", "zo", "ął"};
    QString name;
    const int parts = 2 + random.bounded(3);
    for (int i = 0; i < parts; ++i)
        name += QString::fromUtf8(syllables[random.bounded(int(std::size(syllables)))]);
    name[0] = name[0].toUpper();
    return name + QLatin1Char(' ') + QString::number(random.bounded(1000));
}

// Milliseconds of one run's two timed steps.
struct Times
{
    double fill = 0;
    double keystroke = 0;
};

// Asking each top-level group row for its child count makes the proxy build that group's mapping,
// so the mapping cost falls inside the timed step. The sum only checks that something was mapped.
// A total of zero is reported, but the time is still recorded.
void mapGroups(QAbstractItemModel *proxy)
{
    int rows = 0;
    for (int row = 0; row < proxy->rowCount(); ++row)
        rows += proxy->rowCount(proxy->index(row, 0));
    if (rows == 0)
        std::fprintf(stderr, "no rows mapped\n");
}

Times runModel(const QList<VeskBuddy> &buddies)
{
    Times times;
    QElapsedTimer timer;
    auto *model = VeskRosterModel::getInstance();
    VeskRosterFilterProxy proxy;
    proxy.setSourceModel(model);
    // Sorting is turned on before the timer starts, so rows are added to a proxy that already
    // sorts, and that cost falls inside fill.
    proxy.sort(0, Qt::DescendingOrder);
    timer.start();
    for (const VeskBuddy &buddy : buddies)
        model->addBuddy(buddy);
    // Re-filtering and sorting after the adds matches the header's fill step. runBaseline does the
    // same two calls.
    proxy.invalidate();
    proxy.sort(0, Qt::DescendingOrder);
    mapGroups(&proxy);
    // Nanoseconds divided by 1e6 give milliseconds with fractions: 12,345,678 ns becomes about
    // 12.35 ms.
    times.fill = timer.nsecsElapsed() / 1e6;

    timer.restart();
    // A one-letter search text, followed by mapping every group again, so the cost of filtering
    // each group's children lands in keystroke.
    proxy.setFilterFixedString(QStringLiteral("a"));
    mapGroups(&proxy);
    times.keystroke = timer.nsecsElapsed() / 1e6;
    delete model;
    return times;
}

// texts and parents run parallel to buddies: texts[i] is the sorter's display text of buddies[i],
// and parents[i] is its group. Group items are made on demand. groups[...] inserts a null pointer
// the first time a parent is seen, so the first contact of each group creates and appends that
// group's row. With i % groupCount, contacts 0 to 49 create the 50 groups, and contact 50 joins
// Group 0's existing item.
Times runBaseline(const QList<VeskBuddy> &buddies, const QList<QString> &texts, const QList<VeskBuddy> &parents)
{
    Times times;
    QElapsedTimer timer;
    QStandardItemModel model;
    QSortFilterProxyModel proxy;
    // Recursive filtering keeps a group row whenever one of its children matches, even when the
    // group's own text lacks the search letter.
    proxy.setRecursiveFilteringEnabled(true);
    proxy.setFilterCaseSensitivity(Qt::CaseInsensitive);
    proxy.setSortLocaleAware(true);
    proxy.setSourceModel(&model);
    proxy.sort(0, Qt::DescendingOrder);
    QHash<VeskBuddy, QStandardItem *> groups;
    timer.start();
    for (int i = 0; i < buddies.size(); ++i) {
        QStandardItem *&group = groups[parents.at(i)];
        if (!group) {
            group = new QStandardItem(parents.at(i).getDisplay());
            model.appendRow(group);
        }
        group->appendRow(new QStandardItem(texts.at(i)));
    }
    // The same invalidate, sort and mapping as runModel, so both fill figures cover the same
    // steps.
    proxy.invalidate();
    proxy.sort(0, Qt::DescendingOrder);
    mapGroups(&proxy);
    times.fill = timer.nsecsElapsed() / 1e6;

    timer.restart();
    proxy.setFilterFixedString(QStringLiteral("a"));
    mapGroups(&proxy);
    times.keystroke = timer.nsecsElapsed() / 1e6;
    return times;
}

struct PaintTimes
{
    double firstScreen = 0;
    double scroll = 0;
};

// With 200 files, contact c gets file c % 200, so each file is shared by about 100 contacts at
// full size.
const int scrolledPages = 100;
const int avatarFiles = 200;

// Filling with white first makes every frame start from the same background. render draws the
// viewport with the delegate's painting.
void paintViewport(QTreeView &view, QImage &image)
{
    image.fill(Qt::white);
    view.viewport()->render(&image);
}

// No indentation and no root decoration leave only the delegate's own layout. Non-uniform row
// heights make the view ask each row for its height, since the rows take their heights from the
// roster delegate.
PaintTimes runPainted(const QList<VeskBuddy> &buddies)
{
    PaintTimes times;
    auto *model = VeskRosterModel::getInstance();
    QTreeView view;
    view.setIndentation(0);
    view.setRootIsDecorated(false);
    view.setUniformRowHeights(false);
    VeskRosterFilterProxy proxy;
    proxy.setSourceModel(model);
    view.setModel(&proxy);
    // The delegate has the view as parent, so it is destroyed with the view.
    view.setItemDelegate(new VeskRosterDelegate(&view));
    view.resize(300, 800);
    for (const VeskBuddy &buddy : buddies)
        model->addBuddy(buddy);
    proxy.invalidate();
    proxy.sort(0, Qt::DescendingOrder);
    QImage image(view.viewport()->size(), QImage::Format_ARGB32);

    QElapsedTimer timer;
    // Emptying the pixmap cache just before the timer means pictures the delegate caches are made
    // again inside the timed first screen.
    QPixmapCache::clear();
    timer.start();
    view.expandAll();
    // Shown, so the scroll bar takes the laid-out rows' range.
    view.show();
    // Both paints are timed. The events served between them let work posted by showing and
    // expanding, such as delayed layout, finish before the second paint.
    QCoreApplication::processEvents();
    paintViewport(view, image);
    QCoreApplication::processEvents();
    paintViewport(view, image);
    times.firstScreen = timer.nsecsElapsed() / 1e6;

    timer.restart();
    QScrollBar *bar = view.verticalScrollBar();
    // Stops after 100 pages or at the bottom, whichever comes first. A short list that ends after
    // 40 pages paints only 40 times.
    for (int page = 0; page < scrolledPages && bar->value() < bar->maximum(); ++page) {
        bar->setValue(bar->value() + bar->pageStep());
        paintViewport(view, image);
    }
    times.scroll = timer.nsecsElapsed() / 1e6;
    // Detaching the view before the model is deleted keeps the view from holding indexes into a
    // model that is gone.
    view.setModel(nullptr);
    delete model;
    return times;
}

} // namespace

// The temporary directory holds the profile and settings and is removed when root is destroyed.
// The offscreen platform must be set before QApplication is built.
int main(int argc, char *argv[])
{
    QTemporaryDir root;
    qputenv("APPDATA", QFile::encodeName(root.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root.path() + QStringLiteral("/config")));
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    // The profile is added and loaded before the roster is fetched and contacts are added.
    VeskProfileManager::getInstance()->addProfile(QStringLiteral("bench"));
    VeskProfileManager::getInstance()->loadProfile(QStringLiteral("bench"));
    VeskRoster *roster = VeskRoster::getInstance();
    BenchProtocol protocol;
    VeskPluginManager::getInstance()->d->pluginsById.insert(protocol.getPluginId(), &protocol);
    VeskPluginManager::getInstance()->d->protocolRegister(&protocol);
    VeskAccountConnection *account =
        VeskAccountManager::getInstance()->createAccount(QStringLiteral("bench"), QStringLiteral("bench@bench.example"),
                                                         QString(), false, &protocol, VeskPresence(), {});

    // A fixed seed gives the same names, presences and groups on every run of the program, so
    // figures compare between builds.
    QRandomGenerator random(31);
    // Unavailable appears twice, so bounded(4) picks it about half the time and each of the other
    // two about a quarter.
    const QList<VeskPresence::Flag> flags {VeskPresence::Available, VeskPresence::Away, VeskPresence::Unavailable,
                                           VeskPresence::Unavailable};
    QList<VeskBuddy> buddies;
    for (int i = 0; i < contactCount; ++i) {
        const VeskPresence presence = protocol.createPresenceWithFlag(flags.at(random.bounded(4)), QString());
        // Group i % groupCount deals contacts round-robin: contact 0 goes to Group 0 and contact
        // 51 to Group 1, 400 per group at full size.
        buddies << roster->addContact(account, QStringLiteral("c%1@bench.example").arg(i), personName(random), presence,
                                      QStringLiteral("Group %1").arg(i % groupCount), QString(),
                                      VeskSubscriptionType());
    }
    // The sorter is chosen before the display texts are read, so the baseline items carry the
    // texts that this sorter gives.
    VeskRosterSortersManager *sorters = VeskRosterSortersManager::getInstance();
    sorters->createDefaultSorters();
    sorters->setCurrentSorter(QStringLiteral("Presence first then name"));
    QList<QString> texts;
    QList<VeskBuddy> parents;
    // Built in the order of buddies, so index i pairs a text and a parent with the same buddy in
    // runBaseline.
    for (const VeskBuddy &buddy : qAsConst(buddies)) {
        texts << sorters->getDisplay(buddy);
        parents << VeskBuddyContact(buddy).getParent();
    }

    std::vector<double> fill, fillBase, key, keyBase;
    // Model and baseline alternate within each run, so a change in machine load affects both.
    for (int run = 0; run < runs; ++run) {
        const Times mine = runModel(buddies);
        const Times base = runBaseline(buddies, texts, parents);
        fill.push_back(mine.fill);
        fillBase.push_back(base.fill);
        key.push_back(mine.keystroke);
        keyBase.push_back(base.keystroke);
    }
    // Each ratio is the model's median over the baseline's. For example, 30 ms against 20 ms
    // prints 1.50. The targets are only printed, not checked.
    std::printf("| %-40s |  model ms | baseline ms |  ratio | target |\n", "20,000 contacts in 50 groups");
    std::printf("|------------------------------------------|-----------|-------------|--------|--------|\n");
    std::printf("| %-40s | %9.1f | %11.1f | %6.2f | %6s |\n", "fill (add, re-filter, sort, map)", median(fill),
                median(fillBase), median(fill) / median(fillBase), "1.5");
    std::printf("| %-40s | %9.1f | %11.1f | %6.2f | %6s |\n", "keystroke (one letter, map)", median(key),
                median(keyBase), median(key) / median(keyBase), "2.0");
    // 16.7 ms is one frame at 60 frames per second.
    std::printf("\nkeystroke: %.1f ms against one frame of 16.7 ms\n", median(key));

    // The painted view: avatars on, each contact with one of the avatar files.
    VeskSettingsManagerPrivate::settingsMgrPrivInstance->writeGlobalSetting(
        VeskField::checkBox(QString(), QStringLiteral("show_avatars"), true));
    // The hue i * 359 / 200 gives each file its own colour: file 100 has hue 179. Contacts i, i +
    // 200, i + 400 and so on get file i.
    for (int i = 0; i < avatarFiles; ++i) {
        QImage avatar(96, 96, QImage::Format_RGB32);
        avatar.fill(QColor::fromHsv(i * 359 / avatarFiles, 200, 200));
        const QString path = root.filePath(QStringLiteral("avatar%1.png").arg(i));
        avatar.save(path);
        for (int c = i; c < buddies.size(); c += avatarFiles)
            roster->updateContactAvatar(VeskBuddyContact(buddies.at(c)), path);
    }
    std::vector<double> first, scroll;
    for (int run = 0; run < runs; ++run) {
        const PaintTimes mine = runPainted(buddies);
        first.push_back(mine.firstScreen);
        scroll.push_back(mine.scroll);
    }
    std::printf("\n| %-40s |  view ms  |\n", "painted, avatars on, 300 x 800");
    std::printf("|------------------------------------------|-----------|\n");
    std::printf("| %-40s | %9.1f |\n", "first screen (cold picture cache)", median(first));
    std::printf("| %-40s | %9.1f |\n", "scroll (100 pages, painted each)", median(scroll));

    // Singletons are deleted and the protocol is unregistered before main returns and the
    // stack-held protocol is destroyed.
    delete VeskRosterFiltersManager::instance;
    delete VeskRosterSortersManager::instance;
    VeskPluginManager::getInstance()->d->protocolUnregister(&protocol);
    VeskPluginManager::getInstance()->d->pluginsById.remove(protocol.getPluginId());
    roster->unload();
    delete roster;
    return 0;
}
