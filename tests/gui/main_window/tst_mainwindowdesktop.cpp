#include "mainwindowcase.h"
#include "veskmainwindowloader.h"
#include "veskaccountconnection.h"
#include "veskconstrange.h"
#include "veskdataroot.h"
#include "veskfaketray.h"
#include "veskfield.h"
#include "veskguifixture.h"
#include "veskguiutils.h"
#include "veskmainwindowprivate.h"
#include "vesknotificationmodule.h"
#include "veskpluginmanager.h"
#include "veskpluginmanager_p.h"
#include "veskscriptedmodals.h"
#include "vesksettingsmanager_p.h"
#include "veskstubmainwindow.h"
#include "vesktestaccounts.h"
#include "vesktimescale.h"
#include "vesktrayicon.h"
#include "veskxserver.h"

#include <QApplication>
#include <QFileInfo>
#include <QToolButton>
#include <QtTest>

#include <memory>

// The main window on a real window system: what covers it decides what a tray click does,
// and how its per-account buttons look. There is no window manager: windows shown later
// stack above earlier ones.
class TestMainWindowDesktop : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void trayClickBringsCoveredWindowUp();
    void screenshotWithAccountButtons();

private:
    VeskMainWindowPrivate *load();

    std::unique_ptr<VeskGuiFixture> m_world;
    std::unique_ptr<VeskScriptedModals> m_modals;
    VeskMainWindowPrivate *m_window = nullptr;
};

namespace {

void writeCheck(const QString &key, bool on)
{
    VeskSettingsManagerPrivate::getInstance()->writeGlobalSetting(VeskField::checkBox(QString(), key, on));
}

} // namespace

void TestMainWindowDesktop::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
}

void TestMainWindowDesktop::init()
{
    beginMainWindowCase(m_world, m_modals);
    m_window = nullptr;
}

void TestMainWindowDesktop::cleanup()
{
    endMainWindowCase(m_window, m_world, m_modals);
}

VeskMainWindowPrivate *TestMainWindowDesktop::load()
{
    m_window = loadMainWindow(*m_world);
    return m_window;
}

void TestMainWindowDesktop::trayClickBringsCoveredWindowUp()
{
    writeCheck(QStringLiteral("tray_unified_presence"), true);
    QVERIFY(load());
    m_window->reload();
    VeskTrayIcon *tray = VeskNotificationModule::getInstance()->getTrayIcon();
    QVERIFY(tray);
    // The fixture's stand-in window was wired first; only the real one answers here.
    QObject::disconnect(tray, nullptr, m_world->mainWindow, nullptr);
    m_window->setGeometry(200, 150, 300, 400);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    QTRY_VERIFY(VeskGuiUtils::isWindowUncovered(m_window));

    // Wholly in sight: a click hides it, the next brings it back.
    QVERIFY(m_world->tray->activate(QSystemTrayIcon::Trigger));
    QTRY_VERIFY(!m_window->isVisible());
    QVERIFY(m_world->tray->activate(QSystemTrayIcon::Trigger));
    QTRY_VERIFY(m_window->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    QTRY_VERIFY(VeskGuiUtils::isWindowUncovered(m_window));

    // Each of the nine points covered in turn: the click raises the window instead.
    const QRect frame = m_window->frameGeometry();
    const int middleX = (frame.left() + frame.right()) / 2;
    const int middleY = (frame.top() + frame.bottom()) / 2;
    const QList<QPoint> points = {
        {frame.left(), frame.top()},  {frame.left(), middleY},  {frame.left(), frame.bottom()},
        {middleX, frame.top()},       {middleX, middleY},       {middleX, frame.bottom()},
        {frame.right(), frame.top()}, {frame.right(), middleY}, {frame.right(), frame.bottom()},
    };
    for (const QPoint &point : points) {
        QWidget cover;
        cover.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
        cover.setGeometry(QRect(point - QPoint(4, 4), QSize(9, 9)));
        cover.show();
        QVERIFY(QTest::qWaitForWindowExposed(&cover));
        QTRY_VERIFY2(!VeskGuiUtils::isWindowUncovered(m_window),
                     qPrintable(QStringLiteral("at %1,%2").arg(point.x()).arg(point.y())));
        QVERIFY(m_world->tray->activate(QSystemTrayIcon::Trigger));
        QVERIFY(m_window->isVisible());
        QTRY_VERIFY(VeskGuiUtils::isWindowUncovered(m_window));
    }

    // Uncovered again, it hides; a hidden window is never uncovered.
    QVERIFY(m_world->tray->activate(QSystemTrayIcon::Trigger));
    QTRY_VERIFY(!m_window->isVisible());
    QVERIFY(!VeskGuiUtils::isWindowUncovered(m_window));
}

void TestMainWindowDesktop::screenshotWithAccountButtons()
{
    VeskTestAccounts &accounts = m_world->accounts();
    VeskAccountConnection *settled = accounts.add(QStringLiteral("ala@test"));
    VeskAccountConnection *reconnecting = accounts.add(QStringLiteral("ola@test"));
    accounts.protocol().accountLoggedIn(settled);
    settled->setPresence(VeskPresence::Away, QStringLiteral("lunch"));
    // Wanted available, not logged in yet: reconnecting.
    reconnecting->setPresence(VeskPresence::Available, QString());
    QVERIFY(reconnecting->getPresence() != reconnecting->getDesiredPresence());
    writeCheck(QStringLiteral("unified_presence"), false);
    QVERIFY(load());
    m_window->reload();
    m_window->resize(300, 500);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    QVERIFY(m_window->blinkTimer()->isActive());

    QList<QToolButton *> shown;
    for (QToolButton *button :
         vesk_constRange(m_window->findChildren<QToolButton *>(QStringLiteral("MainWindow_StatusButton")))) {
        if (button->isVisible())
            shown << button;
    }
    QCOMPARE(shown.size(), 2);
    const QImage shot = m_window->grab().toImage();
    QVERIFY(!shot.isNull());
    // Both buttons are drawn in the picture of the window, not outside it.
    for (QToolButton *button : qAsConst(shown)) {
        const QRect at(button->mapTo(m_window, QPoint(0, 0)), button->size());
        QVERIFY(shot.rect().contains(at));
        QVERIFY(!button->icon().isNull());
    }
    const QString path = QStringLiteral(VESK_SCREENSHOT_DIR "/mainwindow_accounts.png");
    QVERIFY(shot.save(path));
    QVERIFY(QFileInfo(path).size() > 0);
}

VESK_XSERVER_TEST_MAIN_WITH(TestMainWindowDesktop, [](QApplication &app) { app.setAttribute(Qt::AA_Use96Dpi, true); })

#include "tst_mainwindowdesktop.moc"
