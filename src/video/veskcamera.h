#pragma once

#include "vesk_video_export.h"

#include <QList>
#include <QMutex>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>

class VeskBuffer;

// Consumer of converted frames; implemented by the video chat.
class VESK_VIDEO_EXPORT VeskCameraFrameReceiver
{
public:
    // One RGB32 frame of the camera's needed size, on the capture thread. The receiver
    // (or whoever it hands the frame on to) gives it back with VeskBuffer::release().
    virtual void newFrame(VeskBuffer *frame, int width, int height, quint64 frameId) = 0;
    virtual ~VeskCameraFrameReceiver();
};

// One capture device. Made by a finder and owned by whoever asked for it.
class VESK_VIDEO_EXPORT VeskCamera
{
public:
    VeskCamera();
    virtual ~VeskCamera();

    VeskCamera(const VeskCamera &) = delete;
    VeskCamera &operator=(const VeskCamera &) = delete;

    virtual void setInfo(const QString &devName, const QString &name, const QString &driver, const QString &busInfo);
    // Begins delivering frames of width x height to the frame receiver.
    virtual bool start(int width, int height, int fps) = 0;
    virtual void setFrameRate(int fps) = 0;
    // One raw frame for a polling loop; null from a camera that pushes its frames.
    virtual std::unique_ptr<VeskBuffer> getFrame() = 0;
    // The id of the last frame delivered to the receiver; 0 when never started.
    virtual quint64 stop() = 0;
    virtual bool isCpuOverloaded() = 0;
    virtual QList<int> getSupportedPixelFormats() = 0;
    virtual QList<QSize> getSupportedResolutions() = 0;
    virtual void setPixelFormat(int code);

    QString getDevName() const { return m_devName; }
    QString getName() const { return m_name; }
    QString getDriver() const { return m_driver; }
    QString getBusInfo() const { return m_busInfo; }
    int getPixelFormat() const { return m_pixelFormat; }
    QSize getNeededDimensions() const { return QSize(m_neededWidth, m_neededHeight); }
    QSize getRealDimensions() const { return QSize(m_realWidth, m_realHeight); }
    int getFps() const { return m_fps; }
    void setFrameReceiver(VeskCameraFrameReceiver *receiver) { m_receiver = receiver; }
    VeskCameraFrameReceiver *getFrameReceiver() const { return m_receiver; }
    bool isStarted() const;
    void setStarted(bool started);

protected:
    mutable QMutex m_mutex;
    QString m_devName;
    QString m_name;
    QString m_driver;
    QString m_busInfo;
    int m_pixelFormat = -1;
    int m_neededWidth = -1;
    int m_neededHeight = -1;
    int m_realWidth = -1;
    int m_realHeight = -1;
    bool m_started = false;
    int m_fps = 0;
    VeskCameraFrameReceiver *m_receiver = nullptr;
};

class VESK_VIDEO_EXPORT VeskCameraFinder
{
public:
    // New cameras, one per device; the caller deletes them.
    virtual QList<VeskCamera *> getCameras() = 0;
    // A new camera for the device with this name (exact), or null.
    virtual VeskCamera *getCamera(const QString &devName);
    virtual ~VeskCameraFinder();

    // The user's camera from "capture_device", which it brings up to date with the devices
    // attached; new (the caller deletes it) or null. Off the settings store's thread the
    // update is posted to that thread and the result is null.
    VeskCamera *getDefaultCamera();
};

class VESK_VIDEO_EXPORT VeskCameraFactory
{
public:
    // A new finder the caller deletes.
    static VeskCameraFinder *getVeskCameraFinder();
    // Tests install a factory of their own; an empty function restores the device finder.
    static void setFinderFactory(const std::function<VeskCameraFinder *()> &factory);
};
