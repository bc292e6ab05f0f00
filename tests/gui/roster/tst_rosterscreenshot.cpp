/*
 * Builds a roster with a handful of contacts in a real, shown tree view on the xcb platform. For
 * each data row it saves a grab of the viewport as a PNG and checks the rectangles the delegate
 * reports against the view's visual rectangles. The two data rows differ only in the
 * "frame_avatars" switch. picture() writes the avatar images into the temporary directory, which
 * lives as long as the test object. The order matters: switches are written before painting style
 * is set up, contacts are added before the refresh, and the view is shown and painted before
 * anything is grabbed or measured.
 */
#include "rosterscene.h"

#include "veskdataroot.h"
#include "veskroster_p.h"
#include "veskrosterdelegate.h"
#include "veskrosterfilterproxy.h"
#include "veskrostermodel.h"
#include "veskxserver.h"

#include <QApplication>
#include <QImage>
#include <QPixmapCache>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// The roster in a real window on a private X server: grabbed into PNG files beside the test
// for review, and the rectangles the delegate stored checked against the window.
class tst_RosterScreenshot : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void rosterWindow_data();
    void rosterWindow();

private:
    // Fills an image of the given size with one colour, draws one black line across its middle row
    // and saves it under the temporary directory. It returns the full path, which becomes the
    // avatar path. For 80x40 the line lies at y = 20.
    QString picture(const QString &name, const QSize &size, const QColor &color);
    // Holds the avatar files; it is a member so the files outlive each data row's scene.
    QTemporaryDir m_files;
};

void tst_RosterScreenshot::initTestCase()
{
    // Every later pixel and rectangle check assumes the xcb platform, so any other platform stops
    // the test here.
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
}

QString tst_RosterScreenshot::picture(const QString &name, const QSize &size, const QColor &color)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(color);
    for (int x = 0; x < size.width(); ++x)
        image.setPixelColor(x, size.height() / 2, Qt::black);
    const QString path = m_files.filePath(name);
    image.save(path);
    return path;
}

void tst_RosterScreenshot::rosterWindow_data()
{
    QTest::addColumn<bool>("framed");
    QTest::newRow("fitted avatars") << false;
    QTest::newRow("framed avatars") << true;
}

void tst_RosterScreenshot::rosterWindow()
{
    QFETCH(bool, framed);
    // Drops pixmaps cached while the previous data row ran under the other framing switch, so this
    // row paints its avatars afresh.
    QPixmapCache::clear();
    RosterScene scene(QSize(320, 480));
    RosterWorld &world = *scene.world;
    VeskRoster *roster = world.roster;
    // Both switches are written before the delegate and model set up their painting style again,
    // so that setup runs with them in place.
    RosterScene::setSwitch("frame_avatars", framed);
    RosterScene::setSwitch("show_phone_icon", true);
    scene.delegate->setupPaintingStyle();
    scene.model->setupPaintingStyle();

    // Every contact goes on the alpha account; meta name and description default to empty.
    auto add = [&](const QString &id, const QString &name, VeskPresence::Flag flag, const QString &group,
                   const QString &meta = QString(), const QString &description = QString()) {
        return world.contact(world.alphaAccount, id, name, flag, group, meta, description);
    };
    // Ann has a long description, and her avatar is wide (80x40, a 2:1 ratio).
    const VeskBuddyContact ann = add("ann@alpha", "Ann Wide", VeskPresence::Available, "Friends", QString(),
                                     "At the seaside until Sunday, then back at work");
    roster->updateContactAvatar(ann, picture("wide.png", QSize(80, 40), QColor("#d9534f")));
    // Tom's avatar is tall (30x60, a 1:2 ratio), the mirror case of Ann's.
    const VeskBuddyContact tom = add("tom@alpha", "Tom Tall", VeskPresence::Away, "Friends");
    roster->updateContactAvatar(tom, picture("tall.png", QSize(30, 60), QColor("#5bc0de")));
    // The display name holds markup, and the phone field, shown with "show_phone_icon" on, gives
    // this row a phone icon to lay out.
    const VeskBuddyContact caller = add("call@alpha", "<b>Caller</b>", VeskPresence::Available, "Friends");
    roster->updateContact(caller, {VeskField::lineEdit(QString(), "phone", "+48 123")});
    // The two contacts given the meta name "Meta Kate" share one meta row, whose expand icon is
    // checked below.
    const VeskBuddyContact first = add("m1@alpha", "Home", VeskPresence::Available, "Friends", "Meta Kate", "home");
    add("m2@beta", "Work", VeskPresence::Unavailable, "Friends", "Meta Kate");
    const VeskBuddyContact closedMember = add("w1@alpha", "Colleague", VeskPresence::Available, "Work");
    add("w2@alpha", "Boss", VeskPresence::Unavailable, "Work");
    // Collapsing Work through the roster lets the test check the expand icon of a closed group
    // beside the open Friends.
    VeskRosterPrivate::instance->setBuddyExpanded(closedMember.getParent(), false);
    // The refresh comes after all roster edits and before rows are looked up for selection.
    scene.refresh();
    scene.view->selectionModel()->select(scene.rowOf(caller), QItemSelectionModel::ClearAndSelect);

    scene.view->show();
    QVERIFY(QTest::qWaitForWindowExposed(scene.view.get()));
    // The viewport is painted, any events that painting posted are handled, and it is painted
    // again so the grab shows the settled layout.
    scene.view->viewport()->repaint();
    QCoreApplication::processEvents();
    scene.view->viewport()->repaint();
    const QImage shot = scene.view->viewport()->grab().toImage();
    // VESK_SCREENSHOT_DIR comes from the build; the row writes roster-framed.png or
    // roster-fitted.png.
    const QString file = QStringLiteral(VESK_SCREENSHOT_DIR "/roster-%1.png").arg(framed ? "framed" : "fitted");
    QVERIFY(shot.save(file));
    QVERIFY(!shot.isNull());

    const int width = scene.view->viewport()->width();
    // The first group is Friends (open), the second Work (closed); both must draw their icon at x
    // = 3 inside their own row.
    for (const VeskBuddy &group : {VeskBuddy(VeskBuddyContact(ann).getParent()), closedMember.getParent()}) {
        const QModelIndex row = scene.rowOf(group);
        const QRect expand = scene.delegate->getExpandRect(row);
        QCOMPARE(expand.x(), 3);
        QVERIFY(scene.view->visualRect(row).contains(expand));
    }
    QVERIFY(!scene.view->isExpanded(scene.rowOf(closedMember.getParent())));
    const QModelIndex meta = scene.rowOf(first.getParent());
    QVERIFY(scene.view->isExpanded(meta));
    QVERIFY(scene.view->visualRect(meta).contains(scene.delegate->getExpandRect(meta)));

    const QRect wide = scene.delegate->getAvatarRect(scene.rowOf(ann));
    const QRect tall = scene.delegate->getAvatarRect(scene.rowOf(tom));
    QVERIFY(scene.view->visualRect(scene.rowOf(ann)).contains(wide));
    QVERIFY(scene.view->visualRect(scene.rowOf(tom)).contains(tall));
    if (framed) {
        // Framed avatars fill a 32x32 square whatever the picture's ratio, ending 4 pixels short
        // of the viewport's width.
        QCOMPARE(wide.size(), QSize(32, 32));
        QCOMPARE(tall.size(), QSize(32, 32));
        QCOMPARE(wide.right(), width - 4);
    } else {
        // Fitted avatars keep their ratio within 32: 80x40 becomes 32x16 and 30x60 becomes 16x32.
        // Both end one pixel further left than framed ones, at width - 5.
        QCOMPARE(wide.size(), QSize(32, 16));
        QCOMPARE(tall.size(), QSize(16, 32));
        QCOMPARE(wide.right(), width - 4 - 1);
        QCOMPARE(tall.right(), width - 4 - 1);
    }
    // The avatar's own colour shows inside its rectangle.
    const QColor seen = shot.pixelColor(wide.left() + 2, wide.top() + 2);
    // A point 2 pixels inside the wide avatar's rectangle must show its fill colour and not the
    // black middle line; on failure the message gives the colour found.
    QVERIFY2(seen.red() > 150 && seen.green() < 140, qPrintable(seen.name()));
    QVERIFY(scene.view->visualRect(scene.rowOf(caller)).height() > 0);
}

// Runs the suite on the private X server with 96 DPI forced, so font sizes, and with them row
// heights, do not follow the display's DPI.
VESK_XSERVER_TEST_MAIN_WITH(tst_RosterScreenshot, [](QApplication &app) { app.setAttribute(Qt::AA_Use96Dpi, true); })

#include "tst_rosterscreenshot.moc"
