/*
 * Exercises the ways the GUI plug-in's helper shuts the client down, with modal dialogs answered
 * by VeskScriptedModals and the final event-loop exit replaced by a counter. init() swaps
 * VeskGuiPluginHelper::quitEventLoop for a hook that counts its calls and records the helper's
 * logout poll count at that moment, and cleanup() puts QCoreApplication::quit back.
 * prepareApplicationQuit takes whether the exit question may be asked and whether a restart is
 * wanted. In the tests here it asks its questions and sends accounts offline, and the loop end
 * only comes later from the event loop, while appQuit ends the loop before returning. Settings are
 * written and read through global checkbox, spin box and combo box fields.
 */
#include "vesktest.h"

#include "veskaccountconnection.h"
#include "veskaccountmanager.h"
#include "veskbusrecorder.h"
#include "veskchatmanager.h"
#include "veskchatwindow.h"
#include "veskchatwindow_p.h"
#include "veskfield.h"
#include "veskguifixture.h"
#include "veskguiplugin.h"
#include "veskguipluginhelper.h"
#include "veskpluginmanager.h"
#include "veskpluginmanager_p.h"
#include "veskroster.h"
#include "veskrosterview.h"
#include "veskscriptedmodals.h"
#include "veskservice.h"
#include "vesksettingsmanager.h"
#include "veskstubmainwindow.h"
#include "vesktestaccounts.h"
#include "vesktimescale.h"
#include "veskupnp.h"

#include <QDialog>

#include <limits>
#include <memory>

// The chat window's own widget, as only the chat window's friends may reach it.
class VeskChatWindowTestAccess
{
public:
    // The returned object is used below as a QWidget, to set geometry and to maximise it.
    static VeskChatWindowPrivate *widget(VeskChatWindow *window) { return window->d; }
};

namespace {

VeskPluginManagerPrivate *bus()
{
    // Called for its side effect, so that the manager exists before its private instance pointer
    // is read.
    VeskPluginManager::getInstance();
    return VeskPluginManagerPrivate::instance;
}

VeskSettingsManager *settings()
{
    return VeskSettingsManager::getInstance();
}

void writeCheck(const QString &key, bool on)
{
    settings()->writeGlobalSetting(VeskField::checkBox(QString(), key, on));
}

int readNumber(const QString &key)
{
    // The field's bounds span the whole int range and its value starts at the int minimum, so a
    // key that was never written reads back as that minimum.
    return settings()
        ->readGlobalSetting(VeskField::spinBox(QString(), key, std::numeric_limits<int>::max(),
                                               std::numeric_limits<int>::min(), std::numeric_limits<int>::min()))
        .getIntValue();
}

bool readCheck(const QString &key)
{
    // An unwritten key reads as unchecked.
    return settings()->readGlobalSetting(VeskField::checkBox(QString(), key, false)).isChecked();
}

void settle()
{
    // Runs a nested loop until a zero-delay timer fires, so that events already posted get
    // processed before the test goes on.
    QEventLoop loop;
    QTimer::singleShot(0, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

// The updater's plug-in as the GUI plug-in meets it: a QObject with the signal quitVesk().
class UpdaterStandIn : public QObject, public VeskBusRecorder
{
    Q_OBJECT

public:
    // Recorder named Updater; updaterStartsQuit emits quitVesk from it to start a quit.
    UpdaterStandIn()
        : VeskBusRecorder(QStringLiteral("Updater"))
    { }

signals:
    void quitVesk();
};

// Every way out of the client: the question, the restart wish, the accounts going offline,
// the wait for them and the last steps before the event loop ends.
class TestGuiQuit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void noAccountEndsAtFirstCheck();
    void cancelledQuestionChangesNothing();
    void noQuestionWhenNotAsked();
    void lingeringAccountWaitsTenTimes();
    void secondRequestIgnored();
    void statusWindowCancelAbandonsQuit();
    void offlineDescriptions_data();
    void offlineDescriptions();
    void chatGeometryAndRoster();
    void lastSizeOnlyWhenRecorded();
    void updaterStartsQuit();
    void trayMenuAction();

private:
    VeskAccountConnection *loggedIn(const QString &uid);
    VeskGuiPluginHelper *helper() const { return m_world->plugin->helper; }

    std::unique_ptr<VeskGuiFixture> m_world;
    std::unique_ptr<VeskScriptedModals> m_modals;
    // Number of times the quit hook ran; a finished quit is expected to bring it to exactly 1.
    int m_loopEnds = 0;
    // Logout poll count seen when the hook ran; it stays -1 if the hook never ran or the plug-in
    // instance was gone.
    int m_pollsAtEnd = -1;
};

void TestGuiQuit::initTestCase()
{
    // No router search on the network: the quit stops a service that found nothing.
    VeskUpnp::setRouterDescriptionUrl(QStringLiteral("http://127.0.0.1:9/"));
}

void TestGuiQuit::cleanupTestCase()
{
    // The UPnP singleton is deleted once all tests have run.
    delete VeskUpnp::getInstance();
}

void TestGuiQuit::init()
{
    VeskTimeScale::setFactor(0.05);
    m_world = std::make_unique<VeskGuiFixture>();
    m_modals = std::make_unique<VeskScriptedModals>();
    m_loopEnds = 0;
    m_pollsAtEnd = -1;
    // Replaces the real loop exit, so that a finished quit only bumps the counter and the test
    // application keeps running.
    VeskGuiPluginHelper::quitEventLoop = [this] {
        ++m_loopEnds;
        if (VeskGuiPlugin::instance)
            m_pollsAtEnd = VeskGuiPlugin::instance->helper->logoutPollCount;
    };
    // Written false before every test.
    writeCheck(QStringLiteral("chat_tabs"), false);
}

void TestGuiQuit::cleanup()
{
    // Pending quit steps run while the fixture still exists; the second settle processes what the
    // teardown itself posted.
    settle();
    m_modals.reset();
    m_world.reset();
    settle();
    // While a quit is running, later requests are ignored (see secondRequestIgnored), so the flag
    // is cleared for the next test.
    bus()->quitting = false;
    // Restores the default exit.
    VeskGuiPluginHelper::quitEventLoop = [] { QCoreApplication::quit(); };
    VeskTimeScale::setFactor(1);
}

VeskAccountConnection *TestGuiQuit::loggedIn(const QString &uid)
{
    // Created with a password, then reported as logged in by the test protocol.
    VeskAccountConnection *account = m_world->accounts().add(uid, QStringLiteral("secret"));
    m_world->accounts().protocol().accountLoggedIn(account);
    return account;
}

void TestGuiQuit::noAccountEndsAtFirstCheck()
{
    m_world->mainWindow->show();
    // As the tests below show, the first argument says whether the exit question may be asked and
    // the second whether a restart is wanted.
    helper()->prepareApplicationQuit(false, false);
    // Offline requests went nowhere, the windows are hidden at once, the end waits for the loop.
    QVERIFY(bus()->quitting);
    QVERIFY(m_world->mainWindow->isHidden());
    QCOMPARE(m_loopEnds, 0);
    // The end comes from the event loop; with no accounts there is nothing to poll, so the poll
    // count is 0.
    QTRY_COMPARE(m_loopEnds, 1);
    QCOMPARE(m_pollsAtEnd, 0);
    QVERIFY(m_modals->seen.isEmpty());
    // Both timers are stopped and the roster view is disabled as part of the shutdown.
    QVERIFY(!helper()->autoAwayTimer->isActive() && !helper()->cleanUpTimer->isActive());
    QVERIFY(!helper()->rosterView->isEnabled());
    QVERIFY(!helper()->needRestart());
}

void TestGuiQuit::cancelledQuestionChangesNothing()
{
    writeCheck(QStringLiteral("exit_confirm"), true);
    m_world->mainWindow->show();
    // Cancel answers the exit question, which exit_confirm turns on.
    m_modals->enqueue(VeskScriptedModals::press(QMessageBox::Cancel));
    helper()->prepareApplicationQuit(true, true);
    QCOMPARE(m_modals->seen.size(), 1);
    QCOMPARE(m_modals->seen.at(0).text, QStringLiteral("Do you want to exit?"));
    QCOMPARE(m_modals->seen.at(0).title, QStringLiteral("Exit"));
    QVERIFY(!helper()->needRestart());
    // Nothing of the quit has started: there is no quitting flag and the main window is still
    // shown.
    QVERIFY(!bus()->quitting);
    QVERIFY(m_world->mainWindow->isVisible());
    settle();
    QCOMPARE(m_loopEnds, 0);

    // The refused quit left nothing behind that would stop the next one.
    m_modals->enqueue(VeskScriptedModals::press(QMessageBox::Yes));
    // The same call answered with Yes goes through and keeps the restart wish.
    helper()->prepareApplicationQuit(true, true);
    QVERIFY(helper()->needRestart());
    QTRY_COMPARE(m_loopEnds, 1);
}

void TestGuiQuit::noQuestionWhenNotAsked()
{
    writeCheck(QStringLiteral("exit_confirm"), true);
    // exit_confirm is on, but the first argument false suppresses the question; the restart wish
    // still counts.
    helper()->prepareApplicationQuit(false, true);
    QVERIFY(m_modals->seen.isEmpty());
    QCOMPARE(m_modals->unexpected, 0);
    QVERIFY(helper()->needRestart());
    QTRY_COMPARE(m_loopEnds, 1);
}

// The protocol never reports the logout: the wait gives up after ten re-arms and the unload
// logs the account out before the loop ends.
void TestGuiQuit::lingeringAccountWaitsTenTimes()
{
    VeskTestProtocol &protocol = m_world->accounts().protocol();
    VeskAccountConnection *account = loggedIn(QStringLiteral("stays"));
    int logoutsAtEnd = -1;
    // This test's own hook also records how many socketDisconnected calls the protocol had seen
    // when the loop ended.
    VeskGuiPluginHelper::quitEventLoop = [&] {
        ++m_loopEnds;
        m_pollsAtEnd = helper()->logoutPollCount;
        logoutsAtEnd = protocol.calls.count(QStringLiteral("socketDisconnected"));
    };
    helper()->prepareApplicationQuit(false, false);
    // The offline presence is only requested: the account stays logged in and no disconnect has
    // happened yet.
    QCOMPARE(account->getDesiredPresence().getFlag(), VeskPresence::Unavailable);
    QVERIFY(account->isLoggedIn());
    QCOMPARE(protocol.calls.count(QStringLiteral("socketDisconnected")), 0);
    QTRY_COMPARE(m_loopEnds, 1);
    // Ten polls, then exactly one disconnect before the end, and no logged-in accounts remain.
    QCOMPARE(m_pollsAtEnd, 10);
    QCOMPARE(logoutsAtEnd, 1);
    QVERIFY(VeskAccountManager::getInstance()->getLoggedInAccounts().isEmpty());
}

void TestGuiQuit::secondRequestIgnored()
{
    loggedIn(QStringLiteral("stays"));
    writeCheck(QStringLiteral("exit_confirm"), true);
    // The first request starts the quit. The two after it would ask the question and want a
    // restart, but they are dropped: no question is shown and no restart is wanted.
    helper()->prepareApplicationQuit(false, false);
    helper()->prepareApplicationQuit(true, true);
    helper()->prepareApplicationQuit(false, true);
    QVERIFY(m_modals->seen.isEmpty());
    QVERIFY(!helper()->needRestart());
    QTRY_COMPARE(m_loopEnds, 1);
    // The lingering account makes this quit wait the full ten polls.
    QCOMPARE(m_pollsAtEnd, 10);
    settle();
    // No second end arrives later.
    QCOMPARE(m_loopEnds, 1);
}

// Cancel in the status window: the client runs on as if no quit had been asked for.
void TestGuiQuit::statusWindowCancelAbandonsQuit()
{
    VeskAccountConnection *account = loggedIn(QStringLiteral("me"));
    writeCheck(QStringLiteral("ask_exit_status"), true);
    m_world->mainWindow->show();
    // The status window is answered with Rejected.
    m_modals->enqueue([](QDialog *) { return int(QDialog::Rejected); });
    helper()->prepareApplicationQuit(false, true);
    QCOMPARE(m_modals->seen.size(), 1);
    QVERIFY(!helper()->needRestart());
    QVERIFY(!bus()->quitting);
    // The helper's pointer to the status window is cleared, and the account keeps its Available
    // presence.
    QVERIFY(!helper()->statusWindow);
    QVERIFY(m_world->mainWindow->isVisible());
    QVERIFY(account->isLoggedIn());
    QCOMPARE(account->getDesiredPresence().getFlag(), VeskPresence::Available);
    settle();
    QCOMPARE(m_loopEnds, 0);

    // A presence chosen afterwards is the one the next start brings back.
    account->setPresence(VeskPresence::Away, QStringLiteral("back soon"));
    QCOMPARE(account->getLastPresence().getFlag(), VeskPresence::Away);

    // The next quit runs, and accepted in the window it goes on to the end.
    m_modals->enqueue([](QDialog *) { return int(QDialog::Accepted); });
    // No question and no restart; with ask_exit_status still on, the status window shows again and
    // is accepted this time.
    helper()->prepareApplicationQuit(false, false);
    QVERIFY(helper()->statusWindow);
    QTRY_COMPARE(m_loopEnds, 1);
}

void TestGuiQuit::offlineDescriptions_data()
{
    QTest::addColumn<bool>("keep");
    QTest::addColumn<QString>("logoutDescription");
    QTest::addColumn<QStringList>("expected");

    // keep_description_on_exit true leaves each account's own description. False replaces both
    // with the logout_description choice, which may be empty.
    QTest::newRow("own descriptions kept") << true << QStringLiteral("bye") << QStringList({"first", "second"});
    QTest::newRow("logout description") << false << QStringLiteral("bye") << QStringList({"bye", "bye"});
    QTest::newRow("none") << false << QString() << QStringList({"", ""});
}

void TestGuiQuit::offlineDescriptions()
{
    QFETCH(bool, keep);
    QFETCH(QString, logoutDescription);
    QFETCH(QStringList, expected);

    writeCheck(QStringLiteral("keep_description_on_exit"), keep);
    // The combo offers an empty choice and bye, and the row picks one.
    settings()->writeGlobalSetting(VeskField::comboBox(QString(), QStringLiteral("logout_description"),
                                                       {QString(), QStringLiteral("bye")}, {}, logoutDescription));
    VeskAccountConnection *first = loggedIn(QStringLiteral("first"));
    VeskAccountConnection *second = loggedIn(QStringLiteral("second"));
    first->setPresence(VeskPresence::Available, QStringLiteral("first"));
    second->setPresence(VeskPresence::Away, QStringLiteral("second"));

    helper()->prepareApplicationQuit(false, false);
    QCOMPARE(first->getDesiredPresence().getFlag(), VeskPresence::Unavailable);
    QCOMPARE(second->getDesiredPresence().getFlag(), VeskPresence::Unavailable);
    // Both accounts go offline, and their descriptions follow the row's expectation.
    QCOMPARE(QStringList({first->getDesiredPresence().getDescription(), second->getDesiredPresence().getDescription()}),
             expected);
    // Marked as quitting first: the offline presence is not what the next start restores.
    QCOMPARE(second->getLastPresence().getFlag(), VeskPresence::Away);
    QTRY_COMPARE(m_loopEnds, 1);
}

// A closed window keeps the geometry it recorded, a shown maximised one gives its own place; the
// roster's groups are stored with it.
void TestGuiQuit::chatGeometryAndRoster()
{
    VeskAccountConnection *account = loggedIn(QStringLiteral("me"));
    const VeskPresence offline = account->getProtocol()->createPresenceWithFlag(VeskPresence::Unavailable, QString());
    VeskRoster *roster = VeskRoster::getInstance();
    const VeskBuddy bob = roster->addContact(account, QStringLiteral("bob"), QStringLiteral("Bob"), offline,
                                             QStringLiteral("Friends"), QString(), VeskSubscriptionType());
    const VeskBuddy carol = roster->addContact(account, QStringLiteral("carol"), QStringLiteral("Carol"), offline,
                                               QStringLiteral("Work"), QString(), VeskSubscriptionType());
    VeskChatManager *chats = VeskChatManager::getInstance();
    VeskChatWindow *closed = chats->createChatWindow(bob);
    VeskChatWindow *maximised = chats->createChatWindow(carol);
    QVERIFY(closed && maximised);

    closed->show();
    // Set on the window's widget while it is shown; hiding the window then records it.
    VeskChatWindowTestAccess::widget(closed)->setGeometry(40, 50, 420, 310);
    closed->hide();
    const QRect recorded = VeskChatWindowTestAccess::widget(closed)->lastGeometry();
    QVERIFY(recorded.isValid());
    // Moved while hidden: what counts is what the window recorded.
    VeskChatWindowTestAccess::widget(closed)->setGeometry(5, 5, 200, 100);
    maximised->show();
    VeskChatWindowTestAccess::widget(maximised)->showMaximized();
    QTRY_VERIFY(VeskChatWindowTestAccess::widget(maximised)->isMaximized());
    // The frame's corner with the inside's size, as the next start puts it back.
    const QWidget *shownWidget = VeskChatWindowTestAccess::widget(maximised);
    const QRect shown(shownWidget->pos(), shownWidget->size());

    // appQuit ends the loop before it returns, so the counter is checked without waiting.
    helper()->appQuit();
    QCOMPARE(m_loopEnds, 1);
    // The keys are geometry/Test/ followed by the contact id and the value's name.
    const QString bobKey = QStringLiteral("geometry/Test/bob/");
    QCOMPARE(QRect(readNumber(bobKey + "x"), readNumber(bobKey + "y"), readNumber(bobKey + "width"),
                   readNumber(bobKey + "height")),
             recorded);
    // The closed window is stored as not maximised; the maximised one is stored as maximised, with
    // the place taken while it was shown.
    QVERIFY(!readCheck(bobKey + "maximized"));
    const QString carolKey = QStringLiteral("geometry/Test/carol/");
    QCOMPARE(QRect(readNumber(carolKey + "x"), readNumber(carolKey + "y"), readNumber(carolKey + "width"),
                   readNumber(carolKey + "height")),
             shown);
    QVERIFY(readCheck(carolKey + "maximized"));

    const QStringList groups =
        settings()
            ->readGlobalSetting(VeskField::comboBox(QString(), QStringLiteral("sorted_groups"), {}, {}, QString()))
            .getComboBoxIds();
    // Both groups the contacts were added to must be among the stored group ids; on failure the
    // message lists what was stored.
    QVERIFY2(groups.contains(QStringLiteral("Friends")) && groups.contains(QStringLiteral("Work")),
             qPrintable(groups.join(QLatin1Char(','))));
}

void TestGuiQuit::lastSizeOnlyWhenRecorded()
{
    // What readNumber gives for a key never written.
    const int unset = std::numeric_limits<int>::min();
    // An empty last size writes neither key.
    VeskChatWindowPrivate::setLastSize(QSize());
    helper()->appQuit();
    QCOMPARE(readNumber(QStringLiteral("last_chat_width")), unset);
    QCOMPARE(readNumber(QStringLiteral("last_chat_height")), unset);

    // A zero width still leaves the height unwritten.
    VeskChatWindowPrivate::setLastSize(QSize(0, 300));
    helper()->appQuit();
    QCOMPARE(readNumber(QStringLiteral("last_chat_height")), unset);

    VeskChatWindowPrivate::setLastSize(QSize(640, 480));
    // Only a size with both sides set is stored, 640 by 480 here.
    helper()->appQuit();
    QCOMPARE(readNumber(QStringLiteral("last_chat_width")), 640);
    QCOMPARE(readNumber(QStringLiteral("last_chat_height")), 480);
    // Reset because the last size is static and would otherwise carry into later tests.
    VeskChatWindowPrivate::setLastSize(QSize());
}

// The updater closes the client with the question allowed and without restart.
void TestGuiQuit::updaterStartsQuit()
{
    const QString updaterId = QStringLiteral("VeskPluginLoader.Updater");
    UpdaterStandIn updater;
    // Registered under the loader's id, so that the plugin_loaded signal below lets the GUI
    // plug-in find the object and connect to quitVesk.
    bus()->pluginsById.insert(updaterId, &updater);
    // Removes the entry on every way out of the test, also when a failing check returns early.
    auto leave = qScopeGuard([&] { bus()->pluginsById.remove(updaterId); });
    bus()->emitCoreSignal(QStringLiteral("plugin_loaded"),
                          {VeskArg(updaterId), VeskArg(QList<VeskService>()), VeskArg(QStringList())});
    writeCheck(QStringLiteral("exit_confirm"), true);
    m_modals->enqueue(VeskScriptedModals::press(QMessageBox::Yes));
    // exit_confirm is on, so one question is shown and answered Yes; the quit goes on without a
    // restart.
    emit updater.quitVesk();
    QCOMPARE(m_modals->seen.size(), 1);
    QVERIFY(bus()->quitting);
    QVERIFY(!helper()->needRestart());
    QTRY_COMPARE(m_loopEnds, 1);
}

void TestGuiQuit::trayMenuAction()
{
    writeCheck(QStringLiteral("exit_confirm"), true);
    m_modals->enqueue(VeskScriptedModals::press(QMessageBox::Cancel));
    // Calls quitApplication through a VeskPluginAction with an empty argument list.
    VeskPluginAction quit(m_world->plugin, static_cast<VeskPluginAction::Member>(&VeskGuiPlugin::quitApplication));
    QList<VeskArg> none;
    quit(none);
    // Cancel in the question stops the quit before the quitting flag is set.
    QCOMPARE(m_modals->seen.size(), 1);
    QVERIFY(!bus()->quitting);
}

VESK_TEST_MAIN(TestGuiQuit)
#include "tst_guiquit.moc"
