#pragma once

#include "veskcamera.h"

#include <QMutex>

#include <atomic>
#include <deque>

class VeskCameraHelper;

// Moving colour bars (white, yellow, cyan, green, magenta, red, blue, black from left to
// right, shifted left by one column per frame, over a black bottom eighth) in a chosen code and size, polled by the
// capture helper. Used where no camera is attached.
class VESK_VIDEO_EXPORT VeskTestPatternCamera : public VeskCamera
{
public:
    // code: ImageType::RGB32 or ImageType::YUYV.
    VeskTestPatternCamera(int code, const QSize &size);
    ~VeskTestPatternCamera() override;

    bool start(int width, int height, int fps) override;
    void setFrameRate(int fps) override;
    std::unique_ptr<VeskBuffer> getFrame() override;
    quint64 stop() override;
    bool isCpuOverloaded() override;
    QList<int> getSupportedPixelFormats() override;
    QList<QSize> getSupportedResolutions() override;

    // The next getFrame calls answer in turn with an invalid frame (false) or a bar frame
    // (true); once the script is used up every frame is valid.
    void scriptFrames(const QList<bool> &valid);
    // The B, G, R of bar i (0..7).
    static void barColour(int i, unsigned char bgr[3]);
    // Valid frames made so far.
    int framesServed() const { return m_served.load(); }

private:
    int m_code;
    QSize m_size;
    QMutex m_scriptLock;
    std::deque<bool> m_script;
    int m_shift = 0;
    std::atomic<int> m_served {0};
    VeskCameraHelper *m_helper = nullptr;
};
