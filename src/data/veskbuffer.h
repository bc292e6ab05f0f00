#pragma once

#include "vesk_data_export.h"

class QMutex;
class QWaitCondition;

// A byte buffer handed from a producer thread to a consumer without copying. The
// consumer holds it (in use) until it calls release(); a synchronised buffer lets the
// producer wait for that.
class VESK_DATA_EXPORT VeskBuffer
{
public:
    VeskBuffer();
    // Wraps the given bytes; with owned true the buffer frees them with delete[].
    VeskBuffer(long size, unsigned char *data, bool owned);
    // Allocates size bytes (not initialised); throws when that fails.
    VeskBuffer(long size, bool synchronised);
    ~VeskBuffer();

    VeskBuffer(const VeskBuffer &) = delete;
    VeskBuffer &operator=(const VeskBuffer &) = delete;

    bool isValid() const;
    long getSize() const;
    unsigned char *getData() const;
    int getId() const;

    // Owned bytes of the same size are kept; anything else is replaced by size new
    // owned bytes, old contents not kept.
    void resize(long size);
    // Owned bytes of the same size are kept (data and owned are then not taken).
    void resize(long size, unsigned char *data, bool owned);

    void setInUse();
    bool isInUse() const;
    // Frees the buffer and wakes every thread in waitForRelease().
    void release();
    // Returns once the buffer is not in use; at once on a buffer that is not
    // synchronised.
    void waitForRelease();

private:
    void freeData();

    long m_size;
    unsigned char *m_data;
    bool m_owned;
    bool m_inUse;
    QMutex *m_lock;
    QWaitCondition *m_released;
    int m_id;
};
