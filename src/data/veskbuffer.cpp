/*
 * A byte buffer that either wraps caller memory or allocates its own, with an in-use flag that a
 * consumer sets and clears. A synchronised buffer owns a mutex and a wait condition, so a producer
 * can block in waitForRelease until release. Other buffers change the flag with no guard. Each
 * buffer takes its id from a process-wide atomic counter.
 */
#include "veskbuffer.h"

#include "veskexceptions.h"

#include <QMutex>
#include <QWaitCondition>

#include <atomic>
#include <new>

namespace {

// Buffers are made on several threads (capture, codecs, calls).
std::atomic<int> maxId {0};

unsigned char *allocate(long size)
{
    // A negative size is refused before new[] and reported just like a failed allocation.
    if (size < 0)
        throw vesk_oom(QStringLiteral("VeskBuffer"));
    try {
        return new unsigned char[size];
    } catch (const std::bad_alloc &) {
        throw vesk_oom(QStringLiteral("VeskBuffer"));
    }
}

} // namespace

VeskBuffer::VeskBuffer()
    : VeskBuffer(0, nullptr, false)
{ }

VeskBuffer::VeskBuffer(long size, unsigned char *data, bool owned)
    : m_size(size)
    , m_data(data)
    , m_owned(owned)
    , m_inUse(false)
    , m_lock(nullptr)
    , m_released(nullptr)
    , m_id(maxId++)
{ }

VeskBuffer::VeskBuffer(long size, bool synchronised)
    : m_size(size)
    , m_data(allocate(size))
    , m_owned(true)
    , m_inUse(false)
    , m_lock(synchronised ? new QMutex : nullptr)
    , m_released(synchronised ? new QWaitCondition : nullptr)
    , m_id(maxId++)
{ }

VeskBuffer::~VeskBuffer()
{
    freeData();
    delete m_released;
    delete m_lock;
}

void VeskBuffer::freeData()
{
    if (m_owned)
        delete[] m_data;
    m_data = nullptr;
}

bool VeskBuffer::isValid() const
{
    return m_size > 0 && m_data;
}

long VeskBuffer::getSize() const
{
    return m_size;
}

unsigned char *VeskBuffer::getData() const
{
    return m_data;
}

int VeskBuffer::getId() const
{
    return m_id;
}

void VeskBuffer::resize(long size)
{
    // Borrowed bytes of the same size are replaced too, so after either branch the bytes are
    // owned.
    if (m_owned && size == m_size)
        return;
    // Allocated before the old bytes are freed, so a throw leaves size, data and ownership
    // unchanged.
    unsigned char *data = allocate(size);
    freeData();
    m_size = size;
    m_data = data;
    m_owned = true;
}

void VeskBuffer::resize(long size, unsigned char *data, bool owned)
{
    // When the early return is taken, the passed data is neither stored nor freed and stays with
    // the caller.
    if (m_owned && size == m_size)
        return;
    freeData();
    m_size = size;
    m_data = data;
    m_owned = owned;
}

void VeskBuffer::setInUse()
{
    if (!m_lock) {
        m_inUse = true;
        return;
    }
    QMutexLocker locker(m_lock);
    m_inUse = true;
}

bool VeskBuffer::isInUse() const
{
    if (!m_lock)
        return m_inUse;
    QMutexLocker locker(m_lock);
    return m_inUse;
}

void VeskBuffer::release()
{
    if (!m_lock) {
        m_inUse = false;
        return;
    }
    QMutexLocker locker(m_lock);
    m_inUse = false;
    // Wakes while still holding the lock, so a waiter cannot miss the cleared flag between its
    // check and its wait.
    m_released->wakeAll();
}

void VeskBuffer::waitForRelease()
{
    if (!m_lock)
        return;
    QMutexLocker locker(m_lock);
    // Waiting until the flag is clear also covers spurious wake-ups.
    while (m_inUse)
        m_released->wait(m_lock);
}
