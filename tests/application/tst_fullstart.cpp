#include "veskapplication.h"
#include "veskdataroot.h"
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
} // namespace

// The whole start-up sequence and the shutdown in one process, as the program runs them,
// with the main window's Designer plug-in beside the test.
class TestFullStart : public QObject
{
    Q_OBJECT

private slots:
    void serverOverride_data();
    void serverOverride();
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

void TestFullStart::defaultProfileStartsAndShutsDown()
{
    // A default profile without password, made before the start as an earlier run would.
    VeskProfileManager::getInstance()->addProfile(QStringLiteral("ala"));
    VeskProfileManager::getInstance()->setProfileDefault(QStringLiteral("ala"), true);
    delete VeskProfileManagerPrivate::instance;
    delete VeskSettingsManagerPrivate::settingsMgrInstance;
    VeskUpnp::setRouterDescriptionUrl(QStringLiteral("http://127.0.0.1:9/"));

    VeskScriptedModals modals;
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

    // Later starts bring the main window forward.
    QCOMPARE(app()->activationWindow(), app()->mainWindowWidget());

    app()->clearApp();
    QVERIFY(!app()->mainWindowWidget());
    QVERIFY(!VeskGuiPlugin::instance);
    QVERIFY(!VeskProfileManagerPrivate::instance);
    // The GUI plug-in existed and wished no restart.
    QVERIFY(!app()->needRestart());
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
