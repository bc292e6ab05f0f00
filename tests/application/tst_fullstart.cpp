#include "veskapplication.h"
#include "veskdataroot.h"
#include "veskfield.h"
#include "veskguiplugin.h"
#include "veskmainwindowprivate.h"
#include "veskprofilemanager.h"
#include "veskprofilemanager_p.h"
#include "veskscriptedmodals.h"
#include "vesksettingsmanager.h"
#include "vesksettingsmanager_p.h"
#include "veskupnp.h"

#include <QSplashScreen>
#include <QtTest>

namespace {
VeskApplication *app()
{
    return VeskApplication::instance();
}

// Every text a splash screen of the application shows, from the moment it is shown.
class SplashTexts : public QObject
{
public:
    SplashTexts() { qApp->installEventFilter(this); }
    ~SplashTexts() override { qApp->removeEventFilter(this); }

    QStringList texts;
    int splashes = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *screen = qobject_cast<QSplashScreen *>(watched);
        if (screen && event->type() == QEvent::Show && !screen->property("vesk_watched").toBool()) {
            screen->setProperty("vesk_watched", true);
            ++splashes;
            connect(screen, &QSplashScreen::messageChanged, this, [this](const QString &text) { texts << text; });
        }
        return false;
    }
};

QString translated(const char *text)
{
    return QCoreApplication::translate("translation", text, "nc");
}
} // namespace

// The whole start-up sequence and the shutdown in one process, as the program runs them,
// with the main window's Designer plug-in beside the test.
class TestFullStart : public QObject
{
    Q_OBJECT

private slots:
    void serverOverride_data();
    void serverOverride();
    void defaultProfileStartsAndShutsDown_data();
    void defaultProfileStartsAndShutsDown();
};

void TestFullStart::serverOverride_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::newRow("none") << QStringList {"vesk7"} << QString() << -1;
    QTest::newRow("both") << QStringList {"vesk7", "-veskserver", "h.example", "-veskport", "5223"} << "h.example"
                          << 5223;
    QTest::newRow("server last, no value") << QStringList {"vesk7", "-veskserver"} << QString() << -1;
    QTest::newRow("port no number") << QStringList {"vesk7", "-veskport", "x"} << QString() << -1;
    QTest::newRow("port 0") << QStringList {"vesk7", "-veskport", "0"} << QString() << -1;
    QTest::newRow("port too large") << QStringList {"vesk7", "-veskport", "65536"} << QString() << -1;
    QTest::newRow("highest port") << QStringList {"vesk7", "-veskport", "65535"} << QString() << 65535;
}

void TestFullStart::serverOverride()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, host);
    QFETCH(int, port);
    QString named = QStringLiteral("unset");
    QCOMPARE(VeskApplication::serverOverride(arguments, &named), port);
    QCOMPARE(named, host);
    QCOMPARE(named.isNull(), host.isNull());
}

void TestFullStart::defaultProfileStartsAndShutsDown_data()
{
    QTest::addColumn<bool>("splash");
    QTest::newRow("splash screen") << true;
    QTest::newRow("no splash screen") << false;
}

void TestFullStart::defaultProfileStartsAndShutsDown()
{
    QFETCH(bool, splash);
    QTemporaryDir root;
    const QByteArray savedAppData = qgetenv("APPDATA");
    qputenv("APPDATA", QFile::encodeName(root.path()));
    // A default profile without password, made before the start as an earlier run would.
    VeskProfileManager *profiles = VeskProfileManager::getInstance();
    profiles->addProfile(QStringLiteral("ala"));
    profiles->setProfileDefault(QStringLiteral("ala"), true);
    profiles->loadProfile(QStringLiteral("ala"));
    VeskSettingsManagerPrivate::getInstance()->writeGlobalSetting(
        VeskField::checkBox(QString(), QStringLiteral("show_splash_screen"), splash));
    profiles->unloadCurrentProfile();
    delete VeskProfileManagerPrivate::instance;
    delete VeskSettingsManagerPrivate::settingsMgrInstance;
    VeskUpnp::setRouterDescriptionUrl(QStringLiteral("http://127.0.0.1:9/"));

    VeskScriptedModals modals;
    SplashTexts shown;
    QVERIFY(app()->initApp());
    // No window asked: the default profile opened directly.
    QCOMPARE(modals.seen.size(), 0);
    QCOMPARE(VeskProfileManager::getInstance()->getCurrentProfile(), QStringLiteral("ala"));
    QVERIFY(qobject_cast<VeskMainWindowPrivate *>(app()->mainWindowWidget()));
    QVERIFY(VeskGuiPlugin::instance);
    // "app_initialized" reached the GUI plug-in.
    QVERIFY(VeskGuiPlugin::instance->guiReady);
    // The new profile got its defaults.
    QVERIFY(
        QFile::exists(VeskSettingsManager::getInstance()->getSettingsDir() + QStringLiteral("/roster_filters/online")));
    QVERIFY(!VeskSettingsManager::getInstance()->getDownloadDir().isEmpty());

    // The splash screen, when wanted, tells the steps in their order.
    QCOMPARE(shown.splashes, splash ? 1 : 0);
    QStringList steps = shown.texts;
    steps.removeAll(QString());
    const QStringList expected {translated("Loading settings"),         translated("Loading archive"),
                                translated("Loading chat manager"),     translated("Loading account manager"),
                                translated("Loading roster"),           translated("Loading pubdir search"),
                                translated("Loading main window"),      translated("Loading gui plugin"),
                                translated("Loading VeskNet protocol"), translated("Loading plugins")};
    QCOMPARE(steps, splash ? expected : QStringList());

    // Later starts bring the main window forward.
    QCOMPARE(app()->activationWindow(), app()->mainWindowWidget());

    app()->clearApp();
    QVERIFY(!app()->mainWindowWidget());
    QVERIFY(!VeskGuiPlugin::instance);
    QVERIFY(!VeskProfileManagerPrivate::instance);
    // The GUI plug-in existed and wished no restart.
    QVERIFY(!app()->needRestart());
    qputenv("APPDATA", savedAppData);
}

int main(int argc, char *argv[])
{
    VeskDataRoot dataRoot;
    VeskApplication application(argc, argv);
    TestFullStart test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_fullstart.moc"
