/*
 * Drives the main window as the program loads it, through the form loader. It checks the window's
 * placements, settings reload, stored geometry per profile, snapping and auto-hiding at screen
 * edges, style sheets, closing with and without a tray, and the teardown of the singletons it
 * owns. main starts an X server with a 1920 by 1080 desktop and runs Qt on it, and the edge
 * numbers depend on that desktop. Every case begins and ends through mainwindowcase, and m_window
 * holds the loaded window so cleanup deletes it. Settings are written through the helpers before a
 * load or reload.
 */
#include "mainwindowcase.h"
#include "veskmainwindowloader.h"
#include "veskavatarquicksetwidget.h"
#include "veskcataloguewatch.h"
#include "veskchatmanager.h"
#include "veskconstrange.h"
#include "veskdataroot.h"
#include "veskfaketray.h"
#include "veskfield.h"
#include "veskguifixture.h"
#include "veskguiplugin.h"
#include "veskguipluginhelper.h"
#include "veskmainsearchwidget.h"
#include "veskmainwindow.h"
#include "veskmainwindowprivate.h"
#include "vesknotificationmodule.h"
#include "veskpluginmanager.h"
#include "veskpluginmanager_p.h"
#include "veskprofilemanager.h"
#include "veskpubdirsearchdialog.h"
#include "veskrostersortersmanager.h"
#include "veskrosterview.h"
#include "veskscriptedmodals.h"
#include "vesksettingsmanager.h"
#include "vesksettingsmanager_p.h"
#include "vesktestaccounts.h"
#include "vesktimescale.h"
#include "vesktransfersmanager.h"
#include "vesktrayicon.h"
#include "veskupnp.h"
#include "veskxserver.h"

#include <QApplication>
#include <QCursor>
#include <QMenuBar>
#include <QMoveEvent>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimeLine>
#include <QTimer>
#include <QToolButton>
#include <QUiLoader>
#include <QtTest>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>

#include <limits>
#include <memory>

// Xlib's macros clash with Qt's names: its headers come last.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

// Global settings are read and written directly through the private settings manager.
VeskSettingsManagerPrivate *settings()
{
    return VeskSettingsManagerPrivate::getInstance();
}

void writeCheck(const QString &key, bool on)
{
    settings()->writeGlobalSetting(VeskField::checkBox(QString(), key, on));
}

void writeNumber(const QString &key, int value)
{
    // The bounds span the whole int range, so the written value is not limited.
    settings()->writeGlobalSetting(
        VeskField::spinBox(QString(), key, std::numeric_limits<int>::max(), std::numeric_limits<int>::min(), value));
}

VeskField readNumber(const QString &key)
{
    // INT_MIN is the default for an absent key, the sentinel that stored() relies on.
    const int missing = std::numeric_limits<int>::min();
    return settings()->readGlobalSetting(
        VeskField::spinBox(QString(), key, std::numeric_limits<int>::max(), missing, missing));
}

bool stored(const QString &key)
{
    // A key that holds INT_MIN itself reads as not stored.
    return readNumber(key).getIntValue() != std::numeric_limits<int>::min();
}

QString readText(const QString &key)
{
    return settings()->readGlobalSetting(VeskField::lineEdit(QString(), key, QStringLiteral("<none>"))).getText();
}

// The skip-taskbar state as the X server holds it.
bool skipsTaskbar(QWidget *window)
{
    // Opens a separate connection to the display named by DISPLAY and closes it before returning;
    // without a connection the state reads as not skipping.
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    const Atom state = XInternAtom(display, "_NET_WM_STATE", False);
    const Atom skip = XInternAtom(display, "_NET_WM_STATE_SKIP_TASKBAR", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char *data = nullptr;
    bool found = false;
    // Reads up to 64 atoms of the window's state list; on failure or with no property, data stays
    // null and the result is false.
    if (XGetWindowProperty(display, window->winId(), state, 0, 64, False, XA_ATOM, &type, &format, &count, &remaining,
                           &data)
            == Success
        && data) {
        // Xlib returns items of format 32 as an array of unsigned long.
        const auto *atoms = reinterpret_cast<const unsigned long *>(data);
        for (unsigned long i = 0; i < count; ++i)
            found = found || atoms[i] == skip;
    }
    if (data)
        XFree(data);
    XCloseDisplay(display);
    return found;
}

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void formOffersTheWindow();
    void displayModeAndClear();
    void simpleWindowIsToolWindow();
    void titleNamesProfileWhenThereAreSeveral();
    void reloadAppliesSettings_data();
    void reloadAppliesSettings();
    void iconSizeZeroRestoresFormSize();
    void storedPositionBeyondScreens_data();
    void storedPositionBeyondScreens();
    void writeSettingsKeys();
    void profileSwitchKeepsEachProfilesGeometry();
    void snapsAtEdges_data();
    void snapsAtEdges();
    void snapsAtBottomWithoutTimer();
    void slidesOutAndInOnTheLeft();
    void rightEdgeWaitsForGrace();
    void styleSheetsFillThemePath();
    void closeHidesWithTray();
    void closeWithoutTrayQuits_data();
    void closeWithoutTrayQuits();
    void menuBarFitsAtDefaultSize_data();
    void menuBarFitsAtDefaultSize();
    void skipsTaskbarOnX11();
    void screenshotWithTwoAccounts();
    void destructionDeletesOwnedSingletons();

private:
    // The form loaded as the program loads it, then wired.
    VeskMainWindowPrivate *loadWindow();
    // Shown at a place and size, 200 pixels wide by default.
    void place(const QPoint &position, int width = 200);

    std::unique_ptr<VeskGuiFixture> m_world;
    std::unique_ptr<VeskScriptedModals> m_modals;
    VeskMainWindowPrivate *m_window = nullptr;
    // Primary screen geometry, 1920 by 1080 under the X server that main starts.
    QRect m_desktop;
};

void TestMainWindow::initTestCase()
{
    // A quit stops the router service: no search for one on the network.
    VeskUpnp::setRouterDescriptionUrl(QStringLiteral("http://127.0.0.1:9/"));
}

void TestMainWindow::cleanupTestCase()
{
    // Deletes the router service only if a case created it.
    delete VeskUpnp::existingInstance();
}

void TestMainWindow::init()
{
    beginMainWindowCase(m_world, m_modals);
    m_window = nullptr;
    m_desktop = QGuiApplication::primaryScreen()->geometry();
}

void TestMainWindow::cleanup()
{
    endMainWindowCase(m_window, m_world, m_modals);
}

VeskMainWindowPrivate *TestMainWindow::loadWindow()
{
    // Kept in m_window, so cleanup deletes the window even if the case stops early.
    m_window = loadMainWindow(*m_world);
    return m_window;
}

void TestMainWindow::place(const QPoint &position, int width)
{
    m_window->resize(width, 400);
    m_window->move(position);
    // The qualified call runs QWidget::show, not any show that the window class declares.
    m_window->QWidget::show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    // Waits until the window really stands at the position before the case goes on.
    QTRY_COMPARE(m_window->pos(), position);
    QCOMPARE(m_window->frameGeometry().width(), width);
}

void TestMainWindow::formOffersTheWindow()
{
    QUiLoader loader;
    // Only the program folder is searched, so the widget must come from its plug-in.
    loader.clearPluginPaths();
    loader.addPluginPath(QStringLiteral(VESK_PROGRAM_DIR));
    QVERIFY(loader.availableWidgets().contains(QStringLiteral("VeskMainWindow")));

    VeskMainWindowPrivate *window = loadWindow();
    QVERIFY(window);
    QCOMPARE(window->objectName(), QStringLiteral("MainWindow_MainWindow"));
    // The facade is a single instance, and it reports the loaded window.
    QCOMPARE(VeskMainWindow::getInstance(), VeskMainWindow::getInstance());
    QCOMPARE(VeskMainWindow::getInstance()->window(), window);

    // What initWindow put into the form's placements.
    QWidget *search = window->findChild<QWidget *>(QStringLiteral("MainWindow_SearchPlacement"));
    QCOMPARE(window->searchWidget()->parentWidget(), search);
    QVERIFY(window->searchWidget()->isHidden());
    QCOMPARE(VeskRosterView::instance->parentWidget(),
             window->findChild<QWidget *>(QStringLiteral("MainWindow_RosterPlacement")));
    QToolButton *status = window->findChild<QToolButton *>(QStringLiteral("MainWindow_StatusButton"));
    QVERIFY(status);
    QCOMPARE(status->parentWidget(), window->findChild<QWidget *>(QStringLiteral("MainWindow_StatusPlacement")));
    QVERIFY(window->findChild<QToolButton *>(QStringLiteral("MainWindow_EmailButton"))->isCheckable());
    QVERIFY(!window->findChild<QWidget *>(QStringLiteral("MainWindow_StatusApply")));

    // The library as a plug-in: one object for every request, telling the loader its class.
    QPluginLoader plugin(QStringLiteral(VESK_PROGRAM_DIR "/libvesk_gui_main_window.so"));
    QObject *instance = plugin.instance();
    QVERIFY2(instance, qPrintable(plugin.errorString()));
    // A second instance call returns the same root object.
    QCOMPARE(plugin.instance(), instance);
    auto *widgets = qobject_cast<QDesignerCustomWidgetInterface *>(instance);
    QVERIFY(widgets);
    QCOMPARE(widgets->name(), QStringLiteral("VeskMainWindow"));
    QVERIFY(widgets->isContainer());
    QVERIFY(widgets->domXml().contains(QStringLiteral("name=\"MainWindow_MainWindow\"")));
    QVERIFY(!widgets->isInitialized());
    // initialize with no form editor still marks the interface as initialized.
    widgets->initialize(nullptr);
    QVERIFY(widgets->isInitialized());
}

void TestMainWindow::displayModeAndClear()
{
    writeNumber(QStringLiteral("display_mode"), 3);
    VeskMainWindowPrivate *window = loadWindow();
    QVERIFY(window);
    // The stored display_mode is applied to the roster's sorter on load.
    QCOMPARE(VeskRosterSortersManager::getInstance()->getDisplayMode(), VeskRosterSortersManager::FirstNameSurname);

    // The new-chat and transfers entries reach the windows that serve them.
    auto shownWindows = [] {
        int shown = 0;
        for (QWidget *top : vesk_constRange(QApplication::topLevelWidgets()))
            shown += top->isVisible() ? 1 : 0;
        return shown;
    };
    const int before = shownWindows();
    window->findChild<QAction *>(QStringLiteral("MainWindow_ActionChatTransfers"))->trigger();
    // The transfers action shows exactly one more top-level window.
    QCOMPARE(shownWindows(), before + 1);

    // A profile unload leaves the default avatar.
    window->clear();
    auto *avatar = window->findChild<VeskAvatarQuickSetWidget *>();
    QVERIFY(avatar);
    QCOMPARE(avatar->parentWidget(), window->findChild<QWidget *>(QStringLiteral("MainWindow_AvatarPlacement")));
    QVERIFY(!avatar->pixmap(Qt::ReturnByValue).isNull());
}

void TestMainWindow::simpleWindowIsToolWindow()
{
    writeCheck(QStringLiteral("main_window_simple"), true);
    // Asked for a frameless window while the simple setting is on, it still becomes a Tool window
    // and loses the frameless hint.
    VeskMainWindowPrivate window(nullptr, Qt::Window | Qt::FramelessWindowHint);
    QCOMPARE(window.windowType(), Qt::Tool);
    QVERIFY(!window.windowFlags().testFlag(Qt::FramelessWindowHint));

    writeCheck(QStringLiteral("main_window_simple"), false);
    VeskMainWindowPrivate plain(nullptr, Qt::Window | Qt::FramelessWindowHint);
    QCOMPARE(plain.windowType(), Qt::Window);
    // With the setting off, the requested flags are kept.
    QVERIFY(plain.windowFlags().testFlag(Qt::FramelessWindowHint));

    // Changed in the settings later, the window turns into a tool window and shows again.
    writeCheck(QStringLiteral("main_window_simple"), true);
    plain.windowFlagsChanged();
    QCOMPARE(plain.windowType(), Qt::Tool);
    QVERIFY(plain.isVisible());
}

void TestMainWindow::titleNamesProfileWhenThereAreSeveral()
{
    VeskMainWindowPrivate *window = loadWindow();
    QVERIFY(window);
    QCOMPARE(window->windowTitle(), QStringLiteral("VeskNet"));
    // The title is checked after a hide and a show each time, since it is expected to change on
    // showing.
    window->hide();
    window->show();
    QCOMPARE(window->windowTitle(), QStringLiteral("VeskNet"));

    VeskProfileManager::getInstance()->addProfile(QStringLiteral("other"));
    window->hide();
    window->show();
    // With a second profile present, the current profile's name is appended.
    QCOMPARE(window->windowTitle(), QStringLiteral("VeskNet - test"));
}

void TestMainWindow::reloadAppliesSettings_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("widget");
    QTest::newRow("tool bar") << "show_buttons_menu"
                              << "MainWindow_Toolbar";
    QTest::newRow("add button") << "show_add_button"
                                << "MainWindow_AddButton";
    QTest::newRow("search button") << "show_search_button"
                                   << "MainWindow_SearchButton";
    QTest::newRow("mail button") << "show_mail_button"
                                 << "MainWindow_EmailButton";
    QTest::newRow("avatar") << "show_avatar_mainwindow"
                            << "MainWindow_AvatarPlacement";
    QTest::newRow("status") << "show_status_menu_mainwindow"
                            << "MainWindow_StatusPlacement";
    QTest::newRow("description") << "show_description_mainwindow"
                                 << "MainWindow_DescriptionFrame";
    QTest::newRow("menu bar") << "show_menu_mainwindow"
                              << "MainWindow_Menu";
}

void TestMainWindow::reloadAppliesSettings()
{
    QFETCH(QString, key);
    QFETCH(QString, widget);
    VeskMainWindowPrivate *window = loadWindow();
    QVERIFY(window);
    // Shown first, because isVisible also needs the window to be visible.
    window->show();
    QWidget *target = window->findChild<QWidget *>(widget);
    QVERIFY(target);
    QVERIFY(target->isVisible());
    // Each row's setting hides its widget on reload when false and shows it when true.
    writeCheck(key, false);
    window->reload();
    QVERIFY(target->isHidden());
    writeCheck(key, true);
    window->reload();
    QVERIFY(target->isVisible());
}

void TestMainWindow::iconSizeZeroRestoresFormSize()
{
    VeskMainWindowPrivate *window = loadWindow();
    QVERIFY(window);
    auto *add = window->findChild<QToolButton *>(QStringLiteral("MainWindow_AddButton"));
    auto *mail = window->findChild<QToolButton *>(QStringLiteral("MainWindow_EmailButton"));
    const QSize formSize(24, 24);
    // 24 by 24 is the form's icon size, which is the fallback when the stored size is 0.
    QCOMPARE(window->defaultToolbarIconSize(), formSize);
    QCOMPARE(add->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);

    writeNumber(QStringLiteral("icon_size_mainwindow"), 40);
    writeCheck(QStringLiteral("text_under_icons_mainwindow"), false);
    // The icon size and text-under-icons settings reach both tool buttons on reload.
    window->reload();
    QCOMPARE(add->iconSize(), QSize(40, 40));
    QCOMPARE(mail->iconSize(), QSize(40, 40));
    QCOMPARE(mail->toolButtonStyle(), Qt::ToolButtonIconOnly);
    QCOMPARE(window->toolbarIconSize(), QSize(40, 40));

    writeNumber(QStringLiteral("icon_size_mainwindow"), 0);
    window->reload();
    QCOMPARE(add->iconSize(), formSize);
    QCOMPARE(mail->iconSize(), formSize);

    // The flags and numbers kept for the other parts of the window, and the slide's length.
    writeNumber(QStringLiteral("snap_size"), 40);
    writeNumber(QStringLiteral("auto_hide_duration"), 1000);
    for (const char *key : {"snap_main_window", "auto_hide_window", "max_presence", "unified_presence",
                            "tray_unified_presence", "show_typing_status"})
        writeCheck(QLatin1String(key), true);
    for (const char *key : {"show_mail_status", "clear_filter_after_activating_contact", "show_scrollbars"})
        writeCheck(QLatin1String(key), false);
    window->reload();
    QCOMPARE(window->snapSize(), 40);
    // The slide lasts auto_hide_duration, scaled like every other interval.
    QCOMPARE(window->slideAnimation()->duration(), VeskTimeScale::interval(1000));
    QVERIFY(window->snap() && window->autoHide() && window->maxPresence() && window->unifiedPresence()
            && window->trayUnifiedPresence() && window->showTypingStatus());
    QVERIFY(!window->showMailStatus() && !window->clearFilterAfterActivating());
    // Turning show_scrollbars off switches off the roster's vertical scroll bar.
    QCOMPARE(VeskRosterView::instance->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}

void TestMainWindow::storedPositionBeyondScreens_data()
{
    QTest::addColumn<bool>("docking");
    QTest::newRow("docking") << true;
    QTest::newRow("no docking") << false;
}

void TestMainWindow::storedPositionBeyondScreens()
{
    QFETCH(bool, docking);
    writeCheck(QStringLiteral("auto_hide_window"), docking);
    writeCheck(QStringLiteral("snap_main_window"), docking);
    // An x of 5000 lies beyond the 1920-wide desktop.
    writeNumber(QStringLiteral("geometry/x"), 5000);
    writeNumber(QStringLiteral("geometry/y"), 100);
    writeNumber(QStringLiteral("geometry/width"), 200);
    writeNumber(QStringLiteral("geometry/height"), 400);
    VeskMainWindowPrivate *window = loadWindow();
    QVERIFY(window);
    const int right = m_desktop.right();
    if (docking) {
        // Docked, the window is put at x = right, hidden, with the cursor timer running.
        QCOMPARE(window->storedPosition(), QPoint(right, 100));
        QCOMPARE(window->x(), right);
        QVERIFY(window->isHidden());
        QVERIFY(window->cursorTimer()->isActive());
    } else {
        // Undocked, it is moved back onto the desktop and keeps its stored size.
        QVERIFY(m_desktop.contains(window->storedPosition()));
        QVERIFY(m_desktop.contains(window->geometry().topLeft()));
        QCOMPARE(window->size(), QSize(200, 400));
        QVERIFY(!window->cursorTimer()->isActive());
    }
}

void TestMainWindow::writeSettingsKeys()
{
    writeCheck(QStringLiteral("chat_tabs"), false);
    VeskMainWindowPrivate *window = loadWindow();
    QVERIFY(window);
    place(QPoint(300, 120), 220);
    window->hide();
    // Geometry is written from the hidden window's last place and size.
    window->writeSettings();
    QCOMPARE(readNumber(QStringLiteral("geometry/x")).getIntValue(), 300);
    QCOMPARE(readNumber(QStringLiteral("geometry/y")).getIntValue(), 120);
    QCOMPARE(readNumber(QStringLiteral("geometry/width")).getIntValue(), 220);
    QCOMPARE(readNumber(QStringLiteral("geometry/height")).getIntValue(), 400);
    // version and roster_filter are written alongside the geometry.
    QVERIFY(readText(QStringLiteral("version")) != QStringLiteral("<none>"));
    QVERIFY(readText(QStringLiteral("roster_filter")) != QStringLiteral("<none>"));
    // With chat tabs off, none of these four keys gets a number.
    for (const char *ending : {"/x", "/y", "/width", "/height"})
        QVERIFY(!stored(QStringLiteral("geometry/geometry/tabs/") + QLatin1String(ending)));
}

void TestMainWindow::profileSwitchKeepsEachProfilesGeometry()
{
    VeskProfileManager *profiles = VeskProfileManager::getInstance();
    profiles->addProfile(QStringLiteral("second"));
    VeskMainWindowPrivate *window = loadWindow();
    QVERIFY(window);
    place(QPoint(310, 130), 210);
    window->hide();

    // Unloading: the window is cleared while the profile is still there.
    window->clear();
    profiles->unloadCurrentProfile();
    profiles->loadProfile(QStringLiteral("second"));
    // The second profile's own geometry, written after that profile is loaded.
    writeNumber(QStringLiteral("geometry/x"), 500);
    writeNumber(QStringLiteral("geometry/y"), 140);
    writeNumber(QStringLiteral("geometry/width"), 230);
    writeNumber(QStringLiteral("geometry/height"), 420);
    window->reload();
    // reload reads the geometry of the newly loaded profile.
    QCOMPARE(window->storedPosition(), QPoint(500, 140));
    QCOMPARE(window->storedSize(), QSize(230, 420));

    profiles->unloadCurrentProfile();
    profiles->loadProfile(QStringLiteral("test"));
    // Back in the first profile, the place it had before the switch is still stored.
    QCOMPARE(readNumber(QStringLiteral("geometry/x")).getIntValue(), 310);
    QCOMPARE(readNumber(QStringLiteral("geometry/width")).getIntValue(), 210);
    QVERIFY(readText(QStringLiteral("version")) != QStringLiteral("<none>"));
}

void TestMainWindow::snapsAtEdges_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<int>("expected");
    QTest::addColumn<bool>("timer");
    // The window is 200 wide: at 1695 its right side is 25 pixels short of the desktop's 1920 and
    // it snaps to 1719 = 1919 - 200; at 1694 it is 26 short and stays.
    QTest::newRow("right 1695") << 1600 << 1695 << 1719 << true;
    QTest::newRow("right 1694") << 1600 << 1694 << 1694 << false;
    // At the left, a window 25 pixels away snaps to 0, and one 26 pixels away does not.
    QTest::newRow("left 25") << 100 << 25 << 0 << true;
    QTest::newRow("left 26") << 100 << 26 << 26 << false;
    // Moving rightward, away from the left edge, does not snap even within 25 pixels.
    QTest::newRow("rightward to 3") << 1 << 3 << 3 << false;
}

void TestMainWindow::snapsAtEdges()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(int, expected);
    QFETCH(bool, timer);
    // The rows assume the 1920-wide desktop set up in main.
    QCOMPARE(m_desktop.right(), 1919);
    writeCheck(QStringLiteral("snap_main_window"), true);
    VeskMainWindowPrivate *window = loadWindow();
    QVERIFY(window);
    place(QPoint(to, 300));
    QVERIFY(!window->cursorTimer()->isActive());
    // A synthetic move from the row's start tells the window its direction of travel.
    QMoveEvent move(QPoint(to, 300), QPoint(from, 300));
    QCoreApplication::sendEvent(window, &move);
    QTRY_COMPARE(window->x(), expected);
    // Only a snap to the left or right edge starts the cursor timer.
    QCOMPARE(window->cursorTimer()->isActive(), timer);
}

void TestMainWindow::snapsAtBottomWithoutTimer()
{
    writeCheck(QStringLiteral("snap_main_window"), true);
    VeskMainWindowPrivate *window = loadWindow();
    QVERIFY(window);
    place(QPoint(500, 600));
    const int h = window->frameGeometry().height();
    // Puts the window's bottom row 25 pixels above the desktop's bottom row: y + h - 1 = bottom -
    // 25.
    const int y = m_desktop.bottom() - 25 - h + 1;
    QMoveEvent move(QPoint(500, y), QPoint(500, 600));
    QCoreApplication::sendEvent(window, &move);
    // It snaps down to y = bottom - h and keeps its x.
    QTRY_COMPARE(window->y(), m_desktop.bottom() - h);
    QCOMPARE(window->x(), 500);
    // A snap to the bottom starts no cursor timer.
    QVERIFY(!window->cursorTimer()->isActive());
}

void TestMainWindow::slidesOutAndInOnTheLeft()
{
    writeCheck(QStringLiteral("snap_main_window"), true);
    writeCheck(QStringLiteral("auto_hide_window"), true);
    writeNumber(QStringLiteral("geometry/x"), 0);
    writeNumber(QStringLiteral("geometry/y"), 200);
    writeNumber(QStringLiteral("geometry/width"), 200);
    writeNumber(QStringLiteral("geometry/height"), 400);
    VeskMainWindowPrivate *window = loadWindow();
    QVERIFY(window);
    // The cursor is polled once a second, scaled.
    QCOMPARE(window->cursorTimer()->interval(), VeskTimeScale::interval(1000));
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QTRY_COMPARE(window->pos(), QPoint(0, 200));

    // Moving the cursor away from the window makes it slide out.
    QCursor::setPos(1000, 500);
    QTRY_VERIFY(window->isHidden());
    // Slid fully off the left edge: x = 0 - 200.
    QCOMPARE(window->x(), -200);
    // The stored position follows the window off screen.
    QCOMPARE(window->storedPosition().x(), -200);

    // The cursor at the screen's left column brings the window back.
    QCursor::setPos(0, 500);
    QTRY_VERIFY(window->isVisible());
    QTRY_COMPARE(window->slideAnimation()->state(), QTimeLine::NotRunning);
    QCOMPARE(window->x(), 0);
}

void TestMainWindow::rightEdgeWaitsForGrace()
{
    writeCheck(QStringLiteral("snap_main_window"), true);
    writeCheck(QStringLiteral("auto_hide_window"), true);
    VeskMainWindowPrivate *window = loadWindow();
    QVERIFY(window);
    // At 1719 the 200-wide window sits flush with the right edge.
    place(QPoint(1719, 200));
    QCursor::setPos(800, 500);

    // Slid in just now: the cursor leaving does not push it out.
    window->setLastSlideIn(QTime::currentTime());
    window->checkCursor();
    QCOMPARE(window->slideAnimation()->state(), QTimeLine::NotRunning);
    QVERIFY(window->isVisible());

    // The grace (4 s, scaled) is over.
    window->setLastSlideIn(QTime::currentTime().addMSecs(-VeskTimeScale::interval(4000) - 10));
    window->checkCursor();
    QTRY_VERIFY(window->isHidden());
    // Slid out, only the window's first column stays on the desktop, at x 1919.
    QCOMPARE(window->x(), 1919);

    // The timer is started again so the cursor at the edge is noticed.
    window->cursorTimer()->start();
    // The cursor on the desktop's last column brings the window back flush at 1719.
    QCursor::setPos(1919, 500);
    QTRY_VERIFY(window->isVisible());
    QTRY_COMPARE(window->x(), 1719);
}

void TestMainWindow::styleSheetsFillThemePath()
{
    VeskMainWindowPrivate *window = loadWindow();
    QVERIFY(window);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    auto write = [&folder](const QString &name, const QByteArray &text) {
        QFile file(folder.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
    };
    write(QStringLiteral("b.css"), "VeskNoSuchB { color: TEXT_COLOR; }\n");
    write(QStringLiteral("A.css"), "VeskNoSuchA { background: url($$THEME_PATH$$\\icons\\bg.png); }\n");
    write(QStringLiteral("notes.txt"), "QWidget { color: red; }\n");
    window->loadStyleSheets(folder.path() + QStringLiteral("/"));
    const QString sheet = qApp->styleSheet();
    const QString theme = VeskSettingsManager::getInstance()->getCurrentThemeDir();
    // $$THEME_PATH$$ becomes the theme folder, and every backslash in the sheet becomes a slash.
    QVERIFY(!sheet.contains(QLatin1Char('\\')));
    QVERIFY(
        sheet.contains(QString(theme).replace(QLatin1Char('\\'), QLatin1Char('/')) + QStringLiteral("/icons/bg.png")));
    QVERIFY(!sheet.contains(QStringLiteral("$$THEME_PATH$$")));
    // TEXT_COLOR is replaced as well, and notes.txt, which is not a .css file, is left out.
    QVERIFY(!sheet.contains(QStringLiteral("TEXT_COLOR")));
    QVERIFY(!sheet.contains(QStringLiteral("red")));
    // By name, whatever the case.
    QVERIFY(sheet.indexOf(QStringLiteral("VeskNoSuchA")) < sheet.indexOf(QStringLiteral("VeskNoSuchB")));

    // A missing folder leaves an empty application style sheet, which clears the one set above.
    window->loadStyleSheets(folder.path() + QStringLiteral("/missing/"));
    QCOMPARE(qApp->styleSheet(), QString());
}

void TestMainWindow::closeHidesWithTray()
{
    VeskMainWindowPrivate *window = loadWindow();
    QVERIFY(window);
    window->show();
    // close returns false because the close is refused; with a tray available the window only
    // hides, with no question asked and no quit.
    QVERIFY(!window->close());
    QVERIFY(window->isHidden());
    QVERIFY(m_modals->seen.isEmpty());
    QVERIFY(!VeskPluginManagerPrivate::instance->quitting);
}

void TestMainWindow::closeWithoutTrayQuits_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("quits");
    QTest::newRow("yes") << int(QMessageBox::Yes) << true;
    // Nothing else would bring the window back.
    QTest::newRow("cancel") << int(QMessageBox::Cancel) << false;
}

void TestMainWindow::closeWithoutTrayQuits()
{
    QFETCH(int, answer);
    QFETCH(bool, quits);
    int loopEnds = 0;
    // The hook counts the loop's end instead of quitting the test, and the guard puts the real
    // quit back even if a check fails.
    VeskGuiPluginHelper::quitEventLoop = [&loopEnds] { ++loopEnds; };
    const auto restoreHook = qScopeGuard([] { VeskGuiPluginHelper::quitEventLoop = [] { QCoreApplication::quit(); }; });
    writeCheck(QStringLiteral("exit_confirm"), true);
    VeskMainWindowPrivate *window = loadWindow();
    QVERIFY(window);
    window->show();
    // The fake tray now refuses, so no system tray is available.
    m_world->tray->accepts = false;
    QVERIFY(!VeskTrayIcon::isSystemTrayAvailable());
    m_modals->enqueue(VeskScriptedModals::press(QMessageBox::StandardButton(answer)));
    QVERIFY(!window->close());
    QCOMPARE(m_modals->seen.size(), 1);
    QCOMPARE(m_modals->seen.at(0).text, QStringLiteral("Do you want to exit?"));
    // Yes hides the window and sets quitting; Cancel leaves both as they were.
    QCOMPARE(window->isHidden(), quits);
    QCOMPARE(VeskPluginManagerPrivate::instance->quitting, quits);
    if (quits) {
        // The loop's end comes later, hence the wait.
        QTRY_COMPARE(loopEnds, 1);
        QVERIFY(window->isHidden());
    } else {
        // The next close asks again.
        m_modals->enqueue(VeskScriptedModals::press(QMessageBox::Yes));
        QVERIFY(!window->close());
        QCOMPARE(m_modals->seen.size(), 2);
        QVERIFY(window->isHidden());
        QTRY_COMPARE(loopEnds, 1);
    }
}

void TestMainWindow::menuBarFitsAtDefaultSize_data()
{
    QTest::addColumn<bool>("polish");
    QTest::newRow("english") << false;
    QTest::newRow("polish") << true;
}

// A new profile's window shows every menu of its bar, none folded behind the extension button.
void TestMainWindow::menuBarFitsAtDefaultSize()
{
    QFETCH(bool, polish);
    // Kept alive for the whole case, so the Polish texts apply while the window is loaded.
    std::unique_ptr<VeskPolishCatalogue> catalogue;
    if (polish) {
        catalogue = std::make_unique<VeskPolishCatalogue>();
        QVERIFY(catalogue->isLoaded());
    }
    VeskMainWindowPrivate *window = loadWindow();
    QVERIFY(window);
    // A fresh profile has no stored width, so the window opens at 290, its default width.
    QVERIFY(!stored(QStringLiteral("geometry/width")));
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QCOMPARE(window->width(), 290);
    auto *bar = window->findChild<QMenuBar *>(QStringLiteral("MainWindow_Menu"));
    QVERIFY(bar);
    QVERIFY(bar->isVisible());
    const QList<QAction *> menus = bar->actions();
    QCOMPARE(menus.size(), 5);
    if (polish)
        QCOMPARE(menus.at(1)->text(), QStringLiteral("Rozmowa"));
    QString layout;
    for (QAction *menu : menus)
        layout += QStringLiteral("%1 %2; ").arg(menu->text()).arg(bar->actionGeometry(menu).right());
    // On failure, prints each menu's text and right edge from layout.
    QVERIFY2(bar->rect().contains(bar->actionGeometry(menus.last())),
             qPrintable(QStringLiteral("bar %1 wide: %2").arg(bar->width()).arg(layout)));
    auto *extension = bar->findChild<QToolButton *>(QStringLiteral("qt_menubar_ext_button"));
    // Qt's extension button, if the bar made one, must stay hidden.
    QVERIFY(!extension || extension->isHidden());
}

void TestMainWindow::skipsTaskbarOnX11()
{
    VeskMainWindowPrivate *window = loadWindow();
    QVERIFY(window);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QTRY_VERIFY(skipsTaskbar(window));

    // New flags make a new native window, which is told again.
    window->windowFlagsChanged();
    // The recreated native window has to be exposed again before its state is read.
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QTRY_VERIFY(skipsTaskbar(window));
}

void TestMainWindow::screenshotWithTwoAccounts()
{
    m_world->accounts().add(QStringLiteral("ala@test"));
    m_world->accounts().add(QStringLiteral("ola@test"));
    VeskMainWindowPrivate *window = loadWindow();
    QVERIFY(window);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // The grab is saved as a picture of the window with two accounts.
    const QImage shot = window->grab().toImage();
    QVERIFY(!shot.isNull());
    const QString path = QStringLiteral(VESK_SCREENSHOT_DIR "/mainwindow.png");
    QVERIFY(shot.save(path));
    QVERIFY(QFileInfo(path).size() > 0);
}

void TestMainWindow::destructionDeletesOwnedSingletons()
{
    VeskMainWindowPrivate *window = loadWindow();
    QVERIFY(window);
    QVERIFY(VeskRosterView::instance && VeskChatManager::instance && VeskNotificationModule::existingInstance());
    delete window;
    // Nulled so that cleanup does not delete the window a second time.
    m_window = nullptr;
    // Deleting the window removes the roster view, chat manager and notification module, and
    // clears the facade's window.
    QVERIFY(!VeskRosterView::instance);
    QVERIFY(!VeskChatManager::instance);
    QVERIFY(!VeskNotificationModule::existingInstance());
    QVERIFY(!VeskMainWindow::getInstance()->window());
}

int main(int argc, char *argv[])
{
    VeskDataRoot dataRoot;
    // The placement rules are checked on a desktop of known width, under a real X server.
    VeskXServer server(QSize(1920, 1080));
    if (!server.isRunning()) {
        qCritical("cannot start an X server");
        return 1;
    }
    // Set before QApplication is constructed, since the platform and display are chosen then.
    qputenv("DISPLAY", server.display());
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    // A fixed 96 DPI keeps the pixel sizes the cases check independent of the server's resolution.
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestMainWindow tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_mainwindow.moc"
