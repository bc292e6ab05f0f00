/*
 * Tests the V4L2 camera and camera finder against a scripted device bus, covering listing, format
 * and size choice, capture, frame ids, faults, and the release of every handle, mapping and
 * buffer. Each test gets a fresh VeskScriptedV4l2Bus from init, and cameraOn registers a device as
 * node video0 behind a by-id link, then opens a camera on that link. Frames go to a
 * RecordingFrameReceiver, whose ids, sizes and samples are read under its m_lock. checkBars then
 * checks that each sample keeps the device's colour bars with the top row first. stop returns the
 * last delivered id, so tests compare it with the delivered count minus one.
 */
#include "vesktest.h"

#include "veskimagetype.h"
#include "veskscriptedv4l2device.h"
#include "veskv4l2bytes.h"
#include "veskv4l2camera.h"
#include "veskv4l2camerafinder.h"

#include "recordingframereceiver.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>

#include <memory>

using Device = VeskScriptedV4l2Device;

// Needed so Format can be a QTest data column, alone in byteFormReplays and inside QList columns
// elsewhere.
Q_DECLARE_METATYPE(VeskScriptedV4l2Device::Format)

namespace {

// The by-id link that cameraOn attaches to node video0; the camera is then opened through this
// path rather than /dev/video0, and the finder reports it under this name.
const QString Link0 = QStringLiteral("/dev/v4l/by-id/usb-Acme_Cam-video-index0");

// Builds a scripted device with the given card name, driver uvcvideo and a fixed bus info, using
// the constructor's default capabilities, and adds each format in order; the format order is the
// order in which the device offers them.
std::shared_ptr<Device> webcam(const QList<Device::Format> &formats, const QString &card = QStringLiteral("Acme Cam"))
{
    auto device = std::make_shared<Device>(card, QStringLiteral("uvcvideo"), QStringLiteral("usb-0000:00:14.0-2"));
    for (const Device::Format &format : formats)
        device->addFormat(format);
    return device;
}

// The middle of each bar in the top row has its colour; the bottom row is black, so a
// picture upside down shows.
QString checkBars(const QByteArray &picture, int width, int height)
{
    // Samples are 4 bytes per pixel, so a 352x288 picture must be exactly 405504 bytes; any other
    // size fails before any pixel is read.
    if (picture.size() != width * height * 4)
        return QString("picture of %1 bytes").arg(picture.size());
    for (int bar = 0; bar < 8; ++bar) {
        // Eight bars across the width, so the middle of bar n is at (2n+1)/16 of it; for width 352
        // that is x=22 for bar 0 and x=330 for bar 7.
        const int x = (2 * bar + 1) * width / 16;
        unsigned char expected[3];
        Device::barColour(bar, expected);
        for (int c = 0; c < 3; ++c) {
            // Only the first three bytes of each pixel are compared, in the order barColour fills
            // them, with a tolerance of 12 to allow for conversion and JPEG loss.
            const int top = static_cast<unsigned char>(picture.at(x * 4 + c));
            if (qAbs(top - expected[c]) > 12)
                return QString("bar %1 byte %2: %3, not %4").arg(bar).arg(c).arg(top).arg(expected[c]);
            // Same column in the last row, which must stay near black; a picture flipped
            // vertically would put the bar colours here.
            const int bottom = static_cast<unsigned char>(picture.at(((height - 1) * width + x) * 4 + c));
            if (bottom > 12)
                return QString("bottom of bar %1 byte %2: %3").arg(bar).arg(c).arg(bottom);
        }
    }
    // An empty string means every bar passed; callers pass it to QVERIFY2 as the failure text.
    return QString();
}

// Frame ids 0, 1, 2... without a gap.
bool consecutive(RecordingFrameReceiver &receiver)
{
    // The capture thread appends ids under this mutex, so the list is read under it too.
    QMutexLocker lock(&receiver.m_lock);
    for (int i = 0; i < receiver.ids.size(); ++i) {
        if (receiver.ids.at(i) != quint64(i))
            return false;
    }
    return true;
}

} // namespace

class TestV4l2Camera : public QObject
{
    Q_OBJECT

private:
    // Replaced with a new bus in init before each test, so nodes and handle counts never carry
    // over between tests.
    std::shared_ptr<VeskScriptedV4l2Bus> m_bus;

    std::unique_ptr<VeskV4l2Camera> cameraOn(const std::shared_ptr<Device> &device)
    {
        // Always registers as video0, so it can be called only once per bus; heldBuffersOverload
        // makes a new bus for each round for this reason.
        m_bus->addNode("video0", device, Link0);
        return std::make_unique<VeskV4l2Camera>(m_bus, Link0);
    }
    // Everything the camera opened, mapped and started is given back.
    void verifyReleased(const std::shared_ptr<Device> &device)
    {
        // Zero open handles and zero mappings on the bus, plus a device that is no longer
        // streaming, together show that stop or destruction undid everything start did.
        QCOMPARE(m_bus->openHandles(), 0);
        QCOMPARE(m_bus->mappings(), 0);
        QVERIFY(!device->isStreaming());
    }

private slots:
    void init() { m_bus = std::make_shared<VeskScriptedV4l2Bus>(); }
    void cleanup()
    {
        // Clearing the finder factory keeps the bus-bound finder set in
        // listsCaptureNodesInNumberOrder out of later tests, and liveCamera relies on the
        // factory's own finder.
        m_bus.reset();
        VeskCameraFactory::setFinderFactory({});
    }

    void listsCaptureNodesInNumberOrder()
    {
        const auto yuyv = Device::discrete(V4L2_PIX_FMT_YUYV, {QSize(640, 480)});
        // Nodes are added out of order and include ones that must not be listed: video1 has only
        // metadata capture, and video-legacy is absent from the expected list below.
        m_bus->addNode("video10", webcam({yuyv}, "Cam"));
        m_bus->addNode(
            "video1", std::make_shared<Device>("Cam", "uvcvideo", "usb-1", V4L2_CAP_META_CAPTURE | V4L2_CAP_STREAMING));
        m_bus->addNode("video2", webcam({yuyv}, "Cam\n\u202Eevil"));
        m_bus->addNode("video0", webcam({yuyv}, "Cam"), Link0);
        m_bus->addNode("video-legacy", webcam({yuyv}));
        // The lambda copies the shared bus pointer, so the finder made by the factory keeps this
        // bus alive until cleanup clears the factory.
        VeskCameraFactory::setFinderFactory([bus = m_bus] { return new VeskV4l2CameraFinder(bus); });

        std::unique_ptr<VeskCameraFinder> finder(VeskCameraFactory::getVeskCameraFinder());
        QList<VeskCamera *> cameras = finder->getCameras();
        QStringList devNames, names;
        for (VeskCamera *camera : qAsConst(cameras)) {
            devNames.append(camera->getDevName());
            names.append(camera->getName());
        }
        // Numeric order puts video2 before video10, which string order would not; video0 is
        // reported by its link rather than its node path.
        QCOMPARE(devNames, (QStringList {Link0, "/dev/video2", "/dev/video10"}));
        QCOMPARE(names.at(0), QString("Cam"));
        QCOMPARE(names.at(2), QString("Cam"));
        // A device's name is one line with no direction overrides.
        QCOMPARE(names.at(1), QString("Cam\uFFFDevil"));
        QCOMPARE(cameras.first()->getDriver(), QString("uvcvideo"));
        QCOMPARE(cameras.first()->getBusInfo(), QString("usb-0000:00:14.0-2"));
        // The cameras belong to the caller, and listing them leaves no device handle open once
        // they are deleted.
        qDeleteAll(cameras);
        QCOMPARE(m_bus->openHandles(), 0);

        // Pulled out and plugged in again: every listing asks anew.
        m_bus->removeNode("video2");
        // The same finder lists again after video2 is removed, and the new list reflects the
        // change, so listings are not cached.
        cameras = finder->getCameras();
        QCOMPARE(cameras.size(), 2);
        qDeleteAll(cameras);
        m_bus->addNode("video3", webcam({yuyv}));
        cameras = finder->getCameras();
        QCOMPARE(cameras.size(), 3);
        // video3 sorts between the linked video0 and video10.
        QCOMPARE(cameras.at(1)->getDevName(), QString("/dev/video3"));
        qDeleteAll(cameras);
    }

    void formatCodes()
    {
        // The device offers four formats, including RGB24, which has no usable code, and two sizes
        // that repeat across formats.
        const auto device = webcam({Device::discrete(V4L2_PIX_FMT_YUYV, {QSize(640, 480), QSize(320, 240)}),
                                    Device::discrete(V4L2_PIX_FMT_RGB24, {QSize(800, 600)}),
                                    Device::discrete(V4L2_PIX_FMT_MJPEG, {QSize(1280, 720), QSize(640, 480)}),
                                    Device::discrete(V4L2_PIX_FMT_UYVY, {QSize(640, 480)})});
        auto camera = cameraOn(device);
        // The codes do not follow the device's offer order: JPEG comes first, and RGB24 shows up
        // as UnknownFormat at the end.
        QCOMPARE(camera->getSupportedPixelFormats(),
                 (QList<int> {ImageType::JPEG, ImageType::YUYV, ImageType::UYVY, ImageType::UnknownFormat}));
        // Sizes are merged across formats in offer order, with duplicates dropped: 640x480 from
        // MJPEG and UYVY is not listed again.
        QCOMPARE(camera->getSupportedResolutions(), (QList<QSize> {{640, 480}, {320, 240}, {800, 600}, {1280, 720}}));
        // Querying formats and sizes opens the device and closes it again before returning.
        QCOMPARE(m_bus->openHandles(), 0);

        // Both MJPEG and plain JPEG map to the JPEG code.
        QCOMPARE(VeskV4l2Camera::codeOf(V4L2_PIX_FMT_JPEG), int(ImageType::JPEG));
        QCOMPARE(VeskV4l2Camera::codeOf(V4L2_PIX_FMT_YVYU), int(ImageType::YVYU));
        // Top-down RGB24 and 4:2:0 would arrive upside down through their converters.
        QCOMPARE(VeskV4l2Camera::codeOf(V4L2_PIX_FMT_YUV420), int(ImageType::UnknownFormat));
        QCOMPARE(VeskV4l2Camera::codeOf(V4L2_PIX_FMT_BGR24), int(ImageType::UnknownFormat));
    }

    void captureSizeChoice_data()
    {
        // Each row gives the sizes a device offers and the size chooseCaptureSize should pick for
        // a needed 352x288.
        QTest::addColumn<QList<QSize>>("offered");
        QTest::addColumn<QSize>("chosen");
        // Only 640x480 covers 352x288 in both width and height, so it is picked over the smaller
        // sizes that come before it.
        QTest::newRow("larger in both") << QList<QSize> {{160, 120}, {320, 240}, {640, 480}} << QSize(640, 480);
        // An exact match is picked even though a larger size covering 352x288 comes first.
        QTest::newRow("exact after larger") << QList<QSize> {{640, 480}, {352, 288}} << QSize(352, 288);
        QTest::newRow("only smaller") << QList<QSize> {{176, 144}} << QSize(176, 144);
        // Of the two covering sizes, the smaller 640x480 wins over 1280x720, even though it is not
        // last.
        QTest::newRow("last larger") << QList<QSize> {{1280, 720}, {640, 480}, {160, 120}} << QSize(640, 480);
        // 400x200 is wider than 352 but lower than 288, so it does not count as covering, and
        // 176x144 is picked.
        QTest::newRow("wider, not higher") << QList<QSize> {{176, 144}, {400, 200}} << QSize(176, 144);
        // With nothing offered, the result is QSize(-1,-1), the same as a default QSize.
        QTest::newRow("none") << QList<QSize>() << QSize(-1, -1);
    }
    void captureSizeChoice()
    {
        QFETCH(QList<QSize>, offered);
        QFETCH(QSize, chosen);
        QCOMPARE(VeskV4l2Camera::chooseCaptureSize(offered, 352, 288), chosen);
    }

    void capturesBarsTopRowFirst_data()
    {
        QTest::addColumn<QList<Device::Format>>("formats");
        QTest::addColumn<quint32>("captured");
        QTest::addColumn<QSize>("real");

        // When YUYV and MJPEG both offer 640x480, MJPEG is the format the camera sets on the
        // device.
        QTest::newRow("YUYV and MJPEG")
            << QList<Device::Format> {Device::discrete(V4L2_PIX_FMT_YUYV, {QSize(640, 480)}),
                                      Device::discrete(V4L2_PIX_FMT_MJPEG, {QSize(640, 480)})}
            << quint32(V4L2_PIX_FMT_MJPEG) << QSize(640, 480);
        QTest::newRow("YUYV only") << QList<Device::Format> {Device::discrete(V4L2_PIX_FMT_YUYV, {QSize(640, 480)})}
                                   << quint32(V4L2_PIX_FMT_YUYV) << QSize(640, 480);
        // The extra argument pads each row, so the converter must step by the padded line length
        // rather than width times two.
        QTest::newRow("padded rows") << QList<Device::Format> {Device::discrete(V4L2_PIX_FMT_YUYV, {QSize(640, 480)},
                                                                                64)}
                                     << quint32(V4L2_PIX_FMT_YUYV) << QSize(640, 480);
        QTest::newRow("exact size") << QList<Device::Format> {Device::discrete(
            V4L2_PIX_FMT_YUYV, {QSize(1280, 720), QSize(352, 288), QSize(176, 144)})}
                                    << quint32(V4L2_PIX_FMT_YUYV) << QSize(352, 288);
        // A stepwise range reaches 352x288 exactly: 64+18*16 = 352 and 48+30*8 = 288.
        QTest::newRow("stepwise range") << QList<Device::Format> {Device::stepwise(V4L2_PIX_FMT_YUYV, {64, 48},
                                                                                   {1280, 960}, {16, 8})}
                                        << quint32(V4L2_PIX_FMT_YUYV) << QSize(352, 288);
        Device::Format limited = Device::discrete(V4L2_PIX_FMT_YUYV, {QSize(640, 480), QSize(1280, 720)});
        // The driver grants no more than 640x480, and getRealDimensions must report what was
        // granted.
        limited.grantLimit = QSize(640, 480);
        QTest::newRow("driver grants less")
            << QList<Device::Format> {limited} << quint32(V4L2_PIX_FMT_YUYV) << QSize(640, 480);
        // A device with only a smaller size still captures, and its 176x144 frames are delivered
        // at the needed 352x288, as the sizes check in the test shows.
        QTest::newRow("only smaller") << QList<Device::Format> {Device::discrete(V4L2_PIX_FMT_MJPEG, {QSize(176, 144)})}
                                      << quint32(V4L2_PIX_FMT_MJPEG) << QSize(176, 144);
    }
    void capturesBarsTopRowFirst()
    {
        QFETCH(QList<Device::Format>, formats);
        QFETCH(quint32, captured);
        QFETCH(QSize, real);

        const auto device = webcam(formats);
        auto camera = cameraOn(device);
        RecordingFrameReceiver receiver;
        camera->setFrameReceiver(&receiver);
        // start takes the needed width, height and frame rate; the rate is set on the device as
        // time per frame 1/15.
        QVERIFY(camera->start(352, 288, 15));
        QVERIFY(camera->isStarted());
        QCOMPARE(device->format().pixelformat, captured);
        QCOMPARE(camera->getPixelFormat(), VeskV4l2Camera::codeOf(captured));
        // getRealDimensions is the size the device captures at, while getNeededDimensions is the
        // size frames are delivered at.
        QCOMPARE(camera->getRealDimensions(), real);
        QCOMPARE(camera->getNeededDimensions(), QSize(352, 288));
        QCOMPARE(device->timePerFrame().numerator, 1u);
        QCOMPARE(device->timePerFrame().denominator, 15u);

        QTRY_VERIFY(receiver.count.load() >= 3);
        // stop returns the id of the last delivered frame, and after it every buffer the camera
        // requested is freed, leaving a buffer count of 0.
        const quint64 last = camera->stop();
        QVERIFY(!camera->isStarted());
        verifyReleased(device);
        QCOMPARE(device->bufferCount(), 0);

        QMutexLocker lock(&receiver.m_lock);
        // Ids start at 0, so the last id is the delivered count minus one.
        QCOMPARE(last, quint64(receiver.ids.size() - 1));
        // The camera never delivers more frames than the device filled.
        QVERIFY(receiver.ids.size() < device->framesFilled() + 1);
        for (int i = 0; i < receiver.ids.size(); ++i) {
            QCOMPARE(receiver.ids.at(i), quint64(i));
            QCOMPARE(receiver.sizes.at(i), QSize(352, 288));
        }
        for (const QByteArray &picture : qAsConst(receiver.samples)) {
            // Every sampled picture must keep its bars, top row first, at the delivered size.
            const QString fault = checkBars(picture, 352, 288);
            QVERIFY2(fault.isEmpty(), qPrintable(fault));
        }
    }

    void restartsAfterStop()
    {
        const auto device = webcam({Device::discrete(V4L2_PIX_FMT_YUYV, {QSize(176, 144)})});
        auto camera = cameraOn(device);
        // stop before any start returns 0 and does nothing else.
        QCOMPARE(camera->stop(), quint64(0));
        for (int round = 0; round < 2; ++round) {
            RecordingFrameReceiver receiver;
            camera->setFrameReceiver(&receiver);
            QVERIFY(camera->start(176, 144, 10));
            // A second start while running is refused, and the running capture goes on.
            QVERIFY(!camera->start(176, 144, 10));
            QTRY_VERIFY(receiver.count.load() >= 2);
            const quint64 last = camera->stop();
            // Ids start again at 0 in each round, since the last id equals this round's count
            // minus one.
            QCOMPARE(last, quint64(receiver.count.load() - 1));
            verifyReleased(device);
            // The receiver is local to the loop and is destroyed at the end of each round, so the
            // camera is pointed away from it first.
            camera->setFrameReceiver(nullptr);
        }
    }

    void frameRate()
    {
        const auto device = webcam({Device::discrete(V4L2_PIX_FMT_YUYV, {QSize(176, 144)})});
        auto camera = cameraOn(device);
        QVERIFY(camera->start(176, 144, 5));
        QCOMPARE(device->timePerFrame().denominator, 5u);
        // Changing the rate while running sets a new time per frame on the device at once, and
        // getFps reports it.
        camera->setFrameRate(10);
        QCOMPARE(camera->getFps(), 10);
        QCOMPARE(device->timePerFrame().denominator, 10u);
        camera->stop();

        // Without the control the driver's rate stays and capture still starts.
        const auto fixed = webcam({Device::discrete(V4L2_PIX_FMT_YUYV, {QSize(176, 144)})});
        fixed->setTimePerFrameControl(false);
        m_bus->addNode("video1", fixed);
        // Opened by its plain node path, with no link, on the same bus.
        VeskV4l2Camera other(m_bus, "/dev/video1");
        QVERIFY(other.start(176, 144, 15));
        // This device has no time-per-frame control, so it keeps its own 1/30 even though 15 was
        // asked for.
        QCOMPARE(fixed->timePerFrame().denominator, 30u);
        other.stop();
    }

    void unusableDevices_data()
    {
        QTest::addColumn<QList<Device::Format>>("formats");
        QTest::addColumn<quint32>("caps");
        // RGB24 has no usable code, no formats leaves nothing to choose, and a device with read()
        // but no streaming capability cannot stream; each case must fail to start.
        QTest::newRow("RGB24 only") << QList<Device::Format> {Device::discrete(V4L2_PIX_FMT_RGB24, {QSize(640, 480)})}
                                    << quint32(V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING);
        QTest::newRow("no formats") << QList<Device::Format>() << quint32(V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING);
        QTest::newRow("read() only") << QList<Device::Format> {Device::discrete(V4L2_PIX_FMT_YUYV, {QSize(640, 480)})}
                                     << quint32(V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_READWRITE);
    }
    void unusableDevices()
    {
        QFETCH(QList<Device::Format>, formats);
        QFETCH(quint32, caps);
        auto device = std::make_shared<Device>("Odd", "odd", "platform:odd", caps);
        for (const Device::Format &format : formats)
            device->addFormat(format);
        auto camera = cameraOn(device);
        QVERIFY(!camera->start(352, 288, 15));
        QVERIFY(!camera->isStarted());
        // A failed start leaves nothing to stop, so stop returns 0, and no handle or mapping is
        // left behind.
        QCOMPARE(camera->stop(), quint64(0));
        verifyReleased(device);
    }

    void unpluggedBeforeStart()
    {
        const auto device = webcam({Device::discrete(V4L2_PIX_FMT_YUYV, {QSize(176, 144)})});
        auto camera = cameraOn(device);
        // The node disappears after the camera is made but before it is started.
        m_bus->removeNode("video0");
        QVERIFY(!camera->start(176, 144, 15));
        // With the node gone, the format query finds nothing rather than failing in some other
        // way.
        QVERIFY(camera->getSupportedPixelFormats().isEmpty());
        QCOMPARE(m_bus->openHandles(), 0);
    }

    void heldBuffersOverload()
    {
        // A receiver holding 3 buffers does not count as overload, while one holding 4 does.
        for (const int keep : {3, 4}) {
            const auto device = webcam({Device::discrete(V4L2_PIX_FMT_YUYV, {QSize(176, 144)})});
            // cameraOn always registers video0, so each round needs its own bus.
            m_bus = std::make_shared<VeskScriptedV4l2Bus>();
            auto camera = cameraOn(device);
            RecordingFrameReceiver receiver(keep);
            // When full, the receiver blocks in delivery on its gate and sets paused.
            receiver.pauseWhenFull = true;
            camera->setFrameReceiver(&receiver);
            QVERIFY(camera->start(176, 144, 15));
            QTRY_VERIFY(receiver.paused.load());
            QCOMPARE(camera->isCpuOverloaded(), keep > 3);
            // The gate is opened wide so the paused receiver returns before stop is called; after
            // stop, the overload flag is clear again.
            receiver.gate.release(1000000);
            camera->stop();
            QVERIFY(!camera->isCpuOverloaded());
        }
    }

    void allBuffersHeldDropsFramesAndStopReturns()
    {
        const auto device = webcam({Device::discrete(V4L2_PIX_FMT_YUYV, {QSize(176, 144)})});
        auto camera = cameraOn(device);
        // The receiver keeps all 16 buffers it is given and returns none of them.
        RecordingFrameReceiver receiver(16);
        camera->setFrameReceiver(&receiver);
        QVERIFY(camera->start(176, 144, 15));
        QTRY_COMPARE(receiver.heldCount(), 16);
        const int filled = device->framesFilled();
        // The device goes on filling more than 16 further frames while delivery stays at 16, so
        // frames with no free buffer are dropped and use no ids.
        QTRY_VERIFY(device->framesFilled() > filled + 16);
        QVERIFY(camera->isStarted());
        QCOMPARE(receiver.count.load(), 16);
        QElapsedTimer clock;
        clock.start();
        // stop still returns promptly with ids 0 to 15 delivered, although the receiver still
        // holds every buffer.
        QCOMPARE(camera->stop(), quint64(15));
        QVERIFY(clock.elapsed() < 5000);
        verifyReleased(device);
        // The held buffers are given back only after the camera has released everything else.
        receiver.releaseHeld();
    }

    void noReceiverCapturesOn()
    {
        const auto device = webcam({Device::discrete(V4L2_PIX_FMT_YUYV, {QSize(176, 144)})});
        auto camera = cameraOn(device);
        QVERIFY(camera->start(176, 144, 15));
        // With no receiver set, the device keeps filling frames and the camera keeps running
        // without being flagged as overloaded.
        QTRY_VERIFY(device->framesFilled() > 40);
        QVERIFY(camera->isStarted());
        QVERIFY(!camera->isCpuOverloaded());
        // No frame was delivered, so the last id is the count 0 minus one, which wraps to all
        // ones.
        QCOMPARE(camera->stop(), ~quint64(0));
    }

    // Passing faults drop frames without using ids; capture goes on.
    void passingFaults_data()
    {
        QTest::addColumn<int>("fault");
        QTest::newRow("EAGAIN") << 0;
        QTest::newRow("EIO") << 1;
        QTest::newRow("short frames") << 2;
        QTest::newRow("damaged frames") << 3;
        QTest::newRow("short MJPEG") << 4;
    }
    void passingFaults()
    {
        QFETCH(int, fault);
        // Fault 4 uses MJPEG so that short frames hit the JPEG path; every other fault uses YUYV.
        const quint32 pixelFormat = fault == 4 ? V4L2_PIX_FMT_MJPEG : V4L2_PIX_FMT_YUYV;
        const auto device = webcam({Device::discrete(pixelFormat, {QSize(176, 144)})});
        // EAGAIN 5 times, EIO 30 times, or 6 damaged or short frames; the EIO run is finite here,
        // while endingFaults repeats it without end.
        if (fault == 0)
            device->failNext(VIDIOC_DQBUF, EAGAIN, 5);
        else if (fault == 1)
            device->failNext(VIDIOC_DQBUF, EIO, 30);
        else if (fault == 3)
            device->sendDamagedFrames(6);
        else
            device->sendShortFrames(6);
        auto camera = cameraOn(device);
        RecordingFrameReceiver receiver;
        camera->setFrameReceiver(&receiver);
        QVERIFY(camera->start(176, 144, 15));
        QTRY_VERIFY(receiver.count.load() >= 3);
        QVERIFY(camera->isStarted());
        camera->stop();
        // Dropped frames take no ids, so the delivered ids stay 0, 1, 2 with no gap.
        QVERIFY(consecutive(receiver));
        if (fault >= 2) {
            // Six frames filled before the first one delivered.
            QVERIFY(device->framesFilled() >= receiver.count.load() + 6);
        }
        QMutexLocker lock(&receiver.m_lock);
        // The first delivered frame, which follows the faulty ones, must still be a whole, correct
        // picture.
        const QString bars = checkBars(receiver.samples.first(), 176, 144);
        QVERIFY2(bars.isEmpty(), qPrintable(bars));
    }

    // The device is gone (or broken for good): the thread ends and the flag clears; stop
    // still gives everything back.
    void endingFaults_data()
    {
        QTest::addColumn<int>("fault");
        QTest::newRow("unplugged") << 0;
        QTest::newRow("ENODEV from DQBUF") << 1;
        QTest::newRow("ENODEV from QBUF") << 2;
        QTest::newRow("EIO without end") << 3;
    }
    void endingFaults()
    {
        QFETCH(int, fault);
        // Capture is running and has delivered at least two frames before the fault is applied.
        const auto device = webcam({Device::discrete(V4L2_PIX_FMT_MJPEG, {QSize(176, 144)})});
        auto camera = cameraOn(device);
        RecordingFrameReceiver receiver;
        camera->setFrameReceiver(&receiver);
        QVERIFY(camera->start(176, 144, 15));
        QTRY_VERIFY(receiver.count.load() >= 2);
        if (fault == 0)
            m_bus->removeNode("video0");
        else if (fault == 1)
            device->failNext(VIDIOC_DQBUF, ENODEV, 1000000);
        else if (fault == 2)
            device->failNext(VIDIOC_QBUF, ENODEV, 1000000);
        else
            device->failNext(VIDIOC_DQBUF, EIO, 1000000);
        // Capture stops by itself after the fault, and isStarted turns false without any call to
        // stop.
        QTRY_VERIFY(!camera->isStarted());
        // stop after the thread has ended still returns the last id and releases the handle and
        // mappings.
        const quint64 last = camera->stop();
        QCOMPARE(last, quint64(receiver.count.load() - 1));
        QCOMPARE(m_bus->openHandles(), 0);
        QCOMPARE(m_bus->mappings(), 0);
        QVERIFY(consecutive(receiver));
    }

    void deletedWhileRunning()
    {
        const auto device = webcam({Device::discrete(V4L2_PIX_FMT_MJPEG, {QSize(640, 480)})});
        // The receiver is declared before the camera, so it outlives the camera and keeps 2
        // buffers held past the camera's destruction.
        RecordingFrameReceiver receiver(2);
        auto camera = cameraOn(device);
        camera->setFrameReceiver(&receiver);
        QVERIFY(camera->start(352, 288, 15));
        QTRY_VERIFY(receiver.count.load() >= 3);
        // Destroying the camera while it runs must stop capture and release the device just as
        // stop does.
        camera.reset();
        verifyReleased(device);
        // The ring outlives the camera while the receiver holds its buffers.
        QCOMPARE(receiver.heldCount(), 2);
        QMutexLocker lock(&receiver.m_lock);
        // Each held buffer can hold a full 352x288 picture at 4 bytes per pixel.
        QCOMPARE(receiver.held.first()->getSize() >= 352 * 288 * 4, true);
    }

    // A run against the scripted device in the byte form of the fuzz target, replayed, gives
    // the same pictures. VESK_V4L2_SEEDS=<folder> keeps the runs there as seeds.
    void byteFormReplays_data()
    {
        QTest::addColumn<Device::Format>("format");
        // MJPEG with two sizes, YUYV with padded rows, and a stepwise YUYV range, each run through
        // the recorder and then the replay.
        QTest::newRow("mjpeg") << Device::discrete(V4L2_PIX_FMT_MJPEG, {QSize(128, 96), QSize(32, 24)});
        QTest::newRow("yuyv-padded") << Device::discrete(V4L2_PIX_FMT_YUYV, {QSize(64, 48)}, 16);
        QTest::newRow("yuyv-stepwise") << Device::stepwise(V4L2_PIX_FMT_YUYV, {16, 16}, {64, 48}, {16, 16});
    }
    void byteFormReplays()
    {
        QFETCH(Device::Format, format);
        const auto device = webcam({format});
        // Limits the device to 4 frames, so both the recorded run and the replayed run deliver
        // exactly 4.
        device->limitFrames(4);
        m_bus->addNode("video0", device);
        // The recorder passes calls through to the bus and keeps them in byte form, and both
        // listing and capture below go through it.
        auto recorder = std::make_shared<VeskV4l2RecordingIo>(m_bus);
        {
            VeskV4l2CameraFinder finder(recorder);
            const QList<VeskCamera *> cameras = finder.getCameras();
            QCOMPARE(cameras.size(), 1);
            qDeleteAll(cameras);
        }
        RecordingFrameReceiver recorded;
        {
            VeskV4l2Camera camera(recorder, "/dev/video0");
            camera.setFrameReceiver(&recorded);
            QVERIFY(camera.start(352, 288, 15));
            QTRY_COMPARE(recorded.count.load(), 4);
            camera.stop();
        }
        const QByteArray bytes = recorder->recorded();
        const QString seeds = qEnvironmentVariable("VESK_V4L2_SEEDS");
        if (!seeds.isEmpty()) {
            // Each row's bytes are written to a file named after its data tag in the given folder.
            QFile seed(QDir(seeds).filePath(QTest::currentDataTag()));
            QVERIFY(seed.open(QIODevice::WriteOnly));
            QCOMPARE(seed.write(bytes), qint64(bytes.size()));
        }

        // The replay takes the recorded bytes instead of a device, and the same listing and
        // capture steps run in the same order as they were recorded.
        auto replay = std::make_shared<VeskV4l2ByteIo>(bytes);
        {
            VeskV4l2CameraFinder finder(replay);
            const QList<VeskCamera *> cameras = finder.getCameras();
            QCOMPARE(cameras.size(), 1);
            // The card name comes back from the bytes alone, with no scripted device behind it.
            QCOMPARE(cameras.first()->getName(), QString("Acme Cam"));
            qDeleteAll(cameras);
        }
        RecordingFrameReceiver replayed;
        VeskV4l2Camera camera(replay, "/dev/video0");
        camera.setFrameReceiver(&replayed);
        QVERIFY(camera.start(352, 288, 15));
        // The replayed capture ends by itself once its frames are used up.
        QTRY_VERIFY(!camera.isStarted());
        camera.stop();
        QCOMPARE(replayed.count.load(), 4);
        QMutexLocker lock(&replayed.m_lock);
        QMutexLocker lock2(&recorded.m_lock);
        // Replayed samples must match the recorded ones byte for byte.
        QCOMPARE(replayed.samples, recorded.samples);
        const QString bars = checkBars(replayed.samples.first(), 352, 288);
        QVERIFY2(bars.isEmpty(), qPrintable(bars));
    }

    // A real camera, for a run by hand: VESK_LIVE_CAMERA=1 ctest -R v4l2camera -V
    void liveCamera()
    {
        if (qgetenv("VESK_LIVE_CAMERA") != "1")
            QSKIP("set VESK_LIVE_CAMERA=1 to capture from the machine's camera");
        // No finder factory is set here, since cleanup cleared it, so the factory's own finder
        // lists the machine's nodes.
        std::unique_ptr<VeskCameraFinder> finder(VeskCameraFactory::getVeskCameraFinder());
        const QList<VeskCamera *> cameras = finder->getCameras();
        if (cameras.isEmpty())
            QSKIP("no capture node on this machine");
        // Only the first camera is kept, and the others are deleted at once because the list owns
        // them.
        std::unique_ptr<VeskCamera> camera(cameras.first());
        for (int i = 1; i < cameras.size(); ++i)
            delete cameras.at(i);
        qInfo() << "camera" << camera->getDevName() << camera->getName() << camera->getDriver() << camera->getBusInfo()
                << "codes" << camera->getSupportedPixelFormats() << "sizes" << camera->getSupportedResolutions();
        RecordingFrameReceiver receiver;
        camera->setFrameReceiver(&receiver);
        QVERIFY(camera->start(352, 288, 15));
        qInfo() << "capturing code" << camera->getPixelFormat() << "at" << camera->getRealDimensions();
        // Allows 20 seconds for 30 frames, which is longer than the default wait, since a real
        // camera may be slow to start.
        QTRY_VERIFY_WITH_TIMEOUT(receiver.count.load() >= 30, 20000);
        const quint64 last = camera->stop();
        QCOMPARE(last, quint64(receiver.count.load() - 1));
        QVERIFY(consecutive(receiver));
        QMutexLocker lock(&receiver.m_lock);
        // Samples are 4 bytes per pixel at the needed 352x288, so they can be wrapped as RGB32
        // directly; the image uses the sample's memory, and the lock stays held while it is saved.
        const QImage picture(reinterpret_cast<const uchar *>(receiver.samples.last().constData()), 352, 288,
                             QImage::Format_RGB32);
        const QString file = QDir::temp().filePath("vesk-live-camera.png");
        QVERIFY(picture.save(file));
        qInfo() << "last sampled picture saved as" << file;
    }
};

VESK_TEST_MAIN(TestV4l2Camera)
#include "tst_v4l2camera.moc"
