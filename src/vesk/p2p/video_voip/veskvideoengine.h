#pragma once

#include "veskcamera.h"
#include "veskgui.h"
#include "veskresolution.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QEvent>
#include <QObject>

#include <memory>

class VeskBuffer;
class VeskRingBuffer;
class VeskVideoDecoder;
class VeskVideoEncoder;
class VeskVVStreamTransmitter;

// A camera frame on its way from the capture thread to the engine. It owns the frame: a
// frame not taken is released when the event goes, even when the engine went first.
class VeskVideoEngineFrameEvent : public QEvent
{
public:
    static const QEvent::Type EventType = QEvent::Type(6606);
    VeskVideoEngineFrameEvent(VeskBuffer *frame, int width, int height, quint64 frameId);
    ~VeskVideoEngineFrameEvent() override;
    VeskBuffer *take();
    int width() const { return m_width; }
    int height() const { return m_height; }
    quint64 frameId() const { return m_frameId; }

private:
    VeskBuffer *m_frame;
    int m_width;
    int m_height;
    quint64 m_frameId;
};

// The video half of a call: captures, encodes and sends kind 2 frames, decodes and shows
// the peer's, and steps size, rate and quality with congestion and the peer's reports.
// Runs on the GUI thread; the camera only posts.
class VeskVideoEngine : public QObject, public VeskCameraFrameReceiver
{
    Q_OBJECT

public:
    // The largest picture and rate a peer may ask for or send.
    static constexpr int MaxWidth = 1280;
    static constexpr int MaxHeight = 960;
    static constexpr int MinSide = 16;
    static constexpr int MaxRate = 30;
    static constexpr int MinRate = 5;

    explicit VeskVideoEngine(VeskVVStreamTransmitter *transmitter, QObject *parent = nullptr);
    // Callers stop the engine first; a camera still present is stopped and deleted.
    ~VeskVideoEngine() override;

    void newFrame(VeskBuffer *frame, int width, int height, quint64 frameId) override;

    void setGui(const VeskGui &gui) { m_gui = gui; }
    // The window opened with video: one's own picture, large, before the call.
    void startPreview();
    // Session start, or the user's first resume: announces our video with kind 1.
    void startLocalVideo();
    // packet: as received, from its kind on.
    void receive(int kind, const QByteArray &packet);
    void displayResized(int width, int height);
    // +1 or -1, every second; -1 also on the peer's overload reports.
    void adapt(int direction);
    void setCameraPaused(bool pause);
    void stop();

    bool initEncoder(int width, int height, int fps, int quality);
    bool initDecoder(int width, int height);

    int width() const { return m_width; }
    int height() const { return m_height; }
    int fps() const { return m_fps; }
    int quality() const { return m_quality; }
    QSize target() const { return QSize(m_targetWidth, m_targetHeight); }
    QSize maxSize() const { return QSize(m_maxWidth, m_maxHeight); }
    QSize peerSize() const { return QSize(m_peerWidth, m_peerHeight); }
    bool isSending() const { return m_sending; }
    bool isCameraPaused() const { return m_paused; }
    bool peerOverloaded() const { return m_peerOverloaded; }
    int framesSent() const { return m_framesSent; }
    int framesShown() const { return m_framesShown; }
    VeskCamera *camera() const { return m_camera; }
    VeskRingBuffer *ring() const { return m_ring; }

protected:
    bool event(QEvent *event) override;

private:
    void onFrame(VeskBuffer *frame, int width, int height, quint64 frameId);
    void startCapture();
    bool obtainCamera();
    void deleteCamera();
    void dropRing();
    void receiveFrame(const QByteArray &packet);
    void receiveEncoding(int kind, const QByteArray &packet);
    // Applies one step to the fields; the size only to the target.
    void planStep(int direction);
    void announceEncoding();
    bool overloaded() const;
    void sendWords(int kind, std::initializer_list<qint32> words);
    void show(VeskBuffer *buffer, int width, int height, int type);
    bool announceDue() const;

    VeskVVStreamTransmitter *m_transmitter;
    int m_headerSize = 0;
    VeskCamera *m_camera = nullptr;
    std::unique_ptr<VeskVideoEncoder> m_encoder;
    std::unique_ptr<VeskVideoDecoder> m_decoder;
    VeskRingBuffer *m_ring = nullptr;
    QByteArray m_sendBuffer;
    VeskResolution m_resolutions;
    VeskGui m_gui;
    int m_width = 352;
    int m_height = 288;
    int m_fps = 15;
    int m_quality = 60;
    int m_maxWidth = 352;
    int m_maxHeight = 288;
    int m_targetWidth = 352;
    int m_targetHeight = 288;
    int m_peerWidth = -1;
    int m_peerHeight = -1;
    int m_requestedWidth = -1;
    int m_requestedHeight = -1;
    int m_peerVersion = 0;
    bool m_sending = false;
    bool m_peerOverloaded = false;
    bool m_announcePending = false;
    bool m_peerAnnounced = false;
    bool m_receiveOnly = false;
    // The user's pause: nothing the peer sends starts the camera while it holds.
    bool m_paused = false;
    int m_framesSent = 0;
    int m_framesShown = 0;
    int m_frameNumber = 0;
    int m_overloadReports = 0;
    int m_framesWhileNotCapturing = 0;
    int m_delay = 0;
    QElapsedTimer m_clock;
    QElapsedTimer m_lastResize;
    bool m_stopping = false;
    quint64 m_lastFrameId = 0;
    quint64 m_stopFrameId = 0;
};
