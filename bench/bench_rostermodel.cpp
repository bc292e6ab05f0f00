// The roster view's model and proxy on a large roster: 20,000 contacts in 50 groups made
// through the roster (untimed), then
// - fill: every item added to the model with the proxy attached, the proxy re-filtered and
//   sorted on column 0, descending, with the chain "Presence first then name", and every
//   group's rows mapped;
// - keystroke: a one-letter quick-search text set, and every group's rows mapped again.
// The baseline does the same steps in the same run with a QStandardItemModel holding the
// same tree and display texts under a QSortFilterProxyModel (recursive filtering, fixed
// string without regard to case, locale-aware sort). Figures are medians of 5 runs.
//
// bench_rostermodel

#include "benchtiming.h"
#include "veskaccountconnection.h"
#include "veskaccountmanager.h"
#include "veskpluginmanager.h"
#include "veskpluginmanager_p.h"
#include "veskprofilemanager.h"
#include "veskprotocol.h"
#include "veskquietprotocol.h"
#include "veskroster.h"
#include "veskrosterfilterproxy.h"
#include "veskrosterfiltersmanager.h"
#include "veskrostermodel.h"
#include "veskrostersortersmanager.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const int contactCount = benchSize<int>(20000, 200);
const int groupCount = benchSize<int>(50, 5);
const int runs = benchSize<int>(5, 1);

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

struct Times
{
    double fill = 0;
    double keystroke = 0;
};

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
    proxy.sort(0, Qt::DescendingOrder);
    timer.start();
    for (const VeskBuddy &buddy : buddies)
        model->addBuddy(buddy);
    proxy.invalidate();
    proxy.sort(0, Qt::DescendingOrder);
    mapGroups(&proxy);
    times.fill = timer.nsecsElapsed() / 1e6;

    timer.restart();
    proxy.setFilterFixedString(QStringLiteral("a"));
    mapGroups(&proxy);
    times.keystroke = timer.nsecsElapsed() / 1e6;
    delete model;
    return times;
}

Times runBaseline(const QList<VeskBuddy> &buddies, const QList<QString> &texts, const QList<VeskBuddy> &parents)
{
    Times times;
    QElapsedTimer timer;
    QStandardItemModel model;
    QSortFilterProxyModel proxy;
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

} // namespace

int main(int argc, char *argv[])
{
    QTemporaryDir root;
    qputenv("APPDATA", QFile::encodeName(root.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root.path() + QStringLiteral("/config")));
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    VeskProfileManager::getInstance()->addProfile(QStringLiteral("bench"));
    VeskProfileManager::getInstance()->loadProfile(QStringLiteral("bench"));
    VeskRoster *roster = VeskRoster::getInstance();
    BenchProtocol protocol;
    VeskPluginManager::getInstance()->d->pluginsById.insert(protocol.getPluginId(), &protocol);
    VeskPluginManager::getInstance()->d->protocolRegister(&protocol);
    VeskAccountConnection *account =
        VeskAccountManager::getInstance()->createAccount(QStringLiteral("bench"), QStringLiteral("bench@bench.example"),
                                                         QString(), false, &protocol, VeskPresence(), {});

    QRandomGenerator random(31);
    const QList<VeskPresence::Flag> flags {VeskPresence::Available, VeskPresence::Away, VeskPresence::Unavailable,
                                           VeskPresence::Unavailable};
    QList<VeskBuddy> buddies;
    for (int i = 0; i < contactCount; ++i) {
        const VeskPresence presence = protocol.createPresenceWithFlag(flags.at(random.bounded(4)), QString());
        buddies << roster->addContact(account, QStringLiteral("c%1@bench.example").arg(i), personName(random), presence,
                                      QStringLiteral("Group %1").arg(i % groupCount), QString(),
                                      VeskSubscriptionType());
    }
    VeskRosterSortersManager *sorters = VeskRosterSortersManager::getInstance();
    sorters->createDefaultSorters();
    sorters->setCurrentSorter(QStringLiteral("Presence first then name"));
    QList<QString> texts;
    QList<VeskBuddy> parents;
    for (const VeskBuddy &buddy : qAsConst(buddies)) {
        texts << sorters->getDisplay(buddy);
        parents << VeskBuddyContact(buddy).getParent();
    }

    std::vector<double> fill, fillBase, key, keyBase;
    for (int run = 0; run < runs; ++run) {
        const Times mine = runModel(buddies);
        const Times base = runBaseline(buddies, texts, parents);
        fill.push_back(mine.fill);
        fillBase.push_back(base.fill);
        key.push_back(mine.keystroke);
        keyBase.push_back(base.keystroke);
    }
    std::printf("| %-40s |  model ms | baseline ms |  ratio | target |\n", "20,000 contacts in 50 groups");
    std::printf("|------------------------------------------|-----------|-------------|--------|--------|\n");
    std::printf("| %-40s | %9.1f | %11.1f | %6.2f | %6s |\n", "fill (add, re-filter, sort, map)", median(fill),
                median(fillBase), median(fill) / median(fillBase), "1.5");
    std::printf("| %-40s | %9.1f | %11.1f | %6.2f | %6s |\n", "keystroke (one letter, map)", median(key),
                median(keyBase), median(key) / median(keyBase), "2.0");
    std::printf("\nkeystroke: %.1f ms against one frame of 16.7 ms\n", median(key));

    delete VeskRosterFiltersManager::instance;
    delete VeskRosterSortersManager::instance;
    VeskPluginManager::getInstance()->d->protocolUnregister(&protocol);
    VeskPluginManager::getInstance()->d->pluginsById.remove(protocol.getPluginId());
    roster->unload();
    delete roster;
    return 0;
}
