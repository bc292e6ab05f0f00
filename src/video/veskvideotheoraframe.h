#pragma once

#include "vesk_video_export.h"

// Where a width x height picture lies in the coded Theora frame: the frame is the picture
// rounded up to multiples of 16, the picture centred in it on even offsets.
struct VESK_VIDEO_EXPORT VeskVideoTheoraFrame
{
    VeskVideoTheoraFrame(int width, int height);

    bool isAligned() const { return frameWidth == width && frameHeight == height; }
    // The frame's RGB32 row of the picture's first row: RGB32 rows run bottom up, the
    // frame's YUV rows top down.
    int rgbTopRow() const { return frameHeight - pictureY - height; }

    int width;
    int height;
    int frameWidth;
    int frameHeight;
    int pictureX;
    int pictureY;
};
