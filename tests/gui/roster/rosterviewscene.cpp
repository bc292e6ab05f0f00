/*
 * Runs the real roster view singleton with its model and filter proxy, a forwarder, the archive,
 * and recorders that hand each test account protocol's last-activity and public directory search
 * replies to the view. The destructor takes the answers out of the table, drops the forwarder,
 * then deletes the view, the chat manager, the shared emoticon choosers, pending deferred
 * deletions, the archive, the shortcuts manager and the world, in that order.
 */
#include "rosterviewscene.h"

#include "veskarchivemanager.h"
#include "veskchatmanager.h"
#include "veskrosterfilterproxy.h"
#include "veskrostermodel.h"
#include "veskrosterview.h"
#include "veskshortcutsmanager.h"
#include "veskstyledchat.h"

#include <QPointer>
#include <QtTest>

// The chat manager is deleted by its owner only; the view's tests stand in for it.
class VeskChatManagerTestAccess
{
public:
    // Deletes through the static instance pointer.
    static void drop() { delete VeskChatManager::instance; }
};

RosterViewScene::RosterViewScene()
    : world(std::make_unique<RosterWorld>())
    , view(VeskRosterView::getInstance())
    , model(VeskRosterModel::instance)
    , proxy(qobject_cast<VeskRosterFilterProxy *>(view->model()))
    , forwarder(std::make_unique<RosterForwarder>(model))
{
    // Chat windows show the last conversation from the archive.
    VeskArchiveManager::load(world->profile->dataDir() + QStringLiteral("archive.db"), 30);
    const QPointer<VeskRosterView> target(view);
    // Two accounts times two signals gives four recorders, each named "answer:" plus the protocol
    // id and the signal.
    for (VeskTestAccounts *accounts : {world->alpha.get(), world->beta.get()}) {
        const QString protocolId = accounts->protocol().getPluginId();
        for (const bool lastActivity : {true, false}) {
            const QString signal = lastActivity ? QStringLiteral("last_activity_received")
                                                : QStringLiteral("pubdir_search_result_received");
            auto answer = std::make_unique<VeskBusRecorder>(QStringLiteral("answer:") + protocolId + signal);
            // The QPointer turns a reply that arrives after the view is gone into a no-op.
            answer->reaction = [target, lastActivity](VeskBusRecorder *, const QString &, QList<VeskArg> &args) {
                if (!target)
                    return;
                if (lastActivity)
                    target->showLastActivity(args);
                else
                    target->showSearchResults(args);
            };
            answer->enterTable();
            answer->connectTo(protocolId, signal);
            m_answers.push_back(std::move(answer));
        }
    }
}

RosterViewScene::~RosterViewScene()
{
    // Answers leave the table before the view they call is deleted.
    for (const auto &answer : m_answers)
        answer->leaveTable();
    forwarder.reset();
    delete VeskRosterView::instance;
    VeskChatManagerTestAccess::drop();
    // The chat windows' emoticon choosers are shared by the process.
    VeskStyledChat::clear();
    // Objects queued with deleteLater during teardown are destroyed here, before the archive and
    // shortcuts managers are deleted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete VeskArchiveManager::getInstance();
    delete VeskShortcutsManager::instance;
    world.reset();
}

QModelIndex RosterViewScene::rowOf(const VeskBuddy &buddy) const
{
    return proxy->mapFromSource(model->index(model->itemForBuddy(buddy)));
}

// Gives the centre of the buddy's row on screen, for tests that click or hover there.
QPoint RosterViewScene::pointOf(const VeskBuddy &buddy) const
{
    return view->visualRect(rowOf(buddy)).center();
}

void RosterViewScene::show()
{
    view->resize(300, 500);
    view->show();
    // On failure QVERIFY records it and returns from show, so filtering and sorting are skipped.
    QVERIFY(QTest::qWaitForWindowExposed(view));
    view->updateFilter();
    view->sortByColumn(0, Qt::DescendingOrder);
    QCoreApplication::processEvents();
    // Paints synchronously, with pending events handled before and after so the view is settled
    // when show returns.
    view->viewport()->repaint();
    QCoreApplication::processEvents();
}
