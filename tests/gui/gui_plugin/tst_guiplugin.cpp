/*
 * Tests the GUI plug-in singleton as it meets the plug-in bus: which bus signals reach which of
 * its receivers, which window comes up at first start, how its helper forwards to the main window,
 * how roster refreshes are batched, how stored rooms return, and how notifications, test
 * notifications and the default font behave. init() builds a fresh VeskGuiFixture with time scaled
 * down, and cleanup() closes dialogs, drains deferred deletes, drops the fixture and restores the
 * font and time factor. Most bus checks go through ReceiverLog. emitAll sends lists of unset
 * arguments, so every subscribed receiver rejects the list and so names itself in the log.
 */
#include "vesktest.h"

#include "../notify/recordingmethod.h"

#include "veskaccountconnection.h"
#include "veskaccountmanager.h"
#include "veskbusrecorder.h"
#include "veskchatmanager.h"
#include "veskchatwindow.h"
#include "veskconstrange.h"
#include "veskfield.h"
#include "veskguifixture.h"
#include "veskguiplugin.h"
#include "veskguipluginhelper.h"
#include "vesknotificationmodule.h"
#include "veskpluginmanager.h"
#include "veskpluginmanager_p.h"
#include "veskprofilemanager.h"
#include "veskroster.h"
#include "veskrosterview.h"
#include "veskscriptedmodals.h"
#include "veskservice.h"
#include "vesksettingsmanager.h"
#include "veskstubmainwindow.h"
#include "vesktestaccounts.h"
#include "vesktimescale.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QFontDialog>
#include <QPointer>
#include <QRegularExpression>
#include <QSplashScreen>

#include <memory>

namespace {

// Owner ids under which the GUI plug-in, the core and the roster emit on the bus; emitAll takes
// them as the sender of each signal.
const QString guiId = QStringLiteral("__VeskPluginGui");
const QString coreId = QStringLiteral("__VeskPluginCore");
const QString rosterId = QStringLiteral("__VeskPluginRoster");

// The debug lines of the GUI plug-in's receivers that turned a list away, by receiver.
class ReceiverLog
{
public:
    // Only one log may be alive at a time: the constructor overwrites the static current pointer,
    // and the destructor clears it instead of restoring any outer log.
    ReceiverLog()
    {
        current = this;
        m_previous = qInstallMessageHandler(handle);
    }
    // Puts back the handler that was installed before this log, so messages after the log is gone
    // reach it again.
    ~ReceiverLog()
    {
        qInstallMessageHandler(m_previous);
        current = nullptr;
    }
    // Receiver names in the order their lines arrived, duplicates kept, so one signal with two
    // receivers adds two entries.
    QStringList receivers;

private:
    // A matching line is swallowed and its captured word recorded, e.g. "VeskGuiPlugin::buddyAdded
    // ignored an argument list" gives "buddyAdded"; any other line goes on to the previous
    // handler, or is dropped when there was none.
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        // Built once and anchored at the start, so only lines that begin with the plug-in's class
        // name count.
        static const QRegularExpression line(QStringLiteral("^VeskGuiPlugin::(\\w+) ignored an argument list"));
        const QRegularExpressionMatch match = line.match(text);
        if (match.hasMatch() && current)
            current->receivers << match.captured(1);
        else if (current && current->m_previous)
            current->m_previous(type, context, text);
    }
    // Static because a QtMessageHandler is a plain function pointer with no context argument to
    // carry the log.
    static ReceiverLog *current;
    QtMessageHandler m_previous;
};
ReceiverLog *ReceiverLog::current = nullptr;

// getInstance() is called only for its side effect of creating the manager, which sets the private
// instance pointer returned next.
VeskPluginManagerPrivate *bus()
{
    VeskPluginManager::getInstance();
    return VeskPluginManagerPrivate::instance;
}

// A list that fits no receiver: as long as the longest signal, every argument unset.
QList<VeskArg> unset()
{
    // Seven default-constructed arguments, as many as the well-formed post_notification list in
    // listsThatDoNotFit.
    return QList<VeskArg>() << VeskArg() << VeskArg() << VeskArg() << VeskArg() << VeskArg() << VeskArg() << VeskArg();
}

// Emits each name in turn from ownerId while a log is alive and returns the rejecting receivers in
// emit order; a signal with no subscriber adds nothing, so an empty result means none of the names
// is subscribed.
QStringList emitAll(const QString &ownerId, const QStringList &names)
{
    ReceiverLog log;
    for (const QString &name : names)
        bus()->signalEmit(ownerId, name, unset());
    return log.receivers;
}

// Stores a global boolean setting under key, through a checkbox field with an empty label.
void writeCheck(const QString &key, bool on)
{
    VeskSettingsManager::getInstance()->writeGlobalSetting(VeskField::checkBox(QString(), key, on));
}

// Counts only visible top-level widgets with that object name, so a closed or hidden window is not
// found; the tests use it to count the windows that came up.
QList<QWidget *> shown(const QString &objectName)
{
    QList<QWidget *> found;
    for (QWidget *widget : vesk_constRange(QApplication::topLevelWidgets())) {
        if (widget->isVisible() && widget->objectName() == objectName)
            found << widget;
    }
    return found;
}

// One turn of an event loop: what was deleted later, at any level, is gone after it.
void settle()
{
    // A local loop, so it works inside a test function; the zero-delay quit is queued behind the
    // events already pending, among them deferred deletions.
    QEventLoop loop;
    QTimer::singleShot(0, &loop, &QEventLoop::quit);
    loop.exec();
}

// Builds expected receiver lists; a count of zero gives an empty list.
QStringList repeated(int count, const QString &text)
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list << text;
    return list;
}

// The id fills both of the first two constructor arguments; the rest stay empty.
VeskService service(const QString &id)
{
    return VeskService(id, id, QString(), QString(), VeskPluginAction());
}

} // namespace

// The updater's plug-in as the GUI plug-in meets it: a QObject with the signal quitVesk().
class QuittingPlugin : public QObject, public VeskBusRecorder
{
    Q_OBJECT

public:
    explicit QuittingPlugin(const QString &name)
        : VeskBusRecorder(name)
    { }
    // QObject::receivers on the quitVesk() signal: 1 after the GUI plug-in connected once, 0 when
    // it left the object alone.
    int quitReceivers() const { return receivers(SIGNAL(quitVesk())); }

signals:
    void quitVesk();
};

// QtTest runs each private slot in declaration order, each one between init() and cleanup(), and
// treats the slot with the _data suffix as the row table of firstWindow.
class TestGuiPlugin : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void oneObjectOwningFourSignals();
    void fixedSubscriptions();
    void protocolSubscriptions();
    void pluginSubscriptions();
    void catalogueWhileLoaded();
    void updaterMayQuit();
    void listsThatDoNotFit();
    void directCalls();
    void firstWindow_data();
    void firstWindow();
    void wizardBeforeMainWindow();
    void splashFinishedOnce();
    void setMainWindowTwice();
    void oneRosterRefresh();
    void storedRoomsComeBack();
    void notificationsPassTheBus();
    void testNotificationBuddy();
    void testNotificationRepeat();
    void defaultFont();

private:
    // Rebuilt for every test; a test that deletes the plug-in itself sets the plug-in pointer to
    // null so the fixture does not delete it again.
    std::unique_ptr<VeskGuiFixture> m_world;
    // The application font saved by init(), because defaultFont changes it for the whole
    // application.
    QFont m_font;
};

void TestGuiPlugin::init()
{
    m_font = QApplication::font();
    // Delays scaled through VeskTimeScale shrink a hundredfold, so timer-driven waits end quickly;
    // oneRosterRefresh raises the factor for its timing check.
    VeskTimeScale::setFactor(0.01);
    m_world = std::make_unique<VeskGuiFixture>();
}

void TestGuiPlugin::cleanup()
{
    // Closes dialogs left visible by a test, such as the registration wizard or the login window,
    // before the fixture that they may depend on goes away.
    for (QWidget *widget : vesk_constRange(QApplication::topLevelWidgets())) {
        if (widget->isVisible() && qobject_cast<QDialog *>(widget))
            widget->close();
    }
    // The first settle lets closed dialogs be deleted while the fixture still exists; the second
    // drains what the fixture's destruction deferred.
    settle();
    m_world.reset();
    settle();
    QApplication::setFont(m_font);
    VeskTimeScale::setFactor(1);
}

void TestGuiPlugin::oneObjectOwningFourSignals()
{
    VeskGuiPlugin *plugin = VeskGuiPlugin::getInstance();
    QCOMPARE(plugin, m_world->plugin);
    QCOMPARE(VeskGuiPlugin::getInstance(), plugin);
    QCOMPARE(VeskPluginManager::getInstance()->getPluginByName(guiId), static_cast<VeskPlugin *>(plugin));
    QCOMPARE(plugin->getPluginId(), guiId);
    // Exactly these four signal names, in this order.
    QCOMPARE(plugin->getRegisteredSignals(),
             QStringList({"context_menu_requested", "chat_window_created", "plugin_gui_changed_widget_value",
                          "transfer_manager_stopped"}));
    // The plug-in object is its own roster handler.
    QCOMPARE(plugin->getRosterHandler(), static_cast<VeskPluginRosterHandler *>(plugin));
    QCOMPARE(plugin->serviceMenus.value(QStringLiteral("voip")), QStringLiteral("chat"));
    // Four service menu entries in all, one of them mapping "voip" to "chat".
    QCOMPARE(plugin->serviceMenus.size(), 4);
    // Both helper timers are already running once the plug-in exists.
    QVERIFY(plugin->helper->cleanUpTimer->isActive() && plugin->helper->autoAwayTimer->isActive());

    // Going away, it leaves the table and the bus: a later signal reaches nothing of it.
    delete plugin;
    // Nulled so the fixture does not delete the plug-in a second time.
    m_world->plugin = nullptr;
    QVERIFY(!VeskGuiPlugin::instance);
    QVERIFY(!VeskPluginManager::getInstance()->getPluginByName(guiId));
    // No rejection lines means none of the deleted plug-in's receivers is still subscribed.
    QVERIFY(emitAll(coreId, {"plugin_loaded", "post_notification"}).isEmpty());
    // With the instance pointer cleared, getInstance() builds a new plug-in rather than returning
    // null.
    QVERIFY(VeskGuiPlugin::getInstance() != nullptr);
}

void TestGuiPlugin::fixedSubscriptions()
{
    // Each core signal has one receiver, and the expected list below follows the same order,
    // post_notification mapping to postNotificationModule.
    const QStringList core = {"plugin_loaded",
                              "plugin_unloaded",
                              "post_notification",
                              "update_plugin_gui",
                              "protocol_loaded",
                              "account_enabled",
                              "account_disabled",
                              "protocol_unloaded",
                              "message_about_to_send",
                              "conference_message_about_to_send",
                              "conference_private_message_about_to_send",
                              "message_read"};
    QCOMPARE(
        emitAll(coreId, core),
        QStringList({"pluginLoaded", "pluginUnloaded", "postNotificationModule", "updatePluginGui", "protocolLoaded",
                     "accountEnabled", "accountDisabled", "protocolUnloaded", "messageAboutToSend",
                     "conferenceMessageAboutToSend", "conferencePrivateMessageAboutToSend", "messageRead"}));
    // The plug-in subscribes to its own context menu signal.
    QCOMPARE(emitAll(guiId, {"context_menu_requested"}), QStringList({"showContextMenu"}));

    // Every signal in each roster group lands on one shared receiver, so the expected lists are
    // that receiver repeated once per signal.
    const QStringList added = {"contact_added", "temporary_added", "group_added", "meta_added", "custom_added"};
    const QStringList removed = {"contact_removed", "temporary_removed", "custom_removed", "group_removed",
                                 "meta_removed"};
    const QStringList updated = {"custom_changed",
                                 "contact_changed",
                                 "contact_renamed",
                                 "contact_presence_changed",
                                 "group_renamed",
                                 "meta_renamed",
                                 "contact_sunscription_changed",
                                 "contact_avatar_changed",
                                 "contact_attrib_changed"};
    QCOMPARE(emitAll(rosterId, added), repeated(added.size(), QStringLiteral("buddyAdded")));
    QCOMPARE(emitAll(rosterId, removed), repeated(removed.size(), QStringLiteral("buddyRemoved")));
    QCOMPARE(emitAll(rosterId, updated), repeated(updated.size(), QStringLiteral("buddyUpdate")));
    // Meta and group children share the add and remove receivers.
    QCOMPARE(emitAll(rosterId, {"meta_child_added", "group_child_added", "meta_child_removed", "group_child_removed"}),
             QStringList({"addBuddyToParent", "addBuddyToParent", "removeBuddyFromParent", "removeBuddyFromParent"}));
    // Not subscribed.
    QVERIFY(emitAll(rosterId, {"meta_changed", "meta_expanded"}).isEmpty());

    // The two without arguments: a registration wizard, and the first window.
    bus()->emitCoreSignal(QStringLiteral("register_account"), {});
    // Exactly one wizard; the flag guiReady stays false until app_initialized arrives.
    QCOMPARE(shown(QStringLiteral("RegistrationWizard")).size(), 1);
    QVERIFY(!m_world->plugin->guiReady);
    bus()->emitCoreSignal(QStringLiteral("app_initialized"), {});
    QVERIFY(m_world->plugin->guiReady);
}

void TestGuiPlugin::protocolSubscriptions()
{
    // Creating each protocol's accounts tells the main window, which logs protocolChanged for
    // both.
    VeskTestAccounts main(QStringLiteral("VeskNet"));
    VeskTestAccounts other(QStringLiteral("Other"));
    QVERIFY(m_world->mainWindow->calls.contains(QStringLiteral("protocolChanged VeskNet")));
    QVERIFY(m_world->mainWindow->calls.contains(QStringLiteral("protocolChanged Other")));

    // Emits every signal each protocol registered, from the protocol's own name.
    const QStringList heardMain = emitAll(QStringLiteral("VeskNet"), main.protocol().getRegisteredSignals());
    const QStringList heardOther = emitAll(QStringLiteral("Other"), other.protocol().getRegisteredSignals());
    // Worked check: VeskNet yields 31 rejections, and with accPubdirReceived heard three times
    // that is 29 distinct receivers; Other yields 29 and lacks the two receivers checked below.
    QCOMPARE(heardMain.size(), 31);
    QCOMPARE(heardOther.size(), 29);
    QCOMPARE(heardMain.count(QStringLiteral("accPubdirReceived")), 3);
    QVERIFY(heardMain.contains(QStringLiteral("advertiseReceived")));
    QVERIFY(heardMain.contains(QStringLiteral("systemMessageReceived")));
    QVERIFY(!heardOther.contains(QStringLiteral("advertiseReceived")));
    QVERIFY(!heardOther.contains(QStringLiteral("systemMessageReceived")));
    QCOMPARE(QSet<QString>(heardMain.begin(), heardMain.end()).size(), 29);

    // Unloaded, the protocol is named by its name, not by its plug-in id.
    m_world->mainWindow->calls.clear();
    // The list holds the plug-in id, then the protocol name; the main window is told the second,
    // "Other".
    bus()->emitCoreSignal(QStringLiteral("protocol_unloaded"), {VeskArg("Loader.Other"), VeskArg("Other")});
    QCOMPARE(m_world->mainWindow->calls, QStringList({"protocolChanged Other"}));
}

void TestGuiPlugin::pluginSubscriptions()
{
    // Both recorders register the same nine signals; only the services each one announces in
    // plugin_loaded decide which of them the GUI plug-in subscribes to.
    const QStringList guiSignals = {"load_plugin_gui", "close_plugin_gui", "gui_plugin_set_widget_value",
                                    "gui_plugin_set_widget_attribute"};
    const QStringList transferSignals = {"transfer_manager_start", "transfer_manager_set_total_size",
                                         "transfer_manager_set_current_size", "transfer_manager_set_current_file",
                                         "transfer_manager_set_status"};
    VeskBusRecorder both(QStringLiteral("Both"));
    VeskBusRecorder plain(QStringLiteral("Plain"));
    // Registration comes before plugin_loaded so that the signals already exist when the GUI
    // plug-in subscribes.
    for (VeskBusRecorder *plugin : {&both, &plain}) {
        plugin->enterTable();
        for (const QString &name : vesk_constRange(guiSignals + transferSignals))
            plugin->signalRegister(name, {VeskArg::Undefined});
    }
    // Leaves the table on every exit, including the early return of a failed comparison.
    auto leave = qScopeGuard([&] {
        both.leaveTable();
        plain.leaveTable();
    });

    // plugin_loaded carries the plug-in id, its list of services and a string list; "Both"
    // announces transfers, picsend and gui.
    bus()->emitCoreSignal(QStringLiteral("plugin_loaded"),
                          {VeskArg("Both"),
                           VeskArg(QList<VeskService>({service("transfers"), service("picsend"), service("gui")})),
                           VeskArg(QStringList())});
    bus()->emitCoreSignal(
        QStringLiteral("plugin_loaded"),
        {VeskArg("Plain"), VeskArg(QList<VeskService>({service("picsend")})), VeskArg(QStringList())});

    const QStringList heard = emitAll(QStringLiteral("Both"), guiSignals + transferSignals);
    QCOMPARE(heard,
             QStringList({"loadPluginGui", "closePluginGui", "guiPluginSetWidgetValue", "guiPluginSetWidgetAttribute",
                          "transfersManagerStart", "transfersManagerSetTotalSize", "transfersManagerSetCurrentSize",
                          "transfersManagerSetCurrentFile", "transfersManagerSetStatus"}));
    // "Plain" announces only picsend, which earns none of the nine subscriptions.
    QVERIFY(emitAll(QStringLiteral("Plain"), guiSignals + transferSignals).isEmpty());

    // The main window hears of an unloaded plug-in by its id.
    bus()->emitCoreSignal(QStringLiteral("plugin_unloaded"),
                          {VeskArg("Both"), VeskArg(QList<VeskService>()), VeskArg(QStringList())});
    QVERIFY(m_world->mainWindow->calls.contains(QStringLiteral("pluginUnloaded Both")));
}

void TestGuiPlugin::catalogueWhileLoaded()
{
    // Translated on every call, so the result reflects whichever translators are installed at that
    // moment.
    const auto greeting = [] { return QCoreApplication::translate("GuiPluginFixture", "Good morning"); };
    VeskBusRecorder translated(QStringLiteral("Translated"));
    VeskBusRecorder bare(QStringLiteral("Bare"));
    // Both recorders are in the table so plugin_loaded can find them; loading "Bare" installs no
    // catalogue, while loading "Translated" installs one that translates the greeting.
    translated.enterTable();
    bare.enterTable();
    auto leave = qScopeGuard([&] {
        translated.leaveTable();
        bare.leaveTable();
    });
    const auto loaded = [](const char *id) {
        bus()->emitCoreSignal(QStringLiteral("plugin_loaded"),
                              {VeskArg(id), VeskArg(QList<VeskService>()), VeskArg(QStringList())});
    };
    const auto unloaded = [](const char *id) {
        bus()->emitCoreSignal(QStringLiteral("plugin_unloaded"),
                              {VeskArg(id), VeskArg(QList<VeskService>()), VeskArg(QStringList())});
    };

    QCOMPARE(greeting(), QStringLiteral("Good morning"));
    loaded("Bare");
    QVERIFY(m_world->plugin->translators.isEmpty());
    loaded("Translated");
    QCOMPARE(greeting(), QStringLiteral("Dzień dobry"));
    // Loaded again: the catalogue is replaced, not added a second time.
    loaded("Translated");
    QCOMPARE(m_world->plugin->translators.size(), 1);
    // Unloading a plug-in without a catalogue leaves the other's catalogue in place.
    unloaded("Bare");
    QCOMPARE(greeting(), QStringLiteral("Dzień dobry"));
    // Unloading the owner removes its catalogue, and the untranslated text returns.
    unloaded("Translated");
    QCOMPARE(greeting(), QStringLiteral("Good morning"));
    QVERIFY(m_world->plugin->translators.isEmpty());
}

// Only the updater's own id, and only a QObject with the signal, is connected to the quit.
void TestGuiPlugin::updaterMayQuit()
{
    // The updater goes straight into the id table under the full id, while "Other" enters the
    // table through the recorder under its own name.
    const QString updaterId = QStringLiteral("VeskPluginLoader.Updater");
    QuittingPlugin updater(QStringLiteral("Updater"));
    QuittingPlugin other(QStringLiteral("Other"));
    VeskBusRecorder plain(QStringLiteral("Plain"));
    bus()->pluginsById.insert(updaterId, &updater);
    other.enterTable();
    auto leave = qScopeGuard([&] {
        bus()->pluginsById.remove(updaterId);
        other.leaveTable();
    });
    const auto loaded = [](const QString &id) {
        bus()->emitCoreSignal(QStringLiteral("plugin_loaded"),
                              {VeskArg(id), VeskArg(QList<VeskService>()), VeskArg(QStringList())});
    };
    loaded(updaterId);
    loaded(QStringLiteral("Other"));
    // One connection for the updater; "Other" has the same signal but not the updater's id, so it
    // gets none.
    QCOMPARE(updater.quitReceivers(), 1);
    QCOMPARE(other.quitReceivers(), 0);

    // An updater that is no QObject is left alone.
    bus()->pluginsById.insert(updaterId, &plain);
    // Passes as long as loading a non-QObject under the updater's id neither connects nor fails;
    // the guard then removes the entry.
    loaded(updaterId);
}

void TestGuiPlugin::listsThatDoNotFit()
{
    // Routes info_notify to the recording method, so a well-formed post can be seen arriving.
    RecordingMethod method;
    VeskNotificationModule *module = VeskNotificationModule::getInstance();
    module->installNotificationMethod(&method);
    auto uninstall = qScopeGuard([&] { module->uninstallNotificationMethod(&method); });
    QList<VeskField> config = method.getNotificationsConfigFields();
    QVERIFY(module->addNotificationRule(QStringLiteral("info_notify"), method.getId(), config));

    // Seven arguments: event, title, text, icon, an empty string, an action and an argument list.
    const QList<VeskArg> good = {VeskArg("info_notify"),   VeskArg("title"), VeskArg("text"),
                                 VeskArg("icon"),          VeskArg(""),      VeskArg(VeskPluginAction()),
                                 VeskArg(QList<VeskArg>())};
    // A set argument keeps its type, so the odd lists are put together anew.
    const QList<VeskArg> shortList = good.mid(0, 6);
    // Six arguments plus a string where the argument list belongs.
    const QList<VeskArg> mistyped = good.mid(0, 6) << VeskArg(QStringLiteral("not a list"));
    // The title replaced by an integer, with everything else kept.
    const QList<VeskArg> wrongKind = QList<VeskArg>({good.at(0), VeskArg(3)}) + good.mid(2);
    {
        ReceiverLog log;
        for (const QList<VeskArg> &args : {shortList, mistyped, wrongKind})
            bus()->emitCoreSignal(QStringLiteral("post_notification"), args);
        // Each of the three lists is turned away once by the notification receiver.
        QCOMPARE(log.receivers, repeated(3, QStringLiteral("postNotificationModule")));
    }
    // None of the bad lists reached the method; the good one then produces exactly one post.
    QVERIFY(method.posts.isEmpty());
    bus()->emitCoreSignal(QStringLiteral("post_notification"), good);
    QCOMPARE(method.posts.size(), 1);

    // A protocol announced with a list of the wrong shape is not subscribed to.
    m_world->mainWindow->calls.clear();
    // "Fake" registers message_received, so a subscription would be visible to emitAll.
    VeskBusRecorder fake(QStringLiteral("Fake"));
    fake.enterTable();
    fake.signalRegister(QStringLiteral("message_received"), {VeskArg::Undefined});
    auto leave = qScopeGuard([&] { fake.leaveTable(); });
    // A one-argument list, a two-string list, and a plugin_loaded list one argument short: every
    // one is rejected, so the main window logs nothing and message_received stays unsubscribed.
    bus()->emitCoreSignal(QStringLiteral("protocol_loaded"), {VeskArg("Fake")});
    bus()->emitCoreSignal(QStringLiteral("protocol_loaded"), {VeskArg("Fake"), VeskArg("Fake")});
    bus()->emitCoreSignal(QStringLiteral("plugin_loaded"), {VeskArg("Fake"), VeskArg(QStringList())});
    QVERIFY(m_world->mainWindow->calls.isEmpty());
    QVERIFY(emitAll(QStringLiteral("Fake"), {"message_received"}).isEmpty());
}

void TestGuiPlugin::directCalls()
{
    // The argument is ignored; the trailing space in "showSettingsManager " is the stub logging an
    // empty page.
    QList<VeskArg> ignored = {VeskArg("page")};
    m_world->plugin->openSettings(ignored);
    m_world->plugin->updateRosterFilters();
    QCOMPARE(m_world->mainWindow->calls, QStringList({"showSettingsManager ", "updateFilterTabs"}));

    // importArchive shows the registration wizard, just as register_account does.
    m_world->plugin->importArchive(ignored);
    QCOMPARE(shown(QStringLiteral("RegistrationWizard")).size(), 1);
}

void TestGuiPlugin::firstWindow_data()
{
    // Per row: account passwords, the two startup-question settings, the minimized setting and the
    // object name of the window that should come up, empty for none.
    QTest::addColumn<QStringList>("passwords");
    QTest::addColumn<bool>("askStatus");
    QTest::addColumn<bool>("askDescription");
    QTest::addColumn<bool>("minimized");
    QTest::addColumn<QString>("window");

    const QStringList all = {"one", "two", "three"};
    // Rows: one account without a password brings the login window; asking for status alone also
    // does; asking for status and description with all passwords empty brings the status window;
    // description alone or start minimized show the main window directly.
    QTest::newRow("one without password")
        << QStringList({"one", "", "three"}) << false << false << false << "LoginWindow";
    QTest::newRow("ask status") << all << true << false << false << "LoginWindow";
    QTest::newRow("ask status and description") << QStringList({"", ""}) << true << true << false << "Status";
    QTest::newRow("description alone") << all << false << true << false << "";
    QTest::newRow("start minimized") << all << false << false << true << "";
}

void TestGuiPlugin::firstWindow()
{
    QFETCH(QStringList, passwords);
    QFETCH(bool, askStatus);
    QFETCH(bool, askDescription);
    QFETCH(bool, minimized);
    QFETCH(QString, window);

    VeskTestAccounts &accounts = m_world->accounts();
    // Accounts are named user0@host, user1@host and so on; an empty string means an account
    // without a password.
    for (int i = 0; i < passwords.size(); ++i)
        accounts.add(QStringLiteral("user%1@host").arg(i), passwords.at(i));
    writeCheck(QStringLiteral("ask_startup_status"), askStatus);
    writeCheck(QStringLiteral("ask_startup_status_and_description"), askDescription);
    writeCheck(QStringLiteral("start_minimized"), minimized);

    bus()->emitCoreSignal(QStringLiteral("app_initialized"), {});

    VeskStubMainWindow *stub = m_world->mainWindow;
    QVERIFY(shown(QStringLiteral("RegistrationWizard")).isEmpty());
    // Exactly the expected one of the two windows is visible and the other is absent.
    for (const QString &other : {"LoginWindow", "Status"})
        QCOMPARE(shown(other).size(), other == window ? 1 : 0);
    if (window.isEmpty()) {
        QVERIFY(stub->isVisible());
        QCOMPARE(stub->isMinimized(), minimized);
        return;
    }
    // The main window waits while the startup window is up; closing that window brings it up,
    // possibly later in the event loop, hence the retrying check.
    QVERIFY(!stub->isVisible());
    shown(window).constFirst()->close();
    QTRY_VERIFY(stub->isVisible());
}

void TestGuiPlugin::wizardBeforeMainWindow()
{
    // With no account added, the first start shows the registration wizard instead of the login
    // window.
    bus()->emitCoreSignal(QStringLiteral("app_initialized"), {});
    const QList<QWidget *> wizard = shown(QStringLiteral("RegistrationWizard"));
    QCOMPARE(wizard.size(), 1);
    QVERIFY(shown(QStringLiteral("LoginWindow")).isEmpty());
    QVERIFY(!m_world->mainWindow->isVisible());
    wizard.first()->close();
    QTRY_VERIFY(m_world->mainWindow->isVisible());
}

void TestGuiPlugin::splashFinishedOnce()
{
    // The first-run assistant and the status question both come up; the splash, which
    // deletes itself when closed, is finished on the first of them only.
    writeCheck(QStringLiteral("ask_startup_status"), true);
    writeCheck(QStringLiteral("ask_startup_status_and_description"), true);
    // WA_DeleteOnClose makes finishing the splash delete it, and the QPointer turns null once that
    // has happened.
    auto *screen = new QSplashScreen(QPixmap(16, 16));
    screen->setAttribute(Qt::WA_DeleteOnClose);
    screen->show();
    QPointer<QSplashScreen> watch(screen);
    // Given to the helper so that app_initialized finishes it.
    m_world->plugin->helper->splash = screen;

    bus()->emitCoreSignal(QStringLiteral("app_initialized"), {});
    QCOMPARE(shown(QStringLiteral("RegistrationWizard")).size(), 1);
    QCOMPARE(shown(QStringLiteral("Status")).size(), 1);
    // The helper drops its pointer at once; the deletion itself is deferred, hence the retry on
    // watch.
    QVERIFY(!m_world->plugin->helper->splash);
    QTRY_VERIFY(!watch);
}

void TestGuiPlugin::setMainWindowTwice()
{
    // The stub is set a second time on purpose: each signal emitted below must reach it once, not
    // once per setMainWindow call.
    VeskGuiPluginHelper *helper = m_world->plugin->helper;
    VeskStubMainWindow *stub = m_world->mainWindow;
    helper->setMainWindow(stub);
    stub->calls.clear();

    emit helper->protocolLoaded(QStringLiteral("Test"));
    emit helper->protocolUnloaded(QStringLiteral("Test"));
    emit helper->accountLoggedIn(nullptr);
    emit helper->accountPresenceChanged(nullptr);
    emit helper->accountAvatarChanged(nullptr);
    emit helper->newMail(nullptr, QStringLiteral("mail"));
    emit helper->showRoster();
    emit helper->typingNotify(nullptr, 2);
    emit helper->updateFilters();
    emit helper->readMessage(VeskBuddy());
    emit helper->unreadMessage(VeskBuddy());
    emit helper->composeMail(QUrl(QStringLiteral("mailto:a@b")));
    emit helper->openMail(nullptr, QStringLiteral("https://mail"), QByteArray("cookie"));
    emit helper->pluginUnloaded(QStringLiteral("Gone"));
    emit helper->openSettingsWindowSig(QString());

    // Both protocol signals map to protocolChanged, and login and presence both map to
    // accountPresenceChanged; "-" is the stub's mark for a null account.
    QCOMPARE(
        stub->calls,
        QStringList({"protocolChanged Test", "protocolChanged Test", "accountPresenceChanged -",
                     "accountPresenceChanged -", "accountAvatarChanged -", "newMail - mail", "showRoster",
                     "typingNotify - 2", "updateFilterTabs", "readMessage ", "unreadMessage ", "composeMail mailto:a@b",
                     "openMail - https://mail cookie", "pluginUnloaded Gone", "showSettingsManager "}));

    // A new window takes the place of the old one.
    VeskStubMainWindow second;
    // Setting another window disconnects the old one, so the stub hears nothing and the second
    // window hears both signals.
    helper->setMainWindow(&second);
    stub->calls.clear();
    emit helper->showRoster();
    emit helper->newMail(nullptr, QStringLiteral("mail"));
    QVERIFY(stub->calls.isEmpty());
    QCOMPARE(second.calls, QStringList({"showRoster", "newMail - mail"}));
    // Puts the stub back before the second window goes out of scope.
    helper->setMainWindow(stub);
}

// Any number of roster changes within the delay make one filter-and-sort of the view, the
// delay after the first of them.
void TestGuiPlugin::oneRosterRefresh()
{
    // Raised from init()'s factor so the measured delay stands well above timer granularity.
    VeskTimeScale::setFactor(0.2);
    VeskGuiPluginHelper *helper = m_world->plugin->helper;
    QCOMPARE(helper->rosterView.data(), VeskRosterView::getInstance());
    // The roster view's model signals layoutChanged on each filter-and-sort, so counting it counts
    // refreshes.
    QAbstractItemModel *proxy = helper->rosterView->model();
    QElapsedTimer clock;
    qint64 firstRefresh = -1;
    int refreshes = 0;
    // The context is declared after the locals the lambda writes, so it goes first.
    QObject context;
    // Records the elapsed time of the first refresh only; the clock starts just before the burst.
    QMetaObject::Connection counting = connect(proxy, &QAbstractItemModel::layoutChanged, &context, [&] {
        if (refreshes++ == 0) // clazy:exclude=lambda-in-connect
            firstRefresh = clock.elapsed(); // clazy:exclude=lambda-in-connect
    });
    auto disconnectCounting = qScopeGuard([&] { disconnect(counting); });

    // What one change costs.
    helper->updateRosterView();
    QTRY_VERIFY(!helper->rosterUpdatePending);
    const int single = refreshes;
    QVERIFY(single > 0);

    refreshes = 0;
    clock.start();
    // Ten changes at once leave the update pending with no refresh yet, and then bring exactly as
    // many refreshes as one change did.
    for (int change = 0; change < 10; ++change)
        helper->updateRosterView();
    QVERIFY(helper->rosterUpdatePending);
    QCOMPARE(refreshes, 0);
    QTRY_VERIFY(!helper->rosterUpdatePending);
    QCOMPARE(refreshes, single);
    // Coarse timers may fire a twentieth early.
    QVERIFY(firstRefresh >= VeskTimeScale::interval(VeskGuiPluginHelper::rosterRefreshDelay) * 9 / 10);
}

void TestGuiPlugin::storedRoomsComeBack()
{
    // Unloads, deletes and recreates the roster singleton; an empty roster results, and rooms come
    // back only through the GUI plug-in.
    const auto restartRoster = [] {
        VeskRoster::instance->unload();
        delete VeskRoster::instance;
        VeskRoster::getInstance();
    };
    // Custom buddies owned by the GUI plug-in's id.
    const auto rooms = [] { return VeskRoster::getInstance()->getCustomBuddiesByOwner(guiId); };
    const QHash<QString, VeskArg> room = {{QStringLiteral("room_id"), VeskArg("room@rooms.host")}};
    // One custom of kind chat_room and one of kind note, both owned by the GUI plug-in; only the
    // chat room is expected back.
    VeskRoster::getInstance()->addCustom(QStringLiteral("Room"), QStringLiteral("Rooms"), QStringLiteral("chat_room"),
                                         guiId, room, QString(), QString(), QString());
    VeskRoster::getInstance()->addCustom(QStringLiteral("Other"), QStringLiteral("Rooms"), QStringLiteral("note"),
                                         guiId, {}, QString(), QString(), QString());

    // A new start: an empty roster, then the plug-in.
    delete m_world->plugin;
    m_world->plugin = nullptr;
    restartRoster();
    QVERIFY(rooms().isEmpty());
    // A new plug-in on an empty roster brings back one entry, with display name, group, room id
    // and icon.
    m_world->plugin = VeskGuiPlugin::getInstance();
    QCOMPARE(rooms().size(), 1);
    const VeskBuddyCustom back = rooms().constFirst();
    QCOMPARE(back.getDisplay(), QStringLiteral("Room"));
    QCOMPARE(back.getParent().getDisplay(), QStringLiteral("Rooms"));
    QCOMPARE(back.getAttrib(QStringLiteral("room_id")).toString(), QStringLiteral("room@rooms.host"));
    QCOMPARE(back.getPresenceIconPath(), QStringLiteral("chat.png"));

    // Another profile with a room of its own, loaded while the plug-in runs.
    m_world->plugin->helper->setMainWindow(m_world->mainWindow);
    VeskProfileManager::getInstance()->addProfile(QStringLiteral("second"));
    VeskProfileManager::getInstance()->loadProfile(QStringLiteral("second"));
    // Restarting after loading the new profile gives that profile's roster, where "Lobby" is added
    // and then wiped by the second restart.
    restartRoster();
    VeskRoster::getInstance()->addCustom(QStringLiteral("Lobby"), QStringLiteral("Chats"), QStringLiteral("chat_room"),
                                         guiId, room, QString(), QString(), QString());
    restartRoster();
    QVERIFY(rooms().isEmpty());
    // Setting the main window here brings back the room of the second profile only, not the first
    // profile's "Room".
    m_world->plugin->helper->setMainWindow(m_world->mainWindow);
    QCOMPARE(rooms().size(), 1);
    QCOMPARE(rooms().constFirst().getDisplay(), QStringLiteral("Lobby"));
    QCOMPARE(rooms().constFirst().getParent().getDisplay(), QStringLiteral("Chats"));
}

void TestGuiPlugin::notificationsPassTheBus()
{
    RecordingMethod method;
    VeskNotificationModule *module = VeskNotificationModule::getInstance();
    module->installNotificationMethod(&method);
    auto uninstall = qScopeGuard([&] { module->uninstallNotificationMethod(&method); });
    QList<VeskField> config = method.getNotificationsConfigFields();
    module->addNotificationRule(QStringLiteral("info_notify"), method.getId(), config);

    // The recorder connects to post_notification, so it sees each notification on the bus before
    // the module handles it.
    VeskBusRecorder blanker(QStringLiteral("Blanker"));
    blanker.enterTable();
    auto leave = qScopeGuard([&] { blanker.leaveTable(); });
    blanker.connectTo(coreId, QStringLiteral("post_notification"));

    blanker.postNotification(QStringLiteral("info_notify"), QStringLiteral("Ann"), QStringLiteral("online"), QString(),
                             QString(), VeskPluginAction(), {});
    // The reaction edits the argument list in place, replacing the title at index 1 before the
    // notification module reads it.
    blanker.reaction = [](VeskBusRecorder *, const QString &, QList<VeskArg> &args) {
        args[1] = VeskArg(QStringLiteral("Blank"));
    };
    blanker.postNotification(QStringLiteral("info_notify"), QStringLiteral("Bob"), QStringLiteral("online"), QString(),
                             QString(), VeskPluginAction(), {});
    // Both posts passed the recorder, and the module received the first unchanged and the second
    // with the blanked title.
    QCOMPARE(blanker.log->size(), 2);
    QCOMPARE(method.posts.size(), 2);
    QCOMPARE(method.posts.at(0).title, QStringLiteral("Ann"));
    QCOMPARE(method.posts.at(1).title, QStringLiteral("Blank"));
}

void TestGuiPlugin::testNotificationBuddy()
{
    VeskBusRecorder listener(QStringLiteral("Listener"));
    listener.enterTable();
    auto leave = qScopeGuard([&] { listener.leaveTable(); });
    // Listens on the bus, so each test notification the plug-in posts appears in the log.
    listener.connectTo(coreId, QStringLiteral("post_notification"));
    VeskGuiPlugin *plugin = m_world->plugin;

    // Nobody to show it about: nothing is posted.
    plugin->testNotification(QStringLiteral("info_notify"));
    QVERIFY(listener.log->isEmpty());

    VeskTestAccounts &accounts = m_world->accounts();
    // Three accounts; the first two get contacts a and b each, the third none.
    VeskAccountConnection *first = accounts.add(QStringLiteral("first@host"));
    VeskAccountConnection *second = accounts.add(QStringLiteral("second@host"));
    VeskAccountConnection *empty = accounts.add(QStringLiteral("empty@host"));
    const VeskPresence offline = accounts.protocol().createPresenceWithFlag(VeskPresence::Unavailable, QString());
    VeskRoster *roster = VeskRoster::getInstance();
    for (VeskAccountConnection *account : {first, second}) {
        for (const QString &id : {QStringLiteral("a"), QStringLiteral("b")})
            roster->addContact(account, id + QLatin1Char('@') + account->getUid(), id, offline, QStringLiteral("G"),
                               QString(), VeskSubscriptionType());
    }
    Q_UNUSED(empty);

    // The buddy travels as the first element of the argument list at index 6.
    const auto postedBuddy = [&listener]() -> VeskBuddy {
        const QList<VeskArg> args = listener.log->last().args;
        return args.at(6).toArgList().at(0).toBuddy();
    };

    // The first buddy of the last account that has any.
    VeskBuddy expected;
    // Each account with buddies overwrites the choice, so the last one wins and an account without
    // contacts is skipped.
    for (VeskAccountConnection *account : vesk_constRange(VeskAccountManager::getInstance()->getAccounts())) {
        const QList<VeskBuddy> buddies = roster->getBuddiesForAccount(account);
        if (!buddies.isEmpty())
            expected = buddies.first();
    }
    plugin->testNotification(QStringLiteral("info_notify"));
    QCOMPARE(listener.log->size(), 1);
    QVERIFY(postedBuddy() == expected);
    const QList<VeskArg> args = listener.log->last().args;
    // Arguments: event, a title starting with "test ", a fixed message, an avatar icon path, and
    // at index 5 an action whose receiver is the plug-in.
    QCOMPARE(args.at(0).toString(), QStringLiteral("info_notify"));
    QVERIFY(args.at(1).toString().startsWith(QStringLiteral("test ")));
    QCOMPARE(args.at(2).toString(), QStringLiteral("test notification message"));
    QVERIFY(args.at(3).toString().endsWith(QStringLiteral("icons/avatar.png")));
    QCOMPARE(args.at(5).toPluginAction().getReceiver(), static_cast<VeskPlugin *>(plugin));

    // The buddy of the last chat window, when there are windows.
    VeskChatManager *chats = VeskChatManager::getInstance();
    // Opens a window for the last buddy of each account; the later one decides the posted buddy.
    chats->createChatWindow(roster->getBuddiesForAccount(first).constLast());
    chats->createChatWindow(roster->getBuddiesForAccount(second).constLast());
    plugin->testNotification(QStringLiteral("info_notify"));
    QCOMPARE(listener.log->size(), 2);
    QVERIFY(postedBuddy() == chats->getExistingChatWindows().constLast()->getBuddy());
}

void TestGuiPlugin::testNotificationRepeat()
{
    // One kind per attempt, so an attempt never meets the repeat filter of an earlier one.
    const QStringList kinds = {"buddy_connected", "buddy_went_away", "buddy_went_offline"};
    RecordingMethod method;
    VeskNotificationModule *module = VeskNotificationModule::getInstance();
    module->installNotificationMethod(&method);
    auto uninstall = qScopeGuard([&] { module->uninstallNotificationMethod(&method); });
    // One rule per kind, each routed to the recording method.
    for (const QString &kind : kinds) {
        QList<VeskField> config = method.getNotificationsConfigFields();
        QVERIFY(module->addNotificationRule(kind, method.getId(), config));
    }
    VeskTestAccounts &accounts = m_world->accounts();
    VeskAccountConnection *account = accounts.add(QStringLiteral("me@host"));
    VeskRoster::getInstance()->addContact(
        account, QStringLiteral("ann@host"), QStringLiteral("Ann"),
        accounts.protocol().createPresenceWithFlag(VeskPresence::Unavailable, QString()), QStringLiteral("G"),
        QString(), VeskSubscriptionType());

    // Two tests within one second carry one title: the second is a repeat. A pair that
    // straddles a second is tried again with the next kind.
    for (const QString &kind : kinds) {
        // Posts are cleared and the second is read before and after the pair; if the pair spanned
        // a second boundary, the next kind is tried.
        method.posts.clear();
        const qint64 before = QDateTime::currentSecsSinceEpoch();
        m_world->plugin->testNotification(kind);
        m_world->plugin->testNotification(kind);
        if (QDateTime::currentSecsSinceEpoch() != before)
            continue;
        // Both calls fell into one second, so only one post came through, and it carries this
        // kind.
        QCOMPARE(method.posts.size(), 1);
        QCOMPARE(method.posts.first().event, kind);
        return;
    }
    // Reached only when all three pairs straddled a second.
    QFAIL("no two tests fell into one second");
}

void TestGuiPlugin::defaultFont()
{
    // Scripted answers are used for modal dialogs in queue order; the first is a cancel.
    VeskScriptedModals modals;
    const QFont before = QApplication::font();
    QWidget open;
    QList<VeskArg> none;

    modals.enqueue(VeskScriptedModals::cancel());
    m_world->plugin->changeDefaultFontAction(none);
    // A cancelled dialog leaves the font unchanged and the setting unwritten.
    QCOMPARE(QApplication::font(), before);
    const VeskField stored = VeskSettingsManager::getInstance()->readGlobalSetting(
        VeskField::lineEdit(QString(), QStringLiteral("font"), QString(), 32767, QString()));
    QVERIFY(stored.getText().isEmpty());

    QFont chosen = before;
    // Seven points larger, so the chosen size cannot match the starting one.
    chosen.setPointSize(before.pointSize() + 7);
    // Any dialog other than a font dialog is rejected; a font dialog gets the chosen font and is
    // accepted.
    modals.enqueue([chosen](QDialog *dialog) {
        auto *fonts = qobject_cast<QFontDialog *>(dialog);
        if (!fonts)
            return int(QDialog::Rejected);
        fonts->setCurrentFont(chosen);
        return int(QDialog::Accepted);
    });
    m_world->plugin->changeDefaultFontAction(none);
    // No dialog came up without a queued answer.
    QCOMPARE(modals.unexpected, 0);
    const QFont applied = QApplication::font();
    QCOMPARE(applied.pointSize(), chosen.pointSize());
    // An existing widget takes on the new application font.
    QCOMPARE(open.font().pointSize(), chosen.pointSize());
    // The setting holds the applied font as QFont::toString().
    QCOMPARE(
        VeskSettingsManager::getInstance()
            ->readGlobalSetting(VeskField::lineEdit(QString(), QStringLiteral("font"), QString(), 32767, QString()))
            .getText(),
        applied.toString());
}

// The test entry point; the moc include is needed because this source file declares Q_OBJECT
// classes.
VESK_TEST_MAIN(TestGuiPlugin)
#include "tst_guiplugin.moc"
