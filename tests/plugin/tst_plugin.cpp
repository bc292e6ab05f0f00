/*
 * Exercises VeskPlugin's base behaviour through a VeskBusRecorder named "Prefs" that plays the
 * plug-in. A second recorder named "__VeskPluginGui" listens to the "__VeskPluginCore" signals to
 * capture GUI updates and notifications. init creates the plug-in manager before both recorders,
 * and cleanup deletes it before them. The tests cover default getters, the cache directory,
 * setting preferences by id, combo boxes, applying stored preference lists, duplicate ids, writing
 * settings, notification arguments and the debug printer. Checker and NullLoader are minimal
 * subclasses used to read the defaults that a spell checker and a loader inherit.
 */
#include "vesktest.h"

#include "veskbusrecorder.h"
#include "veskpluginloader.h"
#include "veskpluginmanager.h"
#include "veskpluginmanager_p.h"
#include "veskpluginrosterhandler.h"
#include "veskprofilefixture.h"
#include "vesksettingsmanager.h"
#include "vesksettingsmanager_p.h"
#include "veskspellcheckerplugin.h"

#include <QDir>

namespace {
// Flags every word except "ok". It is used to show that the spell-checker base adds a "spell"
// service and returns no suggestions by default.
class Checker : public VeskSpellCheckerPlugin
{
public:
    QString name() const override { return QStringLiteral("Checker"); }
    QString icon(int) const override { return QString(); }
    QString author() const override { return QString(); }
    QString description() const override { return QString(); }
    int version() const override { return 0; }
    QString web() const override { return QString(); }
    QString email() const override { return QString(); }
    bool load() override { return true; }
    void unload() override { }
    bool check(const QString &word) override { return word != QLatin1String("ok"); }
};

// A loader that lists no plug-ins and loads nothing. Only its inherited type, default list and id
// are checked.
class NullLoader : public VeskPluginLoader
{
public:
    QString name() const override { return QStringLiteral("Loader"); }
    QString icon(int) const override { return QString(); }
    QString author() const override { return QString(); }
    QString description() const override { return QString(); }
    int version() const override { return 0; }
    QString web() const override { return QString(); }
    QString email() const override { return QString(); }
    bool load() override { return true; }
    void unload() override { }
    QList<_VeskPluginData *> getPluginList() const override { return {}; }
    VeskPlugin *pluginLoad(const QString &) const override { return nullptr; }
    QString getLoaderId() const override { return QStringLiteral("Null"); }
};
} // namespace

// The plug-in base class: its defaults, its preferences and its notifications.
class TestPlugin : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void defaults();
    void cacheDirIsCreated();
    void preferenceIdsIgnoreCaseWhenSetting();
    void comboBoxPreferences();
    void storedPreferencesApplyOncePerChange();
    void storedPreferenceOfAnotherKindIsRefused();
    void duplicateIds();
    void preferencesAreWrittenUnderThePluginId();
    void postNotificationCarriesSevenArguments();
    void debugPrinter();

private:
    // The plug-in under test and the receiver of its core signals.
    VeskBusRecorder *m_plugin = nullptr;
    // Receives update_plugin_gui calls as "__VeskPluginGui" and post_notification calls as
    // "__VeskPluginGui/2".
    VeskBusRecorder *m_gui = nullptr;
    // Returns the number of GUI updates logged so far, or -1 if any of them was malformed.
    int guiUpdates() const;
};

void TestPlugin::init()
{
    // Called only for its side effect: the manager singleton must exist before the recorders are
    // made.
    VeskPluginManager::getInstance();
    m_plugin = new VeskBusRecorder(QStringLiteral("Prefs"));
    m_gui = new VeskBusRecorder(QStringLiteral("__VeskPluginGui"));
    m_gui->enterTable();
    QVERIFY(m_gui->connectTo(QStringLiteral("__VeskPluginCore"), QStringLiteral("update_plugin_gui")));
    QVERIFY(m_gui->connectTo(QStringLiteral("__VeskPluginCore"), QStringLiteral("post_notification"), true));
}

void TestPlugin::cleanup()
{
    // The manager is deleted before the recorders it may still refer to.
    delete VeskPluginManager::instance;
    delete m_plugin;
    delete m_gui;
}

int TestPlugin::guiUpdates() const
{
    int count = 0;
    for (const VeskBusRecorder::Call &call : qAsConst(*m_gui->log)) {
        // Only update_plugin_gui calls are counted. Notifications arrive under "__VeskPluginGui/2"
        // and are skipped.
        if (call.receiver == QLatin1String("__VeskPluginGui")) {
            ++count;
            // Each update must carry exactly one argument, the plug-in itself. Anything else
            // returns -1 so that the caller's QCOMPARE fails.
            if (call.args.size() != 1 || call.args.at(0).toPlugin() != m_plugin)
                return -1;
        }
    }
    return count;
}

void TestPlugin::defaults()
{
    QCOMPARE(m_plugin->friendlyName(), QStringLiteral("Prefs"));
    QCOMPARE(m_plugin->getLicenseName(), QStringLiteral("VeskNet"));
    QVERIFY(m_plugin->getProvidedServices().isEmpty());
    QVERIFY(m_plugin->getSettingsTags().isEmpty());
    QVERIFY(m_plugin->getSettingsLinks().isEmpty());
    QVERIFY(m_plugin->getSearchPhrases().isEmpty());
    QVERIFY(!m_plugin->getRosterHandler());
    QCOMPARE(m_plugin->getType(), VeskPlugin::Plain);
    // With no separate id set, the plug-in id equals the name.
    QCOMPARE(m_plugin->getPluginId(), QStringLiteral("Prefs"));
    QVERIFY(m_plugin->getPluginSettingsUi().isEmpty());
    m_plugin->setPluginSettingsUi(QStringLiteral("PrefsPage"));
    QCOMPARE(m_plugin->getPluginSettingsUi(), QStringLiteral("PrefsPage"));
    m_plugin->addPluginDependency(QStringLiteral("Base"));
    m_plugin->addPluginDependency(QStringLiteral("Other"));
    // Dependencies are kept in the order they were added.
    QCOMPARE(m_plugin->getPluginDeps(), QStringList({"Base", "Other"}));

    NullLoader loader;
    QCOMPARE(loader.getType(), VeskPlugin::Loader);
    QVERIFY(loader.defaultPluginList().isEmpty());
    QCOMPARE(loader.getPluginId(), QStringLiteral("Loader"));

    Checker checker;
    const QList<VeskService> services = checker.getProvidedServices();
    QCOMPARE(services.size(), 1);
    // The spell-checker base supplies exactly one service, named "spell".
    QCOMPARE(services.at(0).getService(), QStringLiteral("spell"));
    QVERIFY(checker.check(QStringLiteral("teh")));
    QVERIFY(checker.suggest(QStringLiteral("teh")).isEmpty());

    VeskPluginRosterHandler handler;
    // A plain roster handler has none of its four custom buddy callbacks set.
    QVERIFY(!handler.customBuddyRead().isValid());
    QVERIFY(!handler.customBuddyActivated().isValid());
    QVERIFY(!handler.customBuddyRemove().isValid());
    QVERIFY(!handler.customBuddyRename().isValid());
}

void TestPlugin::cacheDirIsCreated()
{
    const QString cacheDir = m_plugin->getCacheDir();
    // The cache directory is the settings cache directory plus the plug-in id and a slash, and it
    // exists once asked for.
    QCOMPARE(cacheDir, VeskSettingsManager::getInstance()->getCacheDir() + "Prefs/");
    QVERIFY(QDir(cacheDir).exists());
}

void TestPlugin::preferenceIdsIgnoreCaseWhenSetting()
{
    m_plugin->addPluginSettingsField(
        VeskField::soundEdit(QStringLiteral("Sound"), QStringLiteral("sound"), QStringLiteral("/a.wav")));
    // getPluginPref matches the id exactly, so "Sound" finds nothing, while setPluginPref below
    // finds "sound" regardless of case.
    QVERIFY(m_plugin->getPluginPref(QStringLiteral("Sound")).isNull());
    QVERIFY(m_plugin->setPluginPref(QStringLiteral("Sound"), VeskArg("/b.wav"), true));
    QCOMPARE(m_plugin->getPluginPref(QStringLiteral("sound")).getText(), QStringLiteral("/b.wav"));
    // The change was made with notify set, so it sent one GUI update.
    QCOMPARE(guiUpdates(), 1);

    // The same value again changes nothing and says nothing; so does an unknown id.
    QVERIFY(!m_plugin->setPluginPref(QStringLiteral("SOUND"), VeskArg("/b.wav"), true));
    // Neither an unchanged value nor an unknown id counts as a change; both return false.
    QVERIFY(!m_plugin->setPluginPref(QStringLiteral("volume"), VeskArg("/c.wav"), true));
    // Without notify the value changes silently.
    QVERIFY(m_plugin->setPluginPref(QStringLiteral("sound"), VeskArg("/c.wav"), false));
    QCOMPARE(guiUpdates(), 1);

    // A copy taken earlier keeps its value.
    const QList<VeskField> before = m_plugin->getPluginPrefs();
    QVERIFY(m_plugin->setPluginPref(QStringLiteral("sound"), VeskArg("/d.wav"), false));
    // getPluginPrefs returns a snapshot, so the later set to "/d.wav" is not seen in it.
    QCOMPARE(before.at(0).getText(), QStringLiteral("/c.wav"));
}

void TestPlugin::comboBoxPreferences()
{
    const QStringList ids {"low", "high"};
    m_plugin->addPluginSettingsField(
        VeskField::comboBox(QStringLiteral("Quality"), QStringLiteral("quality"), ids, {}, "low", QString()));

    // Choosing the id that is already selected, with the same lists, is no change, so it returns
    // false and sends no update.
    QVERIFY(!m_plugin->setPluginPref(QStringLiteral("Quality"), QStringLiteral("low"), ids, ids));
    QCOMPARE(guiUpdates(), 0);

    QVERIFY(m_plugin->setPluginPref(QStringLiteral("Quality"), QStringLiteral("high"), ids, ids));
    QCOMPARE(guiUpdates(), 1);
    QCOMPARE(m_plugin->getPluginPref(QStringLiteral("quality")).getSelectedId(), QStringLiteral("high"));

    const QStringList newIds {"low", "mid", "high"};
    // New id and label lists replace the old ones together with the selection. This counts as one
    // change and one update.
    QVERIFY(m_plugin->setPluginPref(QStringLiteral("quality"), QStringLiteral("mid"), newIds, {"L", "M", "H"}));
    const VeskField quality = m_plugin->getPluginPref(QStringLiteral("quality"));
    QCOMPARE(quality.getComboBoxIds(), newIds);
    QCOMPARE(quality.getComboBoxLabels(), QStringList({"L", "M", "H"}));
    QCOMPARE(quality.getSelectedId(), QStringLiteral("mid"));
    QCOMPARE(guiUpdates(), 2);
}

void TestPlugin::storedPreferencesApplyOncePerChange()
{
    m_plugin->addPluginSettingsField(VeskField::checkBox(QStringLiteral("Auto"), QStringLiteral("auto"), false));
    m_plugin->addPluginSettingsField(VeskField::spinBox(QStringLiteral("Size"), QStringLiteral("size"), 100, 0, 10));
    m_plugin->addPluginSettingsField(VeskField::lineEdit(QStringLiteral("Nick"), QStringLiteral("nick"), "me"));

    // "AUTO" matches "auto" regardless of case and changes it. The image under "size" is of
    // another kind and is refused, so size stays 10. The unknown id is skipped, and "nick" is
    // unchanged. The result is one changed field.
    m_plugin->setPluginPrefs({VeskField::checkBox(QString(), QStringLiteral("AUTO"), true),
                              VeskField::image(QStringLiteral("size"), QByteArray("png")),
                              VeskField::lineEdit(QString(), QStringLiteral("unknown"), "x"),
                              VeskField::lineEdit(QString(), QStringLiteral("nick"), "me")});
    QVERIFY(m_plugin->getPluginPref(QStringLiteral("auto")).isChecked());
    QCOMPARE(m_plugin->getPluginPref(QStringLiteral("size")).getIntValue(), 10);
    QCOMPARE(guiUpdates(), 1);
    // prefsUpdatedCount counts calls to setPluginPrefs, not changed fields.
    QCOMPARE(m_plugin->prefsUpdatedCount, 1);

    m_plugin->setPluginPrefs({});
    // Even an empty list bumps prefsUpdatedCount, but it sends no GUI update.
    QCOMPARE(m_plugin->prefsUpdatedCount, 2);
    QCOMPARE(guiUpdates(), 1);

    m_plugin->setPluginPrefs({VeskField::spinBox(QString(), QStringLiteral("size"), 100, 0, 42),
                              VeskField::lineEdit(QString(), QStringLiteral("nick"), "you")});
    QCOMPARE(m_plugin->getPluginPref(QStringLiteral("size")).getIntValue(), 42);
    QCOMPARE(m_plugin->getPluginPref(QStringLiteral("nick")).getText(), QStringLiteral("you"));
    // Two fields changed and the count rose from 1 to 3, so GUI updates are sent once per changed
    // field, not once per call.
    QCOMPARE(guiUpdates(), 3);
}

void TestPlugin::storedPreferenceOfAnotherKindIsRefused()
{
    m_plugin->addPluginSettingsField(VeskField::checkBox(QStringLiteral("Auto"), QStringLiteral("auto"), false));
    m_plugin->addPluginSettingsField(
        VeskField::comboBox(QStringLiteral("Mode"), QStringLiteral("mode"), {"a", "b"}, {}, "a", QString()));

    // A stored text where a check box is declared, a number where a combo box is: each is refused.
    m_plugin->setPluginPrefs({VeskField::lineEdit(QString(), QStringLiteral("auto"), "yes"),
                              VeskField::spinBox(QString(), QStringLiteral("mode"), 10, 0, 1),
                              VeskField::comboBox(QString(), QStringLiteral("auto"), {"x"}, {}, "x", QString())});
    QVERIFY(!m_plugin->getPluginPref(QStringLiteral("auto")).isChecked());
    // Refusing a value also keeps the declared kind of the field.
    QCOMPARE(m_plugin->getPluginPref(QStringLiteral("auto")).getType(), VeskField::CheckBox);
    QCOMPARE(m_plugin->getPluginPref(QStringLiteral("mode")).getSelectedId(), QStringLiteral("a"));
    QCOMPARE(guiUpdates(), 0);
    // Nothing was applied, yet the call still counted once.
    QCOMPARE(m_plugin->prefsUpdatedCount, 1);

    // A plug-in handing a value of the wrong type gets false, not an exception.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("preference auto refused a value"));
    QVERIFY(!m_plugin->setPluginPref(QStringLiteral("auto"), VeskArg("yes"), true));
    QVERIFY(!m_plugin->getPluginPref(QStringLiteral("auto")).isChecked());
}

void TestPlugin::duplicateIds()
{
    m_plugin->addPluginSettingsField(VeskField::lineEdit(QStringLiteral("First"), QStringLiteral("name"), "one"));
    m_plugin->addPluginSettingsField(VeskField::lineEdit(QStringLiteral("Second"), QStringLiteral("name"), "two"));
    // With two fields sharing an id, lookup returns the first one declared.
    QCOMPARE(m_plugin->getPluginPref(QStringLiteral("name")).getLabel(), QStringLiteral("First"));

    // Both are written; the second decides the result.
    QVERIFY(!m_plugin->setPluginPref(QStringLiteral("name"), VeskArg("two"), true));
    const QList<VeskField> prefs = m_plugin->getPluginPrefs();
    QCOMPARE(prefs.at(0).getText(), QStringLiteral("two"));
    // The first field did change from "one", but the result is false and no GUI update is sent.
    QCOMPARE(prefs.at(1).getText(), QStringLiteral("two"));
    // The update count follows the returned result, not the first field's change.
    QCOMPARE(guiUpdates(), 0);
}

void TestPlugin::preferencesAreWrittenUnderThePluginId()
{
    // Provides a profile named "writer" for the duration of this test, so writeSettings has
    // somewhere to store values.
    VeskProfileFixture profile(QStringLiteral("writer"));
    const VeskField nick = VeskField::lineEdit(QStringLiteral("Nick"), QStringLiteral("nick"), "me");
    m_plugin->addPluginSettingsField(nick);
    QVERIFY(m_plugin->setPluginPref(QStringLiteral("nick"), VeskArg("stored"), false));
    m_plugin->writeSettings();

    // Reading back under "Prefs" with the declared field as a template gives the stored value,
    // which shows it was written under the plug-in id.
    const QList<VeskField> read =
        VeskSettingsManagerPrivate::settingsMgrPrivInstance->readPluginSettings(QStringLiteral("Prefs"), {nick});
    QCOMPARE(read.size(), 1);
    QCOMPARE(read.at(0).getText(), QStringLiteral("stored"));
}

void TestPlugin::postNotificationCarriesSevenArguments()
{
    const VeskPluginAction action(m_plugin, nullptr, {VeskArg(5)});
    m_plugin->postNotification(QStringLiteral("event"), QStringLiteral("title"), QStringLiteral("text"),
                               QStringLiteral("icon"), QStringLiteral("extra"), action, {VeskArg(1), VeskArg(2)});
    QCOMPARE(m_gui->log->size(), 1);
    const VeskBusRecorder::Call call = m_gui->log->at(0);
    // Notifications come through the separate connection made with true, hence the "/2" receiver
    // name.
    QCOMPARE(call.receiver, QStringLiteral("__VeskPluginGui/2"));
    QCOMPARE(call.ownerId, QStringLiteral("__VeskPluginCore"));
    // The seven arguments are five strings, then the action, then the extra argument list.
    QCOMPARE(call.args.size(), 7);
    const QStringList texts {"event", "title", "text", "icon", "extra"};
    for (int i = 0; i < texts.size(); ++i)
        QCOMPARE(call.args.at(i).toString(), texts.at(i));
    QVERIFY(call.args.at(5).toPluginAction() == action);
    QCOMPARE(call.args.at(6).toArgList().size(), 2);
}

void TestPlugin::debugPrinter()
{
    QString text;
    QDebug(&text) << static_cast<const VeskPlugin *>(m_plugin);
    const QString address = QString::asprintf("%p", static_cast<const void *>(m_plugin));
    // The printer writes the address, the name and two further values, each on its own
    // tab-indented line inside "VeskPlugin (" and ")". QDebug then adds a trailing space.
    QCOMPARE(text, QStringLiteral("VeskPlugin (\n\t%1\n\t\"Prefs\"\n\t\"tests\"\n\t1.2.3\n) ").arg(address));

    text.clear();
    QDebug(&text) << static_cast<const VeskPlugin *>(nullptr);
    // A null plug-in prints as "NULL" followed by QDebug's space.
    QCOMPARE(text, QStringLiteral("NULL "));
}

VESK_TEST_MAIN(TestPlugin)
#include "tst_plugin.moc"
