/*
 * Tests the roster tree view through a RosterViewScene holding a RosterWorld, the roster model,
 * its filter proxy, the view singleton and scripted answers for modal dialogs. Tests send mouse,
 * key, help, wheel, focus and leave events to the view. They check activation through protocols,
 * the chat manager and plugin handlers, and removal and regrouping of selected entries. Further
 * tests cover quick search, stepping the selection, key routing through a parent window, the
 * rename shortcut, deferred relayout, and the tool-tip card with its last activity and directory
 * requests and cached directory results. Each test gets a fresh scene in init(); cleanup()
 * restores the time scale, destroys the scene and checks that both singletons are gone. Dialogs
 * take answers queued in m_scene->modals, which records each one in seen and counts in unexpected
 * those that had no queued answer.
 */
#include "vesktest.h"

#include "rosterviewscene.h"

#include "veskaccountconnection.h"
#include "veskactionrecorder.h"
#include "veskbuddydialog.h"
#include "veskcataloguewatch.h"
#include "veskchatmanager.h"
#include "veskchatwindow.h"
#include "veskconstrange.h"
#include "veskpluginmanager.h"
#include "veskpluginmanager_p.h"
#include "veskpluginrosterhandler.h"
#include "veskroster_p.h"
#include "veskrosterdelegate.h"
#include "veskrosterfilterproxy.h"
#include "veskrostermodel.h"
#include "veskrosterview.h"
#include "vesksettingsmanager_p.h"
#include "veskshortcutsmanager.h"
#include "vesktabchatwindowprivate.h"
#include "vesktimescale.h"
#include "vesktooltip.h"

#include <QComboBox>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>

#include <algorithm>
#include <memory>

namespace {

// Reaches the protected activation of the view for entries that have no row to click.
struct ActivationProbe : VeskRosterView
{
    using VeskRosterView::buddyActivated;
};

// The owner of custom entries: its roster handler answers with a recording action.
class CustomOwner : public VeskActionRecorder, public VeskPluginRosterHandler
{
public:
    // Its calls are recorded under the name "CustomOwner".
    CustomOwner()
        : VeskActionRecorder(QStringLiteral("CustomOwner"))
    { }
    // The owner is its own roster handler; const_cast is needed because the getter is const.
    VeskPluginRosterHandler *getRosterHandler() const override { return const_cast<CustomOwner *>(this); }
    // Returns the recorder's action, so each activation lands in calls with the arguments it was
    // run with.
    VeskPluginAction customBuddyActivated() override { return action(); }
};

// A main window that records the keys it gets and the current row at that moment; it may
// hand every key back to the roster, as a window forwarding its keys would.
class KeyWindow : public QWidget
{
public:
    // When set, each key is sent on to this widget after being recorded, as a window forwarding
    // keys would do.
    QWidget *handBackTo = nullptr;
    QList<int> keys;
    // The view's current index when the key arrives shows whether the view had already acted on
    // the key.
    QList<QModelIndex> currentAtKey;
    VeskRosterView *view = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        keys << event->key();
        currentAtKey << view->currentIndex();
        if (handBackTo)
            QCoreApplication::sendEvent(handBackTo, event);
    }
};

// Writes a boolean global setting under the key; the tests use it to flip roster switches between
// steps.
void setSwitch(const char *key, bool on)
{
    VeskSettingsManagerPrivate::settingsMgrPrivInstance->writeGlobalSetting(
        VeskField::checkBox(QString(), QLatin1String(key), on));
}

// Builds arguments in the shape of a directory search answer: account, 20, a field list with id
// and first name, and true. Element 2, the field list, also serves alone as one search result.
QList<VeskArg> directoryAnswer(VeskAccountConnection *account, const QString &id, const QString &first)
{
    const QList<VeskField> fields {VeskField::lineEdit("Id", "id", id, 0, QString()),
                                   VeskField::lineEdit("First", "first", first, 0, QString())};
    return {VeskArg(account), VeskArg(20), VeskArg(fields), VeskArg(true)};
}

} // namespace

class tst_RosterView : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void singletonOwnsModelAndProxy();
    void expandIconAndRowClicks();
    void doubleClickOnGroupsAndExpandIcons();
    void activationAskedOfTheProtocolFirst();
    void viewOrChatGoneWhileRaised_data();
    void viewOrChatGoneWhileRaised();
    void activationWithoutRowsOrAccount();
    void customEntryRunsItsOwnersAction();
    void removeContactsAsksOnce();
    void removeContactsWithoutQuestion();
    void removedNamesShowAsTyped();
    void removalQuestionReadsInPolish();
    void changeBuddyGroupLeavesTheMetaContact();
    void addTemporaryContactsOpensADialogEach();
    void quickSearchSelectsTheFirstMatch();
    void nextAndPreviousSelection();
    void keysReachTheMainWindowFirst();
    void keysOfAViewWithoutWindow();
    void renameShortcutEditsTheCurrentRow();
    void sizeChangesAreLaidOutAfterThePaint();
    void toolTipAsksOnceAndCaches();
    void toolTipCacheAgesOut();
    void toolTipSwitches();
    void toolTipHidesForGroupsAndOnLeaving();
    void toolTipStaysOnScreen();
    void toolTipOfAMetaContact();
    void answersThatDoNotFitAreIgnored();
    void clearedModelEmptiesTheCache();
    void twoLargeAccounts();

private:
    // Defaults: group "Friends", no meta contact, available.
    VeskBuddyContact contact(const QString &id, const QString &display, const QString &group = "Friends",
                             const QString &meta = QString(), VeskPresence::Flag flag = VeskPresence::Available)
    {
        return m_scene->world->contact(alpha(), id, display, flag, group, meta);
    }
    VeskAccountConnection *alpha() const { return m_scene->world->alphaAccount; }
    // The alpha account's test protocol, which records requests and calls for the checks.
    VeskTestProtocol &alphaProtocol() const { return m_scene->world->alpha->protocol(); }
    // Sends a tool-tip request for the row of the entry; true when the view consumed it.
    bool hover(const VeskBuddy &buddy, const QPoint &global = QPoint(100, 100))
    {
        // The help event is built at the entry's row point. The function returns true only if the
        // event is delivered and the view accepts it; with tool tips off it is left unaccepted.
        QHelpEvent event(QEvent::ToolTip, m_scene->pointOf(buddy), global);
        return QCoreApplication::sendEvent(m_scene->view->viewport(), &event) && event.isAccepted();
    }
    // Press, release and the double click, as a user's double click arrives.
    void doubleClick(const QPoint &position)
    {
        QTest::mouseClick(m_scene->view->viewport(), Qt::LeftButton, {}, position);
        QTest::mouseDClick(m_scene->view->viewport(), Qt::LeftButton, {}, position);
    }
    void moveTo(const QPoint &position)
    {
        // A move with no buttons held, sent straight to the viewport, as the pointer passing over
        // rows would arrive.
        QMouseEvent move(QEvent::MouseMove, position, m_scene->view->viewport()->mapToGlobal(position), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(m_scene->view->viewport(), &move);
    }
    // The tool-tip card is a child of the view named "ToolTip"; it may not exist before the first
    // hover.
    QWidget *card() const { return m_scene->view->findChild<QWidget *>(QStringLiteral("ToolTip")); }
    bool cardShows(const QString &text) const
    {
        const QList<QLabel *> labels = card()->findChildren<QLabel *>();
        return std::any_of(labels.begin(), labels.end(), [&text](QLabel *label) { return label->text() == text; });
    }
    // Checks for the card first, since card() is null until a tool tip has been requested.
    bool cardShown() const { return card() && card()->isVisible(); }

    // Recreated in init() and destroyed in cleanup() for each test.
    std::unique_ptr<RosterViewScene> m_scene;
};

void tst_RosterView::init()
{
    m_scene = std::make_unique<RosterViewScene>();
    // The card lists the directory fields that have a result column.
    alphaProtocol().addPubdirResultColumn(VeskField::lineEdit("First name", "first", QString(), 0, QString()));
}

void tst_RosterView::cleanup()
{
    // toolTipCacheAgesOut speeds time up. A failed check returns from a test early, but cleanup
    // still runs, so the factor is put back here for the tests after it.
    VeskTimeScale::setFactor(1.0);
    m_scene.reset();
    // Destroying the scene must clear both singleton pointers, or the next test's scene would meet
    // stale ones.
    QVERIFY(!VeskRosterView::instance);
    QVERIFY(!VeskRosterModel::instance);
}

void tst_RosterView::singletonOwnsModelAndProxy()
{
    VeskRosterView *view = m_scene->view;
    QCOMPARE(VeskRosterView::getInstance(), view);
    QCOMPARE(view->objectName(), QString("MainWindow_Roster"));
    // The view is the model's QObject parent, so the model goes with the view.
    QCOMPARE(m_scene->model->QObject::parent(), view);
    QCOMPARE(m_scene->proxy->sourceModel(), m_scene->model);
    QCOMPARE(view->header()->sortIndicatorOrder(), Qt::DescendingOrder);
    QVERIFY(!view->currentBuddy().isValid());
    // The directory result cache lasts 600 seconds; toolTipCacheAgesOut scales this down.
    QCOMPARE(VeskRosterView::PUBDIR_CACHE_TIME, 600);
}

void tst_RosterView::expandIconAndRowClicks()
{
    const VeskBuddyContact ann = contact("ann@alpha", "Ann");
    contact("bob@alpha", "Bob");
    m_scene->show();
    const VeskBuddyGroup friends(ann.getParent());
    const QModelIndex group = m_scene->rowOf(friends);
    // Groups start open, and the view and the roster's group agree on it.
    QVERIFY(m_scene->view->isExpanded(group));
    QVERIFY(friends.isExpanded());

    auto *delegate = qobject_cast<VeskRosterDelegate *>(m_scene->view->itemDelegate());
    // The icon rectangle is in viewport coordinates, the space the clicks below use.
    const QRect icon = delegate->getExpandRect(group);
    QVERIFY(!icon.isEmpty());
    QWidget *viewport = m_scene->view->viewport();
    m_scene->view->setCurrentIndex(m_scene->rowOf(ann));

    // A right click on the icon does nothing at all.
    QTest::mouseClick(viewport, Qt::RightButton, {}, icon.center());
    QVERIFY(m_scene->view->isExpanded(group));
    QCOMPARE(m_scene->view->currentBuddy(), VeskBuddy(ann));

    // A left click toggles and leaves the selection alone; the roster keeps the state.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, icon.center());
    QVERIFY(!m_scene->view->isExpanded(group));
    QVERIFY(!friends.isExpanded());
    QCOMPARE(m_scene->view->currentBuddy(), VeskBuddy(ann));
    QCOMPARE(m_scene->view->selectionModel()->selectedRows().size(), 1);
    // Writing groups and metas stores closed groups under "closed_groups", where the collapsed
    // Friends now appears.
    VeskRosterPrivate::instance->writeGroupsAndMetas();
    const VeskField closed = VeskSettingsManagerPrivate::settingsMgrPrivInstance->readGlobalSetting(
        VeskField::comboBox(QString(), "closed_groups", {}, {}, QString()));
    QCOMPARE(closed.getComboBoxIds(), QStringList {"Friends"});

    QTest::mouseClick(viewport, Qt::LeftButton, {}, icon.center());
    QVERIFY(m_scene->view->isExpanded(group));
    QVERIFY(friends.isExpanded());

    // Elsewhere on the row a click selects it.
    const QPoint name(m_scene->view->visualRect(group).right() - 40, icon.center().y());
    QTest::mouseClick(viewport, Qt::LeftButton, {}, name);
    QCOMPARE(m_scene->view->currentBuddy(), VeskBuddy(friends));
    QVERIFY(m_scene->view->isExpanded(group));
}

void tst_RosterView::doubleClickOnGroupsAndExpandIcons()
{
    const VeskBuddyContact ann = contact("ann@alpha", "Ann");
    m_scene->show();
    const QModelIndex group = m_scene->rowOf(ann.getParent());
    // A double click on a group's name collapses it and a second one opens it, in the view and in
    // the roster.
    const QPoint name(m_scene->view->visualRect(group).right() - 40, m_scene->view->visualRect(group).center().y());
    doubleClick(name);
    QVERIFY(!m_scene->view->isExpanded(group));
    QVERIFY(!VeskBuddyGroup(ann.getParent()).isExpanded());
    doubleClick(name);
    QVERIFY(m_scene->view->isExpanded(group));

    // On a meta contact's expand icon the press toggles, and the double click again.
    const VeskBuddyContact bob = contact("bob@alpha", "Bob", "Friends", "Bobby");
    // Shown again so the meta row added after the first show is laid out.
    m_scene->show();
    const VeskBuddyMeta bobby(bob.getParent());
    const QModelIndex meta = m_scene->rowOf(bobby);
    QVERIFY(m_scene->view->isExpanded(meta));
    auto *delegate = qobject_cast<VeskRosterDelegate *>(m_scene->view->itemDelegate());
    const QPoint icon = delegate->getExpandRect(meta).center();
    QVERIFY(!icon.isNull());
    // Toggling a meta contact through its icon must not count as opening it.
    QSignalSpy opened(m_scene->view, &VeskRosterView::buddyOpened);
    QTest::mouseClick(m_scene->view->viewport(), Qt::LeftButton, {}, icon);
    QVERIFY(!m_scene->view->isExpanded(meta));
    QVERIFY(!bobby.isExpanded());
    // After the collapsing click, the double click leaves the meta contact open again in both view
    // and roster.
    QTest::mouseDClick(m_scene->view->viewport(), Qt::LeftButton, {}, icon);
    QVERIFY(m_scene->view->isExpanded(meta));
    QVERIFY(bobby.isExpanded());
    QCOMPARE(opened.count(), 0);
}

void tst_RosterView::activationAskedOfTheProtocolFirst()
{
    const VeskBuddyContact ann = contact("ann@alpha", "Ann");
    const VeskBuddyTemporary stranger = m_scene->world->roster->addTemporaryContact(
        alpha(), "stranger@alpha", m_scene->world->presence(VeskPresence::Available));
    m_scene->show();
    QSignalSpy opened(m_scene->view, &VeskRosterView::buddyOpened);
    VeskChatManager *chats = VeskChatManager::getInstance();

    // The protocol leaves it to the chat manager: the chat opens, and is raised again.
    doubleClick(m_scene->pointOf(ann));
    QCOMPARE(opened.count(), 1);
    QCOMPARE(alphaProtocol().calls.count("contactActivated"), 1);
    VeskChatWindow *window = chats->getChatWindow(ann);
    QVERIFY(window);
    QVERIFY(!window->isClosed());
    // Return on the current row activates again and brings back the same window; no second window
    // is made.
    QTest::keyClick(m_scene->view, Qt::Key_Return);
    QCOMPARE(opened.count(), 2);
    QCOMPARE(chats->getChatWindow(ann), window);
    QCOMPARE(chats->getExistingChatWindows().size(), 1);

    m_scene->view->setCurrentIndex(m_scene->rowOf(stranger));
    // A temporary contact is offered to the protocol as temporaryActivated, and the chat manager
    // opens its window too.
    m_scene->view->openChatWindow();
    QCOMPARE(opened.count(), 3);
    QCOMPARE(alphaProtocol().calls.count("temporaryActivated"), 1);
    QVERIFY(chats->getChatWindow(stranger));

    // The protocol handles it itself: no window, but the entry counts as opened.
    chats->removeChatWindow(window);
    // Now the protocol takes the activation itself. buddyOpened still fires, taking the count to
    // 4. contactActivated reaches 3: one from the double click, one from Return and one now.
    alphaProtocol().handlesActivation = true;
    m_scene->view->setCurrentIndex(m_scene->rowOf(ann));
    QTest::keyClick(m_scene->view, Qt::Key_Enter);
    QCOMPARE(opened.count(), 4);
    QCOMPARE(alphaProtocol().calls.count("contactActivated"), 3);
    QVERIFY(!chats->getChatWindow(ann));
}

void tst_RosterView::viewOrChatGoneWhileRaised_data()
{
    QTest::addColumn<bool>("chatGoes");
    QTest::newRow("the view goes") << false;
    QTest::newRow("the chat goes") << true;
}

void tst_RosterView::viewOrChatGoneWhileRaised()
{
    QFETCH(bool, chatGoes);
    // Tabbed chats are on only for the "chat goes" row, where the tab container is checked.
    setSwitch("chat_tabs", chatGoes);
    const VeskBuddyContact ann = contact("ann@alpha", "Ann");
    const VeskBuddyContact bob = contact("bob@alpha", "Bob");
    m_scene->show();
    VeskChatManager *chats = VeskChatManager::getInstance();
    m_scene->view->setCurrentIndex(m_scene->rowOf(ann));
    m_scene->view->openChatWindow();
    VeskChatWindow *window = chats->getChatWindow(ann);
    QVERIFY(window);

    if (!chatGoes) {
        // Raising the chat again runs pending events; one of them ends the view.
        QMetaObject::invokeMethod(
            qApp, [] { delete VeskRosterView::instance; }, Qt::QueuedConnection);
        m_scene->view->openChatWindow();
        // The view is already deleted, so the scene's pointer is cleared.
        m_scene->view = nullptr;
        QVERIFY(!VeskRosterView::instance);
        // The chat window survives the view's end and stays visible.
        QCOMPARE(chats->getChatWindow(ann), window);
        QVERIFY(window->isVisible());
        return;
    }

    // Both chats in the tab container, Bob's current; raising Ann's again runs pending
    // events, and one of them closes it for good: Bob's tab stays current.
    m_scene->view->setCurrentIndex(m_scene->rowOf(bob));
    m_scene->view->openChatWindow();
    VeskChatWindow *other = chats->getChatWindow(bob);
    QVERIFY(other);
    const QWidgetList tops = QApplication::topLevelWidgets();
    // Finds the tab container among the top-level widgets.
    const auto found = std::find_if(tops.begin(), tops.end(), [](QWidget *widget) {
        return qobject_cast<VeskTabChatWindowPrivate *>(widget) != nullptr;
    });
    QVERIFY(found != tops.end());
    auto *container = qobject_cast<VeskTabChatWindowPrivate *>(*found);
    QCOMPARE(container->chatWindows().size(), 2);
    QCOMPARE(container->currentChatWindow(), other);

    // Queued so that Ann's chat is closed while it is being raised again.
    QMetaObject::invokeMethod(
        qApp, [chats, window] { chats->removeChatWindow(window); }, Qt::QueuedConnection);
    m_scene->view->setCurrentIndex(m_scene->rowOf(ann));
    m_scene->view->openChatWindow();
    // Ann's chat is gone, Bob's is the only one left, in the manager and in the container, and it
    // stays the current tab.
    QVERIFY(!chats->getChatWindow(ann));
    QCOMPARE(chats->getExistingChatWindows(), QList<VeskChatWindow *> {other});
    QCOMPARE(container->chatWindows(), QList<VeskChatWindow *> {other});
    QCOMPARE(container->currentChatWindow(), other);
}

void tst_RosterView::activationWithoutRowsOrAccount()
{
    VeskRoster *roster = m_scene->world->roster;
    // A meta contact with no members: activating it has nothing to open.
    const VeskBuddyMeta empty = roster->addMeta("Nobody", "Friends");
    QVERIFY(empty.isValid());
    QCOMPARE(empty.childCount(), 0);
    QSignalSpy opened(m_scene->view, &VeskRosterView::buddyOpened);
    // The protected member is reached through the probe's using-declaration. The pointer's type is
    // still a member of VeskRosterView, so it can be called on the real view; static_cast picks
    // the overload taking a VeskBuddy.
    auto activate = static_cast<void (VeskRosterView::*)(const VeskBuddy &)>(&ActivationProbe::buddyActivated);

    (m_scene->view->*activate)(empty);
    (m_scene->view->*activate)(VeskBuddyGroup(roster->addGroup("Work")));
    (m_scene->view->*activate)(VeskBuddy());
    // An empty meta, a group and an invalid entry all give no buddyOpened.
    QCOMPARE(opened.count(), 0);

    // A meta contact opens its current contact.
    alphaProtocol().handlesActivation = true;
    const VeskBuddyContact ann = contact("ann@alpha", "Ann", "Friends", "Annie");
    (m_scene->view->*activate)(VeskBuddyContact(ann).getParent());
    // The meta's current contact, Ann, is opened, and the protocol is asked once.
    QCOMPARE(opened.count(), 1);
    QCOMPARE(alphaProtocol().calls.count("contactActivated"), 1);

    // Without its account the contact is still reported as opened.
    m_scene->world->alpha->disable(alpha());
    (m_scene->view->*activate)(ann);
    // With the account disabled, buddyOpened still fires, but the protocol is not asked again.
    QCOMPARE(opened.count(), 2);
    QCOMPARE(alphaProtocol().calls.count("contactActivated"), 1);
}

void tst_RosterView::customEntryRunsItsOwnersAction()
{
    CustomOwner owner;
    // Registers the owner in the plugin manager's private map under its plugin id, so the custom
    // entry's owner can be found.
    VeskPluginManager::getInstance()->d->pluginsById.insert(owner.getPluginId(), &owner);
    const VeskBuddyCustom custom =
        m_scene->world->roster->addCustom("Weather", "Services", "sub", owner.getPluginId(), {}, "", "", "");
    QVERIFY(custom.isValid());
    m_scene->show();
    QSignalSpy opened(m_scene->view, &VeskRosterView::buddyOpened);

    doubleClick(m_scene->pointOf(custom));
    QCOMPARE(opened.count(), 1);
    // The owner's action ran once, with a single argument: the custom entry itself.
    QCOMPARE(owner.calls.size(), 1);
    QCOMPARE(owner.calls.first().size(), 1);
    QCOMPARE(owner.calls.first().first().toBuddy(), VeskBuddy(custom));

    // With its owner gone the entry still counts as opened.
    VeskPluginManager::getInstance()->d->pluginsById.remove(owner.getPluginId());
    // Acts on the current row, the custom entry made current by the double click above.
    m_scene->view->openChatWindow();
    QCOMPARE(opened.count(), 2);
    QCOMPARE(owner.calls.size(), 1);
    // The entry is removed while its owner object, a local, still exists.
    m_scene->world->roster->removeCustom(custom);
}

void tst_RosterView::removeContactsAsksOnce()
{
    VeskRoster *roster = m_scene->world->roster;
    const VeskBuddyContact ann = contact("ann@alpha", "Ann");
    // With an empty display name the question shows Bob by id, "bob@alpha".
    const VeskBuddyContact bob = contact("bob@alpha", QString());
    const VeskBuddyTemporary stranger =
        roster->addTemporaryContact(alpha(), "stranger@alpha", m_scene->world->presence(VeskPresence::Available));
    m_scene->show();
    QItemSelectionModel *selection = m_scene->view->selectionModel();
    for (const VeskBuddy &buddy : {VeskBuddy(ann), VeskBuddy(bob), VeskBuddy(stranger)})
        selection->select(m_scene->rowOf(buddy), QItemSelectionModel::Select | QItemSelectionModel::Rows);

    // The first answer is No: one question names only the two roster contacts.
    m_scene->modals.enqueue(VeskScriptedModals::press(QMessageBox::No));
    m_scene->view->removeContacts();
    QCOMPARE(m_scene->modals.seen.size(), 1);
    QCOMPARE(m_scene->modals.seen.first().title, QString("Removing contact"));
    QCOMPARE(m_scene->modals.seen.first().text, QString("Do you want to remove contacts Ann, bob@alpha?"));
    // The temporary contact is removed without being named in the question, even though the answer
    // was No.
    QVERIFY(!roster->getContactById("stranger@alpha", alpha()).isValid());
    QVERIFY(!m_scene->rowOf(stranger).isValid());
    QVERIFY(roster->getContactById("ann@alpha", alpha()).isValid());
    QVERIFY(roster->getContactById("bob@alpha", alpha()).isValid());

    // Ann and Bob are still selected; Yes removes both and asks the protocol to remove them, in
    // that order.
    m_scene->modals.enqueue(VeskScriptedModals::press(QMessageBox::Yes));
    m_scene->view->removeContacts();
    QCOMPARE(m_scene->modals.seen.size(), 2);
    QVERIFY(!roster->getContactById("ann@alpha", alpha()).isValid());
    QVERIFY(!roster->getContactById("bob@alpha", alpha()).isValid());
    QCOMPARE(alphaProtocol().removedContacts, QStringList({"ann@alpha", "bob@alpha"}));
    // The rows follow the roster's signals, the emptied group with them.
    QCOMPARE(m_scene->model->rowCount(), 0);
    // Every dialog that appeared had an answer queued.
    QCOMPARE(m_scene->modals.unexpected, 0);
}

void tst_RosterView::removeContactsWithoutQuestion()
{
    VeskRoster *roster = m_scene->world->roster;
    // Two contacts of one account share the meta contact "Annie".
    const VeskBuddyContact ann = contact("ann@alpha", "Ann", "Friends", "Annie");
    contact("ann@alpha2", "Ann 2", "Friends", "Annie");
    const VeskBuddyTemporary stranger =
        roster->addTemporaryContact(alpha(), "stranger@alpha", m_scene->world->presence(VeskPresence::Available));
    m_scene->show();
    QItemSelectionModel *selection = m_scene->view->selectionModel();

    // Groups alone: nothing happens.
    selection->select(m_scene->rowOf(ann.getParent()).parent(),
                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Here the group row holding the meta contact is selected alone.
    m_scene->view->removeContacts();
    QVERIFY(m_scene->modals.seen.isEmpty());

    // Temporary contacts alone go without a question.
    selection->select(m_scene->rowOf(stranger), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // A lone temporary contact goes without a question.
    m_scene->view->removeContacts();
    QVERIFY(m_scene->modals.seen.isEmpty());
    QVERIFY(!roster->getContactById("stranger@alpha", alpha()).isValid());

    // A meta contact goes with all its contacts.
    const VeskBuddyMeta annie(ann.getParent());
    // Selecting the meta contact: the question names it, not its members, and Yes removes both
    // members and leaves no meta contacts.
    selection->select(m_scene->rowOf(annie), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_scene->modals.enqueue(VeskScriptedModals::press(QMessageBox::Yes));
    m_scene->view->removeContacts();
    QCOMPARE(m_scene->modals.seen.size(), 1);
    QCOMPARE(m_scene->modals.seen.first().text, QString("Do you want to remove contact Annie?"));
    QVERIFY(!roster->getContactById("ann@alpha", alpha()).isValid());
    QVERIFY(!roster->getContactById("ann@alpha2", alpha()).isValid());
    QVERIFY(roster->getMetas().isEmpty());

    // Nothing selected: nothing asked.
    m_scene->view->removeContacts();
    // The removed meta was the whole selection, so nothing is selected and the count of questions
    // stays at 1.
    QCOMPARE(m_scene->modals.seen.size(), 1);
}

void tst_RosterView::removedNamesShowAsTyped()
{
    // The markup in the name must reach the question as typed.
    const VeskBuddyContact bold = contact("x@alpha", "<b>x</b>");
    m_scene->show();
    m_scene->view->setCurrentIndex(m_scene->rowOf(bold));
    QString text;
    Qt::TextFormat format = Qt::AutoText;
    QString defaultButton;
    // The handler reads the box before answering No; '&' is removed from the button text because
    // it marks a mnemonic.
    m_scene->modals.enqueue([&](QDialog *dialog) {
        auto *box = qobject_cast<QMessageBox *>(dialog);
        text = box->text();
        format = box->textFormat();
        defaultButton = box->defaultButton() ? box->defaultButton()->text().remove('&') : QString();
        return int(QMessageBox::No);
    });
    m_scene->view->removeContacts();
    QCOMPARE(text, QString("Do you want to remove contact <b>x</b>?"));
    // Plain text keeps the markup literal, and No is the default button.
    QCOMPARE(format, Qt::PlainText);
    QCOMPARE(defaultButton, QString("No"));
}

// A name stays in the nominative: the question names the contact (or contacts) before it.
void tst_RosterView::removalQuestionReadsInPolish()
{
    // The Polish catalogue is in use for this object's lifetime; the test stops if it did not
    // load.
    const VeskPolishCatalogue polish;
    QVERIFY(polish.isLoaded());
    const VeskBuddyContact ann = contact("ann@alpha", "Ann");
    const VeskBuddyContact bob = contact("bob@alpha", "Bob");
    m_scene->show();
    QItemSelectionModel *selection = m_scene->view->selectionModel();
    selection->select(m_scene->rowOf(ann), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_scene->modals.enqueue(VeskScriptedModals::press(QMessageBox::No));
    m_scene->view->removeContacts();
    // Ann is still selected, so Bob joins her and the second question uses the plural form with
    // both names.
    selection->select(m_scene->rowOf(bob), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    m_scene->modals.enqueue(VeskScriptedModals::press(QMessageBox::No));
    m_scene->view->removeContacts();
    QCOMPARE(m_scene->modals.seen.size(), 2);
    QCOMPARE(m_scene->modals.seen.at(0).title, QStringLiteral("Usuwanie kontaktu"));
    QCOMPARE(m_scene->modals.seen.at(0).text, QStringLiteral("Czy usunąć kontakt Ann?"));
    QCOMPARE(m_scene->modals.seen.at(1).text, QStringLiteral("Czy usunąć kontakty Ann, Bob?"));
}

void tst_RosterView::changeBuddyGroupLeavesTheMetaContact()
{
    VeskRoster *roster = m_scene->world->roster;
    // plain has no display name and is in meta Annie with other; named is an ordinary contact.
    const VeskBuddyContact plain = contact("ann@alpha", QString(), "Friends", "Annie");
    const VeskBuddyContact other = contact("ann@beta", "Ann B", "Friends", "Annie");
    const VeskBuddyContact named = contact("bob@alpha", "Bob");
    m_scene->show();
    QItemSelectionModel *selection = m_scene->view->selectionModel();
    for (const VeskBuddy &buddy : {VeskBuddy(plain), VeskBuddy(named), plain.getParent()})
        selection->select(m_scene->rowOf(buddy), QItemSelectionModel::Select | QItemSelectionModel::Rows);

    // Moves the selected entries to Work; updateFilter brings the proxy up to date before rows are
    // looked up.
    m_scene->view->changeBuddyGroup("Work");
    m_scene->view->updateFilter();
    QCOMPARE(plain.getParent().getType(), VeskBuddy::Group);
    QCOMPARE(plain.getParent().getDisplay(), QString("Work"));
    // Now outside the meta, the contact with no display name shows its id.
    QCOMPARE(plain.getDisplay(), QString("ann@alpha"));
    QCOMPARE(named.getParent().getDisplay(), QString("Work"));
    QCOMPARE(named.getDisplay(), QString("Bob"));
    // The meta contact was skipped: its other member stays in it.
    QCOMPARE(other.getParent().getType(), VeskBuddy::Meta);
    // The protocol is told of the moved contact's update.
    QVERIFY(alphaProtocol().updatedContacts.contains("ann@alpha"));
    QVERIFY(m_scene->rowOf(plain).isValid());
    QCOMPARE(m_scene->rowOf(plain).parent().data().toString(), QString("Work"));
    Q_UNUSED(roster)
}

void tst_RosterView::addTemporaryContactsOpensADialogEach()
{
    VeskRoster *roster = m_scene->world->roster;
    const VeskPresence available = m_scene->world->presence(VeskPresence::Available);
    const VeskBuddyTemporary tom = roster->addTemporaryContact(alpha(), "tom@alpha", available);
    const VeskBuddyTemporary tim = roster->addTemporaryContact(alpha(), "tim@alpha", available);
    const VeskBuddyContact ann = contact("ann@alpha", "Ann");
    m_scene->show();
    QItemSelectionModel *selection = m_scene->view->selectionModel();

    // With nothing selected no dialog opens.
    m_scene->view->addTemporaryContacts();
    QVERIFY(m_scene->view->findChildren<VeskBuddyDialog *>().isEmpty());

    // Two temporary contacts, a contact and a group are selected; only the two temporaries get a
    // dialog.
    for (const VeskBuddy &buddy : {VeskBuddy(tom), VeskBuddy(ann), VeskBuddy(tim), ann.getParent()})
        selection->select(m_scene->rowOf(buddy), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    m_scene->view->addTemporaryContacts();
    const QList<VeskBuddyDialog *> dialogs = m_scene->view->findChildren<VeskBuddyDialog *>();
    QCOMPARE(dialogs.size(), 2);
    QStringList ids;
    VeskBuddyDialog *tomDialog = nullptr;
    for (VeskBuddyDialog *dialog : dialogs) {
        QVERIFY(dialog->isVisible());
        auto *id = dialog->findChild<QLineEdit *>("BuddyDialog_IdEdit");
        // The id field exists and is read-only.
        QVERIFY(id && id->isReadOnly());
        ids << id->text();
        if (id->text() == QLatin1String("tom@alpha"))
            tomDialog = dialog;
    }
    // Sorted so the check does not depend on the order findChildren returns the dialogs.
    ids.sort();
    QCOMPARE(ids, QStringList({"tim@alpha", "tom@alpha"}));

    // Saving one makes a roster contact of it.
    QVERIFY(tomDialog);
    // Return in the group box accepts Tom's dialog, which makes tom@alpha a roster contact.
    QTest::keyClick(tomDialog->findChild<QComboBox *>("BuddyDialog_Group"), Qt::Key_Return);
    QCOMPARE(roster->getContactById("tom@alpha", alpha()).getType(), VeskBuddy::Contact);
    for (VeskBuddyDialog *dialog : vesk_constRange(m_scene->view->findChildren<VeskBuddyDialog *>()))
        dialog->reject();
    // Waits, since the rejected dialogs may go away only after events are processed.
    QTRY_VERIFY(m_scene->view->findChildren<VeskBuddyDialog *>().isEmpty());
    QCOMPARE(m_scene->modals.unexpected, 0);
}

void tst_RosterView::quickSearchSelectsTheFirstMatch()
{
    contact("ann@alpha", "Ann");
    contact("anna@alpha", "Anna");
    contact("bob@alpha", "Bob", "Work");
    m_scene->show();
    VeskRosterView *view = m_scene->view;

    // With no match nothing is left and no row is current.
    view->updateFilter("zz");
    QCOMPARE(m_scene->proxy->rowCount(), 0);
    QVERIFY(!view->currentIndex().isValid());
    QVERIFY(!view->currentBuddy().isValid());

    // The filter is applied and the first matching row is made current and selected.
    view->updateFilterAndFocus("bo");
    QCOMPARE(view->currentBuddy().getDisplay(), QString("Bob"));
    QCOMPARE(view->selectionModel()->selectedRows().size(), 1);

    view->updateFilter("ann");
    // Here the proxy's row count counts top-level group rows: only Friends is left.
    QCOMPARE(m_scene->proxy->rowCount(), 1);
    QCOMPARE(view->currentBuddy().getDisplay(), QString("Ann"));
    // The selection is exactly the current row.
    QCOMPARE(view->selectionModel()->selectedRows(), QModelIndexList {view->currentIndex()});

    view->updateFilter(QString());
    // An empty filter brings back both groups, Friends and Work.
    QCOMPARE(m_scene->proxy->rowCount(), 2);
}

void tst_RosterView::nextAndPreviousSelection()
{
    contact("ann@alpha", "Ann");
    contact("bob@alpha", "Bob");
    contact("cid@alpha", "Cid");
    m_scene->show();
    VeskRosterView *view = m_scene->view;
    QItemSelectionModel *selection = view->selectionModel();

    // No current row: nothing moves.
    view->selectNextIndex();
    // With no current row, stepping forward does nothing.
    QVERIFY(!view->currentIndex().isValid());

    // Updating the filter makes the first contact, Ann, current.
    view->updateFilter(QString());
    QCOMPARE(view->currentBuddy().getDisplay(), QString("Ann"));
    // Passing true extends the selection, so Ann and Bob are both selected.
    view->selectNextIndex(true);
    QCOMPARE(view->currentBuddy().getDisplay(), QString("Bob"));
    QCOMPARE(selection->selectedRows().size(), 2);
    // Without the argument the selection moves to the new row alone.
    view->selectNextIndex();
    QCOMPARE(view->currentBuddy().getDisplay(), QString("Cid"));
    QCOMPARE(selection->selectedRows().size(), 1);
    // The last row has nothing below.
    view->selectNextIndex();
    // Cid is the last row, so the step leaves it current.
    QCOMPARE(view->currentBuddy().getDisplay(), QString("Cid"));

    view->selectPreviousIndex(true);
    QCOMPARE(view->currentBuddy().getDisplay(), QString("Bob"));
    QCOMPARE(selection->selectedRows().size(), 2);
    // Two steps back from Bob pass Ann and reach the group row above her.
    view->selectPreviousIndex();
    view->selectPreviousIndex();
    QCOMPARE(view->currentBuddy().getType(), VeskBuddy::Group);
    QCOMPARE(selection->selectedRows().size(), 1);
}

void tst_RosterView::keysReachTheMainWindowFirst()
{
    const VeskBuddyContact ann = contact("ann@alpha", "Ann");
    const VeskBuddyContact bob = contact("bob@alpha", "Bob");
    KeyWindow window;
    window.view = m_scene->view;
    // The view becomes a child of a window that records keys, as the main window would.
    m_scene->view->setParent(&window);
    window.resize(320, 520);
    window.show();
    m_scene->show();
    m_scene->view->setCurrentIndex(m_scene->rowOf(ann));

    QTest::keyClick(m_scene->view, Qt::Key_Down);
    // The window got Down while Ann was still current, and only then did the view move to Bob.
    QCOMPARE(window.keys, QList<int> {Qt::Key_Down});
    QCOMPARE(window.currentAtKey.first(), m_scene->rowOf(ann));
    QCOMPARE(m_scene->view->currentBuddy(), VeskBuddy(bob));

    // A window handing the key back gets it once, and the row moves once.
    window.handBackTo = m_scene->view;
    // The window records Up once, and the key it hands back moves the view once, to Ann.
    QTest::keyClick(m_scene->view, Qt::Key_Up);
    QCOMPARE(window.keys, QList<int>({Qt::Key_Down, Qt::Key_Up}));
    QCOMPARE(m_scene->view->currentBuddy(), VeskBuddy(ann));

    // Other keys stay with the roster.
    QTest::keyClick(m_scene->view, Qt::Key_End);
    // End is not passed to the window.
    QCOMPARE(window.keys.size(), 2);
    // Unparented before the window, a local, is destroyed; a parent deletes its children, and the
    // view belongs to the scene.
    m_scene->view->setParent(nullptr);
}

void tst_RosterView::keysOfAViewWithoutWindow()
{
    const VeskBuddyContact ann = contact("ann@alpha", "Ann");
    const VeskBuddyContact bob = contact("bob@alpha", "Bob");
    m_scene->show();
    m_scene->view->setCurrentIndex(m_scene->rowOf(ann));
    // Without a parent window, arrow keys move the current row directly.
    QTest::keyClick(m_scene->view, Qt::Key_Down);
    QCOMPARE(m_scene->view->currentBuddy(), VeskBuddy(bob));
    QTest::keyClick(m_scene->view, Qt::Key_Up);
    QCOMPARE(m_scene->view->currentBuddy(), VeskBuddy(ann));
}

void tst_RosterView::renameShortcutEditsTheCurrentRow()
{
    const VeskBuddyContact ann = contact("ann@alpha", "Ann");
    m_scene->show();
    QShortcut *shortcut = VeskShortcutsManager::getInstance()->getShortcuts().value("rename");
    QVERIFY(shortcut);
    // The rename shortcut comes from the shortcuts manager and is parented to the view.
    QCOMPARE(shortcut->parent(), m_scene->view);
    QCOMPARE(shortcut->key(), QKeySequence("Ctrl+Shift+R"));

    // No edit trigger of the tree starts editing.
    m_scene->view->setCurrentIndex(m_scene->rowOf(ann));
    // A double click and F2 are the tree's usual edit triggers; neither opens an editor.
    doubleClick(m_scene->pointOf(ann));
    QTest::keyClick(m_scene->view, Qt::Key_F2);
    QVERIFY(!m_scene->view->findChild<QLineEdit *>());

    // The view's window is made active, since Qt delivers shortcuts to the active window.
    m_scene->view->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_scene->view));
    QTest::keyClick(m_scene->view, Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
    auto *editor = m_scene->view->findChild<QLineEdit *>();
    QVERIFY(editor);
    editor->setText("Anna");
    QTest::keyClick(editor, Qt::Key_Return);
    // Waits, because the new name may reach the roster only after events are processed.
    QTRY_COMPARE(ann.getDisplay(), QString("Anna"));
    QCOMPARE(m_scene->rowOf(ann).data().toString(), QString("Anna"));
}

void tst_RosterView::sizeChangesAreLaidOutAfterThePaint()
{
    const VeskBuddyContact ann = contact("ann@alpha", "Ann");
    const VeskBuddyContact bob = contact("bob@alpha", "Bob");
    m_scene->show();
    const int before = m_scene->view->visualRect(m_scene->rowOf(ann)).height();
    // The row grows without the tree hearing of it, until the delegate reports the size.
    m_scene->model->blockSignals(true);
    // Ann's presence gains a three-line description while the model's signals are blocked, so the
    // view is not told.
    const VeskPresence described =
        m_scene->world->presence(VeskPresence::Available, "a long description\nover\nthree lines");
    m_scene->world->roster->updateContactPresence(ann, described, VeskBuddyResource());
    m_scene->model->blockSignals(false);
    // Without a signal, the tree keeps Ann's old height.
    QCOMPARE(m_scene->view->visualRect(m_scene->rowOf(ann)).height(), before);

    emit m_scene->view->itemDelegate()->sizeHintChanged(m_scene->rowOf(ann));
    emit m_scene->view->itemDelegate()->sizeHintChanged(m_scene->rowOf(bob));
    // Right after the size-change signals the height is still unchanged; the relayout comes later.
    QCOMPARE(m_scene->view->visualRect(m_scene->rowOf(ann)).height(), before);
    // The new height appears once events run, and Bob's row starts right below Ann's.
    QTRY_VERIFY(m_scene->view->visualRect(m_scene->rowOf(ann)).height() > before);
    QCOMPARE(m_scene->view->visualRect(m_scene->rowOf(bob)).top(),
             m_scene->view->visualRect(m_scene->rowOf(ann)).bottom() + 1);
}

void tst_RosterView::toolTipAsksOnceAndCaches()
{
    const VeskBuddyContact ann = contact("ann@alpha", "Ann");
    const VeskBuddyContact bob = contact("bob@alpha", "Bob");
    m_scene->show();
    VeskTestProtocol &protocol = alphaProtocol();

    QVERIFY(hover(ann));
    QVERIFY(cardShown());
    // The card belongs to Ann, and one last activity request and one directory search for
    // ann@alpha went out.
    QCOMPARE(m_scene->view->buddyToolTip()->getBuddy(), VeskBuddy(ann));
    using Request = QPair<VeskAccountConnection *, QString>;
    QCOMPARE(protocol.lastActivityRequests, QList<Request> {Request(alpha(), "ann@alpha")});
    QCOMPARE(protocol.pubdirSearches, QList<Request> {Request(alpha(), "ann@alpha")});

    // The answers arrive over the bus; resting on the same contact asks nothing more.
    protocol.lastActivityReceived(alpha(), "ann@alpha", 120);
    // One directory result for Ann: the field list taken from element 2 of the full answer.
    protocol.pubdirSearchResultReceived(alpha(), 20, {directoryAnswer(alpha(), "ann@alpha", "Anne").at(2)}, true);
    // Resting on the same contact again sends neither request.
    QVERIFY(hover(ann));
    QCOMPARE(protocol.lastActivityRequests.size(), 1);
    QCOMPARE(protocol.pubdirSearches.size(), 1);

    // Another contact is asked about; coming back asks the last activity only.
    QVERIFY(hover(bob));
    QCOMPARE(protocol.lastActivityRequests.size(), 2);
    QCOMPARE(protocol.pubdirSearches.size(), 2);
    // Returning to Ann sends a new last activity request (3) but serves the directory result from
    // cache (searches stay at 2).
    QVERIFY(hover(ann));
    QCOMPARE(protocol.lastActivityRequests.size(), 3);
    QCOMPARE(protocol.pubdirSearches.size(), 2);
    QVERIFY(cardShows("Anne"));

    // A mouse move onto another row hides the card; on the same row it stays.
    moveTo(m_scene->pointOf(ann));
    // A move within the same row keeps the card; a move onto another row hides it.
    QVERIFY(cardShown());
    moveTo(m_scene->pointOf(bob));
    QVERIFY(!cardShown());
}

void tst_RosterView::toolTipCacheAgesOut()
{
    const VeskBuddyContact ann = contact("ann@alpha", "Ann");
    const VeskBuddyContact bob = contact("bob@alpha", "Bob");
    m_scene->show();
    VeskTimeScale::setFactor(0.0001); // 600 s become 60 ms
    QVERIFY(hover(ann));
    QElapsedTimer clock;
    clock.start();
    // Stores Ann's directory result at the start of the clock.
    m_scene->view->showSearchResults(directoryAnswer(alpha(), "ann@alpha", "Anne"));
    QVERIFY(hover(bob));
    // Only checked while the scaled cache time surely has not run out; a slow run skips this part.
    if (clock.elapsed() < 50) {
        QVERIFY(hover(ann));
        QCOMPARE(alphaProtocol().pubdirSearches.size(), 2);
        QVERIFY(hover(bob));
    }
    // At factor 0.0001 the interval is 60 ms, so this waits past 65 ms before Ann is hovered
    // again.
    QTRY_VERIFY(clock.hasExpired(VeskTimeScale::interval(600 * 1000) + 5));
    QVERIFY(hover(ann));
    QCOMPARE(alphaProtocol().pubdirSearches.last().second, QString("ann@alpha"));
    // The expired entry makes Ann's second directory search.
    QCOMPARE(alphaProtocol().pubdirSearches.count(qMakePair(alpha(), QString("ann@alpha"))), 2);
}

void tst_RosterView::toolTipSwitches()
{
    const VeskBuddyContact ann = contact("ann@alpha", "Ann");
    const VeskBuddyContact bob = contact("bob@alpha", "Bob");
    m_scene->show();

    // With "tooltip_show" off, the help event is not accepted, no card shows and nothing is asked.
    setSwitch("tooltip_show", false);
    QVERIFY(!hover(ann));
    QVERIFY(!cardShown());
    QVERIFY(alphaProtocol().lastActivityRequests.isEmpty());

    setSwitch("tooltip_show", true);
    // With directory info off, the card still shows and asks for last activity, but no directory
    // search is made.
    setSwitch("tooltip_show_pubdir_info", false);
    QVERIFY(hover(bob));
    QVERIFY(cardShown());
    QCOMPARE(alphaProtocol().lastActivityRequests.size(), 1);
    QVERIFY(alphaProtocol().pubdirSearches.isEmpty());
}

void tst_RosterView::toolTipHidesForGroupsAndOnLeaving()
{
    const VeskBuddyContact ann = contact("ann@alpha", "Ann");
    m_scene->show();
    QVERIFY(hover(ann));
    QVERIFY(cardShown());
    // Hovering a group is still accepted, but it hides the card.
    QVERIFY(hover(ann.getParent()));
    QVERIFY(!cardShown());

    QVERIFY(hover(ann));
    // A wheel turn over the rows hides the card.
    QWheelEvent wheel(m_scene->pointOf(ann), m_scene->view->viewport()->mapToGlobal(m_scene->pointOf(ann)), QPoint(),
                      QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(m_scene->view->viewport(), &wheel);
    QVERIFY(!cardShown());

    QVERIFY(hover(ann));
    // Losing focus hides the card too.
    QFocusEvent focusOut(QEvent::FocusOut);
    QCoreApplication::sendEvent(m_scene->view, &focusOut);
    QVERIFY(!cardShown());

    // Leaving while the pointer is still over the view keeps the card (shown away from it).
    QVERIFY(hover(ann, QPoint(700, 550)));
    // The card was placed near global (700, 550), away from the view. With the pointer still
    // inside the view, a Leave event does not hide it.
    QCursor::setPos(m_scene->view->mapToGlobal(m_scene->view->rect().center()));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(m_scene->view, &leave);
    QVERIFY(cardShown());
    // With the pointer 30 pixels past the view's corner, the same Leave event hides it.
    QCursor::setPos(m_scene->view->mapToGlobal(m_scene->view->rect().bottomRight() + QPoint(30, 30)));
    QCoreApplication::sendEvent(m_scene->view, &leave);
    QVERIFY(!cardShown());
}

void tst_RosterView::toolTipStaysOnScreen()
{
    const VeskBuddyContact ann = contact("ann@alpha", "Ann");
    m_scene->show();
    QScreen *screen = QGuiApplication::primaryScreen();
    const QRect available = screen->availableGeometry();

    // Near the top-left the card sits 2 pixels right of and below the point: 10 + 2 gives an
    // offset of 12.
    QVERIFY(hover(ann, available.topLeft() + QPoint(10, 10)));
    const QSize size = m_scene->view->buddyToolTip()->size();
    // The card is smaller than half the screen in each direction, so the corner case below must
    // move it on both axes.
    QVERIFY(size.width() < available.width() / 2 && size.height() < available.height() / 2);
    QCOMPARE(card()->pos(), available.topLeft() + QPoint(12, 12));

    const QPoint corner(available.right() - 5, available.bottom() - 5);
    QVERIFY(hover(ann, corner));
    // Near the bottom-right corner the card is pulled left to end 2 pixels inside the screen and
    // flipped above the point by 10 pixels. For example, with right = 1919 and width 300, x =
    // 1617.
    QCOMPARE(card()->pos(), QPoint(available.right() - size.width() - 2, corner.y() - size.height() - 10));
    QVERIFY(cardShown());
}

void tst_RosterView::toolTipOfAMetaContact()
{
    const VeskBuddyContact ann = contact("ann@alpha", "Ann", "Friends", "Annie");
    const VeskBuddyMeta annie(ann.getParent());
    m_scene->show();
    QVERIFY(m_scene->rowOf(annie).isValid());
    // Hovering the meta contact asks about its current contact, ann@alpha.
    QVERIFY(hover(annie));
    using Request = QPair<VeskAccountConnection *, QString>;
    QCOMPARE(alphaProtocol().lastActivityRequests, QList<Request> {Request(alpha(), "ann@alpha")});
    QCOMPARE(alphaProtocol().pubdirSearches, QList<Request> {Request(alpha(), "ann@alpha")});

    // The answers are about the current contact, and reach the meta contact's card.
    alphaProtocol().lastActivityReceived(alpha(), "ann@alpha", 3600);
    // An answer about the contact reaches the card of the meta contact.
    m_scene->view->showSearchResults(directoryAnswer(alpha(), "ann@alpha", "Anne"));
    QVERIFY(cardShows("Anne"));

    // The stored result serves the meta contact and its contact alike.
    QVERIFY(hover(ann));
    QVERIFY(hover(annie));
    // The result cached for Ann serves both rows, so one search in all; last activity is asked on
    // each of the three hovers.
    QCOMPARE(alphaProtocol().pubdirSearches.size(), 1);
    QCOMPARE(alphaProtocol().lastActivityRequests.size(), 3);
}

void tst_RosterView::answersThatDoNotFitAreIgnored()
{
    const VeskBuddyContact ann = contact("ann@alpha", "Ann");
    m_scene->show();
    QVERIFY(hover(ann));
    VeskRosterView *view = m_scene->view;
    VeskToolTip *tip = view->buddyToolTip();
    const QList<VeskArg> good = directoryAnswer(alpha(), "ann@alpha", "Anne");

    // Answers that do not fit: empty, account only, a string instead of the account, a null
    // account, a string or an empty list instead of the fields, an unknown contact, and another
    // account.
    const QList<QList<VeskArg>> unfit {
        {},
        {VeskArg(alpha())},
        {VeskArg("ann@alpha"), VeskArg(20), good.at(2), VeskArg(true)},
        {VeskArg(static_cast<VeskAccountConnection *>(nullptr)), VeskArg(20), good.at(2), VeskArg(true)},
        {VeskArg(alpha()), VeskArg(20), VeskArg("ann@alpha"), VeskArg(true)},
        {VeskArg(alpha()), VeskArg(20), VeskArg(QList<VeskField>()), VeskArg(true)},
        // Not a contact of this account.
        directoryAnswer(alpha(), "nobody@alpha", "Anne"),
        directoryAnswer(m_scene->world->betaAccount, "ann@alpha", "Anne"),
    };
    // Each list goes to both handlers, so neither stores nor shows anything from a misfit answer.
    for (const QList<VeskArg> &args : unfit) {
        view->showSearchResults(args);
        view->showLastActivity(args);
    }
    // Last activity answers whose id is not a string, or whose time is a string, are also ignored.
    view->showLastActivity({VeskArg(alpha()), VeskArg(7), VeskArg(5)});
    view->showLastActivity({VeskArg(alpha()), VeskArg("ann@alpha"), VeskArg("5")});
    QCOMPARE(tip->getBuddy(), VeskBuddy(ann));
    // The card still belongs to Ann and shows no "Anne".
    QVERIFY(!cardShows("Anne"));

    // Nothing was stored: the next card asks the directory again.
    contact("bob@alpha", "Bob");
    m_scene->show();
    // Hovering Bob and then Ann again makes a second directory search for Ann, since nothing was
    // stored.
    QVERIFY(hover(m_scene->world->roster->getContactById("bob@alpha", alpha())));
    QVERIFY(hover(ann));
    QCOMPARE(alphaProtocol().pubdirSearches.count(qMakePair(alpha(), QString("ann@alpha"))), 2);
}

void tst_RosterView::clearedModelEmptiesTheCache()
{
    const VeskBuddyContact ann = contact("ann@alpha", "Ann");
    const VeskBuddyContact bob = contact("bob@alpha", "Bob");
    m_scene->show();
    QVERIFY(hover(ann));
    m_scene->view->showSearchResults(directoryAnswer(alpha(), "ann@alpha", "Anne"));
    QVERIFY(hover(bob));

    // Clearing the model and adding the same two contacts back empties the cache, so Ann's result
    // is searched again.
    m_scene->model->clear();
    m_scene->model->addBuddy(ann);
    m_scene->model->addBuddy(bob);
    m_scene->show();
    QVERIFY(hover(ann));
    QCOMPARE(alphaProtocol().pubdirSearches.count(qMakePair(alpha(), QString("ann@alpha"))), 2);
}

void tst_RosterView::twoLargeAccounts()
{
    RosterWorld &world = *m_scene->world;
    // Numbers are zero-padded to three digits, so 17 gives "017". i % 5 spreads contacts over five
    // groups. Every tenth i (20 in all) puts its alpha and beta contacts into one meta "Pair NNN".
    for (int i = 0; i < 200; ++i) {
        const QString number = QString::number(i).rightJustified(3, '0');
        const QString group = QString("Group %1").arg(i % 5);
        world.contact(world.alphaAccount, "a" + number + "@alpha", "Alpha " + number, VeskPresence::Available, group,
                      i % 10 == 0 ? "Pair " + number : QString());
        world.contact(world.betaAccount, "b" + number + "@beta", "Beta " + number,
                      i % 2 ? VeskPresence::Available : VeskPresence::Unavailable, group,
                      i % 10 == 0 ? "Pair " + number : QString());
    }
    m_scene->show();
    // Five top-level rows, one for each group.
    QCOMPARE(m_scene->proxy->rowCount(), 5);
    VeskRosterView *view = m_scene->view;

    // Searching "beta 017" makes b017@beta current; at i = 17 it is not in a meta.
    view->updateFilterAndFocus("beta 017");
    const VeskBuddy match = world.roster->getContactById("b017@beta", world.betaAccount);
    QCOMPARE(view->currentBuddy(), match);
    QSignalSpy opened(view, &VeskRosterView::buddyOpened);
    // Enter opens it through the beta protocol, and one chat window opens.
    QTest::keyClick(view, Qt::Key_Enter);
    QCOMPARE(opened.count(), 1);
    QCOMPARE(world.beta->protocol().calls.count("contactActivated"), 1);
    QVERIFY(VeskChatManager::getInstance()->getChatWindow(match));
    QCOMPARE(VeskChatManager::getInstance()->getExistingChatWindows().size(), 1);

    // Removing the current contact names it in the question, drops its item from the model and
    // leaves no current row.
    m_scene->modals.enqueue(VeskScriptedModals::press(QMessageBox::Yes));
    view->removeContacts();
    QCOMPARE(m_scene->modals.seen.last().text, QString("Do you want to remove contact Beta 017?"));
    QVERIFY(!world.roster->getContactById("b017@beta", world.betaAccount).isValid());
    QVERIFY(!m_scene->model->itemForBuddy(match));
    QVERIFY(!view->currentBuddy().isValid());

    view->updateFilter(QString());
    int contacts = 0;
    // Counts every contact under the groups, taking a meta row as its number of members.
    for (int row = 0; row < m_scene->proxy->rowCount(); ++row) {
        const QModelIndex group = m_scene->proxy->index(row, 0);
        for (int child = 0; child < m_scene->proxy->rowCount(group); ++child) {
            const QModelIndex entry = m_scene->proxy->index(child, 0, group);
            contacts +=
                entry.data(VeskRosterModel::TypeRole).toInt() == VeskBuddy::Meta ? m_scene->proxy->rowCount(entry) : 1;
        }
    }
    // 400 contacts were added and one removed, so 399 are left.
    QCOMPARE(contacts, 399);
}

// Runs the suite through the project's test entry macro.
VESK_TEST_MAIN(tst_RosterView)
#include "tst_rosterview.moc"
