/*
 * Qt Test suite for the sound notification method: which file it plays for an event, and when it
 * stays silent. Fixture installs a fake audio backend and a fake desktop probe and copies the
 * built-in sounds into the default sound theme folder. Fixture::play then posts one notification
 * whose config names a sound file. Tests read the paths the fake backend was given and how many
 * times the probe was asked about the foreground window. The alerts setting filters alert events
 * by kind of sender, fullscreen_sounds_off asks the probe, and sound names are resolved against
 * the current sound theme.
 */
#include "vesktest.h"

#include "veskaudio.h"
#include "veskbuddycontact.h"
#include "veskbuddygroup.h"
#include "veskbuddytemporary.h"
#include "veskconstrange.h"
#include "veskdesktopprobe.h"
#include "veskfakeaudiobackend.h"
#include "veskfaketray.h"
#include "veskguiutils.h"
#include "vesknotification.h"
#include "vesknotificationmodule.h"
#include "veskpluginaction.h"
#include "veskprofilefixture.h"
#include "vesksettingsmanager.h"
#include "vesksoundnotificationmethod.h"

#include <QDir>
#include <QFileInfo>

#include <memory>

// The roster model makes roster items; this test only needs one of each kind of sender.
class VeskRoster
{
public:
    // One buddy from the roster and one temporary contact, as the two kinds of sender the alert
    // rules tell apart.
    static VeskBuddy contact()
    {
        return VeskBuddyContact(nullptr, "friend@x", "Friend", VeskPresence(), VeskSubscriptionType());
    }
    static VeskBuddy temporary() { return VeskBuddyTemporary(nullptr, "stranger@x", VeskPresence(), VeskBuddyGroup()); }
};

namespace {

class FakeProbe : public VeskDesktopProbe
{
public:
    // Reports a visible foreground window that covers the 800x600 screen when fullScreen is set
    // and a 200x100 corner otherwise, and counts each call in asked.
    bool foregroundWindow(ForegroundWindow *window) override
    {
        ++asked;
        window->visible = true;
        window->rect = QRect(QPoint(0, 0), fullScreen ? QSize(800, 600) : QSize(200, 100));
        return true;
    }
    QSize screenSize() override { return QSize(800, 600); }

    bool fullScreen = false;
    int asked = 0;
};

// A config of one sound field naming the file to play.
QList<VeskField> soundFile(const QString &file)
{
    return {VeskField::soundEdit("sound file", "sound_file", file)};
}

// What the application does at its first start: the default sound theme folder gets the
// built-in sounds.
void fillDefaultSounds()
{
    // QFile::copy does not overwrite, so any sound already in the folder is kept.
    const QString target = VeskSettingsManager::getInstance()->getThemesDir() + "sounds/default/";
    QDir().mkpath(target);
    for (const QString &name : vesk_constRange(QDir(":/common/sounds").entryList(QDir::Files)))
        QFile::copy(":/common/sounds/" + name, target + name);
}

struct Fixture
{
    // Members are built before this body runs, so the themes folder filled here belongs to the
    // fresh profile.
    Fixture()
    {
        fillDefaultSounds();
        audio = new VeskFakeAudioBackend;
        VeskAudio::setBackend(audio);
        VeskGuiUtils::setDesktopProbe(&probe);
    }
    // The probe is a member, so the pointer to it is cleared before it is destroyed.
    ~Fixture() { VeskGuiUtils::setDesktopProbe(nullptr); }

    void play(const QString &event, const QList<VeskField> &config, const QList<VeskArg> &args = {})
    {
        // The event name serves as both the notification's first and second arguments.
        VeskNotification notification(event, event, QString(), QString());
        method.postNotification(0, &notification, "title", "text", QString(), QString(), config, VeskPluginAction(),
                                args);
    }

    VeskProfileFixture profile;
    FakeProbe probe;
    VeskFakeAudioBackend *audio;
    VeskSoundNotificationMethod method;
};

QByteArray contents(const QString &path)
{
    QFile file(path);
    // An unreadable file yields empty bytes.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Whether the audio object was handed `expected`: a resource reaches the backend as a
// copy in a temporary file, a file by its own path.
bool playedAs(const QString &played, const QString &expected)
{
    // A resource must reach the backend as a different, non-resource path holding the same
    // non-empty bytes. The non-empty check keeps two missing files from matching.
    if (expected.startsWith(":/"))
        return !played.startsWith(":/") && contents(played) == contents(expected) && !contents(expected).isEmpty();
    // A file must be played by its own absolute path.
    return played == QFileInfo(expected).absoluteFilePath();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // True only when every byte was written.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

void setAlerts(const QString &value)
{
    VeskSettingsManager::getInstance()->writeGlobalSetting(
        VeskField::comboBox(QString(), "alerts", {"never", "always", "buddies_only"}, {}, value));
}

} // namespace

// Lets QList<VeskArg> be a column type for the data-driven tests.
Q_DECLARE_METATYPE(QList<VeskArg>)

class TestSoundMethod : public QObject
{
    Q_OBJECT

private slots:
    void alerts_data();
    void alerts();
    void fullScreen_data();
    void fullScreen();
    void paths_data();
    void paths();
    void emptyConfigPlaysNothing();
    void description();
    void rulesThroughTheModule();
};

void TestSoundMethod::alerts_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("event");
    QTest::addColumn<QList<VeskArg>>("args");
    QTest::addColumn<bool>("plays");

    // The sender of an alert is passed as the notification's argument: a contact, a temporary
    // contact, no argument, or a plain string.
    const QList<VeskArg> contact {VeskArg(VeskRoster::contact())};
    const QList<VeskArg> temporary {VeskArg(VeskRoster::temporary())};
    const QList<VeskArg> text {VeskArg("not a buddy")};
    const QString alert = "alert_received_notify";
    struct Row
    {
        const char *setting;
        bool contact, temporary, none, text;
    };
    // Each row lists whether a contact, a temporary contact, no argument and a string play. With
    // no setting written, the default plays for contacts only, like buddies_only.
    for (const Row &row : {Row {"", true, false, false, false}, Row {"buddies_only", true, false, false, false},
                           Row {"always", true, true, true, true}, Row {"never", false, false, false, false}}) {
        // The empty setting names its rows "default".
        const QByteArray name = row.setting[0] ? row.setting : "default";
        QTest::newRow(QByteArray(name + ", contact").constData()) << row.setting << alert << contact << row.contact;
        QTest::newRow(QByteArray(name + ", temporary contact").constData())
            << row.setting << alert << temporary << row.temporary;
        QTest::newRow(QByteArray(name + ", no argument").constData())
            << row.setting << alert << QList<VeskArg>() << row.none;
        QTest::newRow(QByteArray(name + ", not a buddy").constData()) << row.setting << alert << text << row.text;
    }
    // The setting leaves every other event alone.
    QTest::newRow("never, a message") << "never"
                                      << "message_received" << temporary << true;
}

void TestSoundMethod::alerts()
{
    QFETCH(QString, setting);
    QFETCH(QString, event);
    QFETCH(QList<VeskArg>, args);
    QFETCH(bool, plays);

    Fixture f;
    // An empty setting leaves the profile's default in place.
    if (!setting.isEmpty())
        setAlerts(setting);
    f.play(event, soundFile("bell.wav"), args);
    QCOMPARE(f.audio->playedFiles.size(), plays ? 1 : 0);
    if (plays)
        QVERIFY(playedAs(f.audio->playedFiles.first(), ":/common/sounds/bell.wav"));
}

void TestSoundMethod::fullScreen_data()
{
    QTest::addColumn<bool>("setting");
    QTest::addColumn<bool>("fullScreen");
    QTest::addColumn<bool>("plays");
    QTest::addColumn<int>("asked");

    // The probe is asked only when the setting is on, and the sound is stopped only when the
    // window also fills the screen.
    QTest::newRow("off, full screen") << false << true << true << 0;
    QTest::newRow("off, window") << false << false << true << 0;
    QTest::newRow("on, full screen") << true << true << false << 1;
    QTest::newRow("on, window") << true << false << true << 1;
}

void TestSoundMethod::fullScreen()
{
    QFETCH(bool, setting);
    QFETCH(bool, fullScreen);
    QFETCH(bool, plays);
    QFETCH(int, asked);

    Fixture f;
    VeskSettingsManager::getInstance()->writeGlobalSetting(
        VeskField::checkBox(QString(), "fullscreen_sounds_off", setting));
    f.probe.fullScreen = fullScreen;
    f.play("message_received", soundFile("message.wav"));
    QCOMPARE(f.audio->playedFiles.size(), plays ? 1 : 0);
    QCOMPARE(f.probe.asked, asked);

    // An alert the alert setting stops never reaches the full-screen test.
    setAlerts("never");
    // The probe count stays unchanged, because the alert is dropped before the full-screen check
    // runs.
    f.play("alert_received_notify", soundFile("bell.wav"), {VeskArg(VeskRoster::contact())});
    QCOMPARE(f.probe.asked, asked);
}

void TestSoundMethod::paths_data()
{
    QTest::addColumn<QString>("theme");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("played");

    // In the played column, "<themes>" and "<elsewhere>" are replaced by real folders in the test.
    QTest::newRow("default theme") << "default"
                                   << "bell.wav"
                                   << "<themes>default/bell.wav";
    // This theme's extension file declares a theme engine version the row expects to be refused,
    // so the built-in sound plays instead.
    QTest::newRow("unusable theme, built-in sounds") << "unusable"
                                                     << "bell.wav"
                                                     << ":/common/sounds/bell.wav";
    // Bare and relative names are resolved inside the current theme's folder.
    QTest::newRow("own theme, bare name") << "mine"
                                          << "bell.wav"
                                          << "<themes>mine/bell.wav";
    QTest::newRow("own theme, relative folder") << "mine"
                                                << "more/ring.wav"
                                                << "<themes>mine/more/ring.wav";
    // Resource and absolute paths are played as given, whatever the theme.
    QTest::newRow("resource") << "mine"
                              << ":/common/sounds/phone.wav"
                              << ":/common/sounds/phone.wav";
    QTest::newRow("absolute") << "mine"
                              << "<elsewhere>ring.wav"
                              << "<elsewhere>ring.wav";
}

void TestSoundMethod::paths()
{
    QFETCH(QString, theme);
    QFETCH(QString, file);
    QFETCH(QString, played);

    Fixture f;
    // The folder the sound themes are read from inside the test profile.
    const QString themes = f.profile.dataDir() + "themes/sounds/";
    const QString elsewhere = f.profile.root().subdir("elsewhere") + "/";
    QVERIFY(writeFile(themes + "mine/bell.wav", "theme bell"));
    QVERIFY(writeFile(themes + "mine/more/ring.wav", "theme ring"));
    QVERIFY(writeFile(themes + "unusable/bell.wav", "unusable bell"));
    QVERIFY(writeFile(themes + "unusable/vesk_extension.xml",
                      "<extension><type>sounds</type><theme_engine_version>99</theme_engine_version></extension>"));
    QVERIFY(writeFile(elsewhere + "ring.wav", "other ring"));
    // Selecting the row's theme and rescanning makes it current before the sound is played.
    VeskSettingsManager::getInstance()->writeGlobalSetting(
        VeskField::comboBox(QString(), "sounds_theme", {"default", theme}, {}, theme));
    VeskSettingsManager::getInstance()->readThemes();
    file.replace("<elsewhere>", elsewhere);
    played.replace("<elsewhere>", elsewhere).replace("<themes>", themes);

    f.play("message_received", soundFile(file));
    QCOMPARE(f.audio->playedFiles.size(), 1);
    QVERIFY2(playedAs(f.audio->playedFiles.first(), played), qPrintable(f.audio->playedFiles.first()));
}

void TestSoundMethod::emptyConfigPlaysNothing()
{
    Fixture f;
    // A config with no field plays nothing, and the probe is never asked.
    f.play("message_received", {});
    QVERIFY(f.audio->playedFiles.isEmpty());
    QCOMPARE(f.probe.asked, 0);
}

void TestSoundMethod::description()
{
    Fixture f;
    QCOMPARE(f.method.getId(), QString("vesk_sound_notification_method"));
    QCOMPARE(f.method.getActionName(), QString("play sound"));
    QVERIFY(QFile::exists(f.method.getActionIcon()));
    const QList<VeskField> fields = f.method.getNotificationsConfigFields();
    QCOMPARE(fields.size(), 1);
    QCOMPARE(fields.first().getType(), VeskField::SoundEdit);
    // The config field's own default names bell.wav.
    QCOMPARE(fields.first().getText(), QString("bell.wav"));
    // Every sound the defaults name is in the built-in set.
    for (const char *event :
         {"alert_received_notify", "email_notify", "buddy_connected", "message_received", "message_received_initial",
          "message_received_background", "info_notify", "error_notify", "logged_in"}) {
        const QList<VeskField> config = f.method.getDefaultNotificationConfig(event);
        QCOMPARE(config.size(), 1);
        QVERIFY2(QFile::exists(":/common/sounds/" + config.first().getText()), event);
    }
    // The default config for message_sent is a single field of type None, so sending plays
    // nothing.
    QCOMPARE(f.method.getDefaultNotificationConfig("message_sent").constFirst().getType(), VeskField::None);
}

void TestSoundMethod::rulesThroughTheModule()
{
    Fixture f;
    VeskFakeTray tray;
    // No pop-ups here.
    VeskSettingsManager::getInstance()->writeGlobalSetting(VeskField::checkBox(QString(), "tooltip_enable", false));
    std::unique_ptr<VeskNotificationModule> module(VeskNotificationModule::getInstance());
    module->init();
    // Posting through the module applies each event's default config: email and alert sounds play,
    // while message_sent plays none.
    module->postNotification("email_notify", "1 new", QString(), QString(), QString(), VeskPluginAction(), {});
    module->postNotification("message_sent", "to x", QString(), QString(), QString(), VeskPluginAction(), {});
    module->postNotification("alert_received_notify", "x", QString(), QString(), QString(), VeskPluginAction(),
                             {VeskArg(VeskRoster::contact())});
    // Two sounds in posting order: mail for the email, then bell for the contact's alert, which
    // the default alert setting allows.
    QCOMPARE(f.audio->playedFiles.size(), 2);
    QVERIFY(playedAs(f.audio->playedFiles.at(0), ":/common/sounds/mail.wav"));
    QVERIFY(playedAs(f.audio->playedFiles.at(1), ":/common/sounds/bell.wav"));
}

VESK_TEST_MAIN(TestSoundMethod)
#include "tst_soundmethod.moc"
