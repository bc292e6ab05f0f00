/*
 * Unit tests for VeskGuiUtils and its picture, licence-page and URL-handler helpers, run on the
 * offscreen platform whose available screen the numbers take to be 800x600. init gives each test a
 * fresh VeskProfileFixture, and settings are written and read straight through the
 * VeskSettingsManagerPrivate instance with store, storedValue and storeText. FakeDesktopProbe
 * stands in for the desktop, so full-screen and coverage checks see scripted windows and record
 * which points were asked. makeRecorder writes shell scripts used as the browser and mail program,
 * so a test can see which URL reached which program. cleanup removes any installed probe before
 * the profile goes.
 */
#include "vesktest.h"

#include "veskprofilefixture.h"
#include "vesktestpictures.h"

#include "veskboundedpicture.h"
#include "veskdesktopprobe.h"
#include "veskfield.h"
#include "veskguiutils.h"
#include "vesklicencepage.h"
#include "veskpicturebound.h"
#include "vesksettingsmanager.h"
#include "vesksettingsmanager_p.h"
#include "veskurlhandler.h"

#include <QDesktopServices>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QSettings>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTranslator>

#include <climits>

namespace {

// Returns the settings manager's static private instance; the helpers below dereference it without
// a null check, so they are only called while a profile fixture is in place.
VeskSettingsManagerPrivate *store()
{
    return VeskSettingsManagerPrivate::settingsMgrPrivInstance;
}

// An invalid QVariant stands for "not stored", whether the key is missing or there is no global
// settings object at all; nullWidgetsAreIgnored relies on that.
QVariant storedValue(const QString &key)
{
    return store()->globals ? store()->globals->value(key) : QVariant();
}

// Writes the text through a line-edit field, so any string can be planted as a stored value,
// including malformed splitter and header states.
void storeText(const QString &key, const QString &text)
{
    store()->writeGlobalSetting(VeskField::lineEdit(QString(), key, text, 32767));
}

// Answers what a test tells it to.
class FakeDesktopProbe : public VeskDesktopProbe
{
public:
    // Leaves *window untouched when no foreground window is scripted, and reports that through the
    // return value.
    bool foregroundWindow(ForegroundWindow *window) override
    {
        if (hasWindow)
            *window = this->window;
        return hasWindow;
    }
    QSize screenSize() override { return screen; }
    // Records every point in the order asked, so a test can check both which points were probed
    // and where the probing stopped.
    WId topLevelAt(const QPoint &point) override
    {
        asked << point;
        return point == coverPoint ? cover : otherwise;
    }

    bool hasWindow = false;
    ForegroundWindow window;
    // Matches the screen rectangle of fullScreenMode_data, so "covering" there means exactly this
    // size.
    QSize screen {1920, 1080};
    // The window at each point: `otherwise`, `cover` at `coverPoint`.
    WId otherwise = 0;
    WId cover = 0;
    // By default a point outside the windows the tests place, so no point is covered until a test
    // sets one.
    QPoint coverPoint {-1, -1};
    QList<QPoint> asked;
};

// A program that writes its arguments to a file, to see which link reached which program.
QString makeRecorder(const QString &dir, const QString &name)
{
    // The script is named inside the given directory; its output file is the same path with ".out"
    // appended.
    const QString path = dir + QLatin1Char('/') + name;
    QFile script(path);
    // An empty path tells the caller the script could not be created.
    if (!script.open(QIODevice::WriteOnly))
        return QString();
    // The arguments are written to a temporary file and then renamed, so "$0.out" only ever
    // appears complete and a polling reader never sees half a write.
    script.write("#!/bin/sh\nprintf '%s' \"$*\" > \"$0.out.tmp\" && mv \"$0.out.tmp\" \"$0.out\"\n");
    script.close();
    // Owner-only read, write and execute: without the execute bit the script could not be launched
    // as a program.
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

QByteArray recorded(const QString &program)
{
    QFile file(program + QStringLiteral(".out"));
    // Empty until the script has run, which keeps QTRY_COMPARE polling.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Answers the licence pages' texts with a mark, as a catalogue in another language would.
class MarkingCatalogue : public QTranslator
{
public:
    // Reports itself non-empty, as a loaded catalogue would; the base class holds no messages of
    // its own.
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *source, const char *comment, int) const override
    {
        // Only lookups in the "translation" context with the "licence page" comment are answered;
        // the null string for any other tells Qt there is no translation, so other texts stay as
        // written.
        if (qstrcmp(context, "translation") != 0 || qstrcmp(comment, "licence page") != 0)
            return QString();
        // Wraps the source in PL[...], so the expected page shows exactly which stretch of text
        // was looked up as one unit.
        return QStringLiteral("PL[%1]").arg(QString::fromUtf8(source));
    }
};

} // namespace

// Every test here shares the application's single screen, palette and settings instance, which is
// why init and cleanup rebuild the profile and drop the probe around each one.
class TestGuiUtils : public QObject
{
    Q_OBJECT

private slots:
    // A new fixture per test keeps settings written by one test from reaching the next.
    void init() { m_profile.reset(new VeskProfileFixture); }
    void cleanup()
    {
        // The probe is a local of the test that installed it; resetting here keeps VeskGuiUtils
        // from holding a pointer to it once that test has returned.
        VeskGuiUtils::setDesktopProbe(nullptr);
        m_profile.reset();
    }

    // A licence page's own texts are looked up whole, markup included and line breaks joined;
    // what it quotes and the names it marks stay as written.
    void licencePageTranslatesItsOwnTextsOnly()
    {
        MarkingCatalogue catalogue;
        // The catalogue lives on the stack; a QTranslator removes itself from the application when
        // destroyed, so it does not outlive the test.
        QVERIFY(QCoreApplication::installTranslator(&catalogue));
        const QString page = QStringLiteral(
            "<html><body>\n<h2>Libraries</h2>\n<p>Files are in\n<tt>/usr/share</tt>.</p>\n"
            "<table><tr><th>Library</th><th>Licence</th></tr>"
            "<tr><td translate=\"no\">zlib</td><td>public domain</td></tr></table>\n"
            "<h3 translate=\"no\">Ogg (libogg)</h3>\n<pre>Files: *\n<p>License: BSD</p></pre>\n"
            "<blockquote>\n<p>Quoted as it is.</p>\n<ul><li>Kept.</li></ul>\n</blockquote>\n<P>Last</P>\n"
            "</body></html>");
        // Expected: the texts of h2, th, td and P are looked up whole, and the line break inside
        // the first p becomes a space with the tt markup kept inside the lookup; elements marked
        // translate="no", the pre block and the blockquote come back unchanged.
        QCOMPARE(VeskLicencePage::translated(page),
                 QStringLiteral(
                     "<html><body>\n<h2>PL[Libraries]</h2>\n<p>PL[Files are in <tt>/usr/share</tt>.]</p>\n"
                     "<table><tr><th>PL[Library]</th><th>PL[Licence]</th></tr>"
                     "<tr><td translate=\"no\">zlib</td><td>PL[public domain]</td></tr></table>\n"
                     "<h3 translate=\"no\">Ogg (libogg)</h3>\n<pre>Files: *\n<p>License: BSD</p></pre>\n"
                     "<blockquote>\n<p>Quoted as it is.</p>\n<ul><li>Kept.</li></ul>\n</blockquote>\n<P>PL[Last]</P>\n"
                     "</body></html>"));
        // A file that cannot be read yields an empty page rather than an error.
        QVERIFY(VeskLicencePage::read(QStringLiteral("/nonexistent/License.txt")).isEmpty());
    }

    // A few kilobytes that declare 400 million pixels are never decoded: no picture, and
    // the peak memory stays where it was. One just over the bound is refused by its header.
    void boundedPictureOver25MillionPixelsIsNone()
    {
        QTemporaryDir dir;
        const QString huge = dir.filePath(QStringLiteral("huge.png"));
        // 20000 x 20000 is 400 million pixels, while the file stays under 1 MiB.
        QVERIFY(vesk_writeHugePng(huge, 20000, 20000));
        QVERIFY(QFileInfo(huge).size() < 1024 * 1024);
        // Decoding that picture at four bytes a pixel would need about 1.6 GB; the check below
        // allows less than 64 MiB (64 * 1024 KiB) of growth in peak memory.
        const qint64 before = vesk_peakMemoryKiB();
        QVERIFY(VeskBoundedPicture::read(huge).isNull());
        QVERIFY(VeskBoundedPicture::pixmap(huge, QSize(32, 32)).isNull());
        QVERIFY(!VeskBoundedPicture::isWithinBound(huge));
        QFile file(huge);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QVERIFY(!VeskBoundedPicture::isShowable(bytes));
        QVERIFY(VeskPictureBound::declaresTooMany(bytes));
        // On failure the message shows the growth in KiB.
        QVERIFY2(vesk_peakMemoryKiB() - before < 64 * 1024, qPrintable(QString::number(vesk_peakMemoryKiB() - before)));

        const QString over = dir.filePath(QStringLiteral("over.png"));
        const QString at = dir.filePath(QStringLiteral("at.png"));
        // 5000 x 5001 is 25,005,000 pixels, just over the bound; 5000 x 5000 is exactly 25 million
        // and is accepted, so the bound is inclusive.
        QVERIFY(vesk_writeHugePng(over, 5000, 5001));
        QVERIFY(vesk_writeHugePng(at, 5000, 5000));
        QVERIFY(!VeskBoundedPicture::isWithinBound(over));
        QVERIFY(VeskBoundedPicture::isWithinBound(at));
        QVERIFY(VeskPictureBound::declaresTooMany(vesk_hugePng(5000, 5001)));
        QVERIFY(!VeskPictureBound::declaresTooMany(vesk_hugePng(5000, 5000)));
        // Bytes that declare no size are not judged by it.
        QVERIFY(!VeskPictureBound::declaresTooMany("no picture at all"));
        // Empty bytes, like text that is no picture, declare no size and are not refused.
        QVERIFY(!VeskPictureBound::declaresTooMany(QByteArray()));
        // A refused picture is remembered under the name it was announced by; one within the
        // bound is not.
        QVERIFY(VeskPictureBound::declaresTooMany(vesk_hugePng(5000, 5002), QStringLiteral("over")));
        // The name passed with the bytes is what wasRefused answers for.
        QVERIFY(VeskPictureBound::wasRefused(QStringLiteral("over")));
        QVERIFY(!VeskPictureBound::declaresTooMany(vesk_hugePng(5000, 5000), QStringLiteral("at")));
        QVERIFY(!VeskPictureBound::wasRefused(QStringLiteral("at")));
    }

    // The normal case: a picture within the bound reads whole, or already scaled down to the
    // box it is shown in, never up.
    void boundedPictureReadsAndScalesDown()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("avatar.png"));
        // A two-to-one picture, so every scaling below shows whether the aspect ratio is kept.
        QImage avatar(96, 48, QImage::Format_RGB32);
        avatar.fill(Qt::red);
        QVERIFY(avatar.save(path));
        QCOMPARE(VeskBoundedPicture::read(path).size(), QSize(96, 48));
        // Into a 32x32 box the factor is min(32/96, 32/48) = 1/3, giving 32x16.
        QCOMPARE(VeskBoundedPicture::read(path, QSize(32, 32)).size(), QSize(32, 16));
        // Expanding takes the larger factor, max(1/3, 2/3) = 2/3, giving 64x32, which covers the
        // box.
        QCOMPARE(VeskBoundedPicture::read(path, QSize(32, 32), Qt::KeepAspectRatioByExpanding).size(), QSize(64, 32));
        // A box larger than the picture leaves it at 96x48: pictures are scaled down, never up.
        QCOMPARE(VeskBoundedPicture::read(path, QSize(200, 200)).size(), QSize(96, 48));
        // The pixel checks that the scaled result holds the decoded picture, not just the right
        // size.
        QCOMPARE(VeskBoundedPicture::read(path, QSize(32, 32)).pixelColor(5, 5), QColor(Qt::red));
        QByteArray format;
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The detected format comes back through the optional out-parameter, in lower case.
        QVERIFY(VeskBoundedPicture::isShowable(file.readAll(), &format));
        QCOMPARE(format, QByteArray("png"));
        QVERIFY(!VeskBoundedPicture::isShowable("no picture at all"));
        QVERIFY(VeskBoundedPicture::read(dir.filePath(QStringLiteral("missing.png"))).isNull());
    }

    // A picture for a server that takes at most 128 KiB: sent as it is when it fits,
    // scaled down until it fits when not.
    void fittedPictureWithin128KiB()
    {
        // 128 KiB is 131072 bytes.
        const qint64 limit = 128 * 1024;
        // Noise compresses badly, so a 600x600 PNG of it is larger than the limit, as the next
        // line asserts.
        const QByteArray large = vesk_noisePng(600);
        QVERIFY(large.size() > limit);
        QByteArray format;
        const QByteArray fitted = VeskBoundedPicture::fitted(large, limit, &format);
        QVERIFY(!fitted.isEmpty());
        QVERIFY(fitted.size() <= limit);
        QCOMPARE(format, QByteArray("png"));
        const QImage image = QImage::fromData(fitted, "PNG");
        QVERIFY(!image.isNull());
        // Still square and narrower than 600: the picture was scaled with its aspect ratio kept.
        QVERIFY(image.width() < 600 && image.width() == image.height());

        const QByteArray small = vesk_noisePng(20);
        // Bytes that already fit come back byte for byte.
        QCOMPARE(VeskBoundedPicture::fitted(small, limit, &format), small);
        // Bytes that fit go as they are; bytes that do not and are no picture, not at all.
        QCOMPARE(VeskBoundedPicture::fitted(QByteArray(1000, 'x'), limit, &format), QByteArray(1000, 'x'));
        // The format set to "png" by the earlier call is cleared: bytes that are no picture report
        // no format.
        QVERIFY(format.isEmpty());
        QVERIFY(VeskBoundedPicture::fitted(QByteArray(limit + 1, 'x'), limit).isEmpty());
        // No size of it fits: nothing rather than a broken picture.
        QVERIFY(VeskBoundedPicture::fitted(large, 10).isEmpty());
    }

    void writeGeometryStoresFiveKeys()
    {
        // Size and position are set on a widget that is never shown, and writeGeometry records
        // them as they are.
        QWidget window;
        window.resize(321, 234);
        window.move(30, 40);
        VeskGuiUtils::writeGeometry(QStringLiteral("Form"), &window);

        // Position is compared with what the widget reports rather than with (30, 40).
        QCOMPARE(storedValue(QStringLiteral("geometry/Form/x")).toInt(), window.pos().x());
        QCOMPARE(storedValue(QStringLiteral("geometry/Form/y")).toInt(), window.pos().y());
        QCOMPARE(storedValue(QStringLiteral("geometry/Form/width")).toInt(), 321);
        QCOMPARE(storedValue(QStringLiteral("geometry/Form/height")).toInt(), 234);
        QCOMPARE(storedValue(QStringLiteral("geometry/Form/maximized")).toInt(), 0);

        QWidget again;
        // The stored values win over the 100x100 default, and readGeometry shows the widget.
        VeskGuiUtils::readGeometry(QStringLiteral("Form"), &again, QSize(100, 100));
        QVERIFY(again.isVisible());
        QCOMPARE(again.pos(), window.pos());
        QCOMPARE(again.size(), QSize(321, 234));
    }

    void maximizedWindowComesBackMaximized()
    {
        // Only the maximized key is stored, with value 1; no position or size exists for "Big".
        store()->writeGlobalSetting(
            VeskField::spinBox(QString(), QStringLiteral("geometry/Big/maximized"), INT_MAX, INT_MIN, 1));
        QWidget window;
        VeskGuiUtils::readGeometry(QStringLiteral("Big"), &window, QSize(200, 100));
        QVERIFY(window.isVisible());
        QVERIFY(window.isMaximized());
    }

    void readGeometryWithoutStoredValues_data()
    {
        QTest::addColumn<QSize>("widgetSize");
        QTest::addColumn<QSize>("defaultSize");
        QTest::addColumn<QSize>("expectedSize");

        // A default with a negative side is ignored, so the widget keeps its present size.
        QTest::newRow("present size") << QSize(300, 200) << QSize(-1, -1) << QSize(300, 200);
        // One negative side is enough for the whole default to be ignored.
        QTest::newRow("one negative side") << QSize(300, 200) << QSize(500, -1) << QSize(300, 200);
        QTest::newRow("default size") << QSize(300, 200) << QSize(240, 160) << QSize(240, 160);
        // A widget larger than the 800x600 screen is cut down to it.
        QTest::newRow("clamped to the screen") << QSize(3000, 2000) << QSize(-1, -1) << QSize(800, 600);
    }

    void readGeometryWithoutStoredValues()
    {
        QFETCH(QSize, widgetSize);
        QFETCH(QSize, defaultSize);
        QFETCH(QSize, expectedSize);
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        QCOMPARE(available, QRect(0, 0, 800, 600)); // the offscreen screen the numbers assume

        QWidget window;
        window.resize(widgetSize);
        VeskGuiUtils::readGeometry(QStringLiteral("Fresh"), &window, defaultSize);
        QVERIFY(window.isVisible());
        QVERIFY(!window.isMaximized());
        QCOMPARE(window.size(), expectedSize);
        // Centred on the 800x600 screen: e.g. 240x160 lands at (400 - 120, 300 - 80) = (280, 220).
        QCOMPARE(window.pos(), QPoint(400 - expectedSize.width() / 2, 300 - expectedSize.height() / 2));
    }

    void restoreGeometryKeepsWindowsOnTheDesktop_data()
    {
        QTest::addColumn<QRect>("stored");
        QTest::addColumn<QRect>("expected");

        // Rows that are not kept are centred with their size: (800 - 200) / 2 = 300 and (600 -
        // 100) / 2 = 250.
        QTest::newRow("inside") << QRect(10, 20, 200, 100) << QRect(10, 20, 200, 100);
        QTest::newRow("far corner on the last pixel") << QRect(599, 499, 200, 100) << QRect(599, 499, 200, 100);
        // The point one past the bottom-right corner, (800, 600), lies outside the desktop, and
        // that is enough to move the window.
        QTest::newRow("far corner one beyond") << QRect(600, 500, 200, 100) << QRect(300, 250, 200, 100);
        QTest::newRow("outside every screen") << QRect(5000, 5000, 200, 100) << QRect(300, 250, 200, 100);
        QTest::newRow("left of the desktop") << QRect(-50, 10, 200, 100) << QRect(300, 250, 200, 100);
        // 700 + 200 reaches beyond 800, so the window is centred at ((800 - 200) / 2, (600 - 200)
        // / 2) = (300, 200).
        QTest::newRow("partly outside") << QRect(700, 500, 200, 200) << QRect(300, 200, 200, 200);
        // A side larger than the desktop becomes half the desktop's: 1000x700 turns into 400x300
        // at (200, 150).
        QTest::newRow("larger than the desktop") << QRect(0, 0, 1000, 700) << QRect(200, 150, 400, 300);
        QTest::newRow("exactly filling it") << QRect(0, 0, 800, 600) << QRect(0, 0, 800, 600);
        // Only the width exceeds the desktop, so only it is halved to 400; the height stays 100,
        // centred at y = 250.
        QTest::newRow("wider only") << QRect(10, 10, 900, 100) << QRect(200, 250, 400, 100);
    }

    void restoreGeometryKeepsWindowsOnTheDesktop()
    {
        QFETCH(QRect, stored);
        QFETCH(QRect, expected);
        QCOMPARE(QGuiApplication::primaryScreen()->availableGeometry(), QRect(0, 0, 800, 600));

        QWidget window;
        QRect rect = stored;
        // restoreGeometry rewrites the rectangle in place as well as applying it, so both are
        // checked.
        VeskGuiUtils::restoreGeometry(rect, &window);
        QCOMPARE(rect, expected);
        QCOMPARE(window.size(), expected.size());
        QCOMPARE(window.pos(), expected.topLeft());
    }

    void showCenterCentresOnTheScreen()
    {
        QWidget window;
        window.setFixedSize(300, 200);
        VeskGuiUtils::showCenter(&window);
        QVERIFY(window.isVisible());
        // A fixed 300x200 window centred on 800x600 lands at (250, 200).
        QCOMPARE(window.pos(), QPoint(400 - 150, 300 - 100));
    }

    void keepOnScreenBringsTheWholeWindowBack_data()
    {
        QTest::addColumn<QRect>("placed");
        QTest::addColumn<QSize>("wanted");
        QTest::addColumn<QSize>("minimum");
        QTest::addColumn<QRect>("expected");

        QTest::newRow("inside") << QRect(10, 20, 200, 100) << QSize() << QSize() << QRect(10, 20, 200, 100);
        QTest::newRow("touching the far edges")
            << QRect(600, 500, 200, 100) << QSize() << QSize() << QRect(600, 500, 200, 100);
        QTest::newRow("over the right and bottom")
            << QRect(700, 550, 200, 100) << QSize() << QSize() << QRect(600, 500, 200, 100);
        QTest::newRow("over the left and top")
            << QRect(-50, -20, 200, 100) << QSize() << QSize() << QRect(0, 0, 200, 100);
        QTest::newRow("grown from its corner")
            << QRect(500, 400, 200, 100) << QSize(400, 300) << QSize() << QRect(400, 300, 400, 300);
        QTest::newRow("wanted larger than the screen")
            << QRect(100, 100, 200, 100) << QSize(1000, 700) << QSize() << QRect(0, 0, 800, 600);
        QTest::newRow("too large already") << QRect(30, 40, 900, 650) << QSize() << QSize() << QRect(0, 0, 800, 600);
        // What cannot shrink keeps its title bar on the screen.
        QTest::newRow("minimum larger than the screen")
            << QRect(50, 50, 900, 700) << QSize() << QSize(900, 700) << QRect(0, 0, 900, 700);
    }

    void keepOnScreenBringsTheWholeWindowBack()
    {
        QFETCH(QRect, placed);
        QFETCH(QSize, wanted);
        QFETCH(QSize, minimum);
        QFETCH(QRect, expected);
        QCOMPARE(QGuiApplication::primaryScreen()->availableGeometry(), QRect(0, 0, 800, 600));

        // The rectangles of the table are the frame's; the window inside is smaller by it.
        QWidget window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The frame only exists once the window is shown; the margins convert the table's frame
        // sizes into the client sizes the widget calls take.
        const QSize margins = window.frameGeometry().size() - window.size();
        if (minimum.isValid())
            window.setMinimumSize(minimum - margins);
        window.resize(placed.size() - margins);
        window.move(placed.topLeft());
        QCOMPARE(window.frameGeometry(), placed);
        // An invalid size means no wanted size: the window keeps its own and is only moved.
        VeskGuiUtils::keepOnScreen(&window, wanted.isValid() ? wanted - margins : QSize());
        QCOMPARE(window.frameGeometry(), expected);

        // A maximised window is the desktop's to place.
        window.showMaximized();
        // The maximised geometry must stay as the window system set it, even though 100x100 is
        // asked for.
        const QRect maximized = window.geometry();
        VeskGuiUtils::keepOnScreen(&window, QSize(100, 100));
        QCOMPARE(window.geometry(), maximized);
    }

    void nullWidgetsAreIgnored()
    {
        // Each call with a null widget returns without effect: the rectangle stays as it was and
        // nothing is stored.
        VeskGuiUtils::keepOnScreen(nullptr);
        QRect rect(5000, 5000, 10, 10);
        VeskGuiUtils::restoreGeometry(rect, nullptr);
        QCOMPARE(rect, QRect(5000, 5000, 10, 10));
        VeskGuiUtils::writeGeometry(QStringLiteral("Nothing"), nullptr);
        VeskGuiUtils::readGeometry(QStringLiteral("Nothing"), nullptr, QSize(-1, -1));
        QVERIFY(!storedValue(QStringLiteral("geometry/Nothing/x")).isValid());
    }

    void geometryBeforeAProfileIsHarmless()
    {
        // Resetting first destroys the old fixture before the new one is built; reset(new ...)
        // alone would construct the new one while the old still exists.
        m_profile.reset();
        // A fixture with an empty path stands for the time before a profile is chosen.
        m_profile.reset(new VeskProfileFixture(QString()));
        QWidget window;
        window.resize(200, 100);
        VeskGuiUtils::writeGeometry(QStringLiteral("Early"), &window);
        VeskGuiUtils::readGeometry(QStringLiteral("Early"), &window, QSize(-1, -1));
        QVERIFY(window.isVisible());
        // The window is shown at its own size.
        QCOMPARE(window.size(), QSize(200, 100));
    }

    void splitterStateSurvives()
    {
        QSplitter splitter;
        splitter.addWidget(new QLabel(QStringLiteral("left")));
        splitter.addWidget(new QLabel(QStringLiteral("right")));
        splitter.resize(400, 100);
        splitter.show();
        splitter.setSizes({120, 276});
        const QList<int> sizes = splitter.sizes();
        // The state is stored as the base64 text of QSplitter::saveState, which the next check
        // decodes.
        VeskGuiUtils::saveSplitterState(&splitter, QStringLiteral("Pane_splitter_0"));
        QCOMPARE(QByteArray::fromBase64(storedValue(QStringLiteral("Pane_splitter_0")).toString().toLatin1()),
                 splitter.saveState());

        QSplitter again;
        again.addWidget(new QLabel(QStringLiteral("left")));
        again.addWidget(new QLabel(QStringLiteral("right")));
        again.resize(400, 100);
        // The state is loaded before the splitter is shown and the sizes are compared after, as a
        // dialog would build it.
        VeskGuiUtils::loadSplitterState(&again, QStringLiteral("Pane_splitter_0"));
        again.show();
        QCOMPARE(again.sizes(), sizes);
    }

    void splitterWithoutStateStretchesItsSecondPane()
    {
        QSplitter splitter;
        splitter.addWidget(new QLabel);
        splitter.addWidget(new QLabel);
        VeskGuiUtils::loadSplitterState(&splitter, QStringLiteral("Nothing_splitter_0"));
        // With no stored state the second pane takes the stretch, 2 against 0, so it gets the
        // space the splitter gains.
        QCOMPARE(splitter.widget(0)->sizePolicy().horizontalStretch(), 0);
        QCOMPARE(splitter.widget(1)->sizePolicy().horizontalStretch(), 2);

        QSplitter single; // no second pane: nothing to stretch, nothing breaks
        single.addWidget(new QLabel);
        VeskGuiUtils::loadSplitterState(&single, QStringLiteral("Nothing_splitter_0"));
        QCOMPARE(single.count(), 1);
    }

    void brokenSplitterStateIsIgnored()
    {
        // Text that is no splitter state; loading it must leave the sizes the splitter already
        // has.
        storeText(QStringLiteral("Broken_splitter_0"), QStringLiteral("not a state at all"));
        QSplitter splitter;
        splitter.addWidget(new QLabel);
        splitter.addWidget(new QLabel);
        splitter.resize(400, 100);
        splitter.show();
        splitter.setSizes({100, 296});
        const QList<int> sizes = splitter.sizes();
        VeskGuiUtils::loadSplitterState(&splitter, QStringLiteral("Broken_splitter_0"));
        QCOMPARE(splitter.sizes(), sizes);
    }

    void headerStateText()
    {
        QStandardItemModel model(2, 3);
        QTableView view;
        view.setModel(&model);
        QHeaderView *header = view.horizontalHeader();
        header->resizeSection(0, 70);
        header->resizeSection(1, 80);
        header->resizeSection(2, 90);
        header->setSortIndicator(1, Qt::DescendingOrder);
        VeskGuiUtils::saveHeaderViewState(header, QStringLiteral("archive_columns"));
        // The text is the sort order as Qt's enum value (1 for descending), the sort section, then
        // every section's size in order.
        QCOMPARE(storedValue(QStringLiteral("archive_columns")).toString(), QStringLiteral("1,1,70,80,90"));

        header->setSortIndicator(2, Qt::AscendingOrder);
        VeskGuiUtils::saveHeaderViewState(header, QStringLiteral("archive_columns"));
        // Saving again replaces the text: ascending is 0, and the sort section is now 2.
        QCOMPARE(storedValue(QStringLiteral("archive_columns")).toString(), QStringLiteral("0,2,70,80,90"));
    }

    void storedHeaderStateSizesSections_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QList<int>>("expected");

        // Only the sizes are applied; the sort fields in every row differ from the header's and
        // must not change it.
        QTest::newRow("three sizes") << "0,2,100,50,30" << QList<int> {100, 50, 30};
        // Fewer sizes than sections: the first is set to 120, the rest keep their 40.
        QTest::newRow("fewer sizes than sections") << "1,0,120" << QList<int> {120, 40, 40};
        // Sizes beyond the last section are ignored.
        QTest::newRow("more sizes than sections") << "0,0,60,61,62,63" << QList<int> {60, 61, 62};
        // A part that is not a number gives size 0.
        QTest::newRow("not a number") << "0,0,abc,55,56" << QList<int> {0, 55, 56};
        // Fewer than three parts carry no size, so nothing changes.
        QTest::newRow("two parts") << "1,2" << QList<int> {40, 40, 40};
        QTest::newRow("empty") << "" << QList<int> {40, 40, 40};
    }

    void storedHeaderStateSizesSections()
    {
        QFETCH(QString, state);
        QFETCH(QList<int>, expected);
        QStandardItemModel model(2, 3);
        QTableView view;
        view.setModel(&model);
        QHeaderView *header = view.horizontalHeader();
        // Lets the 0 from a non-numeric part show instead of being raised to the header's minimum.
        header->setMinimumSectionSize(0);
        for (int section = 0; section < 3; ++section)
            header->resizeSection(section, 40);
        header->setSortIndicator(1, Qt::AscendingOrder);

        storeText(QStringLiteral("columns"), state);
        VeskGuiUtils::loadHeaderViewState(header, QStringLiteral("columns"));
        const QList<int> sizes {header->sectionSize(0), header->sectionSize(1), header->sectionSize(2)};
        QCOMPARE(sizes, expected);
        // The sort indicator set above survives loading, whatever the stored text says about it.
        QCOMPARE(header->sortIndicatorSection(), 1);
        QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
    }

    void alertGoesThroughTheInstalledFunction()
    {
        // Static so the lambda needs no capture and can convert to a plain function pointer.
        static QList<QPair<QWidget *, int>> calls;
        calls.clear();
        const auto record = [](QWidget *widget, int msec) { calls.append({widget, msec}); };
        QWidget window;
        // setAlertFunction returns the function installed before; null here shows none was
        // installed yet.
        QVERIFY(VeskGuiUtils::setAlertFunction(record) == nullptr);
        // No time given: only the widget is checked for this call.
        VeskGuiUtils::alert(&window);
        VeskGuiUtils::alert(&window, 300);
        QCOMPARE(calls.size(), 2);
        QCOMPARE(calls.at(0).first, &window);
        QCOMPARE(calls.at(1).second, 300);
        // Null brings the toolkit's own back; the recorder sees nothing more.
        QVERIFY(VeskGuiUtils::setAlertFunction(nullptr) != nullptr);
        VeskGuiUtils::alert(&window);
        QCOMPARE(calls.size(), 2);
    }

    void fillColorsUsesThePalette()
    {
        const QPalette saved = QGuiApplication::palette();
        // The longer placeholders come before the shorter ones they contain, such as
        // HIGHLIGHT_TEXT_COLOR before TEXT_COLOR and HIGHLIGHT_COLOR, so replacing a shorter one
        // inside a longer one would show in the result.
        const struct
        {
            const char *placeholder;
            QPalette::ColorRole role;
        } roles[] = {
            {"HIGHLIGHT_TEXT_COLOR", QPalette::HighlightedText},
            {"ALTERNATE_BASE_COLOR", QPalette::AlternateBase},
            {"TEXT_COLOR", QPalette::Text},
            {"HIGHLIGHT_COLOR", QPalette::Highlight},
            {"WINDOW_COLOR", QPalette::Window},
            {"BASE_COLOR", QPalette::Base},
            {"BUTTON_COLOR", QPalette::Button},
            {"MIDLIGHT_COLOR", QPalette::Midlight},
            {"LIGHT_COLOR", QPalette::Light},
            {"DARK_COLOR", QPalette::Dark},
            {"MID_COLOR", QPalette::Mid},
            {"SHADOW_COLOR", QPalette::Shadow},
            {"LINK_COLOR", QPalette::Link},
            {"BRIGHT_COLOR", QPalette::BrightText},
        };
        // Every role its own colour, so a placeholder given another role's colour shows.
        QPalette palette;
        int n = 0;
        for (const auto &entry : roles) {
            // Each role gets its own active colour as n runs from 0 to 13; the inactive group is
            // black, so colours taken from the wrong group would show too.
            palette.setColor(QPalette::Active, entry.role, QColor(0x10 + n, 0xa0 + n, 0x0b + 3 * n));
            palette.setColor(QPalette::Inactive, entry.role, Qt::black);
            ++n;
        }
        QApplication::setPalette(palette);

        QString sheet;
        for (const auto &entry : roles)
            sheet += QStringLiteral("%1 { color: %1; }\n").arg(QLatin1String(entry.placeholder));
        VeskGuiUtils::fillColors(sheet);
        // The palette is restored at once, so later tests see the application's own.
        QApplication::setPalette(saved);

        QString expectedSheet;
        for (const auto &entry : roles) {
            const QString colour = palette.color(QPalette::Active, entry.role).name();
            expectedSheet += QStringLiteral("%1 { color: %1; }\n").arg(colour);
        }
        QCOMPARE(sheet, expectedSheet);

        // A lower-case placeholder and a theme path are left alone: names are matched
        // case-sensitively and nothing else is rewritten.
        QString plain = QStringLiteral("QLabel { color: text_color; background: $$THEME_PATH$$/x.png; }");
        const QString untouched = plain;
        VeskGuiUtils::fillColors(plain);
        QCOMPARE(plain, untouched); // case-sensitive, and nothing else is touched
    }

    void fullScreenMode_data()
    {
        QTest::addColumn<bool>("hasWindow");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<bool>("minimized");
        QTest::addColumn<QRect>("rect");
        QTest::addColumn<bool>("expected");

        const QRect screen(0, 0, 1920, 1080);
        QTest::newRow("covering") << true << true << false << screen << true;
        // A window larger than the screen on every side still counts as full screen.
        QTest::newRow("larger") << true << true << false << QRect(-5, -5, 1930, 1090) << true;
        QTest::newRow("no foreground window") << false << true << false << screen << false;
        QTest::newRow("hidden") << true << false << false << screen << false;
        QTest::newRow("minimized") << true << true << true << screen << false;
        // One pixel short in either direction is no longer full screen.
        QTest::newRow("one pixel narrower") << true << true << false << QRect(0, 0, 1919, 1080) << false;
        QTest::newRow("one pixel lower") << true << true << false << QRect(0, 0, 1920, 1079) << false;
    }

    void fullScreenMode()
    {
        QFETCH(bool, hasWindow);
        QFETCH(bool, visible);
        QFETCH(bool, minimized);
        QFETCH(QRect, rect);
        QFETCH(bool, expected);
        FakeDesktopProbe probe;
        probe.hasWindow = hasWindow;
        probe.window.visible = visible;
        probe.window.minimized = minimized;
        probe.window.rect = rect;
        // Removed again by cleanup; the probe lives only for this test.
        VeskGuiUtils::setDesktopProbe(&probe);
        QCOMPARE(VeskGuiUtils::isFullScreenMode(), expected);
    }

    void uncoveredWindowAtNinePoints()
    {
        QWidget window;
        // Odd sizes give a middle that falls on a whole pixel when the frame adds no margins.
        window.setGeometry(100, 50, 201, 101);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // frameGeometry's right and bottom are the last pixels inside the frame, so all nine
        // points lie on the window.
        const QRect frame = window.frameGeometry();
        const int middleX = (frame.left() + frame.right()) / 2;
        const int middleY = (frame.top() + frame.bottom()) / 2;
        // Expected order: left column, middle column, right column, each from top to bottom.
        const QList<QPoint> points = {
            {frame.left(), frame.top()},  {frame.left(), middleY},  {frame.left(), frame.bottom()},
            {middleX, frame.top()},       {middleX, middleY},       {middleX, frame.bottom()},
            {frame.right(), frame.top()}, {frame.right(), middleY}, {frame.right(), frame.bottom()},
        };
        FakeDesktopProbe probe;
        VeskGuiUtils::setDesktopProbe(&probe);
        // Every point answers with the window itself, so it counts as uncovered and all nine
        // points are asked.
        probe.otherwise = window.winId();
        QVERIFY(VeskGuiUtils::isWindowUncovered(&window));
        QCOMPARE(probe.asked, points);

        // Another window at any one point covers it; the points after it are not asked.
        for (int i = 0; i < points.size(); ++i) {
            probe.asked.clear();
            probe.coverPoint = points.at(i);
            // Any id other than the window's counts as another window.
            probe.cover = window.winId() + 1;
            QVERIFY2(!VeskGuiUtils::isWindowUncovered(&window), qPrintable(QString::number(i)));
            // The probing stops at the first covering point: only points 0 to i are asked.
            QCOMPARE(probe.asked, points.mid(0, i + 1));
        }

        // The desktop cannot tell: a visible window counts as uncovered while it is active.
        probe.coverPoint = QPoint(-1, -1);
        // Zero at every point means the desktop cannot tell which window is there, so only the
        // window's activation decides.
        probe.otherwise = 0;
        QApplication::setActiveWindow(&window);
        QTRY_VERIFY(window.isActiveWindow());
        QVERIFY(VeskGuiUtils::isWindowUncovered(&window));
        QWidget other;
        other.show();
        QApplication::setActiveWindow(&other);
        QTRY_VERIFY(!window.isActiveWindow());
        QVERIFY(!VeskGuiUtils::isWindowUncovered(&window));

        // Hidden or minimised, never.
        probe.otherwise = window.winId();
        // The probe still answers with the window at every point, yet a minimised window is not
        // uncovered.
        window.showMinimized();
        QVERIFY(!VeskGuiUtils::isWindowUncovered(&window));
        window.hide();
        QVERIFY(!VeskGuiUtils::isWindowUncovered(&window));
        VeskGuiUtils::setDesktopProbe(nullptr);
    }

    void fullScreenModeIsOffWithoutAWindowSystem()
    {
        VeskGuiUtils::setDesktopProbe(nullptr);
        // Without a probe installed, the offscreen platform gives no foreground window, so the
        // answer is false.
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("offscreen"));
        QVERIFY(!VeskGuiUtils::isFullScreenMode());
    }

    void urlHandlersOpenTheChosenPrograms()
    {
        // Both scripts live in the profile's bin directory, so they go away with the fixture.
        const QString browser = makeRecorder(m_profile->root().subdir(QStringLiteral("bin")), QStringLiteral("web"));
        const QString mailer = makeRecorder(m_profile->root().subdir(QStringLiteral("bin")), QStringLiteral("mail"));
        QVERIFY(!browser.isEmpty() && !mailer.isEmpty());
        store()->writeGlobalSettings({
            VeskField::fileEdit(QString(), QStringLiteral("www_program"), browser),
            VeskField::radioButton(QString(), QStringLiteral("custom_web_browser"), true),
            VeskField::fileEdit(QString(), QStringLiteral("mail_program"),
                                QLatin1Char('"') + mailer + QLatin1Char('"')),
            VeskField::radioButton(QString(), QStringLiteral("custom_mail_program"), true),
        });

        VeskGuiUtils::setUrlHandlers();
        // One handler for each chosen program.
        QCOMPARE(VeskGuiUtils::urlHandlers.size(), 2);
        QPointer<VeskUrlHandler> first = VeskGuiUtils::urlHandlers.at(0);
        QPointer<VeskUrlHandler> second = VeskGuiUtils::urlHandlers.at(1);
        // Parented to the application, so the handlers outlive any one window.
        QCOMPARE(first->parent(), QCoreApplication::instance());

        QVERIFY(QDesktopServices::openUrl(QUrl(QStringLiteral("mailto:someone@example.org"))));
        // The whole URL reaches the script as one argument, unchanged.
        QTRY_COMPARE(recorded(mailer), QByteArray("mailto:someone@example.org"));
        QVERIFY(QDesktopServices::openUrl(QUrl(QStringLiteral("https://example.org/a?q=1&b=2"))));
        // The query's '?' and '&' arrive unchanged as well.
        QTRY_COMPARE(recorded(browser), QByteArray("https://example.org/a?q=1&b=2"));
        // The old output is removed, so the next poll waits for the new run instead of matching
        // the earlier file.
        QFile::remove(browser + QStringLiteral(".out"));
        QVERIFY(QDesktopServices::openUrl(QUrl(QStringLiteral("http://example.org/"))));
        QTRY_COMPARE(recorded(browser), QByteArray("http://example.org/"));

        // Again: the two old handlers go, two new ones come.
        VeskGuiUtils::setUrlHandlers();
        // QPointer turns null only when the object is deleted, so this shows the old handlers were
        // destroyed, not just unregistered.
        QVERIFY(first.isNull());
        QVERIFY(second.isNull());
        QCOMPARE(VeskGuiUtils::urlHandlers.size(), 2);

        // None chosen: no handler is left registered.
        store()->writeGlobalSettings({
            VeskField::radioButton(QString(), QStringLiteral("custom_web_browser"), false),
            VeskField::radioButton(QString(), QStringLiteral("custom_mail_program"), false),
        });
        // Kept before the call, to check afterwards that the last handler was deleted too.
        QPointer<VeskUrlHandler> last = VeskGuiUtils::urlHandlers.at(0);
        VeskGuiUtils::setUrlHandlers();
        QVERIFY(VeskGuiUtils::urlHandlers.isEmpty());
        QVERIFY(last.isNull());
    }

    void onlyTheChosenSchemesGetAHandler()
    {
        store()->writeGlobalSettings({
            VeskField::fileEdit(QString(), QStringLiteral("mail_program"), QStringLiteral("/bin/true")),
            VeskField::radioButton(QString(), QStringLiteral("custom_mail_program"), true),
        });
        VeskGuiUtils::setUrlHandlers();
        // Only the mail program is chosen, so only one handler exists.
        QCOMPARE(VeskGuiUtils::urlHandlers.size(), 1);
        // The program is kept as configured.
        QCOMPARE(VeskGuiUtils::urlHandlers.at(0)->program(), QStringLiteral("/bin/true"));
        store()->writeGlobalSetting(VeskField::radioButton(QString(), QStringLiteral("custom_mail_program"), false));
        VeskGuiUtils::setUrlHandlers();
        QVERIFY(VeskGuiUtils::urlHandlers.isEmpty());
    }

    void singleLineRemoteText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        // U+FFFD, the replacement character, stands in for every removed line break or tab.
        const QString bad {QChar(QChar::ReplacementCharacter)};
        QTest::newRow("plain") << "alice@example.org"
                               << "alice@example.org";
        QTest::newRow("line breaks and tab") << "evil\nAuthorize\r\tx"
                                             << "evil" + bad + "Authorize" + bad + bad + "x";
        // The length 9 is given so the embedded U+0000 is kept in the string rather than ending
        // it.
        QTest::newRow("other line ends") << QString::fromUtf16(u"a\u2028b\u2029c\u0085d\u0000e", 9)
                                         << "a" + bad + "b" + bad + "c" + bad + "d" + bad + "e";
        // The right-to-left override is removed, so the name reads in its stored order.
        QTest::newRow("override") << QString::fromUtf16(u"photo\u202Egnp.exe") << "photognp.exe";
        QTest::newRow("embeddings and isolates")
            << QString::fromUtf16(u"\u2066a\u2067b\u2068c\u2069\u202Ad\u202Be\u202Cf") << "abcdef";
        QTest::newRow("right-to-left isolated") << QString::fromUtf16(u"\u05E9\u05DC\u05D5\u05DD 1")
                                                << QString::fromUtf16(u"\u2068\u05E9\u05DC\u05D5\u05DD 1\u2069");
    }
    void singleLineRemoteText()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        // No width is passed, so the default limit applies.
        QCOMPARE(VeskGuiUtils::singleLineRemoteText(text, QFontMetrics(QApplication::font())), shown);
    }
    void singleLineRemoteTextIsElided()
    {
        const QFontMetrics metrics(QApplication::font());
        const QString name = "begin" + QString(3000, QLatin1Char('x')) + "end";
        // A 200-pixel limit elides the middle with U+2026, keeping the start and the end.
        const QString shown = VeskGuiUtils::singleLineRemoteText(name, metrics, 200);
        QVERIFY2(metrics.horizontalAdvance(shown) <= 200, qPrintable(shown));
        QVERIFY(shown.startsWith("begin"));
        QVERIFY(shown.endsWith("end"));
        QVERIFY(shown.contains(QChar(0x2026)));
        // By default half the screen: a window with the text still fits on it.
        const int screen = QGuiApplication::primaryScreen()->availableGeometry().width();
        // The default limit keeps the text within half the available screen width.
        QVERIFY(metrics.horizontalAdvance(VeskGuiUtils::singleLineRemoteText(name, metrics)) <= screen / 2);
    }
    void singleLineRemoteTextFitsAsMeasured()
    {
        // Short Latin text is not measured when it surely fits: at every width around its
        // own, the result is still what eliding it would give.
        const QFontMetrics metrics(QApplication::font());
        // Names chosen for kerning, ligatures, a combining diaeresis and narrow glyphs; any
        // shortcut that skips measuring must agree with Qt's elidedText at every width from half
        // to twice the name's own.
        for (const QString &name : {QStringLiteral("user1234@bench.example"), QStringLiteral("AVAWAV To Ty fi ffl"),
                                    QStringLiteral("Zo\u0308e \u00c5sa"), QStringLiteral("iiiiiiiiiiiiiiiiiiiii")}) {
            const int own = metrics.horizontalAdvance(name);
            for (int width = own / 2; width <= own * 2; ++width)
                QCOMPARE(VeskGuiUtils::singleLineRemoteText(name, metrics, width),
                         metrics.elidedText(name, Qt::ElideMiddle, width));
        }
    }

private:
    // Rebuilt by init and dropped by cleanup for every test.
    QScopedPointer<VeskProfileFixture> m_profile;
};

VESK_TEST_MAIN(TestGuiUtils)
#include "tst_guiutils.moc"
