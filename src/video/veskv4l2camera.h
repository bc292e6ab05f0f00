#pragma once

#include "veskcamera.h"

#include <QtGlobal>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

class VeskCameraHelper;
class VeskV4l2Io;

// A Video4Linux2 capture node, streamed through memory-mapped buffers. A thread of its
// own waits on the device and pushes each frame into the capture helper, which converts
// it for the frame receiver. An unplugged device ends the thread and clears the started
// flag; the camera then only waits to be stopped.
class VESK_VIDEO_EXPORT VeskV4l2Camera : public VeskCamera
{
public:
    // node: the path opened when capture starts (a /dev/v4l/by-id link or the node).
    VeskV4l2Camera(std::shared_ptr<VeskV4l2Io> io, const QString &node);
    // Stops a running capture.
    ~VeskV4l2Camera() override;

    bool start(int width, int height, int fps) override;
    void setFrameRate(int fps) override;
    // Frames are pushed by the capture thread: always empty.
    std::unique_ptr<VeskBuffer> getFrame() override;
    quint64 stop() override;
    bool isCpuOverloaded() override;
    // The codes of the formats the device offers, ascending, each once.
    QList<int> getSupportedPixelFormats() override;
    // The sizes of the chosen format once there is one, else of every format, each once.
    QList<QSize> getSupportedResolutions() override;

    // The device's code for a V4L2 pixel format (a four-character code).
    static int codeOf(quint32 pixelFormat);
    // The exact size when listed, else the last listed size larger in both sides, else
    // the first; -1 x -1 for an empty list.
    static QSize chooseCaptureSize(const QList<QSize> &sizes, int width, int height);

private:
    struct Format
    {
        quint32 pixelFormat = 0;
        int code = 0;
        QList<QSize> sizes;
    };
    struct Mapping
    {
        unsigned char *data = nullptr;
        size_t length = 0;
    };

    // Reads the formats and their sizes from the device once; opens it for the time
    // being when capture is not running.
    void loadFormats();
    bool negotiate(quint32 pixelFormat);
    void requestFrameRate(int fps);
    bool mapBuffers();
    void captureLoop();
    // 0 to go on; otherwise the capture ends.
    int takeFrame();
    void release();

    std::shared_ptr<VeskV4l2Io> m_io;
    QString m_node;
    bool m_formatsLoaded = false;
    std::vector<Format> m_formats;
    int m_fd = -1;
    int m_wakeFd = -1;
    std::vector<Mapping> m_buffers;
    bool m_requested = false;
    bool m_streaming = false;
    bool m_compressed = false;
    int m_bytesPerPixel = 0;
    int m_bytesPerLine = 0;
    // Packed rows of a padded frame, made once at start.
    std::vector<unsigned char> m_staging;
    VeskCameraHelper *m_helper = nullptr;
    std::thread m_thread;
    int m_errorsInRow = 0;
};
