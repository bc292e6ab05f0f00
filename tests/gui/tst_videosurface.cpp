/*
 * Checks the video surface. A player hands it video clips taken from a ring of buffers, and it
 * draws them as a main picture with a movable, zoomable inset. `addSurface` registers each surface
 * under a name and a receiver. `setFrame` finds the surface for that pair and shows the clip,
 * keeping its buffer in use until another clip of the same type comes. Clips with no matching
 * surface, and clips that cannot be drawn, are released at once. `cleanup` deletes the surfaces
 * before the ring and checks that every buffer has come back. Pictures are checked by grabbing the
 * widget and looking at pixel colours.
 */
#include "vesktest.h"

#include "veskbuffer.h"
#include "veskconstrange.h"
#include "veskguieventsreceiver.h"
#include "veskprofilefixture.h"
#include "veskringbuffer.h"
#include "vesktimescale.h"
#include "veskvideoplayer.h"
#include "veskvideosurface.h"

#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QWheelEvent>

#include <cstring>
#include <memory>

namespace {

// Does nothing with its events; only its address matters, as part of the key a surface is found
// by.
class Receiver : public VeskGuiEventsReceiver
{
public:
    void guiValueChanged(QString, QString, VeskArg) override { }
    void guiClosed(QString) override { }
};

const QRgb red = qRgb(255, 0, 0);
const QRgb green = qRgb(0, 255, 0);
const QRgb black = qRgb(0, 0, 0);

// Fills a buffer from the ring with one colour and makes a clip of it.
VeskVideoClip clipOf(VeskRingBuffer &ring, int width, int height, QRgb colour, VeskVideoClip::Type type)
{
    // Needs a buffer of at least width * height * 4 bytes, one 32-bit pixel each.
    VeskBuffer *buffer = ring.getBuffer();
    auto *pixels = reinterpret_cast<quint32 *>(buffer->getData());
    for (int i = 0; i < width * height; ++i)
        pixels[i] = colour;
    return VeskVideoClip(width, height, buffer, type, QString());
}

QRgb pixel(QWidget *widget, int x, int y)
{
    // Forces alpha to full, so colours compare by their RGB values alone.
    return widget->grab().toImage().pixel(x, y) | 0xff000000;
}

// The bounding box of the pixels of that colour.
QRect areaOf(QWidget *widget, QRgb colour)
{
    const QImage image = widget->grab().toImage();
    QRect area;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if ((image.pixel(x, y) | 0xff000000) == colour)
                area |= QRect(x, y, 1, 1);
        }
    }
    return area;
}

void wheel(QWidget *widget, const QPoint &at, int delta)
{
    // A vertical wheel event at a point in the widget; 120 is one notch of a standard wheel.
    QWheelEvent event(at, widget->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
}

} // namespace

class tst_VideoSurface : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void playerIsTheSurfacesFunction();
    void geometry();
    void mainAndInsetPictures();
    void dragSnaps_data();
    void dragSnaps();
    void wheelClamps();
    void buffersAreHeldUntilTheNextFrame();
    void unknownKeyReleasesAtOnce();
    void noSignalReleasesAndStops();
    void destroyedSurfaceReleases();
    void deletedWithoutRemoval();
    void receiversGetTheirOwnFrames();
    void unusableClipsAreDropped_data();
    void unusableClipsAreDropped();
    void iconUntilTheFirstClip();

private:
    VeskVideoSurface *surface(const QString &name = QStringLiteral("Video"), VeskGuiEventsReceiver *receiver = nullptr)
    {
        // Falls back to the test's own receiver, so surfaces found by "Video" and `&m_receiver`
        // are the default.
        VeskVideoSurface *made = VeskVideoSurface::addSurface(nullptr, name, receiver ? receiver : &m_receiver);
        // Held through `QPointer`, so a surface a test deletes itself becomes null here, and
        // `cleanup` does not delete it twice.
        m_surfaces << made;
        made->resize(400, 300);
        made->show();
        return made;
    }

    // Its buffers go back only when the surfaces holding them are gone: it goes after them.
    VeskRingBuffer &makeRing(int count, int size)
    {
        m_ring = std::make_unique<VeskRingBuffer>(count, size);
        return *m_ring;
    }

    std::unique_ptr<VeskProfileFixture> m_profile;
    std::unique_ptr<VeskRingBuffer> m_ring;
    Receiver m_receiver;
    // Every surface made by `surface()` or by hand, for `cleanup` to delete.
    QList<QPointer<VeskVideoSurface>> m_surfaces;
};

void tst_VideoSurface::init()
{
    m_profile = std::make_unique<VeskProfileFixture>();
}

void tst_VideoSurface::cleanup()
{
    // The surfaces go first so they give their buffers back; then every buffer must be free before
    // the ring goes.
    for (const QPointer<VeskVideoSurface> &made : qAsConst(m_surfaces))
        delete made.data();
    m_surfaces.clear();
    QCOMPARE(m_ring ? m_ring->countUsed() : 0, 0);
    m_ring.reset();
    // Puts back the time factor that `noSignalReleasesAndStops` lowers.
    VeskTimeScale::setFactor(1.0);
    m_profile.reset();
}

void tst_VideoSurface::playerIsTheSurfacesFunction()
{
    // The player's frame pointer is the surface's static `setFrame`, so player frames reach
    // `setFrame` directly.
    QVERIFY(VeskVideoPlayer::setFrame == &VeskVideoSurface::setFrame);
    QCOMPARE(VeskVideoSurface(nullptr).sizeHint(), QSize(128, 96));
}

void tst_VideoSurface::geometry()
{
    auto *made = new VeskVideoSurface(nullptr);
    m_surfaces << made;
    QSignalSpy resized(made, &VeskVideoSurface::videoClipResized);
    made->resize(400, 300);
    made->show();
    // For 400 x 300 the clip size is reported once as 384 x 288.
    QTRY_COMPARE(resized.count(), 1);
    QCOMPARE(resized.at(0), QVariantList({384, 288}));
    made->resize(410, 300);
    QTRY_COMPARE(made->size(), QSize(410, 300));
    QCoreApplication::processEvents();
    // Widening to 410 gives no second report.
    QCOMPARE(resized.count(), 1);
}

void tst_VideoSurface::mainAndInsetPictures()
{
    VeskRingBuffer &ring = makeRing(4, 384 * 288 * 4);
    VeskVideoSurface *made = surface();
    QCOMPARE(pixel(made, 200, 150), black);
    VeskVideoPlayer::setFrame(QStringLiteral("Video"), &m_receiver, clipOf(ring, 384, 288, red, VeskVideoClip::Main));
    // The main picture is centred: (400 - 384) / 2 = 8 and (300 - 288) / 2 = 6.
    QCOMPARE(areaOf(made, red), QRect(8, 6, 384, 288));
    VeskVideoPlayer::setFrame(QStringLiteral("Video"), &m_receiver,
                              clipOf(ring, 384, 288, green, VeskVideoClip::Inset));
    // The inset starts in the top-left corner, smaller than the clip.
    QCOMPARE(areaOf(made, green), QRect(0, 0, 154, 115));
    delete made;
    QCOMPARE(ring.countUsed(), 0);
}

void tst_VideoSurface::dragSnaps_data()
{
    QTest::addColumn<int>("wheelSteps");
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<QPoint>("snapped");
    // The inset is 154 x 115 in 400 x 300; it is grabbed at (10, 10).
    QTest::newRow("near the left edge") << 0 << QPoint(15 + 10, 50 + 10) << QPoint(0, 50);
    QTest::newRow("free") << 0 << QPoint(100 + 10, 90 + 10) << QPoint(100, 90);
    // The right limit is 400 - 154 = 246; 236 is 10 short of it and snaps there.
    QTest::newRow("near the right edge") << 0 << QPoint(236 + 10, 90 + 10) << QPoint(246, 90);
    // Beyond the edges it is held at the limits: 246 across and 300 - 115 = 185 down.
    QTest::newRow("past the right and bottom edges") << 0 << QPoint(390, 290) << QPoint(246, 185);
    // A top-left of (-60, 90) is held at x = 0.
    QTest::newRow("past the left edge") << 0 << QPoint(-50, 100) << QPoint(0, 90);
    // At full size (384 x 288) both snaps apply: the right and bottom ones win.
    QTest::newRow("right edge wins") << 6 << QPoint(5 + 10, 5 + 10) << QPoint(16, 12);
}

void tst_VideoSurface::dragSnaps()
{
    QFETCH(int, wheelSteps);
    QFETCH(QPoint, to);
    QFETCH(QPoint, snapped);
    VeskRingBuffer &ring = makeRing(2, 384 * 288 * 4);
    VeskVideoSurface *made = surface();
    VeskVideoSurface::setFrame(QStringLiteral("Video"), &m_receiver,
                               clipOf(ring, 384, 288, green, VeskVideoClip::Inset));
    for (int i = 0; i < wheelSteps; ++i)
        wheel(made, QPoint(10, 10), 120);
    // Measured after any zoom, since the snapped rectangle must keep that size.
    const QSize size = areaOf(made, green).size();
    QTest::mousePress(made, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    // The move is sent as an event with the left button held, so the surface treats it as a drag.
    QMouseEvent move(QEvent::MouseMove, to, made->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(made, &move);
    QTest::mouseRelease(made, Qt::LeftButton, Qt::NoModifier, to);
    QCOMPARE(areaOf(made, green), QRect(snapped, size));
}

void tst_VideoSurface::wheelClamps()
{
    VeskRingBuffer &ring = makeRing(2, 384 * 288 * 4);
    VeskVideoSurface *made = surface();
    VeskVideoSurface::setFrame(QStringLiteral("Video"), &m_receiver,
                               clipOf(ring, 384, 288, green, VeskVideoClip::Inset));
    // A wheel turn only resizes the inset when it is over the inset.
    wheel(made, QPoint(300, 250), 120); // outside the inset: nothing
    QCOMPARE(areaOf(made, green).size(), QSize(154, 115));
    for (int i = 0; i < 10; ++i)
        wheel(made, QPoint(5, 5), 120);
    // Growing stops at the clip's full size.
    QCOMPARE(areaOf(made, green).size(), QSize(384, 288));
    for (int i = 0; i < 10; ++i)
        wheel(made, QPoint(5, 5), -120);
    // Shrinking stops at 77 x 58, half of the starting 154 x 115, rounded.
    QCOMPARE(areaOf(made, green).size(), QSize(77, 58));
}

void tst_VideoSurface::buffersAreHeldUntilTheNextFrame()
{
    VeskRingBuffer &ring = makeRing(3, 64 * 48 * 4);
    VeskVideoSurface *made = surface();
    const VeskVideoClip first = clipOf(ring, 64, 48, red, VeskVideoClip::Main);
    const VeskVideoClip inset = clipOf(ring, 64, 48, green, VeskVideoClip::Inset);
    VeskVideoSurface::setFrame(QStringLiteral("Video"), &m_receiver, first);
    VeskVideoSurface::setFrame(QStringLiteral("Video"), &m_receiver, inset);
    // The first main clip's buffer stays in use while it is on screen, even after an inset
    // arrives.
    QVERIFY(first.buffer->isInUse());
    const VeskVideoClip second = clipOf(ring, 64, 48, red, VeskVideoClip::Main);
    VeskVideoSurface::setFrame(QStringLiteral("Video"), &m_receiver, second);
    // Only the next main clip frees it.
    QVERIFY(!first.buffer->isInUse());
    QVERIFY(second.buffer->isInUse());
    // Another type's frame does not release it.
    QVERIFY(inset.buffer->isInUse());
    // The second main clip and the inset, out of three buffers.
    QCOMPARE(ring.countUsed(), 2);
}

void tst_VideoSurface::unknownKeyReleasesAtOnce()
{
    VeskRingBuffer &ring = makeRing(2, 64 * 48 * 4);
    VeskVideoSurface *made = surface();
    Receiver other;
    const VeskVideoClip clip = clipOf(ring, 64, 48, red, VeskVideoClip::Main);
    // No surface is registered as "Other", so the buffer is released at once.
    VeskVideoSurface::setFrame(QStringLiteral("Other"), &m_receiver, clip);
    QVERIFY(!clip.buffer->isInUse());
    const VeskVideoClip removed = clipOf(ring, 64, 48, red, VeskVideoClip::Main);
    VeskVideoSurface::removeSurface(QStringLiteral("Video"), &m_receiver);
    // Once removed, the surface is not found by its name, so its picture stays black.
    VeskVideoSurface::setFrame(QStringLiteral("Video"), &m_receiver, removed);
    QVERIFY(!removed.buffer->isInUse());
    QCOMPARE(pixel(made, 200, 150), black);
}

void tst_VideoSurface::noSignalReleasesAndStops()
{
    // The time factor is lowered so the no-signal timeout comes within the wait of `QTRY_VERIFY`.
    VeskTimeScale::setFactor(0.01);
    VeskRingBuffer &ring = makeRing(2, 64 * 48 * 4);
    VeskVideoSurface *made = surface();
    const VeskVideoClip main = clipOf(ring, 64, 48, red, VeskVideoClip::Main);
    const VeskVideoClip inset = clipOf(ring, 64, 48, green, VeskVideoClip::Inset);
    VeskVideoSurface::setFrame(QStringLiteral("Video"), &m_receiver, main);
    VeskVideoSurface::setFrame(QStringLiteral("Video"), &m_receiver, inset);
    // With no further frames, both buffers are released in the end.
    QTRY_VERIFY(!main.buffer->isInUse() && !inset.buffer->isInUse());
    // Every child timer of the surface stops afterwards.
    for (QTimer *timer : vesk_constRange(made->findChildren<QTimer *>()))
        QTRY_VERIFY(!timer->isActive());
    // No "icons/nosignal.png" in the built-in theme: both pictures are black again.
    QVERIFY(areaOf(made, red).isNull());
    QVERIFY(areaOf(made, green).isNull());
}

void tst_VideoSurface::destroyedSurfaceReleases()
{
    VeskRingBuffer &ring = makeRing(2, 64 * 48 * 4);
    VeskVideoSurface *made = surface();
    const VeskVideoClip main = clipOf(ring, 64, 48, red, VeskVideoClip::Main);
    const VeskVideoClip inset = clipOf(ring, 64, 48, green, VeskVideoClip::Inset);
    VeskVideoSurface::setFrame(QStringLiteral("Video"), &m_receiver, main);
    VeskVideoSurface::setFrame(QStringLiteral("Video"), &m_receiver, inset);
    QCOMPARE(ring.countUsed(), 2);
    // The surface is unregistered, and deleting it frees both buffers it held.
    VeskVideoSurface::removeSurface(QStringLiteral("Video"), &m_receiver);
    delete made;
    QCOMPARE(ring.countUsed(), 0);
}

void tst_VideoSurface::deletedWithoutRemoval()
{
    VeskRingBuffer &ring = makeRing(2, 64 * 48 * 4);
    // Deleting alone also makes the name unknown, so a later frame is released at once.
    delete surface();
    const VeskVideoClip clip = clipOf(ring, 64, 48, red, VeskVideoClip::Main);
    VeskVideoSurface::setFrame(QStringLiteral("Video"), &m_receiver, clip);
    QVERIFY(!clip.buffer->isInUse());
}

void tst_VideoSurface::receiversGetTheirOwnFrames()
{
    Receiver other;
    VeskRingBuffer &ring = makeRing(2, 384 * 288 * 4);
    VeskVideoSurface *mine = surface(QStringLiteral("Video"), &m_receiver);
    VeskVideoSurface *theirs = surface(QStringLiteral("Video"), &other);
    // Two surfaces share the name "Video"; the receiver decides which one a clip reaches.
    VeskVideoSurface::setFrame(QStringLiteral("Video"), &other, clipOf(ring, 384, 288, red, VeskVideoClip::Main));
    VeskVideoSurface::setFrame(QStringLiteral("Video"), &m_receiver,
                               clipOf(ring, 384, 288, green, VeskVideoClip::Main));
    QCOMPARE(pixel(theirs, 200, 150), red);
    QCOMPARE(pixel(mine, 200, 150), green);
    VeskVideoSurface::removeSurface(QStringLiteral("Video"), &other);
    delete theirs;
    delete mine;
}

void tst_VideoSurface::unusableClipsAreDropped_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<long>("bufferSize");
    // One byte short of 64 x 48 x 4.
    QTest::newRow("buffer too small") << 64 << 48 << long(64 * 48 * 4 - 1);
    QTest::newRow("no width") << 0 << 48 << long(64 * 48 * 4);
    QTest::newRow("negative height") << 64 << -48 << long(64 * 48 * 4);
    // 65536 * 65536 = 2^32 does not fit in an `int`.
    QTest::newRow("size past int") << 65536 << 65536 << long(64 * 48 * 4);
}

void tst_VideoSurface::unusableClipsAreDropped()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(long, bufferSize);
    VeskVideoSurface *made = surface();
    VeskBuffer buffer(bufferSize, false);
    // White pixels, so a clip drawn by mistake would show instead of black.
    std::memset(buffer.getData(), 0xff, static_cast<size_t>(bufferSize));
    // Marked in use, so the test can see whether `setFrame` released it.
    buffer.setInUse();
    VeskVideoSurface::setFrame(QStringLiteral("Video"), &m_receiver,
                               VeskVideoClip(width, height, &buffer, VeskVideoClip::Main, QString()));
    QVERIFY(!buffer.isInUse());
    QCOMPARE(pixel(made, 200, 150), black);
    // A clip without a buffer changes nothing either.
    made->showVideoClip(VeskVideoClip(64, 48, nullptr, VeskVideoClip::Main, QString()));
    QCOMPARE(pixel(made, 200, 150), black);
}

void tst_VideoSurface::iconUntilTheFirstClip()
{
    VeskRingBuffer &ring = makeRing(2, 384 * 288 * 4);
    VeskVideoSurface *made = surface();
    QPixmap picture(64, 64);
    picture.fill(Qt::blue);
    QIcon icon(picture);
    made->setIcon(icon);
    made->update();
    // The icon is centred while no clip has come: (400 - 64) / 2 = 168 and (300 - 64) / 2 = 118.
    QCOMPARE(areaOf(made, qRgb(0, 0, 255)), QRect(168, 118, 64, 64));
    VeskVideoSurface::setFrame(QStringLiteral("Video"), &m_receiver, clipOf(ring, 384, 288, red, VeskVideoClip::Main));
    // The first clip replaces the icon entirely.
    QVERIFY(areaOf(made, qRgb(0, 0, 255)).isNull());
    QCOMPARE(areaOf(made, red), QRect(8, 6, 384, 288));
}

VESK_TEST_MAIN(tst_VideoSurface)
#include "tst_videosurface.moc"
