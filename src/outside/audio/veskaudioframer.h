#pragma once

#include "vesk_audio_export.h"

#include <QByteArray>
#include <QtGlobal>

#include <atomic>

class VeskAudioFrameReceiver;
class VeskRingBuffer;

// Cuts the recorded byte stream into buffers of the receiver's size and delivers them,
// numbered from 1, from a ring of buffers that is never allocated while recording.
// Receivers release buffers in the order they got them; when all of them are still held,
// the frame is dropped rather than stalling the recording.
class VESK_AUDIO_EXPORT VeskAudioFramer
{
public:
    // On the GUI thread.
    VeskAudioFramer(VeskAudioFrameReceiver *receiver, int bufferBytes);
    // Buffers still held stay valid: the ring then goes to the garbage collector.
    ~VeskAudioFramer();

    VeskAudioFramer(const VeskAudioFramer &) = delete;
    VeskAudioFramer &operator=(const VeskAudioFramer &) = delete;

    // Any thread; applies from the next buffer on.
    void setBufferSize(int bytes);
    // The recording thread.
    void append(const char *data, qint64 bytes);
    // Any thread; 0 before the first delivery.
    qint64 lastDeliveredId() const { return m_lastId; }

    static const int ringSize = 8;

private:
    void disposeRing();

    VeskAudioFrameReceiver *m_receiver;
    std::atomic<int> m_wantedSize;
    std::atomic<qint64> m_lastId {0};
    QByteArray m_pending;
    VeskRingBuffer *m_ring = nullptr;
};
