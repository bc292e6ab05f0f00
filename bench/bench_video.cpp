// Frames through the video surface: setFrame and the paint of 1280x720 and 640x480 clips
// from a ring of buffers, against QPainter::drawImage of the same QImage into the same
// rectangle of a plain widget of the same size, repainted at once as the surface does.
// The ratio is what to compare: the surface copies and converts nothing.
//
// bench_video (runs offscreen unless QT_QPA_PLATFORM says otherwise)

#include "benchtiming.h"
#include "veskbuffer.h"
#include "veskdataroot.h"
#include "veskguieventsreceiver.h"
#include "veskresolution.h"
#include "veskringbuffer.h"
#include "veskvideoplayer.h"
#include "veskvideosurface.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Each timed run hands this many frames to the surface, and the baseline does the same number of
// repaints.
const int frames = benchSize<int>(300, 10);
// Both the surface and the plain widget get this size, so the picture rectangle computed from it
// is the same for both.
const QSize widgetSize(800, 600);

// Discards every GUI event; it exists only so the surface and setFrame have a receiver to be
// addressed by, together with the name "Bench".
class Receiver : public VeskGuiEventsReceiver
{
public:
    void guiValueChanged(QString, QString, VeskArg) override { }
    void guiClosed(QString) override { }
};

// Baseline widget: each paint fills the target black and then draws the image scaled into it, so
// drawImage's scaling is part of the baseline's cost.
class Plain : public QWidget
{
public:
    QImage image;
    QRect target;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(target, Qt::black);
        painter.drawImage(target, image);
    }
};

// Runs work benchSize(5, 1) times and returns the middle of the sorted times in milliseconds; with
// 5 runs that is index 2, and with an even count the upper of the two middle values.
double medianMs(const std::function<void()> &work)
{
    std::vector<double> times;
    for (int run = 0; run < benchSize(5, 1); ++run) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Sets every byte of the buffer to value; the three ring buffers get 0, 40 and 80, so consecutive
// frames differ.
void fill(VeskBuffer *buffer, int value)
{
    std::fill(buffer->getData(), buffer->getData() + buffer->getSize(), static_cast<unsigned char>(value));
}

} // namespace

int main(int argc, char *argv[])
{
    // Only an unset platform is replaced, and this has to happen before QApplication is
    // constructed, because that is when the platform is chosen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    VeskDataRoot root;
    QApplication app(argc, argv);
    Receiver receiver;
    const QSize picture = VeskResolution(1.3333334f, 80).getNearestResolution(widgetSize);
    // Centres the picture in the widget: the x offset is (800 - picture width) / 2, and y is
    // derived the same way from 600.
    const QRect target((widgetSize.width() - picture.width()) / 2, (widgetSize.height() - picture.height()) / 2,
                       picture.width(), picture.height());

    std::printf("| %-38s | %10s | %12s | %6s |\n", "clip", "surface ms", "drawImage ms", "ratio");
    for (const QSize clip : {QSize(1280, 720), QSize(640, 480)}) {
        // RGB32 takes 4 bytes per pixel, so 1280x720 needs 1,280 * 720 * 4 = 3,686,400 bytes per
        // buffer.
        const int bytes = clip.width() * clip.height() * 4;
        VeskRingBuffer ring(3, bytes);
        std::vector<VeskBuffer *> buffers;
        // All three buffers are taken before any is released, so each one that is handed out is
        // filled with its own shade before going back to the ring.
        for (int i = 0; i < 3; ++i) {
            buffers.push_back(ring.getBuffer());
            fill(buffers.back(), 40 * i);
        }
        for (VeskBuffer *buffer : buffers)
            buffer->release();

        // setFrame below finds the surface by this name and receiver; removeSurface undoes the
        // registration before the widget is deleted.
        VeskVideoSurface *surface = VeskVideoSurface::addSurface(nullptr, QStringLiteral("Bench"), &receiver);
        surface->resize(widgetSize);
        surface->show();
        // Lets show() and the first layout take effect so that they are not counted in the timed
        // loop.
        QCoreApplication::processEvents();
        const double figure = medianMs([&] {
            for (int i = 0; i < frames; ++i) {
                // The surface's loop releases nothing itself, unlike the baseline, which releases
                // each buffer after its repaint.
                VeskBuffer *buffer = ring.getBuffer();
                VeskVideoPlayer::setFrame(
                    QStringLiteral("Bench"), &receiver,
                    VeskVideoClip(clip.width(), clip.height(), buffer, VeskVideoClip::Main, QString()));
            }
        });
        VeskVideoSurface::removeSurface(QStringLiteral("Bench"), &receiver);
        delete surface;

        Plain plain;
        plain.target = target;
        plain.resize(widgetSize);
        plain.show();
        QCoreApplication::processEvents();
        const double baseline = medianMs([&] {
            for (int i = 0; i < frames; ++i) {
                VeskBuffer *buffer = ring.getBuffer();
                // This QImage constructor wraps the buffer's bytes without copying them, with a
                // row stride of width * 4.
                plain.image =
                    QImage(buffer->getData(), clip.width(), clip.height(), clip.width() * 4, QImage::Format_RGB32);
                // repaint() paints at once instead of queueing as update() would, so each frame's
                // paint falls inside the timer.
                plain.repaint(target);
                // The image is dropped before the buffer is released, so the widget never holds a
                // QImage over memory that the ring has taken back.
                plain.image = QImage();
                buffer->release();
            }
        });
        const QByteArray name = QStringLiteral("%1 frames of %2x%3 into %4x%5")
                                    .arg(frames)
                                    .arg(clip.width())
                                    .arg(clip.height())
                                    .arg(picture.width())
                                    .arg(picture.height())
                                    .toLatin1();
        // A ratio above 1 means the surface took longer than drawImage for the same frames.
        std::printf("| %-38s | %10.1f | %12.1f | %6.2f |\n", name.constData(), figure, baseline, figure / baseline);
    }
    return 0;
}
