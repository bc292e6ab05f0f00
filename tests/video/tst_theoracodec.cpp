/*
 * Tests the Theora encoder and decoder made by the codec factories. Pictures of moving colour bars
 * are encoded into packets and decoded by a decoder given only the picture size; no header packet
 * passes between the two. The tests cover the padded frame geometry, the limits on init's
 * arguments and that init works only once, and encode and decode refusals that leave the output
 * untouched. Fuzz-target inputs built from real packets are replayed whole, cut short and with
 * bytes changed.
 */
#include "vesktest.h"

#include "veskbuffer.h"
#include "veskimagetype.h"
#include "veskvideocodec.h"
#include "veskvideotheoraencoder.h"
#include "veskvideotheoraframe.h"
#include "videofuzz.h"
#include "videopictures.h"

#include <QRandomGenerator>

#include <memory>

namespace {

using Encoder = std::unique_ptr<VeskVideoEncoder>;
using Decoder = std::unique_ptr<VeskVideoDecoder>;

Encoder encoder()
{
    // The result is null when the factory has no such codec.
    return Encoder(VeskVideoEncoderFactory::getVideoEncoder(VideoCodecs::Theora));
}

Decoder decoder()
{
    return Decoder(VeskVideoDecoderFactory::getVideoDecoder(VideoCodecs::Theora));
}

VeskBuffer wrap(QByteArray &bytes)
{
    // An empty array is wrapped with a null data pointer. The reference lets writes through the
    // buffer reach the caller's array.
    return VeskBuffer(bytes.size(), bytes.isEmpty() ? nullptr : reinterpret_cast<unsigned char *>(bytes.data()), false);
}

// Encodes a picture into a packet; empty when encode fails.
QByteArray encodeOne(VeskVideoEncoder *encoder, QByteArray picture, int outBytes)
{
    QByteArray packet(outBytes, '\0');
    VeskBuffer in = wrap(picture);
    VeskBuffer out = wrap(packet);
    // encode returns the number of bytes written, or -1. A return of 0 also comes out as an empty
    // array, as the repeated picture in encodeRefusals shows.
    const int written = encoder->encode(&in, &out);
    return written < 0 ? QByteArray() : packet.left(written);
}

// Packets of the fuzz target's input format: two size bytes, then length-prefixed packets.
QByteArray fuzzInput(int width, int height, const QList<QByteArray> &packets)
{
    QByteArray input;
    // Each side is stored as (side - 16) / 2 in one byte: 48 x 32 gives 16 and 8, and 34 x 26
    // gives 9 and 5.
    input.append(char((width - 16) / 2)).append(char((height - 16) / 2));
    for (const QByteArray &packet : packets) {
        // The length is two bytes, low byte first: a 300-byte packet gets 0x2c, then 0x01.
        input.append(char(packet.size() & 0xff)).append(char(packet.size() >> 8));
        input.append(packet);
    }
    return input;
}

} // namespace

// The Theora encoder and decoder: the frame geometry, data packets from one to the other
// without any header travelling, and the refusal of sizes, buffers and packets that do
// not fit.
class TestTheoraCodec : public QObject
{
    Q_OBJECT

private slots:
    void factories();
    void frameGeometry_data();
    void frameGeometry();
    void packetsPassFromEncoderToDecoder_data();
    void packetsPassFromEncoderToDecoder();
    void initRefusals();
    void encodeRefusals();
    void decodeRefusals();
    void fuzzInputsReplay();
};

void TestTheoraCodec::factories()
{
    QVERIFY(encoder());
    QVERIFY(decoder());
    for (int codec : {1, -1, 2}) {
        QVERIFY(!Encoder(VeskVideoEncoderFactory::getVideoEncoder(codec)));
        QVERIFY(!Decoder(VeskVideoDecoderFactory::getVideoDecoder(codec)));
    }
    // The encoder reports 63 as its highest quality.
    QCOMPARE(encoder()->getMaxQuality(), 63);
}

void TestTheoraCodec::frameGeometry_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("frameWidth");
    QTest::addColumn<int>("frameHeight");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::newRow("CIF") << 352 << 288 << 352 << 288 << 0 << 0;
    QTest::newRow("QCIF") << 176 << 144 << 176 << 144 << 0 << 0;
    // The frame is rounded up to a multiple of 16, and the offset is half the padding rounded down
    // to an even number. 250 in 256 leaves 6, half is 3, giving 2; 2 in 16 leaves 14, half is 7,
    // giving 6.
    QTest::newRow("340 x 250") << 340 << 250 << 352 << 256 << 6 << 2;
    QTest::newRow("2 x 30") << 2 << 30 << 16 << 32 << 6 << 0;
}

void TestTheoraCodec::frameGeometry()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, frameWidth);
    QFETCH(int, frameHeight);
    QFETCH(int, x);
    QFETCH(int, y);
    const VeskVideoTheoraFrame frame(width, height);
    QCOMPARE(frame.frameWidth, frameWidth);
    QCOMPARE(frame.frameHeight, frameHeight);
    QCOMPARE(frame.pictureX, x);
    QCOMPARE(frame.pictureY, y);
    // A frame is aligned exactly when there is no padding.
    QCOMPARE(frame.isAligned(), width == frameWidth && height == frameHeight);
}

void TestTheoraCodec::packetsPassFromEncoderToDecoder_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::newRow("352 x 288") << 352 << 288;
    QTest::newRow("340 x 250") << 340 << 250;
    QTest::newRow("176 x 144") << 176 << 144;
}

void TestTheoraCodec::packetsPassFromEncoderToDecoder()
{
    QFETCH(int, width);
    QFETCH(int, height);
    const Encoder sender = encoder();
    const Decoder receiver = decoder();
    // The decoder is told only the size, and every packet that follows is a data packet.
    QVERIFY(sender->init(width, height, 48));
    QVERIFY(receiver->init(width, height));

    const int pictureBytes = width * height * 4;
    double worst = 100;
    int keyFrames = 0;
    for (int frame = 0; frame < 60; ++frame) {
        const QByteArray picture = VideoPictures::colourBars(width, height, frame * 3, true);
        const QByteArray packet = encodeOne(sender.get(), picture, pictureBytes);
        QVERIFY2(!packet.isEmpty(), qPrintable(QString::number(frame)));
        // Data packets only: a header packet has its top bit set.
        QVERIFY(!(uchar(packet.at(0)) & 0x80));
        // In a data packet a clear second bit marks a key frame; at least one is expected over the
        // 60 frames.
        if (!(uchar(packet.at(0)) & 0x40))
            ++keyFrames;

        QByteArray decoded(pictureBytes, '\0');
        // The copy is made because wrap needs a modifiable array.
        QByteArray packetCopy = packet;
        VeskBuffer in = wrap(packetCopy);
        VeskBuffer out = wrap(decoded);
        QVERIFY2(receiver->decode(&in, &out), qPrintable(QString::number(frame)));
        worst = qMin(worst, VideoPictures::psnr(picture, decoded));
    }
    QVERIFY2(worst > 30, qPrintable(QString::number(worst)));
    QVERIFY(keyFrames >= 1);
}

void TestTheoraCodec::initRefusals()
{
    // Refused are zero and negative sides, odd ones (17, 15) and sides above 4096 (5000, 4098).
    // Even sides that are not multiples of 16, such as 340 x 250, are accepted elsewhere.
    for (const auto &size :
         {std::pair<int, int>(0, 16), {16, 0}, {-16, 16}, {17, 16}, {16, 15}, {5000, 16}, {16, 5000}, {4098, 16}}) {
        const QString name = QString("%1 x %2").arg(size.first).arg(size.second);
        QVERIFY2(!encoder()->init(size.first, size.second, 30), qPrintable(name));
        QVERIFY2(!decoder()->init(size.first, size.second), qPrintable(name));
    }
    // The accepted qualities run from 0 to 63; -1 and 64 are refused.
    QVERIFY(encoder()->init(4096, 16, 0));
    QVERIFY(!encoder()->init(16, 16, 64));
    QVERIFY(!encoder()->init(16, 16, -1));
    QVERIFY(encoder()->init(16, 16, 63));

    const Encoder once = encoder();
    QVERIFY(once->init(32, 32, 30));
    // A second init on the same object is refused, even with another size.
    QVERIFY(!once->init(64, 64, 30));
    const Decoder alsoOnce = decoder();
    QVERIFY(alsoOnce->init(32, 32));
    QVERIFY(!alsoOnce->init(64, 64));
}

void TestTheoraCodec::encodeRefusals()
{
    const QByteArray picture = VideoPictures::colourBars(64, 48);
    // Before init.
    QVERIFY(encodeOne(encoder().get(), picture, 64 * 48 * 4).isEmpty());

    const Encoder sender = encoder();
    QVERIFY(sender->init(64, 48, 40));
    // A picture smaller than stated, or none.
    QVERIFY(encodeOne(sender.get(), picture.left(picture.size() - 1), 64 * 48 * 4).isEmpty());
    QByteArray out(64, char(0x21));
    VeskBuffer outBuffer = wrap(out);
    // A null or empty input gives -1.
    QCOMPARE(sender->encode(nullptr, &outBuffer), -1);
    VeskBuffer empty;
    QCOMPARE(sender->encode(&empty, &outBuffer), -1);

    // A packet larger than out: -1 and nothing written.
    QByteArray pictureCopy = picture;
    VeskBuffer in = wrap(pictureCopy);
    QByteArray tiny(4, char(0x21));
    VeskBuffer tinyBuffer = wrap(tiny);
    // When the packet does not fit in out, encode returns -1 and the four bytes keep their 0x21.
    QCOMPARE(sender->encode(&in, &tinyBuffer), -1);
    QCOMPARE(tiny, QByteArray(4, char(0x21)));
    QCOMPARE(sender->encode(&in, nullptr), -1);
    // The encoder goes on after a refusal; the same picture again is an empty packet.
    QCOMPARE(sender->encode(&in, &outBuffer), 0);
    // A changed picture gives a non-empty packet again.
    QVERIFY(!encodeOne(sender.get(), VideoPictures::colourBars(64, 48, 8), 64 * 48 * 4).isEmpty());
}

void TestTheoraCodec::decodeRefusals()
{
    const Encoder sender = encoder();
    QVERIFY(sender->init(64, 48, 40));
    const QByteArray packet = encodeOne(sender.get(), VideoPictures::colourBars(64, 48), 64 * 48 * 4);
    QVERIFY(!packet.isEmpty());

    QByteArray out(64 * 48 * 4, char(0x33));
    const QByteArray untouched = out;
    VeskBuffer outBuffer = wrap(out);
    QByteArray packetCopy = packet;
    VeskBuffer in = wrap(packetCopy);

    // Before init.
    QVERIFY(!decoder()->decode(&in, &outBuffer));

    const Decoder receiver = decoder();
    QVERIFY(receiver->init(64, 48));
    // An out smaller than the picture.
    QByteArray small(64 * 48 * 4 - 1, char(0x33));
    VeskBuffer smallBuffer = wrap(small);
    QVERIFY(!receiver->decode(&in, &smallBuffer));
    QCOMPARE(small, QByteArray(64 * 48 * 4 - 1, char(0x33)));
    QVERIFY(!receiver->decode(&in, nullptr));
    QVERIFY(!receiver->decode(nullptr, &outBuffer));

    // The bad packets are: empty, a single zero byte, one with the header bit set, 200 bytes of
    // 0xff, and a real packet cut to three bytes.
    QList<QByteArray> bad {QByteArray(), QByteArray(1, '\0'), QByteArray("\x80theora", 7), QByteArray(200, char(0xff)),
                           packet.left(3)};
    // A fixed seed gives the same garbage on every run.
    QRandomGenerator random(7);
    for (int i = 0; i < 20; ++i) {
        QByteArray garbage(int(random.bounded(1, 400)), '\0');
        for (char &c : garbage)
            c = char(random.bounded(256));
        // Clearing the top bit makes the garbage read as a data packet rather than a header.
        garbage[0] = char(uchar(garbage.at(0)) & 0x7f);
        bad << garbage;
    }
    VeskBuffer empty;
    QVERIFY(!receiver->decode(&empty, &outBuffer));
    QByteArray header("\x80theora", 7);
    VeskBuffer headerBuffer = wrap(header);
    QVERIFY(!receiver->decode(&headerBuffer, &outBuffer));
    QCOMPARE(out, untouched);
    // Garbage may even pass for a picture; a refusal writes nothing.
    int refused = 0;
    for (QByteArray garbage : qAsConst(bad)) {
        VeskBuffer garbageBuffer = wrap(garbage);
        // The copy is taken for each packet, because an accepted piece of garbage may already have
        // changed out.
        const QByteArray before(out.constData(), out.size());
        if (!receiver->decode(&garbageBuffer, &outBuffer)) {
            ++refused;
            QCOMPARE(out, before);
        }
    }
    QVERIFY(refused > 0);
    // out goes back to its 0x33 fill, so the final check shows that the fresh decoder wrote into
    // it.
    std::fill(out.begin(), out.end(), char(0x33));

    // A good packet still decodes afterwards.
    const Decoder fresh = decoder();
    QVERIFY(fresh->init(64, 48));
    QVERIFY(fresh->decode(&in, &outBuffer));
    QVERIFY(out != untouched);
}

void TestTheoraCodec::fuzzInputsReplay()
{
    // Seeds: real packets of a few sizes, then the same cut and flipped.
    QRandomGenerator random(11);
    for (const auto &size : {std::pair<int, int>(16, 16), {48, 32}, {34, 26}, {128, 128}}) {
        const Encoder sender = encoder();
        QVERIFY(sender->init(size.first, size.second, 30));
        QList<QByteArray> packets;
        for (int frame = 0; frame < 4; ++frame) {
            packets << encodeOne(sender.get(), VideoPictures::colourBars(size.first, size.second, frame * 5),
                                 size.first * size.second * 4);
        }
        const QByteArray seed = fuzzInput(size.first, size.second, packets);
        VideoFuzz::theoraDecode(reinterpret_cast<const uint8_t *>(seed.constData()), size_t(seed.size()));
        for (int round = 0; round < 30; ++round) {
            // The cut keeps between 0 and the whole seed.
            QByteArray mutated = seed.left(int(random.bounded(seed.size() + 1)));
            for (int flips = 0; flips < 8 && mutated.size() > 2; ++flips)
                mutated[int(random.bounded(2, mutated.size()))] = char(random.bounded(256));
            VideoFuzz::theoraDecode(reinterpret_cast<const uint8_t *>(mutated.constData()), size_t(mutated.size()));
        }
    }
    // A decoder of another size than the packets' encoder.
    const Encoder sender = encoder();
    QVERIFY(sender->init(64, 64, 30));
    // The packets come from a 64 x 64 encoder, but the input announces 16 x 16.
    const QByteArray wrongSize =
        fuzzInput(16, 16, {encodeOne(sender.get(), VideoPictures::colourBars(64, 64), 64 * 64 * 4)});
    VideoFuzz::theoraDecode(reinterpret_cast<const uint8_t *>(wrongSize.constData()), size_t(wrongSize.size()));
    // Null data of length zero must also return.
    VideoFuzz::theoraDecode(nullptr, 0);
}

VESK_TEST_MAIN(TestTheoraCodec)
#include "tst_theoracodec.moc"
