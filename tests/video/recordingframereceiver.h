#pragma once

#include "veskbuffer.h"
#include "veskcamera.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QSemaphore>
#include <QSize>

#include <atomic>

// Records the frames a camera delivers: keeps the first `keep` buffers, releases the
// others at once, and copies the first three pictures.
class RecordingFrameReceiver : public VeskCameraFrameReceiver
{
public:
    explicit RecordingFrameReceiver(int keep = 0)
        : m_keep(keep)
    { }
    ~RecordingFrameReceiver() override { releaseHeld(); }

    void newFrame(VeskBuffer *frame, int width, int height, quint64 frameId) override
    {
        QMutexLocker lock(&m_lock);
        ids.append(frameId);
        sizes.append(QSize(width, height));
        if (samples.size() < 3)
            samples.append(QByteArray(reinterpret_cast<const char *>(frame->getData()), width * height * 4));
        count.fetch_add(1);
        if (held.size() < m_keep) {
            held.append(frame);
            return;
        }
        frame->release();
        if (pauseWhenFull && !gate.tryAcquire()) {
            // Capture waits here with exactly the held buffers in use.
            paused.store(true);
            lock.unlock();
            gate.acquire();
        }
    }
    void releaseHeld()
    {
        QMutexLocker lock(&m_lock);
        for (VeskBuffer *buffer : qAsConst(held))
            buffer->release();
        held.clear();
    }
    int heldCount()
    {
        QMutexLocker lock(&m_lock);
        return held.size();
    }

    QMutex m_lock;
    int m_keep;
    QList<quint64> ids;
    QList<QSize> sizes;
    QList<QByteArray> samples;
    QList<VeskBuffer *> held;
    std::atomic<int> count {0};
    bool pauseWhenFull = false;
    std::atomic<bool> paused {false};
    QSemaphore gate;
};
