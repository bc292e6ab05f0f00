#pragma once

#include "veskbuffer.h"
#include "veskimagetype.h"

// The checks every converter, encoder and decoder makes before it reads or writes.
namespace VeskVideoSizes {

// Both sides above 0 and at most the limit; even where chroma is shared by two columns
// (evenWidth) or two rows (evenHeight).
inline bool sidesOk(int width, int height, bool evenWidth, bool evenHeight)
{
    if (width <= 0 || height <= 0 || width > VeskVideoLimits::MaxSide || height > VeskVideoLimits::MaxSide)
        return false;
    return (!evenWidth || width % 2 == 0) && (!evenHeight || height % 2 == 0);
}

// The buffer exists, has data and at least bytes of it.
inline bool holds(const VeskBuffer *buffer, long long bytes)
{
    return buffer && buffer->getData() && buffer->getSize() >= bytes;
}

inline long long pixels(int width, int height)
{
    return static_cast<long long>(width) * height;
}

} // namespace VeskVideoSizes
