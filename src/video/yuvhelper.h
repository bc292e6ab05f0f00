#pragma once

#include "vesk_video_export.h"

// The tables of the YUV-to-RGB converters: the chroma factors 1.772, 1.402, 0.714 and
// 0.344 of (i - 128) in 8-bit fixed point, and a clamping table.
class VESK_VIDEO_EXPORT YuvHelper
{
public:
    YuvHelper();
    virtual ~YuvHelper();

    // v from -320 to 575.
    unsigned char clamp(int v) const { return m_clamp[v + 320]; }

protected:
    int m_t0[256];
    int m_t1[256];
    int m_t2[256];
    int m_t3[256];
    unsigned char m_clamp[896];
};
