#pragma once

#include "vesk_data_export.h"

// An object that other threads may still be using when its owner lets go of it.
// Handed to VeskGarbageCollector, it is deleted once it reports itself unused.
class VESK_DATA_EXPORT VeskRemovable
{
public:
    VeskRemovable() = default;
    VeskRemovable(const VeskRemovable &) = default;
    VeskRemovable &operator=(const VeskRemovable &) = default;

    virtual bool isUnused() = 0;
    virtual ~VeskRemovable();
};
