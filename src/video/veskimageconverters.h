#pragma once

#include "veskimageconverter.h"
#include "yuvhelper.h"

#include <vector>

// RGB32 to RGB32 at another size (nearest neighbour, aspect ratio ignored); in and out
// may be the same buffer.
class VESK_VIDEO_EXPORT VeskImageResizeRgb32 : public VeskImageConverter
{
public:
    bool convert(int width, int height, VeskBuffer *in, VeskBuffer *out, int outWidth, int outHeight) override;
    bool resizeAvailable() override;
};

// Drops the fourth byte of every pixel.
class VESK_VIDEO_EXPORT VeskImageConverterRgb32toRgb24 : public VeskImageConverter
{
public:
    bool convert(int width, int height, VeskBuffer *in, VeskBuffer *out, int outWidth, int outHeight) override;
};

// Rows in reverse order; the fourth byte of each output pixel is left as it was.
class VESK_VIDEO_EXPORT VeskImageConverterRgb24toRgb32 : public VeskImageConverter
{
public:
    bool convert(int width, int height, VeskBuffer *in, VeskBuffer *out, int outWidth, int outHeight) override;
};

// RGB32 (rows bottom up) to planar 4:2:0 (rows top down), chroma averaged over 2 x 2.
class VESK_VIDEO_EXPORT VeskImageConverterRgb32ToYuv420 : public VeskImageConverter
{
public:
    // target: ImageType::IYUV, I420 or YV12.
    explicit VeskImageConverterRgb32ToYuv420(int target);
    bool convert(int width, int height, VeskBuffer *in, VeskBuffer *out, int outWidth, int outHeight) override;

private:
    int m_target;
    // Full-resolution chroma, kept while the picture size stays.
    std::vector<unsigned char> m_u;
    std::vector<unsigned char> m_v;
};

// Planar 4:2:0 to RGB32 B, G, R, 255 with rows in reverse order.
class VESK_VIDEO_EXPORT VeskImageConverterYuv420toRgb32 : public VeskImageConverter, public YuvHelper
{
public:
    // source: ImageType::IYUV, I420 or YV12.
    explicit VeskImageConverterYuv420toRgb32(int source);
    bool convert(int width, int height, VeskBuffer *in, VeskBuffer *out, int outWidth, int outHeight) override;
    // The same from three planes as they lie, each row stride in bytes (negative when the
    // rows run backwards in memory), into width x height x 4 bytes at out. The caller has
    // checked the sizes: width and height even, planes and out large enough.
    void convertPlanes(int width, int height, const unsigned char *y, int yStride, const unsigned char *u, int uStride,
                       const unsigned char *v, int vStride, unsigned char *out) const;

private:
    int m_source;
};

// Packed 4:2:2 in any of the five layouts to RGB32 B, G, R, 255, rows in order.
class VESK_VIDEO_EXPORT VeskImageConverterYuyvtoRgb32 : public VeskImageConverter, public YuvHelper
{
public:
    // source: ImageType::YUYV, UYVY, YVYU, YYUV or YUVY.
    explicit VeskImageConverterYuyvtoRgb32(int source);
    bool convert(int width, int height, VeskBuffer *in, VeskBuffer *out, int outWidth, int outHeight) override;

private:
    int m_y0;
    int m_u;
    int m_y1;
    int m_v;
};

// A compressed picture decoded by Qt's image readers, as RGB32 of the output size. The
// stated input size is not trusted: the decoded picture is scaled when its own differs.
class VESK_VIDEO_EXPORT VeskImageConverterJpegtoRgb32 : public VeskImageConverter
{
public:
    bool convert(int width, int height, VeskBuffer *in, VeskBuffer *out, int outWidth, int outHeight) override;
    bool resizeAvailable() override;
};
