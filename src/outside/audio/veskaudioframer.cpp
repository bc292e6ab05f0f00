#include "veskaudioframer.h"

#include "veskaudioframereceiver.h"
#include "veskbuffer.h"
#include "veskgarbagecollector.h"
#include "veskringbuffer.h"

#include <cstring>

VeskAudioFramer::VeskAudioFramer(VeskAudioFrameReceiver *receiver, int bufferBytes)
    : m_receiver(receiver)
    , m_wantedSize(bufferBytes)
{
    // The collector ticks on the thread that makes it, which must be this one.
    VeskGarbageCollector::getInstance();
}

VeskAudioFramer::~VeskAudioFramer()
{
    disposeRing();
}

void VeskAudioFramer::setBufferSize(int bytes)
{
    if (bytes > 0)
        m_wantedSize = bytes;
}

void VeskAudioFramer::disposeRing()
{
    if (!m_ring)
        return;
    if (m_ring->isUnused())
        delete m_ring;
    else
        VeskGarbageCollector::getInstance()->add(m_ring);
    m_ring = nullptr;
}

void VeskAudioFramer::append(const char *data, qint64 bytes)
{
    if (!m_receiver || !data || bytes <= 0)
        return;
    m_pending.append(data, int(bytes));
    for (;;) {
        const int size = m_wantedSize;
        if (m_pending.size() < size)
            return;
        // A new size takes a new ring; the old one may still be in a receiver's hands.
        if (m_ring && m_ring->getSize() != size)
            disposeRing();
        if (!m_ring)
            m_ring = new VeskRingBuffer(ringSize, size);
        if (m_ring->countUsed() < m_ring->count()) {
            VeskBuffer *buffer = m_ring->getBuffer();
            std::memcpy(buffer->getData(), m_pending.constData(), size_t(size));
            m_receiver->receiveFrame(buffer, ++m_lastId);
        }
        m_pending.remove(0, size);
    }
}
