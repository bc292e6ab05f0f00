/*
 * Tests a softphone plug-in against local servers: a SIP registrar with two users, a far phone
 * that answers and plays a generated tone, and an HTTPS panel stub that answers the plug-in's
 * account requests. initTestCase starts the registrar and the far phone once and adds the test CA
 * to the default SSL configuration. init builds a GUI fixture and a panel for each test and points
 * the global settings at them; cleanup drops the plug-in, then the fixture, then the panel.
 * loadPlugin builds, configures and loads a plug-in the way the manager would, and dropPlugin
 * undoes each of those steps. The helpers find the plug-in's widgets by object names of the form
 * "Parlavox_<gui>_<name>" inside the windows that the GUI helper keeps for each receiver and
 * window name.
 */
#include "vesktest.h"

#include "veskmainwindowloader.h"
#include "parlavox.h"
#include "parlavoxpanel.h"
#include "parlavoxpaneltext.h"
#include "veskaccountconnection.h"
#include "veskbuddycontact.h"
#include "veskbuddycustom.h"
#include "veskcataloguewatch.h"
#include "veskconstrange.h"
#include "veskcontextmenu.h"
#include "veskfarphone.h"
#include "veskfield.h"
#include "veskguifixture.h"
#include "veskguiplugin.h"
#include "veskguipluginhelper.h"
#include "veskloopbackports.h"
#include "veskmainwindowprivate.h"
#include "veskparlavoxpanel.h"
#include "veskpluginmanager.h"
#include "veskpluginmanager_p.h"
#include "veskroster.h"
#include "veskscriptedmodals.h"
#include "vesksettingsmanager.h"
#include "vesksipregistrar.h"
#include "vesktestaccounts.h"
#include "vesktestcerts.h"
#include "vesktestprotocol.h"
#include "vesktimescale.h"

#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QHostAddress>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSslConfiguration>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTextEdit>
#include <QToolButton>
#include <QUdpSocket>
#include <QtEndian>

#include <cmath>
#include <memory>

namespace {

// Upper bound in milliseconds for waits that depend on SIP exchanges with the registrar or the far
// phone, such as registration and call state changes.
constexpr int callWait = 15000;

// A 440 Hz tone, 16-bit mono at 8 kHz, as the far phone plays it.
QString writeTone(const QString &path, int seconds)
{
    // One sample for each 1/8000 s, two bytes each, so 20 seconds gives 160000 samples and 320000
    // bytes.
    QByteArray samples;
    for (int i = 0; i < 8000 * seconds; ++i) {
        char b[2];
        // The peak amplitude is 8000 of the 32767 a qint16 allows; i / 8000.0 is the time in
        // seconds, so each sample is sin(2π·440·t) scaled.
        qToLittleEndian<qint16>(qint16(8000 * std::sin(2 * M_PI * 440 * i / 8000.0)), b);
        samples.append(b, 2);
    }
    // The size written after "RIFF" counts the whole file minus those first 8 bytes: the 36 header
    // bytes that follow plus the data, e.g. 36 + 320000 = 320036 for 20 seconds.
    QByteArray wav("RIFF");
    // Both lambdas append an integer to wav in little-endian order, as the WAV header needs.
    const auto le32 = [&wav](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        wav.append(b, 4);
    };
    const auto le16 = [&wav](quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        wav.append(b, 2);
    };
    le32(36 + samples.size());
    wav.append("WAVEfmt ");
    // A 16-byte fmt chunk: format 1 (PCM), one channel, 8000 Hz, a byte rate of 8000 × 2 = 16000,
    // a block of 2 bytes and 16 bits a sample.
    le32(16);
    le16(1);
    le16(1);
    le32(8000);
    le32(16000);
    le16(2);
    le16(16);
    wav.append("data");
    le32(samples.size());
    wav.append(samples);
    QFile file(path);
    // Returns the path on success and an empty string if the file cannot be opened or is not
    // written in full; callers check for empty.
    return file.open(QIODevice::WriteOnly) && file.write(wav) == wav.size() ? path : QString();
}

// Finds an even port whose odd neighbour is also free on localhost, the pair RTP and RTCP use. The
// test sockets close when they leave scope, so the pair is free when checked but is not held;
// after 50 failed tries the result is 0.
int freeRtpPort()
{
    for (int attempt = 0; attempt < 50; ++attempt) {
        // Clearing the low bit makes the port even, e.g. 40001 becomes 40000, so port + 1 is the
        // RTCP port.
        const int port = VeskSipRegistrar::freeUdpPort() & ~1;
        QUdpSocket rtp, rtcp;
        // Ports up to 1024 are skipped, which also rules out 0 and 1 from the lookup.
        if (port > 1024 && rtp.bind(QHostAddress::LocalHost, port) && rtcp.bind(QHostAddress::LocalHost, port + 1))
            return port;
    }
    return 0;
}

void settle()
{
    // Runs a nested event loop until a zero-time timer quits it, so events already queued are
    // delivered before the caller goes on.
    QEventLoop loop;
    QTimer::singleShot(0, &loop, &QEventLoop::quit);
    loop.exec();
}

// Records the links handed to the desktop.
class LinkRecorder : public QObject
{
    Q_OBJECT

public:
    // Every URL passed to open, in the order received.
    QList<QUrl> opened;

public slots:
    // Must stay a slot: QDesktopServices::setUrlHandler calls it by its name "open" with the URL.
    void open(const QUrl &url) { opened << url; }
};

} // namespace

// Qt Test runs each private slot below as a test, with init and cleanup around each one; m_plugin
// is the one plug-in a test has loaded, or null.
class TestParlavoxPlugin : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls initTestCase once before all tests and cleanupTestCase once after them; init
    // and cleanup run around every test.
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void textRules();
    // Each _data slot fills a table, and Qt Test runs the slot of the same name without the suffix
    // once for each row.
    void panelUrls_data();
    void panelUrls();

    void emptyCredentialsAtLoad();
    void windowByState();
    void keypadVolumesAndCall();
    void rosterEntries();
    void accountsList();
    void balance_data();
    void balance();
    void accountStateAnswers_data();
    void accountStateAnswers();
    void activation();
    void unreachablePanelTellsWhy_data();
    void unreachablePanelTellsWhy();
    void unloadDuringCallWithTermsOpen();
    void mainWindowButton();
    void termsInPolish();
    void polishCatalogue();

private:
    // Builds, configures and loads the plug-in the way the manager would.
    bool loadPlugin(const QString &user, const QString &password);
    // Does nothing when no plug-in is held; otherwise unloads it if loaded, removes it from the
    // manager, deletes it and clears m_plugin.
    void dropPlugin();
    // True once the plug-in reports Connected and its SIP layer is registered; false if that does
    // not happen within callWait.
    bool registered();
    // Returns the window the GUI helper keeps for the given window name, or null when it is not
    // open.
    QWidget *windowOf(const QString &gui) const;
    // A call window opened for an account the panel has not activated shows the terms.
    void openTerms();
    // E.g. gui "main" and name "statuslabel" look for a T named "Parlavox_main_statuslabel"; the
    // result is null when the window is not open or holds no such child of that type.
    template<typename T = QWidget> T *part(const QString &gui, const QString &name) const
    {
        QWidget *window = windowOf(gui);
        return window ? window->findChild<T *>(QStringLiteral("Parlavox_%1_%2").arg(gui, name)) : nullptr;
    }
    QString text(const QString &name) const
    {
        auto *label = part<QLabel>(QStringLiteral("main"), name);
        return label ? label->text() : QStringLiteral("<none>");
    }
    // A missing widget counts as disabled.
    bool enabled(const QString &name) const
    {
        QWidget *widget = part(QStringLiteral("main"), name);
        return widget && widget->isEnabled();
    }
    // Object name of the page the "stack" widget shows, or empty when the stack or its page is
    // missing.
    QString currentPage() const
    {
        auto *stack = part<QStackedWidget>(QStringLiteral("main"), QStringLiteral("stack"));
        return stack && stack->currentWidget() ? stack->currentWidget()->objectName() : QString();
    }
    // If the button is missing, QVERIFY2 records a failure with its name and returns from this
    // helper only; the calling test keeps running.
    void click(const QString &gui, const QString &name)
    {
        auto *button = part<QAbstractButton>(gui, name);
        QVERIFY2(button, qPrintable(name));
        button->click();
    }

    // Holds the tone files, the recording and the plug-in's cache; the directory is removed with
    // the test object.
    QTemporaryDir m_files;
    // Registrar and far phone live for the whole run; the fixture and panel are rebuilt for each
    // test.
    std::unique_ptr<VeskSipRegistrar> m_registrar;
    std::unique_ptr<VeskFarPhone> m_bob;
    std::unique_ptr<VeskGuiFixture> m_world;
    std::unique_ptr<VeskParlavoxPanel> m_panel;
    // Owned here and deleted by dropPlugin; the manager only holds it in its maps while loaded.
    Parlavox *m_plugin = nullptr;
    // The default SSL configuration as it was before the test CA was added, put back by
    // cleanupTestCase.
    QSslConfiguration m_defaultSsl;
};

void TestParlavoxPlugin::initTestCase()
{
    QVERIFY(m_files.isValid());
    // alice is the account the plug-in uses, bob the far phone's.
    m_registrar = std::make_unique<VeskSipRegistrar>();
    m_registrar->addUser(QStringLiteral("alice"), QStringLiteral("secret-one"));
    m_registrar->addUser(QStringLiteral("bob"), QStringLiteral("bobpw"));
    QVERIFY(m_registrar->start());
    // far.wav is what the far phone plays; said.wav is the file the plug-in is given to play in
    // file mode.
    const QString tone = writeTone(m_files.filePath(QStringLiteral("far.wav")), 20);
    QVERIFY(!tone.isEmpty());
    QVERIFY(!writeTone(m_files.filePath(QStringLiteral("said.wav")), 20).isEmpty());
    // The far phone registers as bob at the registrar's address and uses the tone for its calls.
    m_bob =
        std::make_unique<VeskFarPhone>(QStringLiteral("bob"), QStringLiteral("bobpw"), m_registrar->address(), tone);
    QVERIFY(m_bob->start());
    // The panel's certificate is signed by the kit's CA.
    m_defaultSsl = QSslConfiguration::defaultConfiguration();
    QSslConfiguration ssl = m_defaultSsl;
    // The CA is appended to the existing list, so the panel's certificate passes the check for
    // every HTTPS request made through the default configuration.
    ssl.setCaCertificates(ssl.caCertificates() << VeskTestCerts::caCertificate());
    QSslConfiguration::setDefaultConfiguration(ssl);
}

void TestParlavoxPlugin::cleanupTestCase()
{
    // The far phone goes first, while the registrar it is registered with still runs.
    m_bob.reset();
    m_registrar.reset();
    QSslConfiguration::setDefaultConfiguration(m_defaultSsl);
}

void TestParlavoxPlugin::init()
{
    // Time runs unscaled: a panel request cut to a fraction of its transfer time-out is
    // given up while a loaded machine is still shaking hands, and its answer never comes.
    m_world = std::make_unique<VeskGuiFixture>();
    // A new panel for each test, so answers, failures and request counts set by one test do not
    // reach the next.
    m_panel = std::make_unique<VeskParlavoxPanel>();
    QVERIFY(m_panel->listen());
    VeskSettingsManager *settings = VeskSettingsManager::getInstance();
    // The plug-in reads its registrar and panel addresses from these global settings, so they must
    // be written before loadPlugin.
    settings->writeGlobalSetting(
        VeskField::lineEdit(QString(), QStringLiteral("parlavox_registrar"), m_registrar->address()));
    settings->writeGlobalSetting(
        VeskField::lineEdit(QString(), QStringLiteral("parlavox_panel_url"), m_panel->base().toString()));
    // What the panel says unless a test says otherwise.
    m_panel->answer(VeskParlavoxPanel::creditPath, "100");
}

void TestParlavoxPlugin::cleanup()
{
    // The plug-in goes while the fixture and panel it talks to still exist.
    dropPlugin();
    VeskGuiFixture::closeTransientWindows();
    m_world.reset();
    // Lets queued events run before the panel server is destroyed.
    settle();
    m_panel.reset();
}

bool TestParlavoxPlugin::loadPlugin(const QString &user, const QString &password)
{
    ParlavoxSipConfig config;
    // Fresh ports at every load, since several tests load a plug-in more than once.
    config.sipPort = VeskSipRegistrar::freeUdpPort();
    config.rtpPort = freeRtpPort();
    config.cacheDir = m_files.filePath(QStringLiteral("cache"));
    // Audio in file mode, with the play and record files under the temporary directory.
    config.fileMode = true;
    config.playFile = m_files.filePath(QStringLiteral("said.wav"));
    config.recordFile = m_files.filePath(QStringLiteral("heard.wav"));
    // The plug-in is built with the config and owned by the test until dropPlugin deletes it.
    m_plugin = new Parlavox(config);
    VeskPluginManagerPrivate *manager = VeskPluginManager::getInstance()->d;
    // The manager finds the plug-in by its id, so the entry must exist before prefs are set and
    // load runs.
    manager->pluginsById.insert(m_plugin->getPluginId(), m_plugin);
    QList<VeskField> prefs = m_plugin->getPluginPrefs();
    // Only the username and password fields change; every other pref keeps its default. Tests pass
    // an empty password to reach the missing-credentials path.
    for (VeskField &field : prefs) {
        if (field.getId() == QLatin1String("username"))
            field.setText(user);
        else if (field.getId() == QLatin1String("password"))
            field.setText(password);
    }
    m_plugin->setPluginPrefs(prefs);
    // On failure m_plugin stays set, so cleanup still removes and deletes it.
    if (!m_plugin->load())
        return false;
    // Announces the load the way the manager would, with the plug-in's id, provided services and
    // registered signals.
    manager->emitCoreSignal(QStringLiteral("plugin_loaded"),
                            {VeskArg(m_plugin->getPluginId()), VeskArg(m_plugin->getProvidedServices()),
                             VeskArg(m_plugin->getRegisteredSignals())});
    return true;
}

void TestParlavoxPlugin::dropPlugin()
{
    if (!m_plugin)
        return;
    // Unload only what is loaded; a failed load or an earlier unload leaves loaded false.
    if (m_plugin->loaded)
        m_plugin->unload();
    // Once the manager's private instance is gone there is nothing to detach from, and only the
    // deletion runs.
    if (VeskPluginManagerPrivate *manager = VeskPluginManagerPrivate::instance) {
        // Each signal the plug-in registered is unregistered and the plug-in stops being a
        // receiver, so the manager keeps no pointer to the object about to be deleted.
        for (const QString &signal : vesk_constRange(m_plugin->getRegisteredSignals()))
            manager->signalUnregister(m_plugin, signal);
        manager->removeSignalReceiver(m_plugin);
        manager->pluginsById.remove(m_plugin->getPluginId());
    }
    // Events queued for the plug-in run before it is deleted, and events posted by its destruction
    // run after.
    settle();
    delete m_plugin;
    m_plugin = nullptr;
    settle();
}

bool TestParlavoxPlugin::registered()
{
    // Both conditions must hold at once; qWaitFor keeps processing events between checks for up to
    // callWait.
    return QTest::qWaitFor(
        [this] { return m_plugin->callState() == ParlavoxSip::Connected && m_plugin->sip()->isRegistered(); },
        callWait);
}

QWidget *TestParlavoxPlugin::windowOf(const QString &gui) const
{
    // The terms window belongs to the terms object; every other window belongs to the plug-in
    // itself, and the helper keys its map by that pair.
    VeskGuiEventsReceiver *receiver = m_plugin;
    if (gui == QLatin1String("tos"))
        receiver = m_plugin->terms();
    return m_world->plugin->helper->pluginGuiWindows.value({receiver, gui});
}

void TestParlavoxPlugin::openTerms()
{
    // A wrong password makes the registrar refuse, so the plug-in ends in Error; the panel's "-1"
    // then means not activated, which makes the call window show the terms.
    QVERIFY(loadPlugin(QStringLiteral("alice"), QStringLiteral("wrong")));
    QTRY_COMPARE_WITH_TIMEOUT(m_plugin->callState(), ParlavoxSip::Error, callWait);
    m_panel->answer(VeskParlavoxPanel::activePath, "-1");
    QList<VeskArg> none;
    m_plugin->openCallWindow(none);
    // Failures here return only from this helper, so callers check QTest::currentTestFailed
    // afterwards.
    QTRY_VERIFY(windowOf(QStringLiteral("tos")));
}

void TestParlavoxPlugin::textRules()
{
    // Funds are in hundredths: 1205 gives "12.05 zl", 5 gives "0.05 zl", 0 gives "0.00 zl", and a
    // negative value gives empty text.
    QCOMPARE(parlavoxFundsText(1205), QStringLiteral("12.05 zl"));
    QCOMPARE(parlavoxFundsText(5), QStringLiteral("0.05 zl"));
    QCOMPARE(parlavoxFundsText(0), QStringLiteral("0.00 zl"));
    QCOMPARE(parlavoxFundsText(-1), QString());
    // Credit parsing gives -1 for text that is not a number, for empty text and for a 14-digit
    // value.
    QCOMPARE(parlavoxCredit(QStringLiteral("1205")), 1205);
    QCOMPARE(parlavoxCredit(QStringLiteral("abc")), -1);
    QCOMPARE(parlavoxCredit(QString()), -1);
    QCOMPARE(parlavoxCredit(QStringLiteral("99999999999999")), -1);
    // 3725 s = 1 h 2 min 5 s, shown as "01:02:05" with the codec in parentheses.
    QCOMPARE(parlavoxDurationText(3725, QStringLiteral("GSM")), QStringLiteral("01:02:05 (GSM)"));
    QCOMPARE(parlavoxDurationText(0, QStringLiteral("PCMA")), QStringLiteral("00:00:00 (PCMA)"));
    // The second argument picks the hash key's meaning: '+' when false, '#' when true. Names are
    // case-sensitive and need a character after "button", so "Button7" and "button" give a null
    // character.
    QCOMPARE(parlavoxKeypadKey(QStringLiteral("buttonhash"), false), QLatin1Char('+'));
    QCOMPARE(parlavoxKeypadKey(QStringLiteral("buttonhash"), true), QLatin1Char('#'));
    QCOMPARE(parlavoxKeypadKey(QStringLiteral("buttonstar"), true), QLatin1Char('*'));
    QCOMPARE(parlavoxKeypadKey(QStringLiteral("button7"), false), QLatin1Char('7'));
    QVERIFY(parlavoxKeypadKey(QStringLiteral("Button7"), false).isNull());
    QVERIFY(parlavoxKeypadKey(QStringLiteral("button"), false).isNull());
    // The panel's answers map as: "-1" not activated, "1" active, "0" blocked, "ERR" no such
    // account, anything else unavailable.
    QCOMPARE(parlavoxAccountAnswer(QStringLiteral("-1")), ParlavoxAccountAnswer::NotActivated);
    QCOMPARE(parlavoxAccountAnswer(QStringLiteral("1")), ParlavoxAccountAnswer::Active);
    QCOMPARE(parlavoxAccountAnswer(QStringLiteral("0")), ParlavoxAccountAnswer::Blocked);
    QCOMPARE(parlavoxAccountAnswer(QStringLiteral("ERR")), ParlavoxAccountAnswer::NoSuchAccount);
    QCOMPARE(parlavoxAccountAnswer(QStringLiteral("<html>")), ParlavoxAccountAnswer::Unavailable);
}

void TestParlavoxPlugin::panelUrls_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("expected"); // empty: no request

    // The space in the user name becomes %20, and the & and = of the password become %26 and %3D,
    // so they cannot split the query.
    QTest::newRow("credit") << "https://panel.example" << int(ParlavoxCredit)
                            << "https://panel.example/show_credit.php?user_name=al%20ice&pass=a%26b%3Dc";
    // A trailing slash in the base gives no double slash, and the active check lives under /api/.
    QTest::newRow("active, base with slash") << "https://panel.example:8443/" << int(ParlavoxIsActive)
                                             << "https://panel.example:8443/api/is_active.php?user_name=al%20ice"
                                                "&pass=a%26b%3Dc";
    // The accept request adds verbose=1 and the e-mail, whose + and @ become %2B and %40.
    QTest::newRow("accept") << "https://panel.example" << int(ParlavoxAccept)
                            << "https://panel.example/api/accept.php?verbose=1&user_name=al%20ice&pass=a%26b%3Dc"
                               "&email=me%2Bx%40mail.example%26y%3D1";
    // A plain http base, a base with no host and an unknown kind (7) all yield an empty URL,
    // meaning no request is sent.
    QTest::newRow("plain http") << "http://panel.example" << int(ParlavoxCredit) << QString();
    QTest::newRow("no host") << "https:" << int(ParlavoxCredit) << QString();
    QTest::newRow("unknown kind") << "https://panel.example" << 7 << QString();
}

void TestParlavoxPlugin::panelUrls()
{
    QFETCH(QString, base);
    QFETCH(int, kind);
    QFETCH(QString, expected);
    const QUrl url = parlavoxPanelUrl(QUrl(base), kind, QStringLiteral("al ice"), QStringLiteral("a&b=c"),
                                      QStringLiteral("me+x@mail.example&y=1"));
    // Compared in encoded form, so the exact percent-encoding is checked, not only the decoded
    // values.
    QCOMPARE(QString::fromLatin1(url.toEncoded()), expected);
    if (!expected.isEmpty())
        QCOMPARE(QUrlQuery(url).queryItemValue(QStringLiteral("pass"), QUrl::FullyDecoded), QStringLiteral("a&b=c"));
}

void TestParlavoxPlugin::emptyCredentialsAtLoad()
{
    // With an empty password nothing registers: the state stays Disconnected and the error text
    // carries a link to the plug-in's settings page.
    QVERIFY(loadPlugin(QStringLiteral("alice"), QString()));
    QCOMPARE(m_plugin->callState(), ParlavoxSip::Disconnected);
    QVERIFY(m_plugin->errorText.contains(QStringLiteral("href=\"settingspanel://Parlavox\"")));
    m_plugin->openWindow();
    m_plugin->refreshCallWindow();
    QVERIFY(windowOf(QStringLiteral("main")));
    QCOMPARE(text(QStringLiteral("statuslabel")), QStringLiteral("Disconnected"));
    QCOMPARE(currentPage(), QStringLiteral("Parlavox_main_errorboxframe"));
    auto *errors = part<QTextBrowser>(QStringLiteral("main"), QStringLiteral("errormessagetext"));
    QVERIFY(errors);
    QVERIFY(errors->toHtml().contains(QStringLiteral("settingspanel://Parlavox")));
    // Its link goes to the settings window's handler of its own scheme.
    LinkRecorder links;
    // The recorder takes the settingspanel scheme only while the link is clicked, and is unset
    // before it goes out of scope.
    QDesktopServices::setUrlHandler(QStringLiteral("settingspanel"), &links, "open");
    // Emitting anchorClicked does what a click on the link in the error box does.
    emit errors->anchorClicked(QUrl(QStringLiteral("settingspanel://Parlavox")));
    QDesktopServices::unsetUrlHandler(QStringLiteral("settingspanel"));
    QCOMPARE(links.opened, QList<QUrl>({QUrl(QStringLiteral("settingspanel://Parlavox"))}));
    // Closing the box brings the menu back; the texts stay for the next error.
    click(QStringLiteral("main"), QStringLiteral("errorboxclosebutton"));
    QTRY_COMPARE(currentPage(), QStringLiteral("Parlavox_main_menuframe"));
    QVERIFY(m_plugin->errorDismissed);
    // After 60 appends the text holds 50 line breaks and ends with the newest error, and the error
    // box shows again even though it was dismissed.
    for (int i = 0; i < 60; ++i)
        m_plugin->appendError(QStringLiteral("e%1").arg(i));
    QCOMPARE(m_plugin->errorText.count(QStringLiteral("<br/>")), 50);
    QVERIFY(m_plugin->errorText.endsWith(QStringLiteral("e59<br/>")));
    QCOMPARE(currentPage(), QStringLiteral("Parlavox_main_errorboxframe"));
}

void TestParlavoxPlugin::windowByState()
{
    // With a wrong password the window first shows Disconnected and then Error, with both action
    // buttons disabled in each state.
    QVERIFY(loadPlugin(QStringLiteral("alice"), QStringLiteral("wrong")));
    m_plugin->openWindow();
    m_plugin->refreshCallWindow();
    QCOMPARE(text(QStringLiteral("statuslabel")), QStringLiteral("Disconnected"));
    QVERIFY(!enabled(QStringLiteral("positiveactionbutton")));
    QVERIFY(!enabled(QStringLiteral("negativeactionbutton")));
    QTRY_COMPARE_WITH_TIMEOUT(m_plugin->callState(), ParlavoxSip::Error, callWait);
    QCOMPARE(text(QStringLiteral("statuslabel")), QStringLiteral("Error"));
    QVERIFY(!enabled(QStringLiteral("positiveactionbutton")));
    QVERIFY(!enabled(QStringLiteral("negativeactionbutton")));

    // Only the password changes; setting the prefs makes the loaded plug-in register with it,
    // without a new load.
    QList<VeskField> prefs = m_plugin->getPluginPrefs();
    for (VeskField &field : prefs) {
        if (field.getId() == QLatin1String("password"))
            field.setText(QStringLiteral("secret-one"));
    }
    m_plugin->setPluginPrefs(prefs);
    QVERIFY(registered());
    QTRY_COMPARE(text(QStringLiteral("statuslabel")), QStringLiteral("Connected"));
    QVERIFY(enabled(QStringLiteral("positiveactionbutton")));
    QVERIFY(enabled(QStringLiteral("negativeactionbutton")));
    // The duration label stays empty while no call runs.
    QCOMPARE(text(QStringLiteral("durationlabel")), QString());

    // An incoming call: both buttons, the caller's number.
    QVERIFY(m_bob->dial(QStringLiteral("sip:alice@%1").arg(m_registrar->address())));
    QTRY_COMPARE_WITH_TIMEOUT(m_plugin->callState(), ParlavoxSip::Incoming, callWait);
    QCOMPARE(text(QStringLiteral("statuslabel")), QStringLiteral("Incoming call"));
    QVERIFY(enabled(QStringLiteral("positiveactionbutton")));
    QVERIFY(enabled(QStringLiteral("negativeactionbutton")));
    QCOMPARE(part<QComboBox>(QStringLiteral("main"), QStringLiteral("displaycombo"))->currentText(),
             QStringLiteral("bob"));
    // The positive button answers the incoming call; during the call only the negative button
    // stays enabled.
    click(QStringLiteral("main"), QStringLiteral("positiveactionbutton"));
    QTRY_COMPARE_WITH_TIMEOUT(m_plugin->callState(), ParlavoxSip::InProgress, callWait);
    QCOMPARE(text(QStringLiteral("statuslabel")), QStringLiteral("Call in progress"));
    QVERIFY(!enabled(QStringLiteral("positiveactionbutton")));
    QVERIFY(enabled(QStringLiteral("negativeactionbutton")));
    // The far phone chooses the codec of its own calls.
    QTRY_VERIFY_WITH_TIMEOUT(QRegularExpression(QStringLiteral("^00:00:0[1-9] \\((GSM|PCMA|PCMU)\\)$"))
                                 .match(text(QStringLiteral("durationlabel")))
                                 .hasMatch(),
                             5000);
    // During a call the negative button hangs up, back to Connected.
    click(QStringLiteral("main"), QStringLiteral("negativeactionbutton"));
    QTRY_COMPARE_WITH_TIMEOUT(m_plugin->callState(), ParlavoxSip::Connected, callWait);
    QCOMPARE(text(QStringLiteral("statuslabel")), QStringLiteral("Connected"));
}

void TestParlavoxPlugin::keypadVolumesAndCall()
{
    QVERIFY(loadPlugin(QStringLiteral("alice"), QStringLiteral("secret-one")));
    QVERIFY(registered());
    QList<VeskArg> none;
    m_plugin->openCallWindow(none);
    QVERIFY(windowOf(QStringLiteral("main")));
    auto *number = part<QComboBox>(QStringLiteral("main"), QStringLiteral("displaycombo"));
    QVERIFY(number);

    // Idle: "hash" is "+"; the negative button empties the number without touching a call.
    click(QStringLiteral("main"), QStringLiteral("buttonhash"));
    click(QStringLiteral("main"), QStringLiteral("button4"));
    click(QStringLiteral("main"), QStringLiteral("buttonstar"));
    QTRY_COMPARE(m_plugin->number, QStringLiteral("+4*"));
    QCOMPARE(number->currentText(), QStringLiteral("+4*"));
    click(QStringLiteral("main"), QStringLiteral("negativeactionbutton"));
    QTRY_COMPARE(m_plugin->number, QString());
    QCOMPARE(m_plugin->callState(), ParlavoxSip::Connected);

    // Volumes arrive as percentages and are kept within 0 to 1: 150 gives 1.0, -5 gives 0.0 and 50
    // gives 0.5.
    m_plugin->guiValueChanged(QStringLiteral("main"), QStringLiteral("VolumeControlmicvolume"), VeskArg(150));
    QCOMPARE(m_plugin->sip()->micLevel(), 1.0);
    m_plugin->guiValueChanged(QStringLiteral("main"), QStringLiteral("VolumeControlsoundvolume"), VeskArg(-5));
    QCOMPARE(m_plugin->sip()->soundLevel(), 0.0);
    m_plugin->guiValueChanged(QStringLiteral("main"), QStringLiteral("VolumeControlsoundvolume"), VeskArg(50));
    QCOMPARE(m_plugin->sip()->soundLevel(), 0.5);

    // A call: "hash" is "#" and goes out as a digit.
    m_plugin->guiValueChanged(QStringLiteral("main"), QStringLiteral("displaycombo"), VeskArg(QStringLiteral("bob")));
    click(QStringLiteral("main"), QStringLiteral("positiveactionbutton"));
    QTRY_COMPARE_WITH_TIMEOUT(m_plugin->callState(), ParlavoxSip::InProgress, callWait);
    // Digits are sent only after the far phone reports the call established, so none are lost.
    QTRY_VERIFY_WITH_TIMEOUT(m_bob->eventCount(QStringLiteral("CALL_ESTABLISHED")) > 0, callWait);
    // The far phone's digit log may already hold digits, so only those after this point are
    // compared.
    const QString digitsBefore = m_bob->dtmf();
    click(QStringLiteral("main"), QStringLiteral("buttonhash"));
    click(QStringLiteral("main"), QStringLiteral("button5"));
    // During a call the keys still extend the number ("bob#5") and go out as DTMF, with hash now
    // meaning '#'.
    QTRY_COMPARE(m_plugin->number, QStringLiteral("bob#5"));
    QTRY_COMPARE_WITH_TIMEOUT(m_bob->dtmf().mid(digitsBefore.size()), QStringLiteral("#5"), callWait);
    // mid(8) skips the "hh:mm:ss" part, leaving the codec of the plug-in's own call, GSM.
    QTRY_COMPARE_WITH_TIMEOUT(text(QStringLiteral("durationlabel")).mid(8), QStringLiteral(" (GSM)"), 5000);
    click(QStringLiteral("main"), QStringLiteral("negativeactionbutton"));
    QTRY_COMPARE_WITH_TIMEOUT(m_plugin->callState(), ParlavoxSip::Connected, callWait);
}

void TestParlavoxPlugin::rosterEntries()
{
    QVERIFY(loadPlugin(QStringLiteral("alice"), QStringLiteral("secret-one")));
    QVERIFY(registered());
    VeskAccountConnection *account = m_world->accounts().add(QStringLiteral("me@host"));
    VeskRoster *roster = VeskRoster::getInstance();
    VeskBuddyContact contact =
        roster->addContact(account, QStringLiteral("c1"), QStringLiteral("C1"),
                           m_world->accounts().protocol().createPresenceWithFlag(VeskPresence::Unavailable, QString()),
                           QStringLiteral("G"), QString(), VeskSubscriptionType());
    contact.setFieldValues({VeskField::lineEdit(QString(), QStringLiteral("phone"), QStringLiteral("555")),
                            VeskField::lineEdit(QString(), QStringLiteral("phone"), QStringLiteral("b\u202Eob\n"))});
    // A custom roster item whose phone value is "bob".
    const VeskBuddyCustom custom = roster->addCustom(
        QStringLiteral("Bob's phone"), QStringLiteral("G"), QStringLiteral("phone"), QStringLiteral("Test"),
        {{QStringLiteral("phone"), VeskArg(QStringLiteral("bob"))}}, QString(), QString(), QString());
    QVERIFY(custom.isValid());
    const VeskBuddyContact plain =
        roster->addContact(account, QStringLiteral("c2"), QStringLiteral("C2"),
                           m_world->accounts().protocol().createPresenceWithFlag(VeskPresence::Unavailable, QString()),
                           QStringLiteral("G"), QString(), VeskSubscriptionType());

    // Builds a two-action menu for the buddy and lets the plug-in add to it, passing the menu's
    // address and two zeros under the GUI plug-in's name; the caller owns the returned menu.
    const auto menuFor = [this](const QString &id, const VeskBuddy &buddy) {
        auto menu = std::make_unique<VeskContextMenu>(id, QString(), QString(), QList<VeskArg> {VeskArg(buddy)});
        menu->addAction(QStringLiteral("first"), QString(), VeskPluginAction(), {});
        menu->addAction(QStringLiteral("second"), QString(), VeskPluginAction(), {});
        QList<VeskArg> args {VeskArg(static_cast<void *>(menu.get())), VeskArg(0), VeskArg(0)};
        m_plugin->contextMenuRequested(QStringLiteral("__VeskPluginGui"), args);
        return menu;
    };
    // The last "phone" field counts, as one line without control or direction marks.
    auto contactMenu = menuFor(QStringLiteral("roster_contact_items"), contact);
    // The plug-in's entry lands at index 1, between the two existing actions.
    QCOMPARE(contactMenu->actionsCount(), 3);
    VeskAction *entry = contactMenu->actionList().at(1);
    QCOMPARE(entry->getLabel(), QStringLiteral("Call with Parlavox"));
    QCOMPARE(entry->getActionData().value(0).toString(), QStringLiteral("bob\uFFFD"));
    // A contact without a phone field gets no entry, and neither does a contact shown under the
    // custom items' menu id.
    QCOMPARE(menuFor(QStringLiteral("roster_contact_items"), plain)->actionsCount(), 2);
    QCOMPARE(menuFor(QStringLiteral("roster_custom_items"), contact)->actionsCount(), 2);

    auto customMenu = menuFor(QStringLiteral("roster_custom_items"), custom);
    QCOMPARE(customMenu->actionsCount(), 3);
    entry = customMenu->actionList().at(1);
    QCOMPARE(entry->getLabel(), QStringLiteral("Call with Parlavox"));
    QList<VeskArg> data = entry->getActionData();
    // Running the action opens the call window with the custom item's number, which the call then
    // dials.
    entry->getPluginAction()(data);
    QVERIFY(windowOf(QStringLiteral("main")));
    QCOMPARE(part<QComboBox>(QStringLiteral("main"), QStringLiteral("displaycombo"))->currentText(),
             QStringLiteral("bob"));
    click(QStringLiteral("main"), QStringLiteral("positiveactionbutton"));
    QTRY_COMPARE_WITH_TIMEOUT(m_plugin->callState(), ParlavoxSip::InProgress, callWait);
    // Hangs up from the SIP layer directly, not through the window.
    m_plugin->sip()->hangUpAll();
    QTRY_COMPARE_WITH_TIMEOUT(m_plugin->callState(), ParlavoxSip::Connected, callWait);
}

void TestParlavoxPlugin::accountsList()
{
    // No home-network account: the list stays empty and the typed credentials stay.
    QVERIFY(loadPlugin(QStringLiteral("alice"), QStringLiteral("secret-one")));
    // With no home-network accounts the account list has no ids.
    QCOMPARE(m_plugin->getPluginPref(QStringLiteral("accountname")).getComboBoxIds(), QStringList());
    dropPlugin();

    VeskTestAccounts &home = m_world->accounts(QStringLiteral("vesknet"));
    VeskAccountConnection *first = home.add(QStringLiteral("1001"), QStringLiteral("p&w=1"));
    VeskAccountConnection *second = home.add(QStringLiteral("1002"), QStringLiteral("other"));
    first->setAlias(QStringLiteral("Home"));
    second->setAlias(QStringLiteral("Work"));
    QVERIFY(loadPlugin(QStringLiteral("alice"), QStringLiteral("secret-one")));
    VeskField field = m_plugin->getPluginPref(QStringLiteral("accountname"));
    QStringList ids = field.getComboBoxIds();
    QStringList labels = field.getComboBoxLabels();
    // Two accounts plus "__0", labelled "Other account", last and selected, which keeps the typed
    // user name.
    QCOMPARE(ids.size(), 3);
    QCOMPARE(ids.last(), QStringLiteral("__0"));
    QCOMPARE(labels.last(), QStringLiteral("Other account"));
    // The order of the two accounts is not checked, so their labels are compared as a set.
    QCOMPARE(QSet<QString>(labels.begin(), labels.end() - 1), (QSet<QString> {"Home", "Work"}));
    QCOMPARE(field.getSelectedId(), QStringLiteral("__0"));
    QCOMPARE(m_plugin->userName, QStringLiteral("alice"));

    // Choosing an account lends its id and password, to every request sent from then on.
    QTRY_VERIFY(m_plugin->findChildren<ParlavoxHTTPSRequester *>().isEmpty());
    const int before = m_panel->count(VeskParlavoxPanel::creditPath);
    QList<VeskField> prefs = m_plugin->getPluginPrefs();
    for (VeskField &pref : prefs) {
        if (pref.getId() == QLatin1String("accountname"))
            QVERIFY(VeskArg::setFieldValue(pref, VeskArg(QStringLiteral("1001"))));
    }
    m_plugin->setPluginPrefs(prefs);
    QCOMPARE(m_plugin->userName, QStringLiteral("1001"));
    QCOMPARE(m_plugin->password, QStringLiteral("p&w=1"));
    QCOMPARE(m_plugin->getPluginPref(QStringLiteral("username")).getText(), QStringLiteral("1001"));
    m_plugin->accountChecker()->make_request();
    QTRY_VERIFY(m_panel->count(VeskParlavoxPanel::creditPath) > before);
    QTRY_VERIFY(m_plugin->findChildren<ParlavoxHTTPSRequester *>().isEmpty());
    // Every credit query after the baseline carries the account's credentials, with & and = of the
    // password encoded.
    const QList<QByteArray> sent = m_panel->rawQueries(VeskParlavoxPanel::creditPath).mid(before);
    for (const QByteArray &query : sent)
        QCOMPARE(query, QByteArray("user_name=1001&pass=p%26w%3D1"));
}

void TestParlavoxPlugin::balance_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    // Besides "<unchanged>", an empty value means the label is cleared.
    QTest::addColumn<QString>("funds"); // "<unchanged>": no change
    QTest::addColumn<bool>("shown");

    QTest::newRow("1205") << QByteArray("1205") << 200 << "12.05 zl" << true;
    QTest::newRow("5") << QByteArray("5") << 200 << "0.05 zl" << true;
    // A body that is not a number clears the funds and hides the state and pay labels.
    QTest::newRow("abc") << QByteArray("abc") << 200 << "" << false;
    // A 500 status and a 70 KiB body both leave the funds at "1.00 zl" with the labels shown.
    QTest::newRow("server error") << QByteArray() << 500 << "<unchanged>" << true;
    QTest::newRow("too long") << QByteArray(70 * 1024, '1') << 200 << "<unchanged>" << true;
}

void TestParlavoxPlugin::balance()
{
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QString, funds);
    QFETCH(bool, shown);

    QVERIFY(loadPlugin(QStringLiteral("alice"), QStringLiteral("secret-one")));
    QVERIFY(registered());
    QList<VeskArg> none;
    m_plugin->openCallWindow(none);
    // The default answer "100" shows as "1.00 zl" once the first request ends.
    QTRY_COMPARE(text(QStringLiteral("accountfundslabel")), QStringLiteral("1.00 zl"));
    // The startup request must be over before counting, or its answer could overwrite this row's
    // result.
    QTRY_VERIFY(m_plugin->findChildren<ParlavoxHTTPSRequester *>().isEmpty());
    const int before = m_panel->count(VeskParlavoxPanel::creditPath);
    if (status == 200)
        m_panel->answer(VeskParlavoxPanel::creditPath, body);
    else
        m_panel->fail(VeskParlavoxPanel::creditPath, status);
    // Counts the plug-in's destruction; handling any answer must leave the object in place.
    QSignalSpy released(m_plugin, &QObject::destroyed); // never: the plug-in stays
    m_plugin->accountChecker()->make_request();
    QTRY_VERIFY(m_panel->count(VeskParlavoxPanel::creditPath) > before);
    // Every requester goes, whatever the answer.
    QTRY_VERIFY(m_plugin->findChildren<ParlavoxHTTPSRequester *>().isEmpty());
    QCOMPARE(text(QStringLiteral("accountfundslabel")), funds == QLatin1String("<unchanged>") ? "1.00 zl" : funds);
    // Visibility is read through isHidden, which the window's own visibility does not affect.
    QCOMPARE(!part(QStringLiteral("main"), QStringLiteral("accountstatelabel"))->isHidden(), shown);
    QCOMPARE(!part(QStringLiteral("main"), QStringLiteral("accountpayhyperlinklabel"))->isHidden(), shown);
    QCOMPARE(m_panel->queries(VeskParlavoxPanel::creditPath).constLast().queryItemValue(QStringLiteral("user_name")),
             QStringLiteral("alice"));
    QCOMPARE(released.count(), 0);
}

void TestParlavoxPlugin::accountStateAnswers_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("active");

    // Each row gives the panel's answer, the box text expected and whether the plug-in then counts
    // the account as active.
    QTest::newRow("1") << QByteArray("1")
                       << "Sorry but the service is currently unavailable, please check your network connection."
                       << true;
    QTest::newRow("0") << QByteArray("0")
                       << "Sorry. Your Parlavox account has ben blocked, please contact Parlavox staff." << false;
    QTest::newRow("ERR") << QByteArray("ERR") << "Account you provided in settings page, does not exist." << false;
    QTest::newRow("other") << QByteArray("maintenance")
                           << "Sorry but the service is currently unavailable, please check your network connection."
                           << false;
}

void TestParlavoxPlugin::accountStateAnswers()
{
    QFETCH(QByteArray, answer);
    QFETCH(QString, message);
    QFETCH(bool, active);

    // Presses Ok on the first box; any box beyond the queue counts as unexpected.
    VeskScriptedModals modals;
    modals.enqueue(VeskScriptedModals::press(QMessageBox::Ok));
    // An empty password leaves the plug-in unregistered, so opening the call window asks the panel
    // about the account.
    QVERIFY(loadPlugin(QStringLiteral("alice"), QString()));
    m_panel->answer(VeskParlavoxPanel::activePath, answer);
    QList<VeskArg> none;
    m_plugin->openCallWindow(none);
    QTRY_COMPARE(modals.seen.size(), 1);
    QCOMPARE(modals.seen.at(0).title, QStringLiteral("Sorry."));
    QCOMPARE(modals.seen.at(0).text, message);
    QCOMPARE(m_plugin->accountActive, active);
    QCOMPARE(modals.unexpected, 0);
    // Once active, the button asks no more; otherwise it asks again.
    m_plugin->openCallWindow(none);
    if (active) {
        settle();
        // A fixed pause after settle gives a stray request time to reach the panel before the
        // count is checked.
        QTest::qWait(50); // nothing to wait for: no request may go out
        QCOMPARE(m_panel->count(VeskParlavoxPanel::activePath), 1);
    } else {
        // An inactive account makes the second open send a second request.
        QTRY_COMPARE(m_panel->count(VeskParlavoxPanel::activePath), 2);
    }
}

void TestParlavoxPlugin::activation()
{
    VeskScriptedModals modals;
    openTerms();
    // openTerms' checks return only from the helper, so a failure there must stop this test here.
    if (QTest::currentTestFailed())
        return;
    QWidget *terms = windowOf(QStringLiteral("tos"));
    auto *license = part<QTextEdit>(QStringLiteral("tos"), QStringLiteral("license"));
    QVERIFY(license);
    QVERIFY(license->toPlainText().startsWith(QStringLiteral("Parlavox Terms of Service")));
    // "-1" again while the window is open leaves it as it is.
    QList<VeskArg> none;
    // A second "-1" while the terms are open sends a request but keeps the same window and shows
    // no box.
    m_plugin->openCallWindow(none);
    QTRY_COMPARE(m_panel->count(VeskParlavoxPanel::activePath), 2);
    settle();
    QCOMPARE(windowOf(QStringLiteral("tos")), terms);
    QCOMPARE(modals.seen.size(), 0);

    // The panel fails: the user is told why, the window stays.
    m_panel->fail(VeskParlavoxPanel::acceptPath, 500);
    modals.enqueue(VeskScriptedModals::press(QMessageBox::Ok));
    click(QStringLiteral("tos"), QStringLiteral("acceptbutton"));
    QTRY_COMPARE(modals.seen.size(), 1);
    QCOMPARE(modals.seen.at(0).text,
             QStringLiteral("The Parlavox service could not be reached: its server answered with error 500."));
    QCOMPARE(windowOf(QStringLiteral("tos")), terms);

    // "ERR": a box, the window stays. The empty e-mail became the fallback address.
    m_panel->answer(VeskParlavoxPanel::acceptPath, "ERR");
    modals.enqueue(VeskScriptedModals::press(QMessageBox::Ok));
    click(QStringLiteral("tos"), QStringLiteral("acceptbutton"));
    QTRY_COMPARE(modals.seen.size(), 2);
    QCOMPARE(modals.seen.at(1).text,
             QStringLiteral("Account activation failed, server returned Error, please contact our tech support."));
    QCOMPARE(m_panel->queries(VeskParlavoxPanel::acceptPath)
                 .constLast()
                 .queryItemValue(QStringLiteral("email"), QUrl::FullyDecoded),
             QStringLiteral("alice@vesk.example"));
    QCOMPARE(windowOf(QStringLiteral("tos")), terms);

    // "OK": the account registers again and the call window opens.
    // The user mended the password meanwhile; the acceptance registers with it.
    m_plugin->password = QStringLiteral("secret-one");
    m_panel->answer(VeskParlavoxPanel::acceptPath, "OK");
    modals.enqueue(VeskScriptedModals::press(QMessageBox::Ok));
    // The e-mail typed in the terms window goes out with & and @ encoded, as the raw query below
    // shows.
    m_plugin->terms()->guiValueChanged(QStringLiteral("tos"), QStringLiteral("email"),
                                       VeskArg(QStringLiteral("me&x@mail.example")));
    click(QStringLiteral("tos"), QStringLiteral("acceptbutton"));
    QTRY_COMPARE(modals.seen.size(), 3);
    QCOMPARE(modals.seen.at(2).title, QStringLiteral("Success."));
    QCOMPARE(m_panel->rawQueries(VeskParlavoxPanel::acceptPath).constLast(),
             QByteArray("verbose=1&user_name=alice&pass=secret-one&email=me%26x%40mail.example"));
    QVERIFY(m_plugin->accountActive);
    // After "OK" the terms window closes, the account registers and the call window opens.
    QTRY_VERIFY(!windowOf(QStringLiteral("tos")));
    QVERIFY(registered());
    QTRY_VERIFY(windowOf(QStringLiteral("main")));
    QCOMPARE(modals.unexpected, 0);
}

void TestParlavoxPlugin::unreachablePanelTellsWhy_data()
{
    // "refusing port", "by address", "plain http" and "panel" select the address variants built in
    // the test.
    QTest::addColumn<QString>("where"); // how the panel's address is given
    QTest::addColumn<VeskHttpStub::Answer>("answer");
    QTest::addColumn<QString>("reason");

    const QString unreachable = QStringLiteral("The Parlavox service could not be reached");
    QTest::newRow("refused connection") << "refusing port" << VeskHttpStub::Answer::ok("1")
                                        << unreachable + ", please check your network connection.";
    // The kit's certificate names "localhost" only: the address fails the check.
    QTest::newRow("certificate") << "by address" << VeskHttpStub::Answer::ok("1")
                                 << unreachable + ": its server's certificate was not accepted.";
    QTest::newRow("error status") << "panel" << VeskHttpStub::Answer::error(503)
                                  << unreachable + ": its server answered with error 503.";
    // A redirect is reported as an error status (302) instead of being followed.
    QTest::newRow("redirect") << "panel" << VeskHttpStub::Answer::redirect(QUrl(QStringLiteral("https://localhost/")))
                              << unreachable + ": its server answered with error 302.";
    QTest::newRow("answer too long") << "panel" << VeskHttpStub::Answer::ok(QByteArray(70 * 1024, '1'))
                                     << unreachable + ": its server's answer could not be read.";
    // A server that never answers is reported after the 30-second time-out.
    QTest::newRow("silent server") << "panel" << VeskHttpStub::Answer::none()
                                   << unreachable + ": its server did not answer within 30 seconds.";
    QTest::newRow("plain http") << "plain http" << VeskHttpStub::Answer::ok("1")
                                << unreachable + ": its address in the settings is not valid.";
}

// The plug-in's button asks the panel whether the account is active: when no answer can come,
// the user is told why, and nothing else changes.
void TestParlavoxPlugin::unreachablePanelTellsWhy()
{
    QFETCH(QString, where);
    QFETCH(VeskHttpStub::Answer, answer);
    QFETCH(QString, reason);

    QUrl base = m_panel->base();
    if (where == QLatin1String("refusing port") || where == QLatin1String("by address"))
        base.setHost(QStringLiteral("127.0.0.1"));
    if (where == QLatin1String("refusing port"))
        base.setPort(vesk_refusingPort());
    else if (where == QLatin1String("plain http"))
        base.setScheme(QStringLiteral("http"));
    VeskSettingsManager::getInstance()->writeGlobalSetting(
        VeskField::lineEdit(QString(), QStringLiteral("parlavox_panel_url"), base.toString()));
    // Queues the row's answer for the next active check.
    m_panel->stub().queue(VeskParlavoxPanel::activePath, answer);
    VeskScriptedModals modals;
    modals.enqueue(VeskScriptedModals::press(QMessageBox::Ok));
    QVERIFY(loadPlugin(QStringLiteral("alice"), QString()));
    // The time-out cut to a few seconds: the server says nothing, however busy the machine.
    const double factor = VeskTimeScale::factor();
    // The guard puts the time factor back whichever way the function is left, including failed
    // checks.
    const auto restore = qScopeGuard([factor] { VeskTimeScale::setFactor(factor); });
    // Only the silent row scales time, so the other rows keep the real transfer time-out.
    if (answer.silent)
        VeskTimeScale::setFactor(0.1);
    QList<VeskArg> none;
    m_plugin->openCallWindow(none);
    // Up to 30 s for the single box.
    QTRY_COMPARE_WITH_TIMEOUT(modals.seen.size(), 1, 30000);
    QCOMPARE(modals.seen.at(0).title, QStringLiteral("Sorry."));
    QCOMPARE(modals.seen.at(0).text, reason);
    QTRY_VERIFY(m_plugin->findChildren<ParlavoxHTTPSRequester *>().isEmpty());
    // After the requester is gone and events settle, still one box: no second report for the same
    // request.
    settle();
    QCOMPARE(modals.seen.size(), 1);
    QCOMPARE(modals.unexpected, 0);
    // A failed check neither opens the terms nor marks the account active.
    QVERIFY(!windowOf(QStringLiteral("tos")));
    QVERIFY(!m_plugin->accountActive);
}

void TestParlavoxPlugin::unloadDuringCallWithTermsOpen()
{
    QVERIFY(loadPlugin(QStringLiteral("alice"), QStringLiteral("secret-one")));
    QVERIFY(registered());
    // The terms window is shown directly, so it is open when the plug-in unloads.
    m_plugin->terms()->show();
    QVERIFY(windowOf(QStringLiteral("tos")));
    // The number is set directly, and the positive button dials it.
    m_plugin->number = QStringLiteral("bob");
    QList<VeskArg> none;
    m_plugin->openCallWindow(none);
    click(QStringLiteral("main"), QStringLiteral("positiveactionbutton"));
    QTRY_COMPARE_WITH_TIMEOUT(m_plugin->callState(), ParlavoxSip::InProgress, callWait);
    const int closedBefore = m_bob->eventCount(QStringLiteral("CALL_CLOSED"));
    // A balance request on its way when the plug-in goes.
    m_plugin->accountChecker()->make_request();
    // Unload ends the call (the far phone logs CALL_CLOSED), drops the SIP layer, leaves no
    // requester and no visible window whose name starts with "Parlavox_".
    m_plugin->unload();
    QVERIFY(!m_plugin->loaded);
    QVERIFY(!m_plugin->sip());
    QTRY_VERIFY_WITH_TIMEOUT(m_bob->eventCount(QStringLiteral("CALL_CLOSED")) > closedBefore, callWait);
    settle();
    QVERIFY(m_plugin->findChildren<ParlavoxHTTPSRequester *>().isEmpty());
    for (QWidget *widget : vesk_constRange(QApplication::topLevelWidgets()))
        QTRY_VERIFY(!widget->objectName().startsWith(QLatin1String("Parlavox_")) || !widget->isVisible());
}

void TestParlavoxPlugin::mainWindowButton()
{
    // The main window is loaded before the plug-in, so the button has to appear after the load.
    std::unique_ptr<VeskMainWindowPrivate> window(loadMainWindow(*m_world));
    QVERIFY(window);
    QVERIFY(loadPlugin(QStringLiteral("alice"), QStringLiteral("secret-one")));
    QVERIFY(registered());
    const QString name = QStringLiteral("MainWindow_ParlavoxButton");
    auto *button = window->findChild<QToolButton *>(name);
    QVERIFY(button);
    // The button, not the load, opens the call window.
    QVERIFY(!windowOf(QStringLiteral("main")));
    button->click();
    QTRY_VERIFY(windowOf(QStringLiteral("main")) && windowOf(QStringLiteral("main"))->isVisible());

    // The preference takes the button away and brings it back.
    auto showIcon = [this](bool shown) {
        QList<VeskField> prefs = m_plugin->getPluginPrefs();
        for (VeskField &field : prefs) {
            if (field.getId() == QLatin1String("show_icon"))
                field.setChecked(shown);
        }
        m_plugin->setPluginPrefs(prefs);
    };
    showIcon(false);
    QTRY_VERIFY(!window->findChild<QToolButton *>(name));
    showIcon(true);
    QTRY_VERIFY(window->findChild<QToolButton *>(name));

    // Unloaded, the plug-in leaves no button behind.
    dropPlugin();
    QTRY_VERIFY(!window->findChild<QToolButton *>(name));
}

// The terms read in Polish, as a formatted page whose paragraphs wrap at the window's width.
void TestParlavoxPlugin::termsInPolish()
{
    const VeskPolishCatalogue polish;
    QVERIFY(polish.isLoaded());
    VeskScriptedModals modals;
    openTerms();
    if (QTest::currentTestFailed())
        return;
    // The license widget is read through its "plainText" property, split at line breaks with empty
    // lines skipped and each line trimmed, so each paragraph must be one line.
    QWidget *terms = part(QStringLiteral("tos"), QStringLiteral("license"));
    QVERIFY(terms);
    // One line a paragraph: a line broken inside a sentence would show as a stub at any width.
    QStringList paragraphs;
    for (const QString &line :
         vesk_constRange(terms->property("plainText").toString().split(QLatin1Char('\n'), Qt::SkipEmptyParts)))
        paragraphs << line.trimmed();
    QCOMPARE(paragraphs,
             QStringList({QStringLiteral("Regulamin usługi Parlavox"),
                          QStringLiteral("Regulamin usługi telefonicznej Parlavox publikuje sama usługa. Ten tekst "
                                         "jedynie go zastępuje: przed akceptacją przeczytaj aktualny regulamin na "
                                         "stronie internetowej usługi.")}));
    // Reject closes the terms window without a box.
    click(QStringLiteral("tos"), QStringLiteral("rejectbutton"));
    QTRY_VERIFY(!windowOf(QStringLiteral("tos")));
    QCOMPARE(modals.unexpected, 0);
}

// The built-in Polish catalogue holds both tables' texts under the context and comments
// the plug-in asks with; the credentials message keeps its link.
void TestParlavoxPlugin::polishCatalogue()
{
    const VeskPolishCatalogue polish;
    QVERIFY(polish.isLoaded());

    VeskScriptedModals modals;
    modals.enqueue(VeskScriptedModals::press(QMessageBox::Ok));
    // With an empty password the Polish error text keeps the settings link.
    QVERIFY(loadPlugin(QStringLiteral("alice"), QString()));
    QVERIFY(m_plugin->errorText.contains(
        QStringLiteral("Ustaw swoje dane konta w <a href=\"settingspanel://Parlavox\">panelu ustawień</a>.")));
    m_plugin->openWindow();
    m_plugin->refreshCallWindow();
    QCOMPARE(text(QStringLiteral("statuslabel")), QStringLiteral("Rozłączono"));
    // The panel's table: a blocked account's box.
    m_panel->answer(VeskParlavoxPanel::activePath, "0");
    QList<VeskArg> none;
    m_plugin->openCallWindow(none);
    QTRY_COMPARE(modals.seen.size(), 1);
    QCOMPARE(modals.seen.at(0).title, QStringLiteral("Przepraszamy."));
    QCOMPARE(modals.seen.at(0).text,
             QStringLiteral("Przepraszamy. Twoje konto Parlavoxu zostało zablokowane, proszę "
                            "skontaktować się z obsługą Parlavoxu."));
    // The panel out of reach: why, in Polish.
    m_panel->fail(VeskParlavoxPanel::activePath, 503);
    modals.enqueue(VeskScriptedModals::press(QMessageBox::Ok));
    m_plugin->openCallWindow(none);
    QTRY_COMPARE(modals.seen.size(), 2);
    QCOMPARE(modals.seen.at(1).text,
             QStringLiteral("Nie udało się połączyć z usługą Parlavox: jej serwer odpowiedział błędem 503."));
    // Reloaded with the right password, the registered state is shown in Polish.
    dropPlugin();

    // Registered: the window's state in Polish.
    QVERIFY(loadPlugin(QStringLiteral("alice"), QStringLiteral("secret-one")));
    QVERIFY(registered());
    m_plugin->openWindow();
    m_plugin->refreshCallWindow();
    QCOMPARE(text(QStringLiteral("statuslabel")), QStringLiteral("Połączono z usługą"));
    QCOMPARE(modals.unexpected, 0);
}

// Creates the application object and runs the test slots in declaration order.
QTEST_MAIN(TestParlavoxPlugin)
#include "tst_parlavoxplugin.moc"
