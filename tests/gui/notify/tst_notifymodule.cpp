/*
 * Exercises the notification module over a fresh profile, with a fake tray and a fake audio
 * backend. The areas covered are repeat filtering driven by a fake clock, rules or the module
 * going away mid-dispatch, plugin methods' default configs, refused ids, duplicate registration,
 * the tray icon registry and the state before init. Each test builds a ModuleFixture, which sets
 * the audio backend and a clock lambda reading fakeNow before it creates the module. Its
 * destructor drops the module before it clears the clock. RecordingMethod keeps every post it
 * receives (title, counter, config), so tests compare what each method was actually handed.
 */
#include "vesktest.h"

#include "recordingmethod.h"

#include "veskaudio.h"
#include "veskconstrange.h"
#include "veskfakeaudiobackend.h"
#include "veskfaketray.h"
#include "vesknotificationmodule.h"
#include "vesknotificationrule.h"
#include "veskpluginaction.h"
#include "veskprofilefixture.h"
#include "vesksettingsmanager.h"
#include "vesktrayicon.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <memory>

namespace {

// Time the module's clock reports, in milliseconds (the repeat-filter rows treat 5900 as 5.9 s).
// Tests move it by hand to simulate elapsed time.
qint64 fakeNow = 0;

// A module of its own over a fresh profile, with the tray and the sound replaced.
struct ModuleFixture
{
    // The backend and clock are set before getInstance, so the new module never runs with the real
    // ones. Starting at 100000 keeps every step offset well above zero.
    ModuleFixture()
    {
        VeskAudio::setBackend(new VeskFakeAudioBackend);
        VeskNotificationModule::setClock([] { return fakeNow; });
        fakeNow = 100000;
        module.reset(VeskNotificationModule::getInstance());
    }
    // The module is reset before the clock is cleared, so it never exists while its clock lambda
    // is null. The profile and tray members are destroyed afterwards.
    ~ModuleFixture()
    {
        module.reset();
        VeskNotificationModule::setClock(nullptr);
    }

    // Declared before the module so the profile's settings exist when the module is made, and
    // outlive it on destruction.
    VeskProfileFixture profile;
    VeskFakeTray tray;
    std::unique_ptr<VeskNotificationModule> module;
};

// Writes the global duplicated_notifications_time setting with the given number of seconds as the
// field's last argument. This is the window the module uses to drop repeated titles.
void setWindow(int seconds)
{
    VeskSettingsManager::getInstance()->writeGlobalSetting(
        VeskField::spinBox(QString(), QStringLiteral("duplicated_notifications_time"), 300, 0, seconds));
}

// Posts a notification with only an event id and a title. Every other argument is left empty.
void post(VeskNotificationModule *module, const QString &event, const QString &title)
{
    module->postNotification(event, title, QString(), QString(), QString(), VeskPluginAction(), {});
}

// One post in a repeatFilter row. The at field is an offset in milliseconds from the fixture's
// start time, and title is the post's title.
struct Step
{
    qint64 at;
    QString title;
    // Registers the event before this post.
    bool registerFirst = false;
};

} // namespace

// Lets QTest store and QFETCH a QList<Step> as a data column.
Q_DECLARE_METATYPE(QList<Step>)

class TestNotifyModule : public QObject
{
    Q_OBJECT

private slots:
    void repeatFilter_data();
    void repeatFilter();
    void ruleRemovedDuringDispatchIsSkipped();
    void moduleDeletedDuringDispatch();
    void pluginMethodDefaults();
    void pluginMethodInstalledLateTakesFileOrDefaults();
    void refusedIds();
    void registeringTwiceKeepsTheFirst();
    void trayRegistry();
    void beforeInit();
};

// Each row gives the window in seconds, the posts, and the indexes of the steps that must reach
// the method.
void TestNotifyModule::repeatFilter_data()
{
    QTest::addColumn<int>("window");
    QTest::addColumn<QList<Step>>("steps");
    QTest::addColumn<QList<int>>("delivered");

    // With window 5: 5900 ms counts as 5 whole seconds, which is not more than 5, so that post is
    // dropped. 6000 ms counts as 6, so that post is delivered. Repeats are judged on elapsed whole
    // seconds against the window.
    QTest::newRow("5.9 s is a repeat, 6.0 s is not")
        << 5 << QList<Step> {{0, "a"}, {5900, "a"}, {6000, "a"}} << QList<int> {0, 2};
    // The 4000 ms post is dropped and does not restart the timer. 7000 ms after the first
    // delivered post is 7 s, so the third post is delivered.
    QTest::newRow("a dropped repeat does not renew the window")
        << 5 << QList<Step> {{0, "a"}, {4000, "a"}, {7000, "a"}} << QList<int> {0, 2};
    // With window 0, 999 ms is 0 whole seconds and the post is dropped. 1000 ms is 1 second and
    // the post is delivered.
    QTest::newRow("window 0 drops within the same second")
        << 0 << QList<Step> {{0, "a"}, {999, "a"}, {1000, "a"}} << QList<int> {0, 2};
    // Keys expire oldest first, each at its own time, whatever was posted between.
    QTest::newRow("interleaved keys expire each on time")
        << 5 << QList<Step> {{0, "a"}, {3000, "b"}, {6000, "a"}, {6500, "b"}, {8900, "b"}, {9000, "b"}, {11000, "a"}}
        << QList<int> {0, 1, 2, 5};
    // Repeats are tracked per title. The second "a" and "b" come 200 ms after their own first
    // posts and are both dropped.
    QTest::newRow("two titles") << 5 << QList<Step> {{0, "a"}, {100, "b"}, {200, "a"}, {300, "b"}} << QList<int> {0, 1};
    // The unregistered post at 0 is not delivered but still starts the window. The post at 1000 is
    // 1 s after it and is dropped. The post at 6000 is 6 s after it and is delivered.
    QTest::newRow("a post before registration still counts")
        << 5 << QList<Step> {{0, "a"}, {1000, "a", true}, {6000, "a"}} << QList<int> {2};
}

void TestNotifyModule::repeatFilter()
{
    QFETCH(int, window);
    QFETCH(QList<Step>, steps);
    QFETCH(QList<int>, delivered);

    ModuleFixture f;
    setWindow(window);
    RecordingMethod method;
    // An empty default config makes registration create a rule for this method, as
    // pluginMethodDefaults shows.
    method.setDefaultNotificationConfig(QStringLiteral("event"), {});
    f.module->installNotificationMethod(&method);
    const qint64 start = fakeNow;
    // If some step registers the event itself, the up-front registration is skipped so the event
    // is registered only once.
    const bool registeredLate =
        std::any_of(steps.cbegin(), steps.cend(), [](const Step &s) { return s.registerFirst; });
    if (!registeredLate)
        f.module->registerNotification("event", "Event", QString(), QString());

    for (const Step &step : qAsConst(steps)) {
        // Each step sets an absolute time from the same start, not an increment from the previous
        // step.
        fakeNow = start + step.at;
        if (step.registerFirst)
            f.module->registerNotification("event", "Event", QString(), QString());
        post(f.module.get(), "event", step.title);
    }

    // Only the delivered posts arrive, in step order. Each arriving post's title must be the title
    // of the step its index names.
    QCOMPARE(method.posts.size(), delivered.size());
    for (int i = 0; i < delivered.size(); ++i) {
        QCOMPARE(method.posts.at(i).title, steps.at(delivered.at(i)).title);
        // The counter starts at 0 and only delivered posts of registered events move it on.
        QCOMPARE(method.posts.at(i).counter, unsigned(i));
    }
    // The rule is removed before the method is uninstalled, because rules of an uninstalled method
    // are kept.
    f.module->removeNotificationRule("event", method.getId());
    f.module->uninstallNotificationMethod(&method);
}

// Two methods each get a rule for the same event. During one dispatch, the rule that runs first
// removes the other rule, which must then not run.
void TestNotifyModule::ruleRemovedDuringDispatchIsSkipped()
{
    ModuleFixture f;
    f.module->registerNotification("event", "Event", QString(), QString());
    RecordingMethod first(QStringLiteral("first"));
    RecordingMethod second(QStringLiteral("second"));
    f.module->installNotificationMethod(&first);
    f.module->installNotificationMethod(&second);
    QList<VeskField> none;
    // Kept so the second method's hook can remove this rule by pointer.
    VeskNotificationRule *later = f.module->addNotificationRule("event", "first", none);
    // Added last, so it runs first: it takes the other rule away.
    f.module->addNotificationRule("event", "second", none);
    // The hook runs inside second's post, while the dispatch loop is still going.
    second.onPost = [&] { f.module->removeNotificationRule(later); };

    post(f.module.get(), "event", "t");
    QCOMPARE(second.posts.size(), 1);
    QCOMPARE(first.posts.size(), 0);

    // Clears the hook so it cannot run again and remove rules during cleanup.
    second.onPost = nullptr;
    f.module->removeNotificationRule("event", "second");
    f.module->uninstallNotificationMethod(&first);
    f.module->uninstallNotificationMethod(&second);
}

// Two rules of one method for one event. The first delivery destroys the module, so dispatch must
// stop without touching it again.
void TestNotifyModule::moduleDeletedDuringDispatch()
{
    ModuleFixture f;
    f.module->registerNotification("event", "Event", QString(), QString());
    RecordingMethod method;
    f.module->installNotificationMethod(&method);
    QList<VeskField> none;
    f.module->addNotificationRule("event", method.getId(), none);
    f.module->addNotificationRule("event", method.getId(), none);
    // Resetting the unique_ptr deletes the module from inside its own postNotification call.
    method.onPost = [&] { f.module.reset(); };

    post(f.module.get() ? f.module.get() : nullptr, "event", "t");
    // Only one of the two rules ran: the second was never reached after the module was gone.
    QCOMPARE(method.posts.size(), 1);
    QVERIFY(!f.module);
}

// Registering events against one method's defaults creates rules according to those defaults. The
// checks then cover what uninstalling the method leaves behind.
void TestNotifyModule::pluginMethodDefaults()
{
    ModuleFixture f;
    RecordingMethod method;
    // Each id gets a different kind of default. An empty list yields a rule, a list holding one
    // null field yields no rule, and "without_default" has none stored.
    method.setDefaultNotificationConfig("with_empty_default", {});
    method.setDefaultNotificationConfig("with_null_default", {VeskField()});
    method.setDefaultNotificationConfig(
        "with_value", {VeskField::lineEdit("Tone", "tone", "loud"), VeskField::lineEdit("Other", "other", "x")});
    f.module->installNotificationMethod(&method);
    for (const char *id : {"with_empty_default", "with_null_default", "with_value", "without_default"})
        f.module->registerNotification(id, id, QString(), QString());

    QVERIFY(f.module->getNotificationRule("with_empty_default", method.getId()));
    // A single null field counts as "no default": no rule is made and no rules file is written for
    // that event.
    QVERIFY(!f.module->getNotificationRule("with_null_default", method.getId()));
    QVERIFY(!f.module->getNotificationRule("without_default", method.getId()));
    const QString files = VeskSettingsManager::getInstance()->getSettingsDir() + "notifications/";
    QVERIFY(!QFile::exists(files + "with_null_default"));
    QVERIFY(!QFile::exists(files + "without_default"));

    post(f.module.get(), "with_empty_default", "t");
    post(f.module.get(), "with_value", "t");
    QCOMPARE(method.posts.size(), 2);
    // "plain" is what tone reports for a rule whose config has no tone field. "loud" comes from
    // the with_value default.
    QCOMPARE(method.tone(0), QString("plain"));
    QCOMPARE(method.tone(1), QString("loud"));
    // Only the method's own fields make up a rule's settings.
    QCOMPARE(method.posts.at(1).config.size(), 1);

    // Uninstalled, the method's rules stay and still run.
    f.module->uninstallNotificationMethod(&method);
    QVERIFY(!f.module->getRegisteredNotificationMethods().contains(&method));
    // Advances the clock 10 s before posting the same title to with_value again.
    fakeNow += 10000;
    post(f.module.get(), "with_value", "t");
    QCOMPARE(method.posts.size(), 3);
    // Two rules still belong to the uninstalled method: with_empty_default and with_value.
    int rulesOfMethod = 0;
    for (VeskNotificationRule *rule : vesk_constRange(f.module->getNotificationRules()))
        rulesOfMethod += rule->getMethod() == &method;
    QCOMPARE(rulesOfMethod, 2);
    for (VeskNotificationRule *rule : vesk_constRange(f.module->getNotificationRules())) {
        if (rule->getMethod() == &method)
            f.module->removeNotificationRule(rule);
    }
}

// A rules file written before the method exists is used once the method is installed. An event
// without a file falls back to the method's default.
void TestNotifyModule::pluginMethodInstalledLateTakesFileOrDefaults()
{
    ModuleFixture f;
    const QString files = VeskSettingsManager::getInstance()->getSettingsDir() + "notifications/";
    {
        QFile stored(files + "stored");
        QVERIFY(stored.open(QIODevice::WriteOnly));
        // The file also holds an entry for other_method, which is never installed. It produces no
        // rule, so only two rules exist after install.
        stored.write("<rules><late_method><fieldlist><field type=\"lineedit\"><id>tone</id><string>from file</string>"
                     "</field></fieldlist></late_method><other_method><fieldlist/></other_method></rules>");
    }
    f.module->registerNotification("stored", "Stored", QString(), QString());
    f.module->registerNotification("fresh", "Fresh", QString(), QString());
    // No method named in the file is installed yet, so registration makes no rules.
    QVERIFY(f.module->getNotificationRules().isEmpty());

    RecordingMethod method(QStringLiteral("late_method"));
    method.setDefaultNotificationConfig("stored", {VeskField::lineEdit("Tone", "tone", "default")});
    method.setDefaultNotificationConfig("fresh", {VeskField::lineEdit("Tone", "tone", "default")});
    // Installing the method after registration builds its rules from the file where one exists,
    // and otherwise from its defaults.
    f.module->installNotificationMethod(&method);

    post(f.module.get(), "stored", "t");
    post(f.module.get(), "fresh", "t");
    QCOMPARE(method.posts.size(), 2);
    QCOMPARE(method.tone(0), QString("from file"));
    QCOMPARE(method.tone(1), QString("default"));
    QCOMPARE(f.module->getNotificationRules().size(), 2);

    for (VeskNotificationRule *rule : vesk_constRange(f.module->getNotificationRules()))
        f.module->removeNotificationRule(rule);
    f.module->uninstallNotificationMethod(&method);
}

// Event ids are refused when empty, when they hold path separators or "..", or when they hold a
// tab or a bidi control. Method ids are refused when empty, starting with a digit, or containing a
// space or '<'. Each refusal logs a warning.
void TestNotifyModule::refusedIds()
{
    ModuleFixture f;
    const int before = f.module->getRegisteredNotifications().size();
    for (const QString &id : {QString(), QString("../escape"), QString("a/b"), QString("a\\b"), QString(".."),
                              QString("tab\there"), QString("bidi\u202Eid")}) {
        // The warning is expected once per refused call, so ignoreMessage is set inside the loop.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("refused notification event id"));
        f.module->registerNotification(id, "x", QString(), QString());
    }
    QCOMPARE(f.module->getRegisteredNotifications().size(), before);
    // A refused id like "../escape" must not create a file outside the notifications directory.
    QVERIFY(!QFile::exists(VeskSettingsManager::getInstance()->getSettingsDir() + "escape"));

    for (const QString &id : {QString(), QString("1abc"), QString("with space"), QString("a<b")}) {
        RecordingMethod method(id);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("refused notification method id"));
        f.module->installNotificationMethod(&method);
        QVERIFY(!f.module->getRegisteredNotificationMethods().contains(&method));
    }
}

// A second registration of the same event id, or a second method with the same id, is ignored. The
// first one stays.
void TestNotifyModule::registeringTwiceKeepsTheFirst()
{
    ModuleFixture f;
    f.module->registerNotification("event", "First", QString(), "first");
    f.module->registerNotification("event", "Second", QString(), "second");
    QCOMPARE(f.module->getRegisteredNotifications().size(), 1);
    QCOMPARE(f.module->getRegisteredNotifications().first()->getLabel(), QString("First"));

    RecordingMethod one(QStringLiteral("same"));
    RecordingMethod two(QStringLiteral("same"));
    f.module->installNotificationMethod(&one);
    f.module->installNotificationMethod(&two);
    QVERIFY(f.module->getRegisteredNotificationMethods().contains(&one));
    QVERIFY(!f.module->getRegisteredNotificationMethods().contains(&two));
    f.module->uninstallNotificationMethod(&one);
}

// Named tray icons are kept separately from the main icon. The main icon has an empty id, is not
// in getTrayIcons, and survives removing all named icons.
void TestNotifyModule::trayRegistry()
{
    ModuleFixture f;
    VeskTrayIcon *main = f.module->getTrayIcon();
    QVERIFY(main);
    QVERIFY(main->isVisible());
    QVERIFY(!main->icon().isNull());

    QPixmap red(16, 16);
    red.fill(Qt::red);
    VeskTrayIcon *a = f.module->setTrayIcon("a", QIcon(red));
    VeskTrayIcon *b = f.module->setTrayIcon("b", QIcon(red));
    QVERIFY(a->isVisible());
    QCOMPARE(f.module->getTrayIcon("a"), a);
    QCOMPARE(f.module->getTrayIconId(b), QString("b"));
    QCOMPARE(f.module->getTrayIconId(main), QString());
    QCOMPARE(f.module->getTrayIcons().size(), 2);
    QVERIFY(!f.module->getTrayIcons().contains(main));

    // A hidden icon stays hidden when its picture changes.
    a->setVisible(false);
    // Setting an existing id returns the same icon object and only changes its picture.
    QCOMPARE(f.module->setTrayIcon("a", QIcon()), a);
    QVERIFY(!a->isVisible());

    QCOMPARE(f.module->removeTrayIcon("unknown"), nullptr);
    // The removed icon is returned to the caller, which deletes it here.
    VeskTrayIcon *taken = f.module->removeTrayIcon("b");
    QCOMPARE(taken, b);
    QCOMPARE(f.module->getTrayIcons(), QList<VeskTrayIcon *> {a});
    delete taken;

    f.module->setTrayIcon("c", QIcon(red));
    const int live = f.tray.liveParts;
    // An empty id removes every named icon and returns nullptr.
    QCOMPARE(f.module->removeTrayIcon(QString()), nullptr);
    QVERIFY(f.module->getTrayIcons().isEmpty());
    // The visible "c" left the notification area; "a" was hidden already.
    QCOMPARE(f.tray.liveParts, live - 1);
    QVERIFY(main->isVisible());
}

// Before init no events are registered, but the four built-in methods are already installed in
// this order. Init then registers 18 events.
void TestNotifyModule::beforeInit()
{
    ModuleFixture f;
    QVERIFY(f.module->getRegisteredNotifications().isEmpty());
    QStringList methods;
    for (VeskNotificationMethod *method : vesk_constRange(f.module->getRegisteredNotificationMethods()))
        methods.append(method->getId());
    QCOMPARE(methods,
             QStringList({"vesk_hint_notification_method", "vesk_sound_notification_method",
                          "vesk_chat_window_notification_method", "vesk_taskbar_notification_method"}));
    f.module->init();
    QCOMPARE(f.module->getRegisteredNotifications().size(), 18);
}

VESK_TEST_MAIN(TestNotifyModule)
#include "tst_notifymodule.moc"
