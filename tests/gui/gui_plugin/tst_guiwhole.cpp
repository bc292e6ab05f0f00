/*
 * Drives the whole GUI plug-in through one session: start-up, two accounts talking, a roster menu
 * action and the quit. A network fixture builds the main window, the plug-in and the roster's
 * stored groups, and a veskd server holds both accounts' rosters. The test replaces the helper's
 * quit hook with a counter and records the notifications, archive lines, settings and roster files
 * that each step leaves. The steps run in order on shared singletons, and each one waits for the
 * result the one before it should have produced.
 */
#include "vesktest.h"

#include "../notify/recordingmethod.h"
#include "guiarchive.h"

#include "veskaccountconnection.h"
#include "veskbuddycontact.h"
#include "veskchatmanager.h"
#include "veskchatwindow.h"
#include "veskchatwindow_p.h"
#include "veskconstrange.h"
#include "veskd.h"
#include "veskfield.h"
#include "veskguifixture.h"
#include "veskguiplugin.h"
#include "veskguipluginhelper.h"
#include "vesknetfixture.h"
#include "vesknotificationmodule.h"
#include "veskpluginmanager.h"
#include "veskpluginmanager_p.h"
#include "veskprotocolplugin.h"
#include "veskroster.h"
#include "veskroster_p.h"
#include "veskrosteritem.h"
#include "veskrostermodel.h"
#include "veskrosterview.h"
#include "veskscriptedmodals.h"
#include "vesksettingsmanager.h"
#include "veskstubmainwindow.h"
#include "veskstyledchat.h"
#include "vesktextedit.h"
#include "vesktimescale.h"
#include "veskupnp.h"

#include <QAbstractProxyModel>
#include <QContextMenuEvent>
#include <QItemSelectionModel>

#include <QDir>

#include <limits>
#include <memory>

// The view's row of a roster entry, searched through the whole tree.
QModelIndex rosterIndexOf(QAbstractItemModel *model, const VeskBuddy &buddy, const QModelIndex &parent = QModelIndex())
{
    // Depth-first, in row order: each row is checked before its children, so the first match in
    // pre-order wins. Rows with no item or another buddy are searched below.
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        // A proxy's indexes are mapped to the source, because only the roster model can turn an
        // index into its item. The view's own index is still the one returned.
        const auto *proxy = qobject_cast<QAbstractProxyModel *>(model);
        const VeskRosterItem *item = VeskRosterModel::itemOf(proxy ? proxy->mapToSource(index) : index);
        if (item && item->getBuddy() == buddy)
            return index;
        const QModelIndex inner = rosterIndexOf(model, buddy, index);
        if (inner.isValid())
            return inner;
    }
    // Not found anywhere under this parent: an invalid index, which the caller's recursion reads
    // as "keep looking".
    return QModelIndex();
}

// Writes into a chat window's input and sends it, as only the chat window's friends may.
class VeskChatWindowTestAccess
{
public:
    static void send(VeskChatWindow *window, const QString &text)
    {
        // The text must be in the input before the send step runs, since that step takes it from
        // the input.
        window->d->m_input->setPlainText(text);
        window->d->beforeSendMessage();
    }
    static QRect geometry(VeskChatWindow *window) { return window->d->geometry(); }
};

namespace {

// Whether veskd has had an unavailable presence from the account's latest connection.
bool wentOffline(Veskd &server, const QString &account)
{
    const int connection = server.connectionOf(account);
    // An account with no connection on the server cannot have sent anything.
    if (connection < 0)
        return false;
    // Only this connection's presences count, so an unavailable presence from an earlier session
    // of the same account does not pass.
    for (const VeskdElement &presence : vesk_constRange(server.received(QStringLiteral("presence"), connection))) {
        if (presence.attribute(QStringLiteral("type")) == QLatin1String("unavailable"))
            return true;
    }
    return false;
}

QStringList rosterFiles()
{
    // Counts only files ending in ".blist" directly inside "roster/" of the accounts folder.
    return QDir(VeskSettingsManager::getInstance()->getAccountsDir() + QStringLiteral("roster/"))
        .entryList({QStringLiteral("*.blist")}, QDir::Files);
}

} // namespace

// The whole GUI plug-in on the home network, from start-up to the end of the event loop:
// two accounts of one profile talk through veskd and the real plug-in, then the client quits.
class TestGuiWhole : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void startTalkQuit();
};

void TestGuiWhole::initTestCase()
{
    // The router lookup goes to a loopback address, so UPnP start-up never reaches a real router.
    VeskUpnp::setRouterDescriptionUrl(QStringLiteral("http://127.0.0.1:9/"));
}

void TestGuiWhole::cleanupTestCase()
{
    VeskStyledChat::clear();
    // The UPnP singleton is deleted here because the test itself does not shut it down.
    delete VeskUpnp::getInstance();
}

void TestGuiWhole::startTalkQuit()
{
    // Made as start-up makes it: the main window, then the plug-in, then the roster's stored
    // groups, before the protocol registers.
    VeskNetFixture net(nullptr, VeskNetFixture::GuiMaker([](VeskProfileFixture &profile) {
                           // The GUI fixture has to exist before the stored groups are read, and
                           // both happen before the protocol registers.
                           auto world = std::make_shared<VeskGuiFixture>(profile);
                           VeskRosterPrivate::instance->readGroupsAndMetas();
                           return VeskNetFixture::GuiWorld(world);
                       }));
    QVERIFY(net.loadResult());
    VeskGuiPlugin *plugin = VeskGuiPlugin::instance;
    QVERIFY(plugin);
    VeskProtocolPlugin *protocol = net.plugin();
    int loopEnds = 0;
    bool offlineBeforeEnd = false;
    const QString aliceId = protocol->toFullId(QStringLiteral("alice"));
    const QString bobId = protocol->toFullId(QStringLiteral("bob"));
    // In place of quitting the application, the hook counts each loop end and checks, at that
    // moment, that both accounts had already sent an unavailable presence.
    VeskGuiPluginHelper::quitEventLoop = [&] {
        ++loopEnds;
        offlineBeforeEnd = wentOffline(net.server(), aliceId) && wentOffline(net.server(), bobId);
    };
    // Puts back a hook that really quits, even if a check fails and the test returns early.
    auto restoreHook = qScopeGuard([] { VeskGuiPluginHelper::quitEventLoop = [] { QCoreApplication::quit(); }; });

    RecordingMethod method;
    VeskNotificationModule *module = VeskNotificationModule::getInstance();
    module->installNotificationMethod(&method);
    // The module may be gone by the end of the test, so the uninstall asks for an existing
    // instance and does not create one.
    auto uninstall = qScopeGuard([&] {
        if (VeskNotificationModule *existing = VeskNotificationModule::existingInstance())
            existing->uninstallNotificationMethod(&method);
    });
    // Only these three kinds get a rule, so only they are recorded by the method.
    for (const char *kind : {"message_received_initial", "message_sent", "buddy_went_away"}) {
        QList<VeskField> config = method.getNotificationsConfigFields();
        QVERIFY(module->addNotificationRule(QLatin1String(kind), method.getId(), config));
    }
    const auto posted = [&method](const QString &kind) { return method.titlesOf(kind); };

    VeskdRosterItem bobItem;
    bobItem.jid = bobId;
    bobItem.name = QStringLiteral("Bob");
    bobItem.subscription = QStringLiteral("both");
    bobItem.group = QStringLiteral("Friends");
    VeskdRosterItem aliceItem;
    aliceItem.jid = aliceId;
    aliceItem.name = QStringLiteral("Alice");
    aliceItem.subscription = QStringLiteral("both");
    // The rosters are set on the server before the accounts exist, so each login fetches the other
    // account as a contact. Bob sits in "Friends", which is later checked in the stored group
    // order.
    net.server().setRoster(aliceId, {bobItem});
    net.server().setRoster(bobId, {aliceItem});
    VeskAccountConnection *alice = net.addAccount(QStringLiteral("alice"), QStringLiteral("secret"));
    VeskAccountConnection *bob = net.addAccount(QStringLiteral("bob"), QStringLiteral("secret"));

    // Start-up ends: every account has its password, so the main window comes first.
    VeskPluginManagerPrivate::instance->emitCoreSignal(QStringLiteral("app_initialized"), {});
    // The signal opens the GUI at once, because every account already has a password.
    QVERIFY(plugin->guiReady);
    auto *mainWindow = qobject_cast<VeskStubMainWindow *>(plugin->helper->mainWindow);
    QVERIFY(mainWindow && mainWindow->isVisible());

    net.connect(alice);
    net.connect(bob);
    QTRY_VERIFY_WITH_TIMEOUT(alice->isLoggedIn() && bob->isLoggedIn(), 10000);
    VeskRoster *roster = VeskRoster::getInstance();
    QTRY_VERIFY(roster->getContactById(bobId, alice).getType() == VeskBuddy::Contact);
    QTRY_VERIFY(roster->getContactById(aliceId, bob).getType() == VeskBuddy::Contact);
    const VeskBuddyContact bobAtAlice(roster->getContactById(bobId, alice));
    VeskChatManager *chats = VeskChatManager::getInstance();

    // B writes to A: A's window, A's archive, A's notification.
    bob->sendMessage(aliceId, QStringLiteral("Dzień dobry"), QString(), QString());
    QTRY_VERIFY_WITH_TIMEOUT(chats->getChatWindow(bobAtAlice), 10000);
    VeskChatWindow *window = chats->getChatWindow(bobAtAlice);
    // An archive line is its fields joined with '|': sender id, receiving account's uid,
    // "VeskNet", "0" and the text.
    QTRY_VERIFY(archivedChatLines().contains(QStringList {bobId, alice->getUid(), QStringLiteral("VeskNet"),
                                                          QStringLiteral("0"), QStringLiteral("Dzień dobry")}
                                                 .join(QLatin1Char('|'))));
    QTRY_COMPARE(posted(QStringLiteral("message_received_initial")), QStringList({bobAtAlice.getDisplay()}));

    // A answers from that window; B's side hears it.
    VeskChatWindowTestAccess::send(window, QStringLiteral("Cześć"));
    QTRY_VERIFY_WITH_TIMEOUT(posted(QStringLiteral("message_sent")).contains(bobAtAlice.getDisplay()), 10000);
    const VeskBuddy aliceAtBob = roster->getContactById(aliceId, bob);
    QTRY_VERIFY_WITH_TIMEOUT(chats->getChatWindow(aliceAtBob), 10000);

    // B goes away: A's roster shows it, and A is told once the quiet time after login is over.
    VeskTimeScale::setFactor(0.01);
    bob->setPresence(VeskPresence::Away, QStringLiteral("brb"));
    QTRY_COMPARE_WITH_TIMEOUT(VeskBuddyContact(roster->getContactById(bobId, alice)).getPresence().getFlag(),
                              VeskPresence::Away, 10000);
    QTRY_COMPARE(posted(QStringLiteral("buddy_went_away")), QStringList({bobAtAlice.getDisplay()}));
    VeskTimeScale::setFactor(1);

    // B's roster menu runs "History" on B: the archive window opens.
    {
        VeskScriptedModals modals;
        VeskRosterView *view = VeskRosterView::getInstance();
        // Forces the view to rebuild now, because the row lookup below works on the view's model
        // and not on the roster.
        plugin->helper->updateRosterViewNow();
        view->expandAll();
        const QModelIndex row = rosterIndexOf(view->model(), bobAtAlice);
        QVERIFY(row.isValid());
        view->selectionModel()->select(row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        // The scripted modals answer the next menu by picking "History". Exactly one menu and no
        // unscripted modal must come up.
        modals.enqueueMenu(VeskScriptedModals::pick({QStringLiteral("History")}));
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(1, 1), QPoint(10, 10));
        // Sent synchronously, so the menu and its action have run by the next line.
        QCoreApplication::sendEvent(view, &event);
        QCOMPARE(modals.seenMenus.size(), 1);
        QCOMPARE(modals.unexpected, 0);
        QWidget *archive = nullptr;
        // Looks for a visible top-level widget named "History". If several match, the last one in
        // the list is kept.
        for (QWidget *widget : vesk_constRange(QApplication::topLevelWidgets())) {
            if (widget->objectName() == QLatin1String("History") && widget->isVisible())
                archive = widget;
        }
        QVERIFY(archive);
        archive->close();
    }

    // The quit, as the profile choice's cancel asks for it.
    window->show();
    const QString geometryKey = QStringLiteral("geometry/VeskNet/") + bobId + QStringLiteral("/width");
    const auto storedWidth = [&geometryKey] {
        return VeskSettingsManager::getInstance()
            ->readGlobalSetting(VeskField::spinBox(QString(), geometryKey, std::numeric_limits<int>::max(),
                                                   std::numeric_limits<int>::min(), std::numeric_limits<int>::min()))
            .getIntValue();
    };
    const int shownWidth = VeskChatWindowTestAccess::geometry(window).width();
    // Before the quit the read gives the int minimum, so a matching width afterwards can only come
    // from the quit.
    QCOMPARE(storedWidth(), std::numeric_limits<int>::min());
    // The roster files are removed so that the two files checked after the quit are shown to be
    // written by the quit itself.
    for (const QString &file : vesk_constRange(rosterFiles()))
        QVERIFY(QFile::remove(VeskSettingsManager::getInstance()->getAccountsDir() + QStringLiteral("roster/") + file));

    plugin->helper->prepareApplicationQuit(false, false);
    QVERIFY(mainWindow->isHidden());
    // The hook runs exactly once. offlineBeforeEnd then holds what it saw at that moment.
    QTRY_COMPARE_WITH_TIMEOUT(loopEnds, 1, 10000);
    QVERIFY(offlineBeforeEnd);
    QCOMPARE(storedWidth(), shownWidth);
    QCOMPARE(rosterFiles().size(), 2);
    QVERIFY(VeskSettingsManager::getInstance()
                ->readGlobalSetting(VeskField::comboBox(QString(), QStringLiteral("sorted_groups"), {}, {}, QString()))
                .getComboBoxIds()
                .contains(QStringLiteral("Friends")));
    // Every plug-in is gone but the application's own three.
    QStringList left = VeskPluginManagerPrivate::instance->pluginsById.keys();
    left.sort();
    // Sorted first, since the keys of the plug-in map come in no fixed order.
    QCOMPARE(left, QStringList({"__VeskPluginCore", "__VeskPluginGui", "__VeskPluginRoster"}));
    QVERIFY(VeskPluginManagerPrivate::instance->loadedPlugins.isEmpty());
}

VESK_TEST_MAIN(TestGuiWhole)
#include "tst_guiwhole.moc"
