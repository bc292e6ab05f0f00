/*
 * Tests the voice engine against a fake audio backend, so recorders and players can be inspected
 * in place of devices, with a RecordingTransmitter standing in for the network. Recorded audio
 * enters through a recorder's framer and becomes a packet only once the posted frame event reaches
 * the engine; record() forces that with sendPostedEvents. A packet leaves with eight bytes kept
 * for the transmitter's header, then a 150 word, a length that counts the codec word plus the
 * payload, the codec, and the payload. receive() takes those same fields without the header space.
 * A 152 request switches the encoder to codec 3, and congestion moves the level on a scaled clock.
 */
#include "vesktest.h"

#include "mediaseeds.h"

#include "veskfakeaudiobackend.h"
#include "voicetone.h"

#include "veskaudio.h"
#include "veskaudioframer.h"
#include "veskbuffer.h"
#include "vesktimescale.h"
#include "veskvoipcodecs.h"
#include "veskvoipengine.h"
#include "veskvvstreamtransmitter.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QtEndian>

#include <cmath>
#include <vector>

namespace {

// Keeps every packet and its source in order. headerSize 8 makes the engine leave the first eight
// bytes free, which is why fields are read from offset 8 on.
class RecordingTransmitter : public VeskVVStreamTransmitter
{
public:
    void send(QByteArray &packet, int source) override
    {
        packets.append(packet);
        sources.append(source);
    }
    int headerSize() override { return 8; }
    void close() override { ++closes; }
    void finished(int source) override { finishedSources.append(source); }

    QList<QByteArray> packets;
    QList<int> sources;
    QList<int> finishedSources;
    int closes = 0;
};

// Reads a little-endian 32-bit field at a byte offset in a packet.
qint32 word(const QByteArray &packet, int offset)
{
    return qFromLittleEndian<qint32>(packet.constData() + offset);
}

} // namespace

class TestVoipEngine : public QObject
{
    Q_OBJECT

private:
    // Replaced in every init, so the recorders and players a test sees are only its own.
    VeskFakeAudioBackend *m_audio = nullptr;

    // One recorded packet of the engine's current size, as the recorder delivers it.
    void record(VeskVoipEngine &engine, int frequency = 1000, int offset = 0)
    {
        const auto &recorder = m_audio->recorders.last();
        QVERIFY(recorder->framer);
        // bufferBytes is the size the engine asked for: 3200 bytes, or 1600 samples, at codec 7
        // level 5. offset carries the tone's phase on, so successive calls form one unbroken sine.
        const int samples = recorder->bufferBytes / 2;
        const QByteArray bytes = toneBytes(frequency, recorder->rate, samples, offset);
        recorder->framer->append(bytes.constData(), bytes.size());
        // Delivers only frame events, and does so at once, so any packet has already been sent
        // when record returns.
        QCoreApplication::sendPostedEvents(&engine, VeskVoipEngineFrameEvent::EventType);
    }

private slots:
    void init()
    {
        m_audio = new VeskFakeAudioBackend;
        VeskAudio::setBackend(m_audio);
        // Tests that speed the clock up change this factor; init and cleanup both set it back to
        // 1.
        VeskTimeScale::setFactor(1);
    }
    void cleanup() { VeskTimeScale::setFactor(1); }

    void toneReachesThePeer()
    {
        RecordingTransmitter toB, toA;
        VeskVoipEngine a(&toB), b(&toA);
        a.start();
        // The defaults are codec 7 at level 5, so one recorder runs at 16000 Hz with buffers of
        // 320 × 5 samples at 2 bytes each.
        QCOMPARE(a.encoderCodec(), 7);
        QCOMPARE(a.level(), 5);
        QCOMPARE(m_audio->recorders.size(), 1);
        QCOMPARE(m_audio->recorders.last()->rate, 16000);
        QCOMPARE(m_audio->recorders.last()->bufferBytes, 320 * 5 * 2);
        QVERIFY(m_audio->recorders.last()->started);

        // Offsets 0, 1600, 3200 and 4800 continue the tone across the four buffers.
        for (int i = 0; i < 4; ++i)
            record(a, 1000, i * 1600);
        QCOMPARE(toB.packets.size(), 4);
        for (const QByteArray &packet : qAsConst(toB.packets)) {
            QCOMPARE(word(packet, 8), 150);
            // The length field counts from offset 16 to the end, which is the codec word plus the
            // payload.
            QCOMPARE(word(packet, 12), packet.size() - 16);
            QCOMPARE(word(packet, 16), 7);
            // mid(8) drops the header space, so the peer gets the packet from the 150 word onward.
            b.receive(150, packet.mid(8));
        }
        QCOMPARE(toB.sources, (QList<int> {2, 2, 2, 2}));
        QList<QByteArray> received;
        for (const QByteArray &packet : qAsConst(toB.packets))
            received.append(packet.mid(8));
        keepSeed("voice-speex-wideband", received);
        QCOMPARE(b.decoderCodec(), 7);
        QCOMPARE(m_audio->players.size(), 1);
        const QByteArray played = m_audio->players.last()->written;
        QCOMPARE(m_audio->players.last()->rate, 16000);
        QCOMPARE(played.size(), 4 * 1600 * 2);
        const auto *samples = reinterpret_cast<const qint16 *>(played.constData());
        // Only the last of the four played buffers is checked, once the decoder has settled.
        QCOMPARE(dominant(samples + 3 * 1600, 1600, 16000), 1000.0);

        b.setVolume(5);
        QCOMPARE(m_audio->players.last()->volume, 0.5f);
    }

    void receivedPackets_data()
    {
        QTest::addColumn<int>("codec");
        QTest::addColumn<int>("playedSamples");
        QTest::addColumn<int>("playerRate");
        // Codec 1 plays each of the 800 decoded samples twice at 8000 Hz. Codecs 0 and 9 are
        // unknown and start no player.
        QTest::newRow("codec 1 twice") << 1 << 1600 << 8000;
        QTest::newRow("codec 2") << 2 << 800 << 8000;
        QTest::newRow("codec 0") << 0 << 0 << 0;
        QTest::newRow("codec 9") << 9 << 0 << 0;
    }
    void receivedPackets()
    {
        QFETCH(int, codec);
        QFETCH(int, playedSamples);
        QFETCH(int, playerRate);
        const QByteArray tone = toneBytes(500, 8000, 800);
        // The payload is always encoded with codec 2 and only the codec word changes per row, so
        // codec 1 decodes the same bytes.
        QByteArray payload =
            VeskVoipEncoder::create(2, 0, false)->encode(reinterpret_cast<const qint16 *>(tone.constData()), 800);
        VeskVoipCodecs::scramble(reinterpret_cast<unsigned char *>(payload.data()), payload.size());
        // Twelve bytes of fields: the 150 word, a length of payload plus the four-byte codec word,
        // and the codec.
        QByteArray packet(12, '\0');
        qToLittleEndian<qint32>(150, packet.data());
        qToLittleEndian<qint32>(payload.size() + 4, packet.data() + 4);
        qToLittleEndian<qint32>(codec, packet.data() + 8);
        packet.append(payload);

        RecordingTransmitter transmitter;
        VeskVoipEngine engine(&transmitter);
        engine.receive(150, packet);
        keepSeed(QString("voice-codec-%1").arg(codec), {packet, packet.left(11), QByteArray("\x98\0\0\0\0\0\0\0", 8)});
        // Too short for its fields: dropped.
        engine.receive(150, packet.left(11));
        // The count also shows that the 11-byte copy started no player of its own.
        QCOMPARE(m_audio->players.size(), playerRate ? 1 : 0);
        if (playerRate) {
            QCOMPARE(m_audio->players.last()->rate, playerRate);
            QCOMPARE(m_audio->players.last()->written.size(), playedSamples * 2);
        }
    }

    void switchToGsmOnce()
    {
        RecordingTransmitter transmitter;
        VeskVoipEngine engine(&transmitter);
        engine.start();
        // An 8-byte 152 request of zeros switches the encoder to codec 3. The old recorder's
        // framer is cleared, and a new recorder opens at 11025 Hz with 160 × 5 samples per buffer.
        engine.receive(152, QByteArray(8, '\0'));
        QCOMPARE(engine.encoderCodec(), 3);
        QCOMPARE(m_audio->recorders.size(), 2);
        QVERIFY(!m_audio->recorders.first()->framer);
        QCOMPARE(m_audio->recorders.last()->rate, 11025);
        QCOMPARE(m_audio->recorders.last()->bufferBytes, 160 * 5 * 2);
        // Repeating the request changes nothing and opens no third recorder.
        engine.receive(152, QByteArray(8, '\0'));
        QCOMPARE(engine.encoderCodec(), 3);
        QCOMPARE(m_audio->recorders.size(), 2);
        record(engine, 1000);
        QCOMPARE(transmitter.packets.size(), 1);
        QCOMPARE(word(transmitter.packets.first(), 16), 3);
        // Eight bytes of header space, three 32-bit fields, and five 33-byte frames.
        QCOMPARE(transmitter.packets.first().size(), 8 + 12 + 5 * 33);
    }

    // The user's pause holds: the peer's switch to GSM starts no recorder, and resuming
    // records in the codec the peer asked for.
    void pausedRecordingStaysPaused()
    {
        RecordingTransmitter transmitter;
        VeskVoipEngine engine(&transmitter);
        engine.start();
        record(engine);
        engine.setRecordingPaused(true);
        QVERIFY(!m_audio->recorders.last()->framer);
        const int made = m_audio->recorders.size();
        engine.receive(152, QByteArray(8, '\0'));
        QCOMPARE(engine.encoderCodec(), 3);
        QCOMPARE(m_audio->recorders.size(), made);
        QCOMPARE(engine.pending(), VeskVoipEngine::NothingPending);
        engine.setRecordingPaused(false);
        QCOMPARE(m_audio->recorders.size(), made + 1);
        QVERIFY(m_audio->recorders.last()->started);
        QCOMPARE(m_audio->recorders.last()->rate, 11025);
    }

    void wrongSizeBufferSendsNothing()
    {
        RecordingTransmitter transmitter;
        VeskVoipEngine engine(&transmitter);
        engine.start();
        // 1000 bytes is not the 3200 bytes the started engine expects. The buffer is marked in use
        // first, as a recorder would mark it before handing it over.
        auto *buffer = new VeskBuffer(1000, false);
        buffer->setInUse();
        engine.receiveFrame(buffer, 1);
        QCoreApplication::sendPostedEvents(&engine, VeskVoipEngineFrameEvent::EventType);
        // The engine releases the buffer even though it sends nothing. The test still owns it and
        // deletes it.
        QVERIFY(!buffer->isInUse());
        QVERIFY(transmitter.packets.isEmpty());
        delete buffer;
    }

    // Congestion sends nothing and lowers the level one step a (scaled) second down to 0;
    // an open channel raises it again after 5 s, or after 60 s towards a level that failed
    // more than three times.
    void levelsFollowTheCongestion()
    {
        // Factor 0.05 scales the engine's waits, and the asserts use VeskTimeScale::interval so
        // they scale the same way.
        VeskTimeScale::setFactor(0.05);
        RecordingTransmitter transmitter;
        VeskVoipEngine engine(&transmitter);
        QElapsedTimer sinceDrop;
        sinceDrop.start();
        engine.start();
        engine.setCongestion(-1);
        int lastLevel = engine.level();
        while (engine.level() > 0) {
            record(engine);
            if (engine.level() != lastLevel) {
                QCOMPARE(engine.level(), lastLevel - 1);
                // Each drop must come no sooner than 80% of a scaled second after the previous
                // one, which leaves room for timer granularity.
                QVERIFY(sinceDrop.elapsed() >= VeskTimeScale::interval(1000) * 8 / 10);
                lastLevel = engine.level();
                sinceDrop.start();
                // At once again: too soon for another step.
                record(engine);
                QCOMPARE(engine.level(), lastLevel);
            }
            // This guard fails the test instead of looping forever if the level stops dropping.
            QVERIFY(sinceDrop.elapsed() < 10000);
        }
        QVERIFY(transmitter.packets.isEmpty());
        // Two scaled seconds later, with congestion still on, the level stays at 0.
        QTest::qWait(VeskTimeScale::interval(1000) * 2);
        record(engine);
        QCOMPARE(engine.level(), 0);
        // The descent counted one failure for each of levels 1 to 5.
        for (int level = 1; level <= 5; ++level)
            QCOMPARE(engine.levelFailures(level), 1);
        // Smaller packets at higher levels: the recorder follows.
        QCOMPARE(m_audio->recorders.last()->bufferBytes, 320 * 5 * 2);

        // Level 1 fails three more times: up after 5 s each, down after 1 s.
        engine.setCongestion(1);
        for (int round = 0; round < 3; ++round) {
            // The comma expression records a buffer on every poll, as the loop above does, so the
            // engine keeps handling frames while the wait runs.
            QTRY_VERIFY_WITH_TIMEOUT((record(engine), engine.level() == 1), 5000);
            engine.setCongestion(-1);
            QTRY_VERIFY_WITH_TIMEOUT((record(engine), engine.level() == 0), 5000);
            engine.setCongestion(1);
        }
        // One failure from the descent plus three rounds makes four, which is more than three.
        QCOMPARE(engine.levelFailures(1), 4);
        QElapsedTimer since;
        since.start();
        QTRY_VERIFY_WITH_TIMEOUT((record(engine), engine.level() == 1), 5000);
        // With four failures, the next rise to level 1 waits for the scaled 60 s instead of 5 s.
        // The bound subtracts one scaled 5 s step.
        QVERIFY(since.elapsed() >= VeskTimeScale::interval(60000) - VeskTimeScale::interval(5000));
        // Level 0 never counts a failure, and packets went out whenever the channel was open.
        QCOMPARE(engine.levelFailures(0), 0);
        QVERIFY(transmitter.packets.size() > 0);
    }

    void stopWaitsForTheLastBuffer()
    {
        RecordingTransmitter transmitter;
        VeskVoipEngine engine(&transmitter);
        engine.start();
        record(engine);
        // A buffer delivered but not yet handled: stop waits for it.
        const auto &recorder = m_audio->recorders.last();
        const QByteArray bytes = toneBytes(1000, 16000, recorder->bufferBytes / 2);
        recorder->framer->append(bytes.constData(), bytes.size());
        // sent is taken before stop, so the check below proves the pending buffer was dropped
        // rather than sent.
        const int sent = transmitter.packets.size();
        engine.stop();
        QVERIFY(transmitter.finishedSources.isEmpty());
        QCOMPARE(engine.pending(), VeskVoipEngine::Stopping);
        // Handling the pending buffer completes the stop: finished is reported for source 2 and
        // the framer is cleared.
        QCoreApplication::sendPostedEvents(&engine, VeskVoipEngineFrameEvent::EventType);
        QCOMPARE(transmitter.finishedSources, QList<int> {2});
        QCOMPARE(transmitter.packets.size(), sent);
        QVERIFY(!recorder->framer);
    }

    void stopAfterARestartedRecorderFinishesAtOnce()
    {
        RecordingTransmitter transmitter;
        VeskVoipEngine engine(&transmitter);
        engine.start();
        record(engine);
        record(engine);
        // The new recorder has delivered nothing: nothing is left to wait for.
        engine.setRecordingPaused(true);
        engine.setRecordingPaused(false);
        QCOMPARE(engine.pending(), VeskVoipEngine::NothingPending);
        engine.stop();
        // With nothing pending, stop reports finished at once.
        QCOMPARE(transmitter.finishedSources, QList<int> {2});
    }
};

VESK_TEST_MAIN(TestVoipEngine)
#include "tst_voipengine.moc"
