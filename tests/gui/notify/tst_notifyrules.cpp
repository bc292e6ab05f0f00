/*
 * Tests how the notification module reads, writes and defaults the per-event rules files under the
 * profile's settings "notifications/" directory. It also covers the standalone
 * VeskNotificationRulesFile functions that parse, load, update, remove and store rule lists. The
 * helper builders produce the exact bytes the module writes, so file checks compare byte for byte.
 * Fixture owns the profile, fake tray and module, and start() creates and inits a module. Tests
 * can therefore write files before init, or reset and start again to simulate a restart.
 * rulesFiles snapshots the directory for comparison with defaultFiles.
 */
#include "vesktest.h"

#include "recordingmethod.h"

#include "veskaudio.h"
#include "veskconstrange.h"
#include "veskfakeaudiobackend.h"
#include "veskfaketray.h"
#include "vesknotificationmodule.h"
#include "vesknotificationrule.h"
#include "vesknotificationrulesfile.h"
#include "veskpluginaction.h"
#include "veskprofilefixture.h"
#include "veskprofilemanager.h"
#include "veskrefusedwrites.h"
#include "vesksettingsmanager.h"
#include "vesksoundnotificationmethod.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <memory>

namespace {

const QString soundId = QStringLiteral("vesk_sound_notification_method");
const QString hintId = QStringLiteral("vesk_hint_notification_method");

// A whole rules file holding a single sound rule that plays the given file, as the module writes
// it.
QByteArray soundRules(const QString &file)
{
    return "<rules><vesk_sound_notification_method><fieldlist><field type=\"lineedit\" "
           "maxlength=\"0\"><id>sound_file</id>"
           "<string>"
        + file.toUtf8() + "</string></field></fieldlist></vesk_sound_notification_method></rules>";
}

// The sound method's element alone, for concatenating into a multi-rule file.
QByteArray soundRule(const QString &file)
{
    return "<vesk_sound_notification_method><fieldlist><field type=\"lineedit\" maxlength=\"0\"><id>sound_file</id>"
           "<string>"
        + file.toUtf8() + "</string></field></fieldlist></vesk_sound_notification_method>";
}

// The hint method's element. Its checkbox fields always come in the order eliminate, sticky,
// group, and eliminate is always checked.
QByteArray hintRule(bool sticky, bool group)
{
    const auto box = [](const char *id, bool on) -> QByteArray {
        return QByteArray("<field type=\"checkbox\" checked=\"") + (on ? "1" : "0") + "\"><id>" + id + "</id></field>";
    };
    return "<vesk_hint_notification_method><fieldlist>" + box("eliminate", true) + box("sticky", sticky)
        + box("group", group) + "</fieldlist></vesk_hint_notification_method>";
}

// The chat window method stores no fields, so its element has an empty fieldlist.
const QByteArray chatWindowRule =  // clazy:exclude=non-pod-global-static test data; no static initialiser reads it
    "<vesk_chat_window_notification_method><fieldlist/></vesk_chat_window_notification_method>";

// The taskbar method's element with a spin box fixed to min 0 and max 6400, and the given flash
// time as its value.
QByteArray taskbarRule(int seconds)
{
    return "<vesk_taskbar_notification_method><fieldlist><field type=\"spinbox\" max=\"6400\" min=\"0\" val=\""
        + QByteArray::number(seconds)
        + "\"><id>taskbar_flash_time</id></field></fieldlist></vesk_taskbar_notification_method>";
}

// The built-in methods' defaults: a method installed later is asked later, so its rule
// comes first (installed: hint, sound, chat window, taskbar).
const QMap<QString, QByteArray> &defaultFiles()
{
    // Only events some built-in method has a default for get a file. That gives 11 files, although
    // init registers 18 events.
    static const QMap<QString, QByteArray> files = {
        {"alert_received_notify", "<rules>" + chatWindowRule + soundRule("bell.wav") + "</rules>"},
        {"alert_sent_notify", "<rules>" + chatWindowRule + "</rules>"},
        {"buddy_changed_status", "<rules>" + chatWindowRule + "</rules>"},
        {"email_notify", "<rules>" + soundRule("mail.wav") + hintRule(false, true) + "</rules>"},
        {"buddy_connected", "<rules>" + soundRule("online.wav") + "</rules>"},
        {"message_received", "<rules>" + soundRule("message.wav") + "</rules>"},
        {"message_received_initial",
         "<rules>" + taskbarRule(0) + soundRule("message.wav") + hintRule(false, false) + "</rules>"},
        {"message_received_background",
         "<rules>" + taskbarRule(0) + soundRule("message.wav") + hintRule(false, false) + "</rules>"},
        {"info_notify", "<rules>" + soundRule("file.wav") + hintRule(false, false) + "</rules>"},
        {"error_notify", "<rules>" + soundRule("file.wav") + hintRule(false, false) + "</rules>"},
        {"logged_in", "<rules>" + soundRule("login.wav") + hintRule(false, false) + "</rules>"},
    };
    return files;
}

// Total number of rule elements across defaultFiles: 2+1+1+2+1+1+3+3+2+2+2 = 20.
const int defaultRuleCount = 20;

QString rulesDir()
{
    return VeskSettingsManager::getInstance()->getSettingsDir() + QStringLiteral("notifications/");
}

// Returns "<missing>" when the file cannot be opened, so a missing file never compares equal to
// expected contents.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// QVERIFY returns from this helper on failure, so the test goes on without the file and its later
// checks fail.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Maps every plain file in the current profile's rules directory to its bytes. Subdirectories are
// not included.
QMap<QString, QByteArray> rulesFiles()
{
    QMap<QString, QByteArray> files;
    const QDir dir(rulesDir());
    for (const QString &name : vesk_constRange(dir.entryList(QDir::Files)))
        files.insert(name, readFile(dir.filePath(name)));
    return files;
}

struct Fixture
{
    // The fake backend is set on construction. The module is made only in start(), after any files
    // a test writes.
    Fixture() { VeskAudio::setBackend(new VeskFakeAudioBackend); }

    // Creates a module and runs init. A test may call this again after resetting the module, and
    // the new module reads the files the old one left.
    VeskNotificationModule *start()
    {
        module.reset(VeskNotificationModule::getInstance());
        module->init();
        return module.get();
    }

    VeskProfileFixture profile;
    VeskFakeTray tray;
    std::unique_ptr<VeskNotificationModule> module;
};

void post(VeskNotificationModule *module, const QString &event, const QString &title)
{
    module->postNotification(event, title, QString(), QString(), QString(), VeskPluginAction(), {});
}

// Ids of the methods whose rules belong to the given event, in the module's rule order. Tests use
// this order to check reversal.
QStringList methodsOf(VeskNotificationModule *module, const QString &event)
{
    QStringList methods;
    for (VeskNotificationRule *rule : vesk_constRange(module->getNotificationRules())) {
        if (rule->getNotification()->getId() == event)
            methods.append(rule->getMethod()->getId());
    }
    return methods;
}

} // namespace

class TestNotifyRules : public QObject
{
    Q_OBJECT

private slots:
    void freshProfileGetsTheDefaults();
    void restartReadsFilesAndMakesNoDefaults();
    void removingTheLastRuleWritesEmptyRules();
    void failedWriteKeepsTheOldFile();
    void profileSwitch();
    void noProfileReadsAndWritesNothing();
    void fileContents_data();
    void fileContents();
    void badFilesGiveNoRules_data();
    void badFilesGiveNoRules();
    void readingAndWritingReversesTheOrder();
    void updateAndRemoveByIds();
    void ruleConfiguration();
    void rulesFileOfAnotherProfile();
};

// Init on a new profile writes exactly the default files and creates all 20 default rules.
void TestNotifyRules::freshProfileGetsTheDefaults()
{
    Fixture f;
    f.start();
    QCOMPARE(rulesFiles(), defaultFiles());
    QCOMPARE(f.module->getNotificationRules().size(), defaultRuleCount);
}

// On a restart the files are read as they are. Nothing is rewritten, and defaults are not re-added
// even for an event whose file is "<rules/>".
void TestNotifyRules::restartReadsFilesAndMakesNoDefaults()
{
    Fixture f;
    f.start();
    f.module.reset();
    // The first module is gone, so these writes cannot be overwritten before the second start.
    writeFile(rulesDir() + "message_received", soundRules("custom.wav"));
    writeFile(rulesDir() + "email_notify", "<rules/>");
    const QMap<QString, QByteArray> before = rulesFiles();

    f.start();
    QCOMPARE(rulesFiles(), before);
    QCOMPARE(methodsOf(f.module.get(), "message_received"), QStringList {soundId});
    QVERIFY(methodsOf(f.module.get(), "email_notify").isEmpty());
    const QList<VeskField> config = f.module->getNotificationRule("message_received", soundId)->getConfig();
    QCOMPARE(config.size(), 1);
    QCOMPARE(config.first().getText(), QString("custom.wav"));
}

// Each removal rewrites the event's file. Once the last rule is gone the file is "<rules/>", and a
// restart then yields no rules for that event.
void TestNotifyRules::removingTheLastRuleWritesEmptyRules()
{
    Fixture f;
    f.start();
    f.module->removeNotificationRule("logged_in", soundId);
    QCOMPARE(readFile(rulesDir() + "logged_in"), "<rules>" + hintRule(false, false) + "</rules>");
    f.module->removeNotificationRule("logged_in", hintId);
    QCOMPARE(readFile(rulesDir() + "logged_in"), QByteArray("<rules/>"));
    // A rule that is not registered is neither removed nor deleted.
    RecordingMethod method;
    // A rule with no notification that the module never registered. It is stack-owned, so the
    // module must leave it alone.
    VeskNotificationRule stray(nullptr, &method, {});
    f.module->removeNotificationRule(&stray);

    f.module.reset();
    f.start();
    QVERIFY(methodsOf(f.module.get(), "logged_in").isEmpty());
    QCOMPARE(readFile(rulesDir() + "logged_in"), QByteArray("<rules/>"));
}

// While VeskRefusedWrites is in scope, writes under the rules directory fail. The add still
// succeeds in memory, but the file and the directory stay as before.
void TestNotifyRules::failedWriteKeepsTheOldFile()
{
    Fixture f;
    f.start();
    const QByteArray old = readFile(rulesDir() + "logged_in");
    QList<VeskField> config {VeskField::soundEdit("sound file", "sound_file", "other.wav")};
    {
        VeskRefusedWrites refused(rulesDir());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("could not write the rules file"));
        QVERIFY(f.module->addNotificationRule("logged_in", soundId, config));
    }
    QCOMPARE(readFile(rulesDir() + "logged_in"), old);
    // The file count still matches the default set, so the failed write left no extra file behind.
    QCOMPARE(QDir(rulesDir()).entryList(QDir::Files).size(), defaultFiles().size());
    // The rule lives on in memory and reaches the file with the next write that works.
    QCOMPARE(methodsOf(f.module.get(), "logged_in").count(soundId), 2);
    // Storing this event's notification writes its file again, now that writes work, and the
    // in-memory rule reaches the file.
    f.module->storeNotificationRules(f.module->getNotificationRule("logged_in", soundId)->getNotification());
    QVERIFY(readFile(rulesDir() + "logged_in").contains("other.wav"));
}

// Each profile has its own rules. Loading a profile rereads its files, and a new profile starts
// from the defaults.
void TestNotifyRules::profileSwitch()
{
    Fixture f;
    f.start();
    f.module->removeNotificationRule("logged_in", soundId);
    const QMap<QString, QByteArray> first = rulesFiles();

    VeskProfileManager::getInstance()->addProfile("second");
    VeskProfileManager::getInstance()->loadProfile("second");
    // The settings directory, and therefore the rules directory, now points into the second
    // profile.
    QVERIFY(rulesDir().contains("/second/"));
    // The second profile gets its own defaults, the rule removed in the first one included.
    QCOMPARE(rulesFiles(), defaultFiles());
    QCOMPARE(methodsOf(f.module.get(), "logged_in").count(soundId), 1);
    QList<VeskField> config {VeskField::soundEdit("sound file", "sound_file", "second.wav")};
    // Changes a rule in the second profile only. The checks after switching back show it did not
    // leak into the first.
    f.module->updateNotificationRule("message_received", soundId, config);

    // Back to the fixture's profile: the files are unchanged and the in-memory rules match them,
    // including the removed sound rule.
    VeskProfileManager::getInstance()->loadProfile("test");
    QCOMPARE(rulesFiles(), first);
    QCOMPARE(methodsOf(f.module.get(), "logged_in"), QStringList {hintId});
    QCOMPARE(f.module->getNotificationRule("message_received", soundId)->getConfig().first().getText(),
             QString("message.wav"));
}

// With an empty profile name, the module still builds default rules in memory but must not read or
// write any file. The working directory is moved to an empty root so a stray relative write would
// show up there.
void TestNotifyRules::noProfileReadsAndWritesNothing()
{
    VeskDataRoot root;
    VeskProfileFixture profile {QString()};
    VeskFakeTray tray;
    VeskAudio::setBackend(new VeskFakeAudioBackend);
    const QString cwd = QDir::currentPath();
    QDir::setCurrent(root.path());
    {
        std::unique_ptr<VeskNotificationModule> module(VeskNotificationModule::getInstance());
        module->init();
        QCOMPARE(module->getNotificationRules().size(), defaultRuleCount);
        // A removal normally rewrites the event's file. Here it must write nothing.
        module->removeNotificationRule("logged_in", soundId);
    }
    QDir::setCurrent(cwd);
    QCOMPARE(QDir(root.path()).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList());
    QVERIFY(!QDir(root.path() + "/notifications").exists());
}

// Each row is a rules file for "event", paired with the tones of the posts it yields. An empty
// list means the file produced no rule for recording_method.
void TestNotifyRules::fileContents_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("tones");

    const QByteArray loud =
        "<fieldlist><field type=\"lineedit\"><id>tone</id><string>loud</string></field></fieldlist>";
    // The method has an empty default for this event, yet no rule appears: the file exists, so
    // defaults are not used, and an element with no children gives no rule.
    QTest::newRow("element without children") << QByteArray("<rules><recording_method/></rules>") << QStringList();
    // Only the first child is taken as the fieldlist. Anything else there gives a rule with no
    // fields, which reports "plain".
    QTest::newRow("first child not a fieldlist")
        << QByteArray("<rules><recording_method><other/>" + loud + "</recording_method></rules>")
        << QStringList {"plain"};
    QTest::newRow("text as first child") << QByteArray("<rules><recording_method>text</recording_method></rules>")
                                         << QStringList {"plain"};
    // Rules are read in reverse. The second element's empty fieldlist runs first ("plain"), then
    // the first element's "loud".
    QTest::newRow("two elements, the last read runs first")
        << QByteArray("<rules><recording_method>" + loud
                      + "</recording_method><recording_method><fieldlist/>"
                        "</recording_method></rules>")
        << QStringList {"plain", "loud"};
    // The root element's name is not checked, and white space, the XML declaration and comments
    // are skipped.
    QTest::newRow("another root name, white space, comments")
        << QByteArray("<?xml version=\"1.0\"?>\n<x>\n  <!-- c -->\n  <recording_method>\n    " + loud
                      + "\n  </recording_method>\n</x>\n")
        << QStringList {"loud"};
    // An element for an unknown method is skipped. A field of the wrong type, or with an id the
    // method lacks, is dropped, leaving no tone.
    QTest::newRow("unknown method and unknown fields skipped")
        << QByteArray("<rules><nobody>" + loud
                      + "</nobody><recording_method><fieldlist><field type=\"checkbox\">"
                        "<id>tone</id></field><field type=\"lineedit\"><id>volume</id><string>9</string></field>"
                        "</fieldlist></recording_method></rules>")
        << QStringList {"plain"};
    // Entities in field text are decoded when read.
    QTest::newRow("escaped text") << QByteArray("<rules><recording_method><fieldlist><field type=\"lineedit\"><id>tone"
                                                "</id><string>a &lt;b&gt; &amp; c</string></field></fieldlist>"
                                                "</recording_method></rules>")
                                  << QStringList {"a <b> & c"};
}

void TestNotifyRules::fileContents()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, tones);

    Fixture f;
    // Written before start, so the file is already present when init runs.
    writeFile(rulesDir() + "event", file);
    f.start();
    RecordingMethod method;
    method.setDefaultNotificationConfig("event", {});
    // The method is installed before the event is registered, so registration builds its rules
    // from the file.
    f.module->installNotificationMethod(&method);
    f.module->registerNotification("event", "Event", QString(), QString());
    post(f.module.get(), "event", "t");

    QStringList seen;
    for (int i = 0; i < method.posts.size(); ++i)
        seen.append(method.tone(i));
    QCOMPARE(seen, tones);
    // Reading never writes.
    QCOMPARE(readFile(rulesDir() + "event"), file);
    for (VeskNotificationRule *rule : vesk_constRange(f.module->getNotificationRules())) {
        if (rule->getMethod() == &method)
            f.module->removeNotificationRule(rule);
    }
    f.module->uninstallNotificationMethod(&method);
}

// Each row is a file that fails to parse, paired with a fragment of the expected error message.
void TestNotifyRules::badFilesGiveNoRules_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("error");

    QTest::newRow("empty") << QByteArray() << "line 1";
    QTest::newRow("not closed") << QByteArray("<rules><vesk_sound_notification_method>") << "line 1";
    QTest::newRow("two roots") << QByteArray("<rules/><rules/>") << "line 1";
    // A document type declaration is refused, so the entity it defines is never expanded.
    QTest::newRow("document type") << QByteArray("<!DOCTYPE r [<!ENTITY a \"aaaa\">]><rules>&a;</rules>")
                                   << "document type";
    // Forty nested elements inside rules, m and fieldlist make 43 levels, which the parser
    // refuses.
    QTest::newRow("too deep") << QByteArray("<rules><m><fieldlist>" + QByteArray("<a>").repeated(40)
                                            + QByteArray("</a>").repeated(40) + "</fieldlist></m></rules>")
                              << "nested deeper";
    // MaxFileSize spaces plus the root tags make the file bigger than the limit.
    QTest::newRow("too large") << QByteArray("<rules>" + QByteArray(VeskNotificationRulesFile::MaxFileSize, ' ')
                                             + "</rules>")
                               << "larger than";
}

void TestNotifyRules::badFilesGiveNoRules()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, error);

    Fixture f;
    writeFile(rulesDir() + "message_received", file);
    // The warning names the file and its error. It must be expected before start, because init
    // reads the file.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("ignoring the rules file .*message_received - .*" + error));
    f.start();
    // Neither rules nor defaults, and the file is kept as it is.
    QVERIFY(methodsOf(f.module.get(), "message_received").isEmpty());
    // A bad file is neither replaced with defaults nor rewritten.
    QCOMPARE(readFile(rulesDir() + "message_received"), file);

    QList<VeskNotificationRulesFile::Element> elements;
    QString message;
    // Parsing the same bytes directly fails with the same error and leaves the element list empty.
    QVERIFY(!VeskNotificationRulesFile::parse(file, &elements, &message));
    QVERIFY2(message.contains(error), qPrintable(message));
    QVERIFY(elements.isEmpty());
}

// The file lists a then b, but the module holds the rules as second, first. Storing writes them in
// that order, so one read and write cycle reverses the file.
void TestNotifyRules::readingAndWritingReversesTheOrder()
{
    Fixture f;
    const QByteArray a = "<first_method><fieldlist><field type=\"lineedit\" maxlength=\"0\"><id>tone</id><string>a"
                         "</string></field></fieldlist></first_method>";
    const QByteArray b = "<second_method><fieldlist><field type=\"lineedit\" maxlength=\"0\"><id>tone</id><string>b"
                         "</string></field></fieldlist></second_method>";
    writeFile(rulesDir() + "event", "<rules>" + a + b + "</rules>");
    f.start();
    RecordingMethod first(QStringLiteral("first_method"));
    RecordingMethod second(QStringLiteral("second_method"));
    f.module->installNotificationMethod(&first);
    f.module->installNotificationMethod(&second);
    f.module->registerNotification("event", "Event", QString(), QString());
    QCOMPARE(methodsOf(f.module.get(), "event"), QStringList({"second_method", "first_method"}));

    // A null notification stores the rules of every event.
    f.module->storeNotificationRules(nullptr);
    QCOMPARE(readFile(rulesDir() + "event"), "<rules>" + b + a + "</rules>");
    // Adding the same method again makes a second rule, and a post runs both.
    QList<VeskField> none;
    // Adding a rule for a method that already has one makes a second rule. Both run on a post.
    f.module->addNotificationRule("event", "first_method", none);
    post(f.module.get(), "event", "t");
    QCOMPARE(first.posts.size(), 2);
    QCOMPARE(second.posts.size(), 1);

    for (VeskNotificationRule *rule : vesk_constRange(f.module->getNotificationRules())) {
        if (rule->getMethod() == &first || rule->getMethod() == &second)
            f.module->removeNotificationRule(rule);
    }
    f.module->uninstallNotificationMethod(&first);
    f.module->uninstallNotificationMethod(&second);
    // Uninstalled methods' entries vanish at the next write.
    QCOMPARE(readFile(rulesDir() + "event"), QByteArray("<rules/>"));
}

// Updating by event and method id creates or changes a rule. Unknown ids fail, and each kind of
// change writes a different set of files.
void TestNotifyRules::updateAndRemoveByIds()
{
    Fixture f;
    f.start();
    QList<VeskField> config {VeskField::soundEdit("sound file", "sound_file", "new.wav")};
    // Both an unknown event and an unknown method make update return null. Add likewise refuses an
    // unknown event.
    QVERIFY(!f.module->updateNotificationRule("no_such_event", soundId, config));
    QVERIFY(!f.module->updateNotificationRule("message_sent", "no_such_method", config));
    QVERIFY(!f.module->addNotificationRule("no_such_event", soundId, config));

    // No rule yet: one is added, and only that event's file is written.
    const QMap<QString, QByteArray> before = rulesFiles();
    // With no sound rule for message_sent yet, update adds one and writes only that event's file.
    VeskNotificationRule *added = f.module->updateNotificationRule("message_sent", soundId, config);
    QVERIFY(added);
    QMap<QString, QByteArray> expected = before;
    expected.insert("message_sent", soundRules("new.wav"));
    QCOMPARE(rulesFiles(), expected);

    // An existing rule is changed in place and every event with rules is written again.
    QFile::remove(rulesDir() + "logged_in");
    QCOMPARE(f.module->updateNotificationRule("message_sent", soundId, config), added);
    QCOMPARE(readFile(rulesDir() + "logged_in"), defaultFiles().value("logged_in"));

    // Removing the only rule writes "<rules/>" for the event.
    f.module->removeNotificationRule("message_sent", soundId);
    QVERIFY(!f.module->getNotificationRule("message_sent", soundId));
    QCOMPARE(readFile(rulesDir() + "message_sent"), QByteArray("<rules/>"));
}

// A rule keeps only the fields its method defines. setConfig changes only those fields, and
// setMethod rebuilds the config for the new method.
void TestNotifyRules::ruleConfiguration()
{
    RecordingMethod method;
    RecordingMethod other(QStringLiteral("other"));
    VeskNotification event("e", "E", QString(), QString());

    VeskNotificationRule rule(&event, &method,
                              {VeskField::lineEdit("T", "tone", "x"), VeskField::lineEdit("V", "volume", "9")});
    // The volume field is not one of the method's fields and is dropped.
    QCOMPARE(rule.getConfig().size(), 1);
    QCOMPARE(rule.getConfig().constFirst().getText(), QString("x"));
    // Nothing in the new config matches the rule's tone field, so tone keeps "x".
    rule.setConfig({VeskField::lineEdit("V", "volume", "1")});
    QCOMPARE(rule.getConfig().constFirst().getText(), QString("x"));
    QCOMPARE(rule.getActionName(), QString("record"));

    rule.setMethod(&other);
    // After switching to another recording method, the config is rebuilt and the tone reads
    // "plain".
    QCOMPARE(rule.getConfig().constFirst().getText(), QString("plain"));
    QCOMPARE(rule.getMethod(), &other);

    // The method's defaults: none stored gives one null field; a second setting replaces the first.
    QCOMPARE(method.getDefaultNotificationConfig("unknown").size(), 1);
    QCOMPARE(method.getDefaultNotificationConfig("unknown").constFirst().getType(), VeskField::None);
    method.setDefaultNotificationConfig("e", {});
    method.setDefaultNotificationConfig("e", {VeskField::lineEdit("T", "tone", "y")});
    QCOMPARE(method.getDefaultNotificationConfig("e").size(), 1);
    // Copying a method copies its defaults. Changing the copy leaves the original's defaults as
    // they were.
    RecordingMethod copy = method;
    copy.setDefaultNotificationConfig("e", {});
    QCOMPARE(method.getDefaultNotificationConfig("e").size(), 1);
    QVERIFY(copy.getDefaultNotificationConfig("e").isEmpty());
}

// The standalone file functions read and write the rules of a profile that is not loaded. They
// take that profile's settings directory as an argument.
void TestNotifyRules::rulesFileOfAnotherProfile()
{
    Fixture f;
    VeskProfileManager::getInstance()->addProfile("imported");
    const QString settings = VeskSettingsManager::getInstance()->getProfilesDir() + "imported/settings/";
    VeskSoundNotificationMethod sound;
    RecordingMethod method;
    const QList<VeskNotificationMethod *> methods {&sound, &method};

    // No file yet: the rules start from the methods' defaults.
    QList<VeskNotificationRule> rules;
    QString error;
    // With no file yet, loading takes the defaults. Only the sound method has a default for
    // logged_in, so one rule results.
    QVERIFY(VeskNotificationRulesFile::load(settings, "logged_in", methods, &rules, &error));
    QCOMPARE(rules.size(), 1);
    // update adds a rule for a method that has none, and changes the rule of a method that already
    // has one.
    VeskNotificationRulesFile::update(rules, &method, {VeskField::lineEdit("T", "tone", "imported")});
    VeskNotificationRulesFile::update(rules, &sound, {VeskField::soundEdit("s", "sound_file", "old.wav")});
    QVERIFY(VeskNotificationRulesFile::store(settings, "logged_in", rules, &error));
    const QByteArray written = readFile(settings + "notifications/logged_in");
    // The written file starts with the recording method's element and holds the updated sound
    // file.
    QVERIFY(written.startsWith("<rules><recording_method>"));
    QVERIFY(written.contains("old.wav"));

    // Reading the file back yields both rules.
    QVERIFY(VeskNotificationRulesFile::load(settings, "logged_in", methods, &rules, &error));
    QCOMPARE(rules.size(), 2);
    // remove reports whether it took a rule away. A second call finds none.
    QVERIFY(VeskNotificationRulesFile::remove(rules, sound.getId()));
    QVERIFY(!VeskNotificationRulesFile::remove(rules, sound.getId()));
    QVERIFY(VeskNotificationRulesFile::store(settings, "logged_in", rules, &error));
    QVERIFY(!readFile(settings + "notifications/logged_in").contains("old.wav"));

    // The loaded profile's files are not touched.
    QVERIFY(rulesFiles().isEmpty());
    // An event id with a path part is refused by store, and an empty settings directory is refused
    // by load.
    QVERIFY(!VeskNotificationRulesFile::store(settings, "../escape", rules, &error));
    QVERIFY(!VeskNotificationRulesFile::load(QString(), "logged_in", methods, &rules, &error));
}

VESK_TEST_MAIN(TestNotifyRules)
#include "tst_notifyrules.moc"
