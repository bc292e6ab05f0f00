/*
 * Checks how a tray icon drives the desktop's notification area, using a fake tray that records
 * each call it receives as a string in `calls` and counts what it currently holds in `liveParts`.
 * Each test creates the fake tray before the icon, then drives the icon and compares the recorded
 * calls. The tests cover showing and hiding, tooltip cutting, geometry, activation signals and the
 * context menu. They also cover what happens when the area is rebuilt or the icon is destroyed.
 * The last test runs with no fake tray, so the toolkit's own tray is used.
 */
#include "vesktest.h"

#include "veskfaketray.h"
#include "vesktrayicon.h"

#include <QMenu>
#include <QSignalSpy>
#include <QTimer>

// Lets `QVariant`, and so `QSignalSpy`, hold the activation reason that `activated` carries;
// `initTestCase` registers it at run time as well.
Q_DECLARE_METATYPE(QSystemTrayIcon::ActivationReason)

namespace {

// A one-colour icon, so a test can read pixel (0, 0) to tell which icon reached the tray.
QIcon solidIcon(Qt::GlobalColor color)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(color);
    return QIcon(pixmap);
}

} // namespace

class TestTrayIcon : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void visibilityChangesOnlyOnce();
    void hiddenChangesAreOnlyStored();
    void refusedIconStillCountsAsVisible();
    void toolTipIsCut_data();
    void toolTipIsCut();
    void geometry_data();
    void geometry();
    void clicksAreReported_data();
    void clicksAreReported();
    void rightClickPopsUpTheMenu();
    void deletedMenuIsForgotten();
    void recreatedAreaShowsVisibleIconsAgain();
    void execContextMenu();
    void destructionRemovesTheIcon();
    void toolkitTrayWithoutANotificationArea();
};

void TestTrayIcon::initTestCase()
{
    qRegisterMetaType<QSystemTrayIcon::ActivationReason>();
}

void TestTrayIcon::visibilityChangesOnlyOnce()
{
    VeskFakeTray tray;
    VeskTrayIcon icon;
    QVERIFY(!icon.isVisible());
    QVERIFY(tray.calls.isEmpty());

    // A second show, and `setVisible(true)` on a visible icon, must not create or add it again.
    icon.show();
    icon.setVisible(true);
    QVERIFY(icon.isVisible());
    QCOMPARE(tray.calls, QStringList({"create", "add "}));

    // Hiding removes the entry and destroys the part, so `liveParts` falls back to zero.
    icon.hide();
    icon.setVisible(false);
    QVERIFY(!icon.isVisible());
    QCOMPARE(tray.calls, QStringList({"create", "add ", "remove", "destroy"}));
    QCOMPARE(tray.liveParts, 0);

    // The same through the property.
    QVERIFY(icon.setProperty("visible", true));
    QCOMPARE(tray.liveParts, 1);
}

void TestTrayIcon::hiddenChangesAreOnlyStored()
{
    VeskFakeTray tray;
    VeskTrayIcon icon(solidIcon(Qt::red));
    // While the icon is hidden, a change is kept by the icon and nothing reaches the tray.
    icon.setToolTip("first");
    QVERIFY(tray.calls.isEmpty());
    QCOMPARE(icon.toolTip(), QString("first"));

    icon.show();
    // The add carries the stored tooltip after the word, and `lastIcon` holds the red icon set
    // before showing.
    QCOMPARE(tray.calls, QStringList({"create", "add first"}));
    QCOMPARE(tray.lastIcon.pixmap(16).toImage().pixelColor(0, 0), QColor(Qt::red));

    icon.setToolTip("second");
    icon.setIcon(solidIcon(Qt::blue));
    // Each change to a visible icon gives one "modify" with the current tooltip, so changing the
    // icon also repeats "second".
    QCOMPARE(tray.calls.mid(2), QStringList({"modify second", "modify second"}));
    QCOMPARE(tray.lastIcon.pixmap(16).toImage().pixelColor(0, 0), QColor(Qt::blue));
    QCOMPARE(icon.icon().pixmap(16).toImage().pixelColor(0, 0), QColor(Qt::blue));
}

void TestTrayIcon::refusedIconStillCountsAsVisible()
{
    VeskFakeTray tray;
    // The fake tray refuses the add, yet the icon reports itself as visible.
    tray.accepts = false;
    VeskTrayIcon icon;
    icon.show();
    QVERIFY(icon.isVisible());
    // Nothing is retried.
    icon.show();
    QCOMPARE(tray.calls, QStringList({"create", "add "}));
}

void TestTrayIcon::toolTipIsCut_data()
{
    QTest::addColumn<QString>("toolTip");
    QTest::addColumn<QString>("shown");
    // 127 UTF-16 units is the most that reaches the tray; a 128th unit and anything after it is
    // dropped.
    const QString full = QString(127, 'a');
    QTest::newRow("null") << QString() << QString();
    QTest::newRow("short") << "vesk"
                           << "vesk";
    QTest::newRow("exactly the room") << full << full;
    QTest::newRow("one more") << full + "b" << full;
    QTest::newRow("far longer") << full + QString(300, 'b') << full;
    // U+1F600 takes two UTF-16 units; the cut falls between them and moves before both.
    const QString smile = QString::fromUtf16(u"\U0001F600");
    // 126 letters put the emoji's two units at positions 127 and 128; keeping 127 would split the
    // pair, so the cut falls back to 126.
    const QString before(126, 'a');
    QTest::newRow("pair at the cut") << before + smile + "c" << before;
    // Here 125 letters plus the pair make exactly 127 units, so the whole pair fits.
    QTest::newRow("pair before the cut") << QString(125, 'a') + smile + "c" << QString(125, 'a') + smile;
}

void TestTrayIcon::toolTipIsCut()
{
    QFETCH(QString, toolTip);
    QFETCH(QString, shown);
    VeskFakeTray tray;
    VeskTrayIcon icon;
    icon.setToolTip(toolTip);
    icon.show();
    // Entry 1 of `calls` is the add, which follows "create".
    QCOMPARE(tray.calls.value(1), "add " + shown);
    // The icon keeps the whole text.
    QCOMPARE(icon.toolTip(), toolTip);
}

void TestTrayIcon::geometry_data()
{
    QTest::addColumn<bool>("visible");
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QRect>("expected");
    // Equal to `QRect()`: x2 and y2 are one less than x and y, which `isNull` tests.
    const QRect null(QPoint(0, 0), QPoint(-1, -1));
    QTest::newRow("hidden") << false << QRect(100, 200, 24, 24) << null;
    // One pixel of frame is taken off each side: 100+1 and 24-2 give (101, 201, 22, 22).
    QTest::newRow("visible") << true << QRect(100, 200, 24, 24) << QRect(101, 201, 22, 22);
    QTest::newRow("unknown to the desktop") << true << QRect() << null;
    // A width of 2 leaves 2-2 = 0 pixels inside the frame, so the result is null.
    QTest::newRow("nothing inside the frame") << true << QRect(100, 200, 2, 24) << null;
    QTest::newRow("one pixel inside") << true << QRect(5, 5, 3, 3) << QRect(6, 6, 1, 1);
}

void TestTrayIcon::geometry()
{
    QFETCH(bool, visible);
    QFETCH(QRect, area);
    QFETCH(QRect, expected);
    VeskFakeTray tray;
    tray.area = area;
    VeskTrayIcon icon;
    icon.setVisible(visible);
    const QRect geometry = icon.geometry();
    QCOMPARE(geometry, expected);
    // Checks that the result is exactly the default null rectangle and not just some rectangle
    // with no area.
    if (expected.isNull())
        QCOMPARE(geometry.bottomRight(), QPoint(-1, -1));
}

void TestTrayIcon::clicksAreReported_data()
{
    QTest::addColumn<int>("reason");
    QTest::newRow("trigger") << int(QSystemTrayIcon::Trigger);
    QTest::newRow("double click") << int(QSystemTrayIcon::DoubleClick);
    QTest::newRow("middle click") << int(QSystemTrayIcon::MiddleClick);
    // With no menu set, a context click is still reported like any other click.
    QTest::newRow("context without a menu") << int(QSystemTrayIcon::Context);
}

void TestTrayIcon::clicksAreReported()
{
    QFETCH(int, reason);
    VeskFakeTray tray;
    VeskTrayIcon icon;
    QSignalSpy spy(&icon, &VeskTrayIcon::activated);
    // Before the icon is shown, the tray has nothing to activate and reports false.
    QVERIFY(!tray.activate(QSystemTrayIcon::ActivationReason(reason)));
    icon.show();
    QVERIFY(tray.activate(QSystemTrayIcon::ActivationReason(reason)));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(int(spy.first().first().value<QSystemTrayIcon::ActivationReason>()), reason);
}

void TestTrayIcon::rightClickPopsUpTheMenu()
{
    VeskFakeTray tray;
    VeskTrayIcon icon;
    QMenu menu;
    menu.addAction("Quit");
    icon.setContextMenu(&menu);
    QCOMPARE(icon.contextMenu(), &menu);
    icon.show();

    QSignalSpy spy(&icon, &VeskTrayIcon::activated);
    // A plain trigger does not open the menu.
    tray.activate(QSystemTrayIcon::Trigger);
    QVERIFY(!menu.isVisible());
    tray.activate(QSystemTrayIcon::Context);
    QVERIFY(menu.isVisible());
    // The context click opens the menu and is still reported, so both clicks count.
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.last().first().value<QSystemTrayIcon::ActivationReason>(), QSystemTrayIcon::Context);
    // Closes the popup before the menu goes out of scope.
    menu.hide();
}

void TestTrayIcon::deletedMenuIsForgotten()
{
    VeskFakeTray tray;
    VeskTrayIcon icon;
    auto *menu = new QMenu;
    icon.setContextMenu(menu);
    // The icon must notice that the menu was deleted and return null instead of a dangling
    // pointer.
    delete menu;
    QVERIFY(!icon.contextMenu());
    icon.show();
    QSignalSpy spy(&icon, &VeskTrayIcon::activated);
    // With the menu gone, a context click only emits `activated`.
    tray.activate(QSystemTrayIcon::Context);
    QCOMPARE(spy.count(), 1);
}

void TestTrayIcon::recreatedAreaShowsVisibleIconsAgain()
{
    VeskFakeTray tray;
    VeskTrayIcon shown;
    VeskTrayIcon hidden;
    hidden.setToolTip("hidden");
    shown.setToolTip("old");
    shown.show();
    shown.setToolTip("current");
    // Clearing the log leaves only what the rebuild itself sends.
    tray.calls.clear();

    // The rebuild adds the icon again without a new "create", using the tooltip current now. The
    // hidden icon is not added and stays hidden.
    tray.recreateArea();
    QCOMPARE(tray.calls, QStringList({"add current"}));
    QVERIFY(!hidden.isVisible());
}

void TestTrayIcon::execContextMenu()
{
    VeskFakeTray tray;
    VeskTrayIcon icon;
    QMenu menu;
    menu.addAction("First");
    QAction *second = menu.addAction("Second");

    // A hidden icon runs no menu and returns null; a visible icon with a null menu also returns
    // null.
    QVERIFY(!icon.execContextMenu(&menu));
    QVERIFY(!menu.isVisible());
    icon.show();
    QVERIFY(!icon.execContextMenu(nullptr));

    // Chosen with the keyboard once the menu runs.
    QTimer::singleShot(0, &menu, [&] {
        QVERIFY(menu.isVisible());
        menu.setActiveAction(second);
        QTest::keyClick(&menu, Qt::Key_Return);
    });
    QCOMPARE(icon.execContextMenu(&menu), second);
}

void TestTrayIcon::destructionRemovesTheIcon()
{
    VeskFakeTray tray;
    {
        VeskTrayIcon icon;
        icon.show();
    }
    // Destroying a visible icon removes it and destroys its part, in that order.
    QCOMPARE(tray.calls, QStringList({"create", "add ", "remove", "destroy"}));
    {
        VeskTrayIcon icon;
    }
    // An icon that was never shown sends nothing when it is destroyed, so the count stays at four.
    QCOMPARE(tray.calls.size(), 4);
}

void TestTrayIcon::toolkitTrayWithoutANotificationArea()
{
    // Offscreen there is no notification area: the icon still follows its calls, and
    // the desktop cannot place it.
    VeskTrayIcon icon(solidIcon(Qt::green));
    icon.setToolTip("vesk");
    icon.show();
    QVERIFY(icon.isVisible());
    QVERIFY(icon.geometry().isNull());
    icon.setToolTip("changed");
    icon.hide();
    QVERIFY(!icon.isVisible());
    // Asked of the desktop part installed: the toolkit's, then a stand-in's.
    QVERIFY(!VeskTrayIcon::isSystemTrayAvailable());
    {
        VeskFakeTray tray;
        QVERIFY(VeskTrayIcon::isSystemTrayAvailable());
        tray.accepts = false;
        QVERIFY(!VeskTrayIcon::isSystemTrayAvailable());
    }
    QVERIFY(!VeskTrayIcon::isSystemTrayAvailable());
}

VESK_TEST_MAIN(TestTrayIcon)
#include "tst_trayicon.moc"
