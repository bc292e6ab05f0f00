/*
 * Tests the camera layer against a scripted V4L2 bus and a test-pattern camera. init installs a
 * finder factory whose lambda calls scriptedBus each time a finder is made, so the bus reflects
 * g_devices at that moment, and each test fills g_devices before asking the factory for a finder.
 * The finder tests check how cameras are told apart and chosen by default, and what is written to
 * the stored capture_device setting. The capture tests run a VeskTestPatternCamera into a
 * RecordingFrameReceiver and check frame ids, sizes and pixels, held buffers, invalid-frame
 * handling and what stop returns.
 */
#include "vesktest.h"

#include "veskprofilefixture.h"

#include "veskbuffer.h"
#include "veskcamera.h"
#include "veskfield.h"
#include "veskscriptedv4l2device.h"
#include "vesksettingsmanager.h"
#include "vesktestpatterncamera.h"
#include "veskv4l2camerafinder.h"

#include "recordingframereceiver.h"

#include <QMutex>
#include <QSemaphore>
#include <QThread>

#include <atomic>

namespace {

// devName is the path the node is linked under and what getDevName reports; name is the device's
// own name, which two devices may share.
struct Device
{
    QString devName;
    QString name;
};

// The devices the scripted bus of each test shows, one node each, named by their
// /dev/v4l/by-id links.
QList<Device> g_devices;  // clazy:exclude=non-pod-global-static test data; no static initialiser reads it

// Each device gets one YUYV format at 64 x 48 only, and the node numbers go up by two, so two
// devices give video0 and video2.
std::shared_ptr<VeskScriptedV4l2Bus> scriptedBus()
{
    auto bus = std::make_shared<VeskScriptedV4l2Bus>();
    int node = 0;
    for (const Device &device : qAsConst(g_devices)) {
        auto camera = std::make_shared<VeskScriptedV4l2Device>(device.name);
        camera->addFormat(VeskScriptedV4l2Device::discrete(V4L2_PIX_FMT_YUYV, {QSize(64, 48)}));
        bus->addNode(QString("video%1").arg(node), camera, device.devName);
        node += 2;
    }
    return bus;
}

// The default passed in has the single id no_video_device and the label "not written";
// defaultCamera checks for that label to tell that the setting was not written.
VeskField storedCapture()
{
    return VeskSettingsManager::getInstance()->readGlobalSetting(
        VeskField::comboBox(QString(), QStringLiteral("capture_device"), {QStringLiteral("no_video_device")},
                            {QStringLiteral("not written")}, QString()));
}

using Receiver = RecordingFrameReceiver;

} // namespace

class TestCamera : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // Clearing g_devices here means a test that sets no devices sees an empty bus.
        g_devices.clear();
        VeskCameraFactory::setFinderFactory([] { return new VeskV4l2CameraFinder(scriptedBus()); });
    }
    // An empty factory is installed so that no later test picks up this file's scripted bus.
    void cleanup() { VeskCameraFactory::setFinderFactory({}); }

    // Two devices with the same name still count as two, because they are told apart by path.
    // Lookup by path is case-sensitive, so "USB" finds nothing where "usb" does.
    void equalNamesAreTwoDevices()
    {
        g_devices = {{"/dev/v4l/by-id/usb-cam-1", "Cam"}, {"/dev/v4l/by-id/usb-cam-2", "Cam"}};
        std::unique_ptr<VeskCameraFinder> finder(VeskCameraFactory::getVeskCameraFinder());
        const QList<VeskCamera *> cameras = finder->getCameras();
        QCOMPARE(cameras.size(), 2);
        // The test owns the cameras from getCameras and deletes them itself.
        qDeleteAll(cameras);
        std::unique_ptr<VeskCamera> second(finder->getCamera("/dev/v4l/by-id/usb-cam-2"));
        QVERIFY(second);
        QCOMPARE(second->getDevName(), QString("/dev/v4l/by-id/usb-cam-2"));
        QVERIFY(!finder->getCamera("/dev/v4l/by-id/USB-cam-2"));
    }

    void defaultCamera_data()
    {
        QTest::addColumn<QStringList>("storedIds");
        QTest::addColumn<QString>("storedSelection");
        QTest::addColumn<QStringList>("attached");
        QTest::addColumn<QString>("expectedCamera");
        QTest::addColumn<QStringList>("expectedIds");
        QTest::addColumn<QString>("expectedSelection");
        QTest::addColumn<bool>("rewritten");

        // Each row gives what is stored, what is attached and what should follow. For example, in
        // "chosen unplugged" b was selected but only a is attached, so a is chosen and the ids are
        // rewritten to {a}. In "other order" the selection b stays, but the new order still causes
        // a rewrite.
        QTest::newRow("first start with two")
            << QStringList() << QString() << QStringList {"a", "b"} << "a" << QStringList {"a", "b"} << "a" << true;
        QTest::newRow("none attached") << QStringList() << QString() << QStringList() << QString()
                                       << QStringList {"no_video_device"} << "no_video_device" << false;
        QTest::newRow("chosen unplugged")
            << QStringList {"a", "b"} << "b" << QStringList {"a"} << "a" << QStringList {"a"} << "a" << true;
        QTest::newRow("same order") << QStringList {"a", "b"} << "b" << QStringList {"a", "b"} << "b"
                                    << QStringList {"a", "b"} << "b" << false;
        QTest::newRow("other order") << QStringList {"a", "b"} << "b" << QStringList {"b", "a"} << "b"
                                     << QStringList {"b", "a"} << "b" << true;
    }
    void defaultCamera()
    {
        QFETCH(QStringList, storedIds);
        QFETCH(QString, storedSelection);
        QFETCH(QStringList, attached);
        QFETCH(QString, expectedCamera);
        QFETCH(QStringList, expectedIds);
        QFETCH(QString, expectedSelection);
        QFETCH(bool, rewritten);

        VeskProfileFixture fixture;
        // When storedIds is empty nothing is written first, so storedCapture falls back to its
        // default field.
        if (!storedIds.isEmpty()) {
            // Labels the finder never reports tell whether the field was written again.
            QStringList oldLabels;
            for (const QString &id : storedIds)
                oldLabels.append("old " + id);
            VeskSettingsManager::getInstance()->writeGlobalSetting(VeskField::comboBox(
                QString(), QStringLiteral("capture_device"), storedIds, oldLabels, storedSelection));
        }
        for (const QString &id : attached)
            g_devices.append({id, "Camera " + id});

        std::unique_ptr<VeskCameraFinder> finder(VeskCameraFactory::getVeskCameraFinder());
        std::unique_ptr<VeskCamera> camera(finder->getDefaultCamera());
        // A null camera is compared as an empty string, which covers the "none attached" row.
        QCOMPARE(camera ? camera->getDevName() : QString(), expectedCamera);

        const VeskField stored = storedCapture();
        QCOMPARE(stored.getComboBoxIds(), expectedIds);
        QCOMPARE(stored.getSelectedId(), expectedSelection);
        // A rewritten setting carries the finder's labels "Camera x", while one that was kept
        // still carries "old x".
        if (!attached.isEmpty())
            QCOMPARE(stored.getComboBoxLabels().constFirst().startsWith("Camera "), rewritten);
        else
            QCOMPARE(stored.getComboBoxLabels().constFirst(), QString("not written"));
    }

    // On a worker thread getDefaultCamera returns null, yet the setting still ends up with both
    // ids and a selected. QTRY_COMPARE spins the event loop until the write shows.
    void defaultCameraOffTheGuiThread()
    {
        VeskProfileFixture fixture;
        g_devices = {{"a", "Camera a"}, {"b", "Camera b"}};
        std::unique_ptr<VeskCameraFinder> finder(VeskCameraFactory::getVeskCameraFinder());
        // The value starts as a non-null pointer so that the later comparison with nullptr proves
        // the worker really assigned it.
        VeskCamera *fromWorker = reinterpret_cast<VeskCamera *>(1);
        std::unique_ptr<QThread> worker(QThread::create([&] { fromWorker = finder->getDefaultCamera(); }));
        worker->start();
        QVERIFY(worker->wait(10000));
        QCOMPARE(fromWorker, static_cast<VeskCamera *>(nullptr));
        QTRY_COMPARE(storedCapture().getComboBoxIds(), (QStringList {"a", "b"}));
        QCOMPARE(storedCapture().getSelectedId(), QString("a"));
    }

    void captureDeliversScaledBarsTopRowFirst_data()
    {
        QTest::addColumn<int>("code");
        QTest::newRow("YUYV") << 6;
        QTest::newRow("RGB32") << 0;
    }
    // A 640 x 480 source is delivered at 352 x 288 and 15 frames per second, in the pixel format
    // of the row.
    void captureDeliversScaledBarsTopRowFirst()
    {
        QFETCH(int, code);
        VeskTestPatternCamera camera(code, QSize(640, 480));
        Receiver receiver;
        camera.setFrameReceiver(&receiver);
        QVERIFY(camera.start(352, 288, 15));
        QVERIFY(camera.isStarted());
        QCOMPARE(camera.getPixelFormat(), code);
        QTRY_VERIFY(receiver.count.load() >= 3);
        const quint64 last = camera.stop();
        QVERIFY(!camera.isStarted());

        QMutexLocker lock(&receiver.m_lock);
        // stop returns the id of the last frame delivered. The ids run 0, 1, 2 and so on without
        // gaps, so the last one equals the count minus one.
        QCOMPARE(last, quint64(receiver.ids.size() - 1));
        for (int i = 0; i < receiver.ids.size(); ++i) {
            QCOMPARE(receiver.ids.at(i), quint64(i));
            QCOMPARE(receiver.sizes.at(i), QSize(352, 288));
        }
        // Frame k is shifted k columns; the middle of each bar stays inside it.
        const QByteArray &first = receiver.samples.first();
        for (int bar = 0; bar < 8; ++bar) {
            // Each bar is 352 / 8 = 44 pixels wide, so this is the centre of the bar. Bar 0 gives
            // x = 22 and bar 7 gives 15 * 352 / 16 = 330.
            const int x = (2 * bar + 1) * 352 / 16;
            unsigned char expected[3];
            VeskTestPatternCamera::barColour(bar, expected);
            for (int c = 0; c < 3; ++c) {
                const int top = static_cast<unsigned char>(first.at(x * 4 + c));
                QVERIFY2(qAbs(top - expected[c]) <= 8,
                         qPrintable(QString("bar %1 byte %2: %3").arg(bar).arg(c).arg(top)));
                // Pixel x of row 287, the last row, must be near black. Together with the bars
                // found in row 0, this shows that the first bytes delivered belong to the top row.
                const int bottom = static_cast<unsigned char>(first.at((287 * 352 + x) * 4 + c));
                QVERIFY2(bottom <= 8, qPrintable(QString("bottom of bar %1: %2").arg(bar).arg(bottom)));
            }
        }
    }

    void heldBuffers()
    {
        // With pauseWhenFull, capture blocks inside newFrame while exactly keep buffers are held.
        // The camera reports itself overloaded with four held but not with three.
        for (const int keep : {3, 4}) {
            VeskTestPatternCamera camera(0, QSize(64, 48));
            Receiver receiver(keep);
            receiver.pauseWhenFull = true;
            camera.setFrameReceiver(&receiver);
            QVERIFY(camera.start(64, 48, -1));
            QTRY_VERIFY(receiver.paused.load());
            QCOMPARE(camera.isCpuOverloaded(), keep > 3);
            // A large number of permits lets every later newFrame pass tryAcquire, so the paused
            // capture thread resumes and stop can finish.
            receiver.gate.release(1000000);
            camera.stop();
        }
    }

    void allBuffersHeldDropsFramesAndStopReturns()
    {
        VeskTestPatternCamera camera(0, QSize(64, 48));
        Receiver receiver(16);
        camera.setFrameReceiver(&receiver);
        QVERIFY(camera.start(64, 48, -1));
        QTRY_COMPARE(receiver.heldCount(), 16);
        const int served = camera.framesServed();
        // Frames keep being served while the delivered count stays at 16, so frames are dropped
        // rather than delivered once all 16 buffers are held.
        QTRY_VERIFY(camera.framesServed() > served + 16);
        QCOMPARE(receiver.count.load(), 16);
        // Ids 0 to 15 were delivered, so stop reports 15.
        QCOMPARE(camera.stop(), quint64(15));
        receiver.releaseHeld();
    }

    void noReceiverCapturesOn()
    {
        VeskTestPatternCamera camera(0, QSize(64, 48));
        QVERIFY(camera.start(32, 24, -1));
        QTRY_VERIFY(camera.framesServed() > 40);
        QVERIFY(!camera.isCpuOverloaded());
        // With no receiver no frame is delivered, and stop returns all bits set instead of an id.
        QCOMPARE(camera.stop(), ~quint64(0));
    }

    void invalidFramesEndThePolling()
    {
        VeskTestPatternCamera camera(0, QSize(64, 48));
        Receiver receiver;
        camera.setFrameReceiver(&receiver);
        QList<bool> script;
        // A run of 31 invalid frames makes the camera stop on its own, before any frame reaches
        // the receiver.
        for (int i = 0; i < 31; ++i)
            script.append(false);
        camera.scriptFrames(script);
        QVERIFY(camera.start(64, 48, -1));
        QTRY_VERIFY(!camera.isStarted());
        QCOMPARE(receiver.count.load(), 0);
        camera.stop();
    }

    void validFrameRestartsTheInvalidCount()
    {
        VeskTestPatternCamera camera(0, QSize(64, 48));
        Receiver receiver;
        camera.setFrameReceiver(&receiver);
        QList<bool> script;
        // Thirty invalid frames, one valid one, then thirty more invalid: no run reaches 31, so
        // the camera is still started.
        for (int i = 0; i < 30; ++i)
            script.append(false);
        script.append(true);
        for (int i = 0; i < 30; ++i)
            script.append(false);
        camera.scriptFrames(script);
        QVERIFY(camera.start(64, 48, -1));
        QTRY_VERIFY(receiver.count.load() >= 2);
        QVERIFY(camera.isStarted());
        const quint64 last = camera.stop();
        QCOMPARE(last, quint64(receiver.count.load() - 1));
    }

    void deletedWhileRunning()
    {
        Receiver receiver;
        auto *camera = new VeskTestPatternCamera(6, QSize(64, 48));
        camera->setFrameReceiver(&receiver);
        QVERIFY(camera->start(32, 24, 30));
        QTRY_VERIFY(receiver.count.load() >= 1);
        // Deleting a started camera has to end its capture while the receiver, which outlives it,
        // keeps what it got.
        delete camera;
        QVERIFY(receiver.count.load() >= 1);
    }

    void unusableFormatDoesNotStart()
    {
        VeskTestPatternCamera camera(13, QSize(64, 48));
        // An unusable code fails to start, leaves the pixel format at -1, and stop then returns 0,
        // not the all-ones value of a started camera that delivered nothing.
        QVERIFY(!camera.start(64, 48, 15));
        QCOMPARE(camera.getPixelFormat(), -1);
        QVERIFY(!camera.isStarted());
        QCOMPARE(camera.stop(), quint64(0));
    }
};

VESK_TEST_MAIN(TestCamera)
#include "tst_camera.moc"
