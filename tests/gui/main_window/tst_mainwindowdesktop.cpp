#include "mainwindowcase.h"
#include "veskmainwindowloader.h"
#include "veskaccountconnection.h"
#include "veskaccountmanager.h"
#include "veskchatmanager.h"
#include "veskchatmanager_p.h"
#include "veskchatwindow.h"
#include "veskchatwindow_p.h"
#include "veskconstrange.h"
#include "veskdataroot.h"
#include "veskfaketray.h"
#include "veskfield.h"
#include "veskguifixture.h"
#include "veskguiplugin.h"
#include "veskguipluginhelper.h"
#include "veskguiutils.h"
#include "veskmainwindowprivate.h"
#include "vesknotificationmodule.h"
#include "veskpluginmanager.h"
#include "veskpluginmanager_p.h"
#include "veskroster.h"
#include "veskscriptedmodals.h"
#include "vesksettingsmanager_p.h"
#include "veskstubmainwindow.h"
#include "vesktabchatwindowprivate.h"
#include "vesktestaccounts.h"
#include "vesktestprotocol.h"
#include "vesktimescale.h"
#include "vesktrayicon.h"
#include "veskxserver.h"

#include <QApplication>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QToolButton>
#include <QtTest>

#include <climits>
#include <memory>

// The main window on a real window system: what covers it decides what a tray click does,
// and how its per-account buttons look. There is no window manager, but where a case starts
// one: windows shown later stack above earlier ones.
class TestMainWindowDesktop : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void trayClickBringsCoveredWindowUp();
    void screenshotWithAccountButtons();
    void windowsOpenWhereTheyWereClosed();
    void mainWindowOpensWhereEachProfileLeftIt();
    void chatWindowOpensWhereItWasClosed();

private:
    VeskMainWindowPrivate *load();
    // Starts a window manager that frames windows, and waits until it does.
    static bool startWindowManager(QProcess &wm);
    static void stopWindowManager(QProcess &wm);
    // Waits until the window is shown and framed.
    static bool framed(QWidget *window);
    // Where the frame stands once the window manager is done with the window.
    static QPoint settledPlace(QWidget *window);
    static QString describePlace(const char *what, int round, const QPoint &place);
    // A contact of the profile's account, which is made or enabled again as needed.
    VeskBuddy contact(const QString &id);

    std::unique_ptr<VeskGuiFixture> m_world;
    std::unique_ptr<VeskScriptedModals> m_modals;
    VeskMainWindowPrivate *m_window = nullptr;
};

// The chat window's own widget, as only the chat window's friends may reach it.
class VeskChatWindowTestAccess
{
public:
    static VeskChatWindowPrivate *widget(VeskChatWindow *window) { return window->d; }
};

namespace {

void writeCheck(const QString &key, bool on)
{
    VeskSettingsManagerPrivate::getInstance()->writeGlobalSetting(VeskField::checkBox(QString(), key, on));
}

VeskField number(const QString &key, int value)
{
    return VeskField::spinBox(QString(), key, INT_MAX, INT_MIN, value);
}

// The main window's place as the profile stores it.
void writeMainPlace(const QPoint &place)
{
    VeskSettingsManagerPrivate::getInstance()->writeGlobalSettings(
        {number(QStringLiteral("geometry/x"), place.x()), number(QStringLiteral("geometry/y"), place.y())});
}

QPoint readMainPlace()
{
    const QHash<QString, VeskField> read = VeskSettingsManagerPrivate::getInstance()->readGlobalSettings(
        {number(QStringLiteral("geometry/x"), INT_MIN), number(QStringLiteral("geometry/y"), INT_MIN)});
    return QPoint(read.value(QStringLiteral("geometry/x")).getIntValue(),
                  read.value(QStringLiteral("geometry/y")).getIntValue());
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

// Under a window manager that frames windows (openbox), each window opens again where it
// was closed: the main window of a profile opened again, the tabs at the next start, closed
// as they were shown and closed hidden. What is stored is read back as the same place.
void TestMainWindowDesktop::windowsOpenWhereTheyWereClosed()
{
    QProcess wm;
    QVERIFY(startWindowManager(wm));
    const auto stop = qScopeGuard([&wm] { stopWindowManager(wm); });

    QVERIFY(load());
    m_window->reload();
    m_window->show();
    QVERIFY(framed(m_window));
    m_window->move(120, 90);
    const QPoint main = settledPlace(m_window);
    QCOMPARE(main, QPoint(120, 90));
    for (int round = 1; round <= 3; ++round) {
        m_window->clear();
        // As the application hides its windows between two profiles.
        static_cast<QWidget *>(m_window)->hide();
        m_window->reload();
        m_window->show();
        const QPoint place = settledPlace(m_window);
        QVERIFY2(place == main, qPrintable(describePlace("main window", round, place)));
    }

    // The main window's settings hold the tabs' place, which the next start's tabs read.
    writeCheck(QStringLiteral("chat_tabs"), true);
    VeskChatWindow *chat = VeskChatManager::getInstance()->createChatWindow(contact(QStringLiteral("bob@test")));
    QVERIFY(chat);
    chat->show();
    QVERIFY(VeskChatManagerPrivate::instance);
    QWidget *tabs = VeskChatManagerPrivate::instance->tabContainer();
    QVERIFY(framed(tabs));
    tabs->move(300, 150);
    const QPoint tabsPlace = settledPlace(tabs);
    QCOMPARE(tabsPlace, QPoint(300, 150));
    for (const bool shown : {true, false}) {
        if (!shown)
            tabs->hide();
        m_window->clear();
        VeskTabChatWindowPrivate next;
        next.show();
        const QPoint place = settledPlace(&next);
        QVERIFY2(place == tabsPlace, qPrintable(describePlace("tabs", shown, place)));
    }
}

// Two profiles by turns, each with its own place for the main window, which is placed before
// it is first shown, as at start-up. While the window is hidden between two profiles (the
// profiles window up, say) the window manager lets go of it and takes its frame away: the
// next profile's place is still where its frame opens, and what the profile stores when it
// goes, or the program quits, is that place again.
void TestMainWindowDesktop::mainWindowOpensWhereEachProfileLeftIt()
{
    QProcess wm;
    QVERIFY(startWindowManager(wm));
    const auto stop = qScopeGuard([&wm] { stopWindowManager(wm); });
    const QPoint places[] = {QPoint(120, 90), QPoint(500, 200)};

    writeMainPlace(places[0]);
    QVERIFY(load());
    m_window->reload();
    m_window->show();
    QCOMPARE(settledPlace(m_window), places[0]);
    for (int round = 1; round <= 4; ++round) {
        const QPoint left = places[(round - 1) % 2];
        const QPoint next = places[round % 2];
        m_window->clear();
        QCOMPARE(readMainPlace(), left);
        // As the application hides its windows between two profiles.
        static_cast<QWidget *>(m_window)->hide();
        QVERIFY(QTest::qWaitFor([this] { return m_window->frameGeometry() == m_window->geometry(); }, 30000));
        writeMainPlace(next);
        m_window->reload();
        m_window->show();
        const QPoint place = settledPlace(m_window);
        QVERIFY2(place == next, qPrintable(describePlace("main window", round, place)));
    }

    // At the next start, after a quit that hid the window first.
    static_cast<QWidget *>(m_window)->hide();
    QVERIFY(QTest::qWaitFor([this] { return m_window->frameGeometry() == m_window->geometry(); }, 30000));
    delete m_window;
    m_window = nullptr;
    m_world->restart();
    QCOMPARE(readMainPlace(), places[0]);
    QVERIFY(load());
    m_window->reload();
    m_window->show();
    QCOMPARE(settledPlace(m_window), places[0]);
}

// A chat window of its own, written when the program quits and read by the chat window of
// the next start, opens where it was closed: closed as it was shown and closed hidden.
void TestMainWindowDesktop::chatWindowOpensWhereItWasClosed()
{
    QProcess wm;
    QVERIFY(startWindowManager(wm));
    const auto stop = qScopeGuard([&wm] { stopWindowManager(wm); });
    VeskGuiPluginHelper::quitEventLoop = [] {};
    const auto loopBack = qScopeGuard([] { VeskGuiPluginHelper::quitEventLoop = [] { QCoreApplication::quit(); }; });
    // Below the screen's middle, where nothing else would put it.
    const QPoint wanted(400, 200);

    writeCheck(QStringLiteral("chat_tabs"), false);
    VeskChatWindow *chat = VeskChatManager::getInstance()->createChatWindow(contact(QStringLiteral("carol@test")));
    QVERIFY(chat);
    chat->show();
    QWidget *window = VeskChatWindowTestAccess::widget(chat);
    QVERIFY(framed(window));
    window->move(wanted);
    QCOMPARE(settledPlace(window), wanted);
    for (const bool shown : {true, false}) {
        if (!shown)
            chat->hide();
        m_world->plugin->helper->appQuit();
        m_world->restart();
        chat = VeskChatManager::getInstance()->createChatWindow(contact(QStringLiteral("carol@test")));
        QVERIFY(chat);
        chat->show();
        const QPoint place = settledPlace(VeskChatWindowTestAccess::widget(chat));
        QVERIFY2(place == wanted, qPrintable(describePlace("chat window", shown, place)));
    }
}

bool TestMainWindowDesktop::startWindowManager(QProcess &wm)
{
    const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
    if (openbox.isEmpty()) {
        qWarning("openbox is not installed");
        return false;
    }
    wm.setProgram(openbox);
    wm.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    wm.start();
    if (!wm.waitForStarted())
        return false;
    // Once it runs, a window shown gets a frame; one shown before may keep none.
    return QTest::qWaitFor(
        [] {
            QWidget probe;
            probe.resize(100, 50);
            probe.show();
            return QTest::qWaitForWindowExposed(&probe)
                && QTest::qWaitFor([&probe] { return probe.frameGeometry().top() < probe.geometry().top(); }, 1000);
        },
        30000);
}

void TestMainWindowDesktop::stopWindowManager(QProcess &wm)
{
    wm.terminate();
    wm.waitForFinished();
}

bool TestMainWindowDesktop::framed(QWidget *window)
{
    return QTest::qWaitForWindowExposed(window)
        && QTest::qWaitFor([window] { return window->frameGeometry().top() < window->geometry().top(); }, 30000);
}

QPoint TestMainWindowDesktop::settledPlace(QWidget *window)
{
    if (!framed(window))
        return QPoint(INT_MIN, INT_MIN);
    QPoint place = window->frameGeometry().topLeft();
    // Settled once it stays put for a while.
    while (QTest::qWaitFor([window, &place] { return window->frameGeometry().topLeft() != place; }, 300))
        place = window->frameGeometry().topLeft();
    return place;
}

QString TestMainWindowDesktop::describePlace(const char *what, int round, const QPoint &place)
{
    return QStringLiteral("%1, round %2: %3,%4").arg(QLatin1String(what)).arg(round).arg(place.x()).arg(place.y());
}

VeskBuddy TestMainWindowDesktop::contact(const QString &id)
{
    VeskTestAccounts &accounts = m_world->accounts();
    const QString uid = QStringLiteral("ala@test");
    VeskAccountConnection *account = VeskAccountManager::getInstance()->getAccount(uid, accounts.protocol().name());
    if (!account)
        account = accounts.enable(uid);
    if (!account)
        account = accounts.add(uid);
    return VeskRoster::getInstance()->addContact(
        account, id, id, accounts.protocol().createPresenceWithFlag(VeskPresence::Available, QString()), QString(),
        QString(), VeskSubscriptionType());
}

VESK_XSERVER_TEST_MAIN_WITH(TestMainWindowDesktop, [](QApplication &app) { app.setAttribute(Qt::AA_Use96Dpi, true); })

#include "tst_mainwindowdesktop.moc"
