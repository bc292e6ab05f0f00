#pragma once

#include "vesk_video_export.h"

class VeskBuffer;

// Converts one picture between two pixel formats. Every convert checks first that the
// sizes are sane and that in holds the stated picture and out what will be written;
// otherwise it answers false and writes nothing.
class VESK_VIDEO_EXPORT VeskImageConverter
{
public:
    // outWidth and outHeight are the wanted output size; converters that cannot scale
    // ignore them.
    virtual bool convert(int width, int height, VeskBuffer *in, VeskBuffer *out, int outWidth, int outHeight) = 0;
    virtual bool resizeAvailable();
    virtual ~VeskImageConverter();
};

class VESK_VIDEO_EXPORT VeskImageConverterFactory
{
public:
    // A new converter the caller deletes, or null for a pair with none.
    static VeskImageConverter *getImageConverter(int from, int to);
};
