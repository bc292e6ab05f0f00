#pragma once

#include "vesk_video_export.h"

#include <QMutex>
#include <QThread>

#include <atomic>

class VeskBuffer;
class VeskCamera;
class VeskImageConverter;
class VeskRingBuffer;

// Converts a camera's raw frames to RGB32 of the needed size into a ring of 16 buffers
// and hands them to the camera's receiver. Run as a thread it polls the camera.
class VESK_VIDEO_EXPORT VeskCameraHelper : public QThread
{
public:
    static const int RingSize = 16;

    explicit VeskCameraHelper(VeskCamera *camera);
    // The ring goes to the garbage collector: the receiver may still hold buffers.
    ~VeskCameraHelper() override;

    void choosePixelFormat();
    bool prepare();
    // Never blocks: with the next ring buffer still held by the receiver the frame is
    // dropped; without a receiver the buffer goes back at once.
    void onGetFrame(VeskBuffer *frame);
    // All bits set before the first delivered frame.
    quint64 getLastFrameId() const { return m_frameCounter - 1; }
    bool isCpuOverloaded() const;
    void setFps(int fps);

protected:
    void run() override;

private:
    VeskCamera *m_camera;
    VeskRingBuffer *m_ring = nullptr;
    VeskImageConverter *m_converter = nullptr;
    VeskImageConverter *m_scaler = nullptr;
    bool m_needsScaling = false;
    int m_outWidth = -1;
    int m_outHeight = -1;
    int m_inWidth = -1;
    int m_inHeight = -1;
    int m_pollingRate = -1;
    mutable QMutex m_mutex;
    std::atomic<quint64> m_frameCounter {0};
    int m_invalidFrames = 0;
};
