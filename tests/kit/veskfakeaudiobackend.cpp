#include "veskfakeaudiobackend.h"

#include "veskrawaudioplayer.h"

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
} // namespace

void VeskFakeAudioBackend::playFile(const QString &path)
{
    playedFiles << path;
}

void VeskFakeAudioBackend::setMuted(bool muted)
{
    muteCalls << muted;
}

VeskRawAudioRecorder *VeskFakeAudioBackend::createRecorder(int, VeskAudioFrameReceiver *, int)
{
    return nullptr;
}

VeskRawAudioPlayer *VeskFakeAudioBackend::createPlayer(int rate)
{
    auto record = std::make_shared<PlayerRecord>();
    record->rate = rate;
    players << record;
    return new FakePlayer(record, &deviceAvailable);
}
