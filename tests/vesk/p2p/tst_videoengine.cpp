/*
 * Tests VeskVideoEngine with no network between engines. Each engine's outgoing packets are kept
 * in a Wire, and pump() feeds them to the other engine's receive() in order, so a test decides
 * exactly when a peer sees them. The helpers build little-endian packets: the first word is the
 * kind and the second counts the bytes after those two words. framePacket can carry a real Theora
 * picture. init makes every camera a test-pattern camera and resets the time scale, which some
 * tests shrink so timed steps pass quickly; cleanup undoes both so nothing carries over into the
 * next test.
 */
#include "vesktest.h"

#include "mediaseeds.h"

#include "veskprofilefixture.h"
#include "vesktestpatternfinder.h"

#include "veskbuffer.h"
#include "veskconstrange.h"
#include "veskguieventsreceiver.h"
#include "veskringbuffer.h"
#include "vesktimescale.h"
#include "veskvideocodec.h"
#include "veskvideoengine.h"
#include "veskvideosurface.h"
#include "veskvvstreamtransmitter.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QThread>
#include <QtEndian>

#include <memory>

namespace {

// Reported as headerSize() and stripped by send(), so every stored packet begins at its kind word.
const int Header = 8;

// Keeps what an engine sends; pump() hands it to the peer engine as the transmission would.
class Wire : public VeskVVStreamTransmitter
{
public:
    void send(QByteArray &packet, int source) override
    {
        packets.append(packet.mid(Header));
        sources.append(source);
    }
    int headerSize() override { return Header; }
    void close() override { ++closes; }
    void finished(int source) override { finishedSources.append(source); }

    // Picks the stored packets whose first little-endian word equals kind, in sending order; for
    // example, ofKind(2) yields the frames.
    QList<QByteArray> ofKind(int kind) const
    {
        QList<QByteArray> found;
        for (const QByteArray &packet : packets) {
            if (qFromLittleEndian<qint32>(packet.constData()) == kind)
                found.append(packet);
        }
        return found;
    }
    // Delivers everything sent so far to engine, in order.
    void pump(VeskVideoEngine &engine)
    {
        // delivered persists between calls, so a later pump hands over only the packets sent since
        // the previous one; the kind given to receive() is read from the packet itself.
        for (; delivered < packets.size(); ++delivered) {
            const QByteArray packet = packets.at(delivered);
            engine.receive(qFromLittleEndian<qint32>(packet.constData()), packet);
        }
    }

    QList<QByteArray> packets;
    QList<int> sources;
    // Sources passed to finished(); after stop() the tests wait for this list to become the single
    // value 1.
    QList<int> finishedSources;
    // Counts close() calls; an undecodable frame must leave it at 0.
    int closes = 0;
    int delivered = 0;
};

// Accepts and drops GUI events, so surfaces and engines have a receiver without a real window.
class NullReceiver : public VeskGuiEventsReceiver
{
public:
    void guiValueChanged(QString, QString, VeskArg) override { }
    void guiClosed(QString) override { }
};

// Packs each value as four little-endian bytes; words({1, 4, 2}) gives 12 bytes, a kind 1 whose
// length word 4 counts the one word after it.
QByteArray words(std::initializer_list<qint32> values)
{
    QByteArray bytes;
    for (qint32 value : values) {
        char word[4];
        qToLittleEndian<qint32>(value, word);
        bytes.append(word, 4);
    }
    return bytes;
}

qint32 word(const QByteArray &packet, int offset)
{
    return qFromLittleEndian<qint32>(packet.constData() + offset);
}

// Width goes in the low 16 bits and height in the high 16 bits; 176 x 144 gives 176 | 144 << 16 =
// 9437360.
qint32 sizeWord(int width, int height)
{
    return qint32(quint32(width) | quint32(height) << 16);
}

// A kind 2 with a real Theora picture of that size, or with the given bytes.
QByteArray framePacket(int width, int height, int flag, QByteArray data = QByteArray())
{
    // QByteArray() is null, so both the default and an explicit QByteArray() encode a real
    // picture, and the "frame short" row relies on that; a non-null array such as QByteArray(10,
    // 'x') is used as given.
    if (data.isNull()) {
        std::unique_ptr<VeskVideoEncoder> encoder(VeskVideoEncoderFactory::getVideoEncoder(VideoCodecs::Theora));
        encoder->init(width, height, encoder->getMaxQuality() / 2);
        // The encoder gets one flat picture with every byte 0x80, at half its maximum quality;
        // both buffers hold width * height * 4 bytes, and n is the encoded length.
        VeskBuffer in(long(width) * height * 4, false);
        memset(in.getData(), 0x80, size_t(in.getSize()));
        VeskBuffer out(long(width) * height * 4, false);
        const int n = encoder->encode(&in, &out);
        data = QByteArray(reinterpret_cast<const char *>(out.getData()), n);
    }
    // Eight words come before the data. The length 24 + size counts everything after the first two
    // words (32 + size - 8), word 3 holds 1 | quality 60 << 16, the flag sits at offset 16 and the
    // data size at offset 28, so the data starts at byte 32.
    return words({2, 24 + data.size(), sizeWord(width, height), qint32(1 | 60 << 16), flag, 0, 0, data.size()}) + data;
}

QByteArray encodingPacket(int kind, int width, int height, int quality, int rate)
{
    // Same layout with six words: kind, length 16, packed size, 1 | quality << 16, rate at offset
    // 16, then a zero word.
    return words({kind, 16, sizeWord(width, height), qint32(1 | quality << 16), rate, 0});
}

// How many pixels of the surface show a colour of the test pattern's bars.
int colourfulPixels(VeskVideoSurface *surface)
{
    // Samples every second pixel in each direction, so a 352 x 288 surface gives 176 * 144 = 25344
    // samples; saturation and value above 150 on QColor's 0..255 scale keep strong colours and
    // drop grey or dark pixels.
    const QImage image = surface->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int count = 0;
    for (int y = 0; y < image.height(); y += 2) {
        for (int x = 0; x < image.width(); x += 2) {
            const QColor c = image.pixelColor(x, y);
            if (c.saturation() > 150 && c.value() > 150)
                ++count;
        }
    }
    return count;
}

} // namespace

class TestVideoEngine : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // Every camera an engine obtains comes from VeskTestPatternFinder, which lets
        // stopWaitsForTheFrameInFlight cast camera() to VeskTestPatternCamera.
        VeskCameraFactory::setFinderFactory([] { return new VeskTestPatternFinder; });
        VeskTimeScale::setFactor(1);
    }
    void cleanup()
    {
        // Restores the default finder and the normal time scale, even after a test has set factor
        // 0.001.
        VeskCameraFactory::setFinderFactory({});
        VeskTimeScale::setFactor(1);
    }

    void peersWordStartsCaptureAndFramesReachBothSurfaces()
    {
        VeskProfileFixture fixture;
        NullReceiver windowA, windowB;
        std::unique_ptr<VeskVideoSurface> surfaceA(VeskVideoSurface::addSurface(nullptr, "Transmission", &windowA));
        std::unique_ptr<VeskVideoSurface> surfaceB(VeskVideoSurface::addSurface(nullptr, "Transmission", &windowB));
        surfaceA->resize(352, 288);
        surfaceB->resize(352, 288);
        Wire toB, toA;
        // Each engine sends into the Wire that the other one is pumped from: a writes to toB, b
        // writes to toA.
        VeskVideoEngine a(&toB), b(&toA);
        a.setGui(VeskGui(&windowA, nullptr, "Transmission"));
        b.setGui(VeskGui(&windowB, nullptr, "Transmission"));

        a.startLocalVideo();
        // Starting sends one start word at once, but it gives the sender no camera of its own.
        QCOMPARE(toB.packets.size(), 1);
        QCOMPARE(toB.packets.first(), words({1, 4, 2}));
        // B agreed to video too; A's word starts its camera.
        b.startLocalVideo();
        // Agreeing is not enough: b's camera waits for the peer's start word, which pump delivers,
        // and then runs at 176 x 144, 15 fps, quality 60.
        QVERIFY(!b.camera());
        toB.pump(b);
        QVERIFY(b.camera());
        QVERIFY(b.camera()->isStarted());
        QCOMPARE(b.camera()->getNeededDimensions(), QSize(176, 144));
        QCOMPARE(b.camera()->getFps(), 15);
        QCOMPARE(b.quality(), 60);
        // Nothing has been pumped into a yet, so a still has no camera.
        QVERIFY(!a.camera());

        // The comma operator pumps anything new into a on each retry before testing the count, so
        // frames keep arriving while QTRY_VERIFY spins the event loop.
        QTRY_VERIFY((toA.pump(a), a.framesShown() >= 3));
        QCOMPARE(a.peerSize(), QSize(176, 144));
        QVERIFY(b.framesSent() >= 3);
        for (const QByteArray &frame : vesk_constRange(toA.ofKind(2))) {
            // For each frame: length word = size - 8, the packed 176 x 144 size, quality 60 in the
            // high half, and the data size at offset 28 = size - 32.
            QCOMPARE(word(frame, 4), frame.size() - 8);
            QCOMPARE(word(frame, 8), sizeWord(176, 144));
            QCOMPARE(word(frame, 12), qint32(1 | 60 << 16));
            QCOMPARE(word(frame, 28), frame.size() - 32);
        }
        // The surface holds the peer's latest picture; the others went back to the ring.
        QCOMPARE(a.ring()->countUsed(), 1);
        QVERIFY(colourfulPixels(surfaceA.get()) > 100);
        // B shows its own picture as the inset.
        QVERIFY(colourfulPixels(surfaceB.get()) > 10);
        // The first four packets b sent go to keepSeed under "video-frames".
        keepSeed("video-frames", toA.packets.mid(0, 4));

        // stop() ends asynchronously: finished(1) reaches the wire later, so these comparisons
        // retry.
        b.stop();
        QTRY_COMPARE(toA.finishedSources, QList<int>() << 1);
        a.stop();
        QTRY_COMPARE(toB.finishedSources, QList<int>() << 1);
        // Surfaces were added under "Transmission" with each window as receiver, and they are
        // removed with the same pair.
        VeskVideoSurface::removeSurface("Transmission", &windowA);
        VeskVideoSurface::removeSurface("Transmission", &windowB);
    }

    // The user's pause holds whatever the peer sends: its start word, an encoding answer,
    // a size request and an overload report leave the camera off; resuming captures at the
    // last size and rate asked for.
    void pausedCameraStaysPaused()
    {
        VeskProfileFixture fixture;
        Wire toPeer;
        VeskVideoEngine engine(&toPeer);
        engine.startLocalVideo();
        // Handing the start word straight to receive() starts the camera, just as pump would.
        engine.receive(1, words({1, 4, 2}));
        QVERIFY(engine.camera() && engine.camera()->isStarted());
        engine.setCameraPaused(true);
        QVERIFY(!engine.camera()->isStarted());

        engine.receive(1, words({1, 4, 2}));
        engine.receive(12, words({12, 4, 2}));
        engine.receive(8, encodingPacket(8, 320, 240, 60, 20));
        engine.receive(9, encodingPacket(9, 240, 180, 60, 12));
        engine.receive(12, words({12, 4, 2}));
        QVERIFY(!engine.camera()->isStarted());
        QVERIFY(engine.isCameraPaused());

        // The ask came after the answer, so 240 x 180 at 12 fps wins over 320 x 240 at 20 fps, and
        // width() and height() follow it as well.
        engine.setCameraPaused(false);
        QVERIFY(engine.camera()->isStarted());
        QCOMPARE(engine.camera()->getNeededDimensions(), QSize(240, 180));
        QCOMPARE(engine.camera()->getFps(), 12);
        QCOMPARE(QSize(engine.width(), engine.height()), QSize(240, 180));
        engine.stop();
        QTRY_COMPARE(toPeer.finishedSources, QList<int>() << 1);
    }

    void newPeerSizeMakesNewDecoderAndRing()
    {
        // No profile fixture and no surface: frames are decoded and counted, but nothing keeps
        // them.
        Wire wire;
        VeskVideoEngine a(&wire);
        a.startLocalVideo();
        a.receive(2, framePacket(160, 120, 0));
        QCOMPARE(a.peerSize(), QSize(160, 120));
        QCOMPARE(a.framesShown(), 1);
        // The ring pointer is kept to compare identities: the same size reuses the ring, and a new
        // size replaces it.
        VeskRingBuffer *first = a.ring();
        // Four bytes per pixel of the peer size: 160 * 120 * 4 = 76800.
        QCOMPARE(first->getSize(), 160 * 120 * 4);
        // No surface: the picture went straight back.
        QCOMPARE(first->countUsed(), 0);
        a.receive(2, framePacket(160, 120, 0));
        QCOMPARE(a.ring(), first);
        // 176 x 144 brings a new ring of 176 * 144 * 4 = 101376 bytes; framesShown 3 counts all
        // three decoded frames.
        a.receive(2, framePacket(176, 144, 0));
        QCOMPARE(a.peerSize(), QSize(176, 144));
        QCOMPARE(a.ring()->getSize(), 176 * 144 * 4);
        QCOMPARE(a.framesShown(), 3);
        // Undecodable bytes show nothing.
        a.receive(2, framePacket(176, 144, 0, QByteArray(40, '\x80')));
        QCOMPARE(a.framesShown(), 3);
        QCOMPARE(wire.closes, 0);
    }

    // Each row breaks the one rule its name gives. The short rows are cut with left(), so the
    // declared length runs past the bytes: "frame short" cuts a real encoded frame to 30 bytes,
    // ending inside the data size word at offset 28, and "ask short" loses the rate word at offset
    // 16.
    void peerSizesAreBoundedBeforeUse_data()
    {
        QTest::addColumn<QByteArray>("packet");
        QTest::newRow("frame odd width") << framePacket(175, 144, 0, QByteArray(10, 'x'));
        QTest::newRow("frame too wide") << framePacket(1282, 144, 0, QByteArray(10, 'x'));
        QTest::newRow("frame too high") << framePacket(176, 962, 0, QByteArray(10, 'x'));
        QTest::newRow("frame too small") << framePacket(14, 144, 0, QByteArray(10, 'x'));
        QTest::newRow("frame short") << framePacket(176, 144, 0, QByteArray()).left(30);
        QTest::newRow("encoding huge") << encodingPacket(7, 65534, 65534, 60, 15);
        QTest::newRow("answer rate 0") << encodingPacket(8, 176, 144, 60, 0);
        QTest::newRow("answer rate 31") << encodingPacket(8, 176, 144, 60, 31);
        QTest::newRow("ask quality 5") << encodingPacket(9, 160, 120, 5, 15);
        QTest::newRow("ask quality 110") << encodingPacket(9, 160, 120, 110, 15);
        QTest::newRow("ask odd height") << encodingPacket(9, 160, 121, 60, 15);
        QTest::newRow("ask short") << encodingPacket(9, 160, 120, 60, 15).left(20);
        QTest::newRow("allow too wide") << words({11, 8, 1282, 960});
        QTest::newRow("allow negative") << words({11, 8, -2, 960});
        QTest::newRow("allow short") << words({11, 8, 640});
        QTest::newRow("start short") << words({1, 4});
        QTest::newRow("load short") << words({12, 4});
    }
    // Every row must leave the engine as startLocalVideo left it: nothing more sent, no peer size,
    // no ring, allowance and own size still 176 x 144 at 15 fps, and no camera.
    void peerSizesAreBoundedBeforeUse()
    {
        QFETCH(QByteArray, packet);
        Wire wire;
        VeskVideoEngine a(&wire);
        a.startLocalVideo();
        const int sent = wire.packets.size();
        // The kind is taken from the packet's own first word, as Wire::pump does.
        a.receive(word(packet, 0), packet);
        QCOMPARE(wire.packets.size(), sent);
        QCOMPARE(a.peerSize(), QSize(-1, -1));
        QVERIFY(!a.ring());
        QCOMPARE(a.maxSize(), QSize(176, 144));
        QCOMPARE(QSize(a.width(), a.height()), QSize(176, 144));
        QCOMPARE(a.fps(), 15);
        QVERIFY(!a.camera());
    }

    void fifthOverloadReportReduces()
    {
        Wire wire;
        VeskVideoEngine a(&wire);
        a.startLocalVideo();
        // Flag 2 makes a frame an overload report; four of them mark the peer overloaded but keep
        // the 176 x 144 target.
        for (int i = 0; i < 4; ++i)
            a.receive(2, framePacket(176, 144, 2, QByteArray(8, 'x')));
        QVERIFY(a.peerOverloaded());
        QCOMPARE(a.target(), QSize(176, 144));
        // The fifth report reduces the target to 128 x 96.
        a.receive(2, framePacket(176, 144, 2, QByteArray(8, 'x')));
        QCOMPARE(a.target(), QSize(128, 96));
        // A frame with flag 0 clears the overloaded state.
        a.receive(2, framePacket(176, 144, 0, QByteArray(8, 'x')));
        QVERIFY(!a.peerOverloaded());
        // Without a camera of our own every fifth frame reports our load.
        const QList<QByteArray> loads = wire.ofKind(12);
        // Six frames arrived, so exactly one load report went out, carrying 0.
        QCOMPARE(loads.size(), 1);
        QCOMPARE(loads.first(), words({12, 4, 0}));
    }

    // Rows applied after a 176 x 144 frame: equal width (176 x 100) or equal height (300 x 144)
    // sends nothing; 160 x 120 sends an ask at that size with quality 60 and rate 15; 352 x 288
    // sends an allowance holding the plain width and height words.
    void displayResize_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<QByteArray>("sent");
        QTest::newRow("equal width") << 176 << 100 << QByteArray();
        QTest::newRow("equal height") << 300 << 144 << QByteArray();
        QTest::newRow("smaller") << 160 << 120 << words({9, 16, sizeWord(160, 120), qint32(1 | 60 << 16), 15, 0});
        QTest::newRow("larger") << 352 << 288 << words({11, 8, 352, 288});
    }
    void displayResize()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QByteArray, sent);
        Wire wire;
        VeskVideoEngine a(&wire);
        a.startLocalVideo();
        // The peer size must be known first, since the resize is compared with 176 x 144.
        a.receive(2, framePacket(176, 144, 0, QByteArray(8, 'x')));
        const int before = wire.packets.size();
        a.displayResized(width, height);
        if (sent.isEmpty()) {
            QCOMPARE(wire.packets.size(), before);
        } else {
            QCOMPARE(wire.packets.size(), before + 1);
            QCOMPARE(wire.packets.last(), sent);
        }
    }

    void oneAnnouncementPerGapWhileRatesStepEachTick()
    {
        VeskProfileFixture fixture;
        Wire toB, toA;
        VeskVideoEngine a(&toB);
        a.startLocalVideo();
        // A start word received directly gives a its camera.
        a.receive(1, words({1, 4, 2}));
        QVERIFY(a.camera());
        // The rate follows every tick; size is at its allowed most, so quality comes next.
        for (int fps : {17, 19, 21, 23, 25, 27}) {
            // Each tick adds 2 fps, from 15 to 17, 19 up to 27, and the camera is set to each
            // value at once.
            a.adapt(1);
            QCOMPARE(a.fps(), fps);
            QCOMPARE(a.camera()->getFps(), fps);
        }
        // Two more ticks raise quality from 60 to 80.
        a.adapt(1);
        a.adapt(1);
        QCOMPARE(a.quality(), 80);
        // Planned within the gap since the engine began: kept for later.
        QVERIFY(toB.ofKind(7).isEmpty());

        // A time factor of 0.001 shrinks the gap, so retried ticks soon send the kind 7; by then
        // quality may have climbed past 80.
        VeskTimeScale::setFactor(0.001);
        QTRY_VERIFY((a.adapt(1), !toB.ofKind(7).isEmpty()));
        const QByteArray announced = toB.ofKind(7).constFirst();
        // Size at offset 8, quality in the high half of the word at 12, rate at 16.
        QCOMPARE(word(announced, 8), sizeWord(176, 144));
        QCOMPARE(word(announced, 16), 27);
        const int quality = int(quint32(word(announced, 12)) >> 16);
        QVERIFY(quality >= 80);
        // The peer echoes it and the encoder takes the quality.
        VeskVideoEngine b(&toA);
        // b, a fresh engine, answers the kind 7 with one kind 8 whose bytes from offset 8 match
        // it.
        b.receive(7, announced);
        QCOMPARE(toA.ofKind(8).size(), 1);
        QCOMPARE(toA.ofKind(8).constFirst().mid(8), announced.mid(8));
        // The announcement, its answer, an ask, an allowance and a load word go to keepSeed under
        // "video-encoding".
        keepSeed("video-encoding",
                 {announced, toA.ofKind(8).constFirst(), encodingPacket(9, 128, 96, 60, 15), words({11, 8, 352, 288}),
                  words({12, 4, 2})});

        // With a ten-second gap, steady reductions send no second announcement.
        VeskTimeScale::setFactor(1);
        // Count taken before the three reductions, which must not raise it.
        const int announcements = toB.ofKind(7).size();
        for (int i = 0; i < 3; ++i)
            a.adapt(-1);
        QCOMPARE(toB.ofKind(7).size(), announcements);
        a.stop();
        QTRY_COMPARE(toB.finishedSources, QList<int>() << 1);
    }

    void reductionFloorsTheRate()
    {
        Wire wire;
        VeskVideoEngine a(&wire);
        a.startLocalVideo();
        // An answer sets own size and rate directly; rate 7 is accepted here, while the rows above
        // reject 0 and 31.
        a.receive(8, encodingPacket(8, 128, 96, 60, 7));
        QCOMPARE(QSize(a.width(), a.height()), QSize(128, 96));
        QCOMPARE(a.fps(), 7);
        // At the narrowest size only the rate gives way, and never below 5.
        a.adapt(-1);
        QCOMPARE(a.fps(), 5);
        a.adapt(-1);
        QCOMPARE(a.fps(), 5);
        QCOMPARE(a.target(), QSize(128, 96));
    }

    void stopWaitsForTheFrameInFlight()
    {
        VeskProfileFixture fixture;
        Wire wire;
        VeskVideoEngine a(&wire);
        a.startLocalVideo();
        a.receive(1, words({1, 4, 2}));
        QTRY_VERIFY(a.framesSent() >= 1);
        // Let the camera deliver once more without the engine seeing it.
        auto *camera = static_cast<VeskTestPatternCamera *>(a.camera());
        const int served = camera->framesServed();
        // Spins on the camera's own counter until it has served two frames past the count read, so
        // a frame is pending when stop() is called.
        while (camera->framesServed() < served + 2)
            QThread::yieldCurrentThread();
        // stop() does not finish while that frame is pending: no finished() yet and the camera
        // still exists; both change once it settles.
        a.stop();
        QVERIFY(wire.finishedSources.isEmpty());
        QVERIFY(a.camera());
        QTRY_COMPARE(wire.finishedSources, QList<int>() << 1);
        QVERIFY(!a.camera());
    }
};

VESK_TEST_MAIN(TestVideoEngine)
#include "tst_videoengine.moc"
