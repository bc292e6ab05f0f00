/*
 * Tests VeskAudio over VeskFakeAudioBackend, which records played files, mute calls and a record
 * per player and recorder, so no sound device is needed. init installs a fresh fake through
 * setBackend before each test and checks the singleton starts unmuted, and cleanup deletes the
 * singleton. Recorder tests push bytes through a record's VeskAudioFramer and collect the
 * delivered buffers in CollectingReceiver, which releases each buffer at once or holds it to keep
 * the framer's ring full. The last test installs a null backend and checks only that every call
 * returns.
 */
#include "vesktest.h"

#include "veskaudio.h"
#include "veskaudioframer.h"
#include "veskaudioframereceiver.h"
#include "veskbuffer.h"
#include "veskfakeaudiobackend.h"
#include "veskrawaudioplayer.h"
#include "veskrawaudiorecorder.h"

#include <QFile>
#include <QTemporaryDir>

namespace {
// Copies each frame's bytes and id before the buffer is released or held, so frames stays valid
// whatever happens to the buffer.
class CollectingReceiver : public VeskAudioFrameReceiver
{
public:
    void receiveFrame(VeskBuffer *buffer, qint64 id) override
    {
        frames << QByteArray(reinterpret_cast<const char *>(buffer->getData()), int(buffer->getSize()));
        ids << id;
        if (hold)
            held << buffer;
        else
            buffer->release();
    }
    // Releasing the held buffers frees their ring slots for the framer.
    void releaseAll()
    {
        for (VeskBuffer *buffer : qAsConst(held))
            buffer->release();
        held.clear();
    }

    bool hold = false;
    QList<QByteArray> frames;
    QList<qint64> ids;
    QList<VeskBuffer *> held;
};

// Byte i is (7*i + seed) mod 256. With seed 1 the stream starts 1, 8, 15, so different seeds give
// streams that can be told apart.
QByteArray recorded(int bytes, int seed)
{
    QByteArray samples(bytes, Qt::Uninitialized);
    for (int i = 0; i < bytes; ++i)
        samples[i] = char((i * 7 + seed) & 0xff);
    return samples;
}
} // namespace

// VeskAudio over the recording fake backend: no sound device is needed.
class TestAudio : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void playsReadableFilesOnly();
    void resourcesPlayFromACopy();
    void muteSilencesUntilUnmuted();
    void rawPlayer();
    void recorderDeliversFullBuffers();
    void fullRingDropsFramesInsteadOfWaiting();
    void newBackendKeepsTheMute();
    void qtBackendNeverBlocksOrCrashes();

private:
    // The backend currently installed. It is null once the last test has switched away from the
    // fake.
    VeskFakeAudioBackend *fake = nullptr;
};

void TestAudio::init()
{
    fake = new VeskFakeAudioBackend;
    VeskAudio::setBackend(fake);
    QCOMPARE(VeskAudio::getInstance()->isMuted(), false);
}

void TestAudio::cleanup()
{
    delete VeskAudio::getInstance();
    fake = nullptr;
}

void TestAudio::playsReadableFilesOnly()
{
    QTemporaryDir dir;
    const QString sound = dir.filePath(QStringLiteral("new message.wav"));
    QVERIFY(QFile::copy(QStringLiteral(":/sounds/ding.wav"), sound));
    // The first copy stays readable by its owner, while the second keeps only write permission.
    QFile::setPermissions(sound, QFile::ReadOwner | QFile::WriteOwner);
    const QString unreadable = dir.filePath(QStringLiteral("locked.wav"));
    QVERIFY(QFile::copy(QStringLiteral(":/sounds/ding.wav"), unreadable));
    QFile::setPermissions(unreadable, QFile::WriteOwner);

    VeskAudio *audio = VeskAudio::getInstance();
    audio->playFile(sound);
    audio->playFile(dir.filePath(QStringLiteral("missing.wav")));
    audio->playFile(dir.path());
    audio->playFile(QString());
    audio->playFile(QStringLiteral(":/sounds/missing.wav"));
    if (!QFileInfo(unreadable).isReadable()) // root reads everything
        audio->playFile(unreadable);
    audio->playFile(sound);
    // Only the two plays of the readable file reach the backend. The missing file, the directory,
    // the empty path, the missing resource and the unreadable file are all dropped.
    QCOMPARE(fake->playedFiles, QStringList() << sound << sound);
}

void TestAudio::resourcesPlayFromACopy()
{
    VeskAudio *audio = VeskAudio::getInstance();
    audio->playFile(QStringLiteral(":/sounds/ding.wav"));
    // Resource paths play from a copy on disk, and the second play reuses the same copy.
    audio->playFile(QStringLiteral(":/sounds/ding.wav"));
    QCOMPARE(fake->playedFiles.size(), 2);
    const QString copy = fake->playedFiles.first();
    QCOMPARE(fake->playedFiles.last(), copy);
    QVERIFY(QFileInfo(copy).isAbsolute());
    QVERIFY(copy.endsWith(QLatin1String(".wav")));

    QFile played(copy);
    QVERIFY(played.open(QIODevice::ReadOnly));
    QFile resource(QStringLiteral(":/sounds/ding.wav"));
    QVERIFY(resource.open(QIODevice::ReadOnly));
    QCOMPARE(played.readAll(), resource.readAll());
    played.close();

    delete audio; // the copy goes with the audio object
    QVERIFY(!QFile::exists(copy));
}

void TestAudio::muteSilencesUntilUnmuted()
{
    VeskAudio *audio = VeskAudio::getInstance();
    audio->mute(true);
    QVERIFY(audio->isMuted());
    audio->playFile(QStringLiteral(":/sounds/ding.wav"));
    QVERIFY(fake->playedFiles.isEmpty());
    audio->mute(false);
    QVERIFY(!audio->isMuted());
    audio->playFile(QStringLiteral(":/sounds/ding.wav"));
    QCOMPARE(fake->playedFiles.size(), 1);
    // Each mute change is passed on to the backend in order.
    QCOMPARE(fake->muteCalls, QList<bool>() << true << false);
}

void TestAudio::rawPlayer()
{
    VeskAudio *audio = VeskAudio::getInstance();
    // A rate of 0 is refused with nullptr.
    QCOMPARE(audio->createVeskRawAudioPlayer(0), nullptr);
    std::unique_ptr<VeskRawAudioPlayer> player(audio->createVeskRawAudioPlayer(16000));
    QVERIFY(player);
    QCOMPARE(fake->players.size(), 1);
    const auto record = fake->players.first();
    QCOMPARE(record->rate, 16000);
    QVERIFY(player->start());
    const qint16 samples[] = {0, 1000, -1000, 32000};
    player->write(samples, sizeof samples);
    player->setVolume(0.5f);
    player->stop();
    // The record outlives the player, so its written bytes, volume, stopped flag and destroyed
    // flag can be checked afterwards.
    player.reset();
    QCOMPARE(record->written, QByteArray(reinterpret_cast<const char *>(samples), sizeof samples));
    QCOMPARE(record->volume, 0.5f);
    QVERIFY(record->stopped);
    QVERIFY(record->destroyed);

    fake->deviceAvailable = false;
    // Without a device the player is still made, but start fails.
    player.reset(audio->createVeskRawAudioPlayer(8000));
    QVERIFY(!player->start());
}

void TestAudio::recorderDeliversFullBuffers()
{
    VeskAudio *audio = VeskAudio::getInstance();
    CollectingReceiver receiver;
    // A null receiver or a zero buffer size is refused.
    QCOMPARE(audio->createVeskRawAudioRecorder(8000, nullptr, 320), nullptr);
    QCOMPARE(audio->createVeskRawAudioRecorder(8000, &receiver, 0), nullptr);
    std::unique_ptr<VeskRawAudioRecorder> recorder(audio->createVeskRawAudioRecorder(8000, &receiver, 320));
    QVERIFY(recorder);
    const auto record = fake->recorders.first();
    QCOMPARE(record->rate, 8000);
    QVERIFY(recorder->start());

    // Chunks as a device delivers them, not aligned to the buffer size.
    const QByteArray stream = recorded(320 * 3 + 100, 1);
    record->framer->append(stream.constData(), 500);
    record->framer->append(stream.constData() + 500, 1);
    record->framer->append(stream.constData() + 501, stream.size() - 501);
    QCOMPARE(receiver.ids, QList<qint64>() << 1 << 2 << 3);
    QCOMPARE(receiver.frames.size(), 3);
    QCOMPARE(receiver.frames.join(), stream.left(960));

    // The 100 bytes left over start the first buffer of the new size.
    recorder->setBufferSize(160);
    const QByteArray more = recorded(60, 2);
    // 100 bytes left over plus 60 new ones make one 160-byte buffer, id 4.
    record->framer->append(more.constData(), more.size());
    QCOMPARE(receiver.ids.size(), 4);
    QCOMPARE(receiver.frames.last(), stream.mid(960) + more);
    // stop returns 4, which here equals the last delivered id.
    QCOMPARE(recorder->stop(), qint64(4));
    QVERIFY(record->stopped);
}

void TestAudio::fullRingDropsFramesInsteadOfWaiting()
{
    CollectingReceiver receiver;
    receiver.hold = true;
    auto framer = std::make_unique<VeskAudioFramer>(&receiver, 16);
    // ringSize+2 frames of 16 bytes while every buffer is held. Only ringSize are delivered, the
    // two extra are dropped without blocking, and the ids run from 1 to ringSize.
    const QByteArray stream = recorded(16 * (VeskAudioFramer::ringSize + 2), 3);
    framer->append(stream.constData(), stream.size());
    QCOMPARE(receiver.ids.size(), VeskAudioFramer::ringSize);
    QCOMPARE(framer->lastDeliveredId(), qint64(VeskAudioFramer::ringSize));

    receiver.releaseAll();
    framer->append(stream.constData(), 16);
    // After the release the next frame gets id ringSize+1, so dropped frames used up no ids.
    QCOMPARE(receiver.ids.last(), qint64(VeskAudioFramer::ringSize + 1));
    QCOMPARE(receiver.frames.last(), stream.left(16));

    // A buffer still held when recording ends stays valid until released.
    VeskBuffer *held = receiver.held.last();
    // The framer is destroyed while the receiver still holds a buffer, and that buffer's bytes
    // must survive.
    framer.reset();
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(held->getData()), 16), stream.left(16));
    receiver.releaseAll();
}

void TestAudio::newBackendKeepsTheMute()
{
    VeskAudio::getInstance()->mute(true);
    auto *second = new VeskFakeAudioBackend;
    VeskAudio::setBackend(second);
    // Installing a backend while muted calls its mute(true) once.
    QCOMPARE(second->muteCalls, QList<bool>() << true);
    // Keeps fake pointing at the installed backend for the later tests.
    fake = second;
}

void TestAudio::qtBackendNeverBlocksOrCrashes()
{
    // Whatever devices the machine has (often none): calls return and clean up.
    VeskAudio::setBackend(nullptr);
    // The installed backend is no longer a fake, so fake must not be used.
    fake = nullptr;
    VeskAudio *audio = VeskAudio::getInstance();
    audio->playFile(QStringLiteral(":/sounds/ding.wav"));
    std::unique_ptr<VeskRawAudioPlayer> player(audio->createVeskRawAudioPlayer(8000));
    QVERIFY(player);
    // Writes only when start succeeded, which fails on machines with no output device.
    if (player->start()) {
        const qint16 silence[160] = {};
        player->write(silence, sizeof silence);
    }
    CollectingReceiver receiver;
    std::unique_ptr<VeskRawAudioRecorder> recorder(audio->createVeskRawAudioRecorder(8000, &receiver, 320));
    QVERIFY(recorder);
    recorder->start();
    recorder->setBufferSize(640);
    recorder->stop();
    audio->mute(true);
    audio->mute(false);
    // Lets any queued work run before the player and recorder are destroyed.
    QCoreApplication::processEvents();
    player.reset();
    recorder.reset();
}

VESK_TEST_MAIN(TestAudio)
#include "tst_audio.moc"
