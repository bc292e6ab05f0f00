#pragma once

#include "vesk_data_export.h"

class VeskGarbageCollectorPrivate;
class VeskRemovable;

// Deletes objects that other threads may still be using once they report themselves
// unused: each tick deletes the first unused object in the order added.
class VESK_DATA_EXPORT VeskGarbageCollector
{
public:
    // Made by the first call, which must come from the GUI thread: the tick runs on
    // the thread that made the collector.
    static VeskGarbageCollector *getInstance();
    // Objects still in use are not deleted: other threads may still use them. The unused
    // ones go.
    ~VeskGarbageCollector();

    VeskGarbageCollector(const VeskGarbageCollector &) = delete;
    VeskGarbageCollector &operator=(const VeskGarbageCollector &) = delete;

    // Takes ownership. Null and objects already waiting are ignored. Any thread.
    void add(VeskRemovable *object);

private:
    VeskGarbageCollector();

    VeskGarbageCollectorPrivate *d;
    static VeskGarbageCollector *instance;
};
