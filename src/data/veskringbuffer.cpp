/*
 * Hands out preallocated VeskBuffers in ring order through the cursor m_current, which wraps to
 * zero. Taking a buffer marks it in use, and the holder's release frees it. Deletion, resize and
 * the collector's isUnused() check all go by that in-use state.
 */
#include "veskringbuffer.h"

#include "veskbuffer.h"

VeskRingBuffer::VeskRingBuffer()
    : m_current(0)
    , m_count(0)
    , m_size(0)
{ }

VeskRingBuffer::VeskRingBuffer(int count, int size)
    : VeskRingBuffer()
{
    create(count, size);
}

VeskRingBuffer::~VeskRingBuffer()
{
    remove();
}

void VeskRingBuffer::create(int count, int size)
{
    m_count = count;
    m_size = size;
    m_current = 0;
    // The requested count and size are kept even when no buffers are made, so count() reports the
    // request.
    if (count <= 0)
        return;
    m_buffers.reserve(count);
    try {
        for (int i = 0; i < count; ++i)
            m_buffers.append(new VeskBuffer(size, true));
    } catch (...) {
        qDeleteAll(m_buffers);
        m_buffers.clear();
        throw;
    }
}

void VeskRingBuffer::remove()
{
    // Waiting first keeps any consumer from holding a deleted buffer.
    waitForRelese();
    qDeleteAll(m_buffers);
    m_buffers.clear();
}

VeskBuffer *VeskRingBuffer::getBuffer()
{
    if (m_buffers.isEmpty())
        return nullptr;
    if (m_current >= m_buffers.size())
        m_current = 0;
    VeskBuffer *buffer = m_buffers.at(m_current);
    buffer->waitForRelease();
    buffer->setInUse();
    ++m_current;
    return buffer;
}

VeskBuffer *VeskRingBuffer::tryGetBuffer()
{
    if (m_buffers.isEmpty())
        return nullptr;
    if (m_current >= m_buffers.size())
        m_current = 0;
    VeskBuffer *buffer = m_buffers.at(m_current);
    // Only this producer marks buffers in use, so a free buffer stays free until then.
    if (buffer->isInUse())
        return nullptr;
    buffer->setInUse();
    ++m_current;
    return buffer;
}

void VeskRingBuffer::waitForRelese()
{
    for (VeskBuffer *buffer : qAsConst(m_buffers))
        buffer->waitForRelease();
}

bool VeskRingBuffer::isUnused()
{
    return countUsed() == 0;
}

int VeskRingBuffer::countUsed() const
{
    int used = 0;
    for (VeskBuffer *buffer : m_buffers) {
        if (buffer->isInUse())
            ++used;
    }
    return used;
}

void VeskRingBuffer::resize(int count, int size)
{
    if (count == m_count && size == m_size)
        return;
    remove();
    create(count, size);
}

int VeskRingBuffer::getSize() const
{
    return m_size;
}

int VeskRingBuffer::count() const
{
    return m_count;
}
