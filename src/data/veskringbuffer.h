#pragma once

#include "vesk_data_export.h"
#include "veskremovable.h"

#include <QVector>

class VeskBuffer;

// A fixed ring of equal synchronised buffers, allocated once and handed out in turn.
// One producer thread calls getBuffer(), resize() and deletes the ring; consumers
// only release() the buffers they were given. An owner that drops the ring while
// buffers may still be held hands it to VeskGarbageCollector instead of deleting it.
class VESK_DATA_EXPORT VeskRingBuffer : public VeskRemovable
{
public:
    VeskRingBuffer();
    VeskRingBuffer(int count, int size);
    // Waits until every buffer has been released.
    ~VeskRingBuffer() override;

    VeskRingBuffer(const VeskRingBuffer &) = delete;
    VeskRingBuffer &operator=(const VeskRingBuffer &) = delete;

    // The next buffer in ring order, marked in use; blocks while a consumer still
    // holds it. Null for a ring without buffers. Never allocates.
    VeskBuffer *getBuffer();
    // The next buffer in ring order, marked in use, or null when a consumer still holds
    // it (or the ring has no buffers); never waits.
    VeskBuffer *tryGetBuffer();
    // Returns when every buffer has been released.
    void waitForRelese();

    bool isUnused() override;
    int countUsed() const;

    // A different count or size waits for every buffer and makes the ring anew.
    void resize(int count, int size);
    int getSize() const;
    int count() const;

private:
    void create(int count, int size);
    void remove();

    QVector<VeskBuffer *> m_buffers;
    int m_current;
    int m_count;
    int m_size;
};
