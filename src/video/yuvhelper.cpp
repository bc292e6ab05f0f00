#include "yuvhelper.h"

YuvHelper::YuvHelper()
{
    // Right shifts of negative numbers are arithmetic (floor division) here.
    for (int i = 0; i < 256; ++i) {
        m_t0[i] = (-58112 + 454 * i) >> 8;
        m_t1[i] = (-45952 + 359 * i) >> 8;
        m_t2[i] = (-23424 + 183 * i) >> 8;
        m_t3[i] = (-11264 + 88 * i) >> 8;
    }
    for (int i = 0; i < 896; ++i)
        m_clamp[i] = i < 320 ? 0 : (i < 576 ? static_cast<unsigned char>(i - 320) : 255);
}

YuvHelper::~YuvHelper() = default;
