#pragma once

#include "veskaudioframereceiver.h"
#include "veskvoipcodecs.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QObject>

#include <memory>
#include <vector>

class VeskBuffer;
class VeskRawAudioPlayer;
class VeskRawAudioRecorder;
class VeskVVStreamTransmitter;

// A recorded buffer on its way from the recorder's thread to the engine. It owns the
// buffer: a buffer not taken is released when the event goes, even when the engine
// went first.
class VeskVoipEngineFrameEvent : public QEvent
{
public:
    static const QEvent::Type EventType = QEvent::Type(6607);
    VeskVoipEngineFrameEvent(VeskBuffer *buffer, qint64 id);
    ~VeskVoipEngineFrameEvent() override;
    VeskBuffer *take();
    qint64 id() const { return m_id; }

private:
    VeskBuffer *m_buffer;
    qint64 m_id;
};

// The voice half of a call: records, encodes with GSM 06.10 or Speex, scrambles and sends
// kind 150 packets; decodes and plays the peer's. With Speex it steps through fifteen
// quality levels under congestion. Runs on the GUI thread; the recorder only posts.
class VeskVoipEngine : public QObject, public VeskAudioFrameReceiver
{
    Q_OBJECT

public:
    enum Pending { NothingPending, Stopping, Pausing, Restarting };

    explicit VeskVoipEngine(VeskVVStreamTransmitter *transmitter, QObject *parent = nullptr);
    // Callers stop the engine first; a recorder still present is stopped and deleted.
    ~VeskVoipEngine() override;

    void receiveFrame(VeskBuffer *buffer, qint64 id) override;

    // Session start: Speex wideband (codec 7) at level 5.
    void start();
    void setEncoderCodec(int index);
    void setLevel(int level);
    // packet: as received, from its kind on.
    void receive(int kind, const QByteArray &packet);
    // +1 or -1, every second.
    void setCongestion(int direction);
    void setVolume(int value);
    void setRecordingPaused(bool pause);
    void stop();

    int level() const { return m_level; }
    int encoderCodec() const { return m_encoderCodec; }
    int decoderCodec() const { return m_decoderCodec; }
    int framesPerPacket() const { return m_framesPerPacket; }
    int levelFailures(int level) const { return m_levelFailures[size_t(level)]; }
    Pending pending() const { return m_pending; }
    int congestion() const { return m_congestion; }
    bool isRecordingPaused() const { return m_paused; }

protected:
    bool event(QEvent *event) override;

private:
    bool startRecorder();
    bool stopRecorder();
    void startPlayer();
    void stopPlayer();
    void sendRecorded(VeskBuffer *buffer);
    int packetBytes() const;
    bool elapsed(int msec) const;

    VeskVVStreamTransmitter *m_transmitter;
    int m_headerSize = 0;
    int m_encoderCodec = -1;
    int m_decoderCodec = -1;
    std::unique_ptr<VeskVoipEncoder> m_encoder;
    std::unique_ptr<VeskVoipDecoder> m_decoder;
    int m_frameSize = 0;
    std::vector<qint16> m_samples;
    VeskRawAudioRecorder *m_recorder = nullptr;
    VeskRawAudioPlayer *m_player = nullptr;
    int m_level = 0;
    int m_speexQuality = 0;
    int m_framesPerPacket = 5;
    bool m_voiceActivity = false;
    bool m_adaptive = false;
    QElapsedTimer m_lastLevelChange;
    std::vector<int> m_levelFailures;
    int m_congestion = 1;
    Pending m_pending = NothingPending;
    qint64 m_lastBufferId = 0;
    // The user's pause: nothing the peer sends starts the recorder while it holds.
    bool m_paused = false;
};
