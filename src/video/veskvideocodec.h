#pragma once

#include "vesk_video_export.h"

class VeskBuffer;

// Codec numbers of the encoder and decoder factories.
struct VESK_VIDEO_EXPORT VideoCodecs
{
    enum Codec { Theora = 0 };
};

// Compresses RGB32 pictures of one size into data packets.
class VESK_VIDEO_EXPORT VeskVideoEncoder
{
public:
    virtual ~VeskVideoEncoder();
    virtual bool init(int width, int height, int quality) = 0;
    // in: a width x height RGB32 picture; the number of bytes written to out, or -1.
    virtual int encode(VeskBuffer *in, VeskBuffer *out) = 0;
    // The largest quality init accepts.
    virtual int getMaxQuality() = 0;
};

// Decompresses the data packets of an encoder of the same size into RGB32 pictures.
class VESK_VIDEO_EXPORT VeskVideoDecoder
{
public:
    virtual ~VeskVideoDecoder();
    virtual bool init(int width, int height) = 0;
    // out receives a width x height RGB32 picture; false leaves it untouched.
    virtual bool decode(VeskBuffer *in, VeskBuffer *out) = 0;
};

class VESK_VIDEO_EXPORT VeskVideoEncoderFactory
{
public:
    // A new encoder the caller deletes, or null for an unknown codec.
    static VeskVideoEncoder *getVideoEncoder(int codec);
};

class VESK_VIDEO_EXPORT VeskVideoDecoderFactory
{
public:
    // A new decoder the caller deletes, or null for an unknown codec.
    static VeskVideoDecoder *getVideoDecoder(int codec);
};
