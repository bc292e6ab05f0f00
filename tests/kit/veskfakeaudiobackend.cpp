/*
 * Supplies fake players and recorders that only write what happens to them into shared records
 * held by the backend, so a test can read them even after the audio code has deleted the player or
 * recorder. start() reads the backend's deviceAvailable at call time through a pointer, so
 * changing it later affects players and recorders already made.
 */
#include "veskfakeaudiobackend.h"

#include "veskaudioframer.h"
#include "veskrawaudioplayer.h"
#include "veskrawaudiorecorder.h"

namespace {
class FakePlayer : public VeskRawAudioPlayer
{
public:
    FakePlayer(std::shared_ptr<VeskFakeAudioBackend::PlayerRecord> record, const bool *deviceAvailable)
        : record(std::move(record))
        , deviceAvailable(deviceAvailable)
    { }
    ~FakePlayer() override { record->destroyed = true; }

    bool start() override
    {
        // The start result is kept, so a failed start stays visible in the record.
        record->started = *deviceAvailable;
        return record->started;
    }
    void setVolume(float volume) override { record->volume = volume; }
    void write(const qint16 *samples, int bytes) override
    {
        record->written.append(reinterpret_cast<const char *>(samples), bytes);
    }
    void stop() override { record->stopped = true; }

private:
    std::shared_ptr<VeskFakeAudioBackend::PlayerRecord> record;
    const bool *deviceAvailable;
};

class FakeRecorder : public VeskRawAudioRecorder
{
public:
    // The framer is built from this->record because the parameter has already been moved from;
    // record is declared before framer, so it is set first.
    FakeRecorder(std::shared_ptr<VeskFakeAudioBackend::RecorderRecord> record, VeskAudioFrameReceiver *receiver,
                 const bool *deviceAvailable)
        : record(std::move(record))
        , framer(receiver, this->record->bufferBytes)
        , deviceAvailable(deviceAvailable)
    {
        // Exposes the framer so the test can feed recorded bytes; the destructor nulls it so the
        // record never points at a destroyed framer.
        this->record->framer = &framer;
    }
    ~FakeRecorder() override { record->framer = nullptr; }

    bool start() override
    {
        record->started = *deviceAvailable;
        return record->started;
    }
    void setBufferSize(int bytes) override
    {
        record->bufferBytes = bytes;
        framer.setBufferSize(bytes);
    }
    // Returns the id of the last frame the framer delivered, the id the caller gets back from a
    // real recorder's stop.
    qint64 stop() override
    {
        record->stopped = true;
        return framer.lastDeliveredId();
    }

private:
    std::shared_ptr<VeskFakeAudioBackend::RecorderRecord> record;
    VeskAudioFramer framer;
    const bool *deviceAvailable;
};
} // namespace

void VeskFakeAudioBackend::playFile(const QString &path)
{
    playedFiles << path;
}

void VeskFakeAudioBackend::setMuted(bool muted)
{
    muteCalls << muted;
}

VeskRawAudioRecorder *VeskFakeAudioBackend::createRecorder(int rate, VeskAudioFrameReceiver *receiver, int bufferBytes)
{
    auto record = std::make_shared<RecorderRecord>();
    record->rate = rate;
    record->bufferBytes = bufferBytes;
    recorders << record;
    return new FakeRecorder(record, receiver, &deviceAvailable);
}

VeskRawAudioPlayer *VeskFakeAudioBackend::createPlayer(int rate)
{
    auto record = std::make_shared<PlayerRecord>();
    record->rate = rate;
    players << record;
    return new FakePlayer(record, &deviceAvailable);
}
