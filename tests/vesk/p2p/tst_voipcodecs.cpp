/*
 * Tests the voice codec table, its encoders and decoders, and the scrambler by pushing sine tones
 * through them and checking what comes back. A tone from tone() is encoded, scrambled twice as it
 * would be on the wire, and decoded. The strongest frequency of the result is then found with the
 * Goertzel filters in power() and dominant(). Other cases cover lookups of unknown indices, frames
 * per packet by level, the sample-doubling decoder of codec 1, the cap MaxDecodedSamples puts on
 * any decode, and the one-length-byte framing of Speex payloads.
 */
#include "vesktest.h"

#include "veskvoipcodecs.h"

#include <QSet>

#include <cmath>
#include <vector>

using namespace VeskVoipCodecs;

namespace {

// Amplitude 8000 stays well inside the 16-bit range. At 1000 Hz and a rate of 16000, one period is
// 16 samples. The phase always starts at sample 0, so a tone that spans several packets must be
// made in one call and then sliced.
std::vector<qint16> tone(double frequency, int rate, int count)
{
    std::vector<qint16> samples(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        samples[size_t(i)] = qint16(8000 * std::sin(2 * M_PI * frequency * i / rate));
    return samples;
}

// Power of one frequency in the samples (Goertzel).
double power(const qint16 *samples, int count, double frequency, int rate)
{
    // Goertzel recurrence. For 1000 Hz at a rate of 16000, the coefficient is 2·cos(π/8) ≈ 1.848.
    // The result is the squared magnitude at that frequency. It is never negative and it grows
    // with count, so compare powers only over the same samples.
    const double coefficient = 2 * std::cos(2 * M_PI * frequency / rate);
    double s1 = 0, s2 = 0;
    for (int i = 0; i < count; ++i) {
        const double s = samples[i] + coefficient * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    return s1 * s1 + s2 * s2 - coefficient * s1 * s2;
}

// The strongest of 250, 500, ... 3000 Hz.
double dominant(const qint16 *samples, int count, int rate)
{
    // bestPower starts below any possible power, so 250 Hz wins on empty input. The strict > keeps
    // the lower frequency on ties. The candidates are whole numbers, so a result of 1000.0
    // compares exactly.
    double best = 0, bestPower = -1;
    for (double f = 250; f <= 3000; f += 250) {
        const double p = power(samples, count, f, rate);
        if (p > bestPower) {
            bestPower = p;
            best = f;
        }
    }
    return best;
}

} // namespace

class TestVoipCodecs : public QObject
{
    Q_OBJECT

private slots:
    void codecsAndLevels()
    {
        QCOMPARE(codec(7).deviceRate, 16000);
        QCOMPARE(codec(7).samplesPerFrame, 320);
        QCOMPARE(QString(codec(3).label), QString("11025Hz GSM"));
        // Indices outside the table, whether negative or large, give family None and rate 0, and
        // neither an encoder nor a decoder can be created for them.
        for (const int unknown : {0, 9, -1, 150}) {
            QCOMPARE(int(codec(unknown).family), int(None));
            QCOMPARE(codec(unknown).deviceRate, 0);
            QVERIFY(!VeskVoipDecoder::create(unknown));
            QVERIFY(!VeskVoipEncoder::create(unknown, 5, false));
        }
        // Codec 1 is only ever received.
        QVERIFY(!VeskVoipEncoder::create(1, 5, false));
        QVERIFY(VeskVoipDecoder::create(1));
        // Frames per packet depend on the level: codec 3 at level 14 and codec 7 at level 5 put
        // five frames in a packet, while codec 7 at level 14 sends one. speexQualityOf clamps its
        // input into 0..10.
        QCOMPARE(framesPerPacketOf(3, 14), 5);
        QCOMPARE(framesPerPacketOf(7, 14), 1);
        QCOMPARE(framesPerPacketOf(7, 5), 5);
        QCOMPARE(speexQualityOf(99), 10);
        QCOMPARE(speexQualityOf(-3), 0);
    }

    void scramblerIsItsOwnInverseWithFullPeriod()
    {
        // Scrambling 512 zero bytes exposes the scrambler's own byte sequence. Its first 256 bytes
        // must all differ, and the second half must repeat the first, which means a period of
        // exactly 256.
        QByteArray keystream(512, 0);
        scramble(reinterpret_cast<unsigned char *>(keystream.data()), keystream.size());
        QSet<char> values;
        for (int i = 0; i < 256; ++i)
            values.insert(keystream.at(i));
        QCOMPARE(values.size(), 256);
        QCOMPARE(keystream.mid(256), keystream.left(256));

        // Scrambling twice must restore any payload. That is why the tone test below can scramble
        // twice in place of a send and a receive.
        QByteArray payload("a voice payload of some length, scrambled and back");
        const QByteArray original = payload;
        scramble(reinterpret_cast<unsigned char *>(payload.data()), payload.size());
        QVERIFY(payload != original);
        scramble(reinterpret_cast<unsigned char *>(payload.data()), payload.size());
        QCOMPARE(payload, original);
    }

    void toneKeepsItsFrequency_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("level");
        // Each row is named by the codec's label and runs at level 5. One extra row covers codec 7
        // at level 14, where a packet holds a single frame.
        for (const int index : {2, 3, 6, 7, 8})
            QTest::newRow(codec(index).label) << index << 5;
        QTest::newRow("16000Hz SPEEX at level 14") << 7 << 14;
    }
    void toneKeepsItsFrequency()
    {
        QFETCH(int, index);
        QFETCH(int, level);
        const Codec chosen = codec(index);
        auto encoder = VeskVoipEncoder::create(index, speexQualityOf(level), false);
        auto decoder = VeskVoipDecoder::create(index);
        QVERIFY(encoder && decoder);
        QCOMPARE(encoder->frameSize(), chosen.samplesPerFrame);
        // At codec 7, level 5 this is 320 × 5 = 1600 samples per packet, so 9600 samples over six
        // packets.
        const int perPacket = encoder->frameSize() * framesPerPacketOf(index, level);
        const std::vector<qint16> input = tone(1000, chosen.deviceRate, perPacket * 6);
        std::vector<qint16> output(static_cast<size_t>(MaxDecodedSamples));
        int decoded = 0;
        // Packets as they cross the wire: scrambled, and back; the last one is measured once
        // both codecs have settled.
        for (int packet = 0; packet < 6; ++packet) {
            QByteArray payload = encoder->encode(input.data() + packet * perPacket, perPacket);
            scramble(reinterpret_cast<unsigned char *>(payload.data()), payload.size());
            scramble(reinterpret_cast<unsigned char *>(payload.data()), payload.size());
            decoded = decoder->decode(reinterpret_cast<const unsigned char *>(payload.constData()), payload.size(),
                                      output.data(), MaxDecodedSamples);
            // Each packet must decode to exactly the samples encoded. output is overwritten every
            // time, so only the last packet remains for the frequency check.
            QCOMPARE(decoded, perPacket);
        }
        QCOMPARE(dominant(output.data(), decoded, chosen.deviceRate), 1000.0);
        // Running the detector on the clean input guards against the detector itself passing
        // wrongly.
        QCOMPARE(dominant(input.data(), perPacket, chosen.deviceRate), 1000.0);
    }

    void codecOnePlaysEverySampleTwice()
    {
        auto encoder = VeskVoipEncoder::create(2, 0, false);
        const std::vector<qint16> input = tone(500, 8000, 800);
        const QByteArray payload = encoder->encode(input.data(), 800);
        // 800 samples make five frames of 160 samples, each encoded to 33 bytes.
        QCOMPARE(payload.size(), 5 * 33);
        const auto *bytes = reinterpret_cast<const unsigned char *>(payload.constData());
        std::vector<qint16> single(static_cast<size_t>(MaxDecodedSamples)),
            doubled(static_cast<size_t>(MaxDecodedSamples));
        QCOMPARE(VeskVoipDecoder::create(2)->decode(bytes, payload.size(), single.data(), MaxDecodedSamples), 800);
        // Decoder 1 turns the same bytes into 1600 samples, writing each of decoder 2's samples
        // twice in a row.
        QCOMPARE(VeskVoipDecoder::create(1)->decode(bytes, payload.size(), doubled.data(), MaxDecodedSamples), 1600);
        for (int i = 0; i < 800; ++i) {
            QCOMPARE(doubled[size_t(2 * i)], single[size_t(i)]);
            QCOMPARE(doubled[size_t(2 * i + 1)], single[size_t(i)]);
        }
    }

    // A peer's packet decodes only as far as the sample buffer reaches.
    void decodingStopsAtTheBuffersEnd()
    {
        // This is far more audio than a decoder may return. The codec 2 encoder takes the first
        // 48000 samples as 160-sample frames, and the codec 7 encoder takes all 96000 as
        // 320-sample frames, so each produces 300 frames.
        const std::vector<qint16> input = tone(1000, 16000, 320 * 300);
        const QByteArray gsm = VeskVoipEncoder::create(2, 0, false)->encode(input.data(), 160 * 300);
        const QByteArray speex = VeskVoipEncoder::create(7, 5, false)->encode(input.data(), 320 * 300);
        // The space past MaxDecodedSamples is filled with 0x7777, so any write beyond the cap
        // shows up in the check below.
        std::vector<qint16> output(size_t(MaxDecodedSamples) + 64, 0x7777);
        const auto decode = [&](int index, const QByteArray &payload, int size) {
            return VeskVoipDecoder::create(index)->decode(reinterpret_cast<const unsigned char *>(payload.constData()),
                                                          size, output.data(), MaxDecodedSamples);
        };
        // Every decoder stops at whole frames: 204 × 160, 102 doubled frames of 160, and 102 × 320
        // all come to 32640 samples.
        QCOMPARE(decode(2, gsm, gsm.size()), 204 * 160);
        QCOMPARE(decode(1, gsm, gsm.size()), 102 * 160 * 2);
        QCOMPARE(decode(7, speex, speex.size()), 102 * 320);
        for (size_t i = MaxDecodedSamples; i < output.size(); ++i)
            QCOMPARE(output[i], qint16(0x7777));
        // A frame cut off by the payload's end: its length byte reaches past it.
        const int firstLength = static_cast<unsigned char>(speex.at(0));
        QCOMPARE(decode(7, speex, 1 + firstLength + 1 + 3), 320);
        // One whole 33-byte frame plus 20 bytes of the next decode to 160 samples. The partial
        // frame yields nothing.
        QCOMPARE(decode(2, gsm, 33 + 20), 160);
    }

    void speexFramesFitTheirLengthByte()
    {
        // Uses codec 8 at 10, the highest value speexQualityOf returns, fed five 640-sample frames
        // of a tone at 32000 Hz.
        auto encoder = VeskVoipEncoder::create(8, 10, false);
        const std::vector<qint16> input = tone(2000, 32000, 640 * 5);
        const QByteArray payload = encoder->encode(input.data(), int(input.size()));
        int pos = 0, frames = 0;
        // Each frame is one length byte followed by that many bytes. The walk must land exactly on
        // the payload's end after five frames.
        while (pos < payload.size()) {
            pos += 1 + static_cast<unsigned char>(payload.at(pos));
            ++frames;
        }
        QCOMPARE(pos, payload.size());
        QCOMPARE(frames, 5);
    }
};

VESK_TEST_MAIN(TestVoipCodecs)
#include "tst_voipcodecs.moc"
