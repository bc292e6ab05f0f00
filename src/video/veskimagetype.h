#pragma once

#include "vesk_video_export.h"

// Pixel-format codes of camera frames and converted pictures.
struct VESK_VIDEO_EXPORT ImageType
{
    enum Type {
        // B, G, R and a fourth byte per pixel.
        RGB32 = 0,
        // B, G, R per pixel.
        RGB24 = 1,
        // One compressed picture per frame.
        JPEG = 3,
        // Planar 4:2:0: Y, then U, then V.
        IYUV = 4,
        I420 = 5,
        // Packed 4:2:2, two pixels in four bytes, in the order the name gives.
        YUYV = 6,
        UYVY = 7,
        YVYU = 8,
        YYUV = 9,
        YUVY = 10,
        // Planar 4:2:0 with the V plane before the U plane.
        YV12 = 11,
        UnknownFormat = 13
    };
};

// Bounds every converter, encoder and decoder checks before touching a buffer.
struct VESK_VIDEO_EXPORT VeskVideoLimits
{
    // The longest side of a picture; the peer's frame header gives 16-bit sizes.
    static constexpr int MaxSide = 4096;
};
