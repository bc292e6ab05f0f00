/*
 * Implements the pixel-format converters. Each convert first checks the sizes and both buffers
 * through sidesOk, holds and pixels (counts kept in long long), then writes into out. The YUV
 * converters take their per-channel terms and clamp from YuvHelper. The row order differs per
 * converter: some reverse the rows and others keep them, as each class states.
 */
#include "veskimageconverters.h"

#include "veskvideosizes_p.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include <climits>
#include <cstring>

using namespace VeskVideoSizes;

namespace {

// Copies a picture of exactly width x height into out as RGB32 rows without padding.
void copyRgb32(const QImage &image, unsigned char *out)
{
    const QImage rgb = image.format() == QImage::Format_RGB32 ? image : image.convertToFormat(QImage::Format_RGB32);
    const int rowBytes = rgb.width() * 4;
    for (int row = 0; row < rgb.height(); ++row)
        std::memcpy(out + static_cast<long long>(row) * rowBytes, rgb.constScanLine(row), rowBytes);
}

} // namespace

bool VeskImageResizeRgb32::convert(int width, int height, VeskBuffer *in, VeskBuffer *out, int outWidth, int outHeight)
{
    if (!sidesOk(width, height, false, false) || !sidesOk(outWidth, outHeight, false, false)
        || !holds(in, pixels(width, height) * 4) || !holds(out, pixels(outWidth, outHeight) * 4))
        return false;
    // A view of the input without a copy; the scaled picture is a separate image.
    const QImage view(in->getData(), width, height, width * 4, QImage::Format_RGB32);
    // The scaled picture is complete before anything is written, which is what lets in and out be
    // the same buffer.
    copyRgb32(view.scaled(outWidth, outHeight, Qt::IgnoreAspectRatio, Qt::FastTransformation), out->getData());
    return true;
}

bool VeskImageResizeRgb32::resizeAvailable()
{
    return true;
}

bool VeskImageConverterRgb32toRgb24::convert(int width, int height, VeskBuffer *in, VeskBuffer *out, int, int)
{
    const long long count = pixels(width, height);
    if (!sidesOk(width, height, false, false) || !holds(in, count * 4) || !holds(out, count * 3))
        return false;
    const unsigned char *source = in->getData();
    unsigned char *target = out->getData();
    // Example: the input bytes B, G, R, X become B, G, R; the rows keep their order.
    for (long long i = 0; i < count; ++i, source += 4, target += 3) {
        target[0] = source[0];
        target[1] = source[1];
        target[2] = source[2];
    }
    return true;
}

bool VeskImageConverterRgb24toRgb32::convert(int width, int height, VeskBuffer *in, VeskBuffer *out, int, int)
{
    if (!sidesOk(width, height, false, false) || !holds(in, pixels(width, height) * 3)
        || !holds(out, pixels(width, height) * 4))
        return false;
    for (int row = 0; row < height; ++row) {
        // Example with height 480: output row 0 is taken from input row 479.
        const unsigned char *source = in->getData() + pixels(width, height - 1 - row) * 3;
        unsigned char *target = out->getData() + pixels(width, row) * 4;
        for (int x = 0; x < width; ++x, source += 3, target += 4) {
            target[0] = source[0];
            target[1] = source[1];
            target[2] = source[2];
        }
    }
    return true;
}

VeskImageConverterRgb32ToYuv420::VeskImageConverterRgb32ToYuv420(int target)
    : m_target(target)
{ }

bool VeskImageConverterRgb32ToYuv420::convert(int width, int height, VeskBuffer *in, VeskBuffer *out, int, int)
{
    const long long count = pixels(width, height);
    if (!sidesOk(width, height, true, true) || !holds(in, count * 4) || !holds(out, count + count / 2))
        return false;
    // The scratch planes are reallocated only when the pixel count changes; they are indexed
    // linearly, so a different shape with the same count reuses them.
    if (m_u.size() != static_cast<size_t>(count)) {
        m_u.assign(count, 0);
        m_v.assign(count, 0);
    }

    unsigned char *y = out->getData();
    for (int row = 0; row < height; ++row) {
        // The last input row becomes the first output row.
        const unsigned char *pixel = in->getData() + pixels(width, height - 1 - row) * 4;
        const long long start = pixels(width, row);
        for (int x = 0; x < width; ++x, pixel += 4) {
            const int b = pixel[0];
            const int g = pixel[1];
            const int r = pixel[2];
            // Coefficients are scaled by 65536; adding 32768 makes the shift round to the nearest
            // value.
            y[start + x] = static_cast<unsigned char>(((6416 * b + 33039 * g + 16829 * r + 32768) >> 16) + 16);
            m_u[start + x] = static_cast<unsigned char>(((28784 * b - 19070 * g - 9714 * r + 32768) >> 16) + 128);
            m_v[start + x] = static_cast<unsigned char>(((28784 * r - 24103 * g - 4681 * b + 32768) >> 16) + 128);
        }
    }

    // The luma plane takes count bytes and each chroma plane count / 4. Example 640 x 480: count
    // 307,200, second plane at 307,200, third at 384,000, total 460,800 = count + count / 2.
    unsigned char *second = out->getData() + count;
    unsigned char *third = second + count / 4;
    unsigned char *uPlane = m_target == ImageType::YV12 ? third : second;
    unsigned char *vPlane = m_target == ImageType::YV12 ? second : third;
    const int chromaWidth = width / 2;
    // Each chroma sample is the sum of a 2 x 2 block shifted right by 2, so the average is
    // truncated.
    for (int k = 0; k < height / 2; ++k) {
        const long long top = pixels(width, 2 * k);
        const long long bottom = top + width;
        for (int j = 0; j < chromaWidth; ++j) {
            const long long at = static_cast<long long>(k) * chromaWidth + j;
            uPlane[at] = static_cast<unsigned char>(
                (m_u[top + 2 * j] + m_u[top + 2 * j + 1] + m_u[bottom + 2 * j] + m_u[bottom + 2 * j + 1]) >> 2);
            vPlane[at] = static_cast<unsigned char>(
                (m_v[top + 2 * j] + m_v[top + 2 * j + 1] + m_v[bottom + 2 * j] + m_v[bottom + 2 * j + 1]) >> 2);
        }
    }
    return true;
}

VeskImageConverterYuv420toRgb32::VeskImageConverterYuv420toRgb32(int source)
    : m_source(source)
{ }

bool VeskImageConverterYuv420toRgb32::convert(int width, int height, VeskBuffer *in, VeskBuffer *out, int, int)
{
    const long long count = pixels(width, height);
    if (!sidesOk(width, height, true, true) || !holds(in, count + count / 2) || !holds(out, count * 4))
        return false;
    const unsigned char *yPlane = in->getData();
    const unsigned char *second = yPlane + count;
    const unsigned char *third = second + count / 4;
    // YV12 stores V before U, so the two plane pointers trade places.
    const bool swapped = m_source == ImageType::YV12;
    // The planes lie packed, so the strides are the plain widths.
    convertPlanes(width, height, yPlane, width, swapped ? third : second, width / 2, swapped ? second : third,
                  width / 2, out->getData());
    return true;
}

void VeskImageConverterYuv420toRgb32::convertPlanes(int width, int height, const unsigned char *yPlane, int yStride,
                                                    const unsigned char *uPlane, int uStride,
                                                    const unsigned char *vPlane, int vStride, unsigned char *out) const
{
    for (int row = 0; row < height; ++row) {
        const unsigned char *y = yPlane + static_cast<long long>(row) * yStride;
        // Each chroma row serves two picture rows.
        const unsigned char *u = uPlane + static_cast<long long>(row / 2) * uStride;
        const unsigned char *v = vPlane + static_cast<long long>(row / 2) * vStride;
        // Output rows run in reverse: input row 0 lands in the last output row.
        unsigned char *target = out + pixels(width, height - 1 - row) * 4;
        // Two pixels share a chroma pair: its three terms are looked up once.
        for (int x = 0; x < width; x += 2, target += 8) {
            const int blue = m_t0[u[x / 2]];
            const int green = m_t3[u[x / 2]] + m_t2[v[x / 2]];
            const int red = m_t1[v[x / 2]];
            const int first = y[x];
            const int second = y[x + 1];
            target[0] = clamp(first + blue);
            target[1] = clamp(first - green);
            target[2] = clamp(first + red);
            target[3] = 255;
            target[4] = clamp(second + blue);
            target[5] = clamp(second - green);
            target[6] = clamp(second + red);
            target[7] = 255;
        }
    }
}

VeskImageConverterYuyvtoRgb32::VeskImageConverterYuyvtoRgb32(int source)
{
    // Byte positions of Y0, U, Y1 and V within each four-byte group.
    static const int layouts[5][4] = {{0, 1, 2, 3}, {1, 0, 3, 2}, {0, 3, 2, 1}, {0, 2, 1, 3}, {0, 1, 3, 2}};
    // A code outside YUYV to YUVY falls back to the first layout.
    const int index = source >= ImageType::YUYV && source <= ImageType::YUVY ? source - ImageType::YUYV : 0;
    m_y0 = layouts[index][0];
    m_u = layouts[index][1];
    m_y1 = layouts[index][2];
    m_v = layouts[index][3];
}

bool VeskImageConverterYuyvtoRgb32::convert(int width, int height, VeskBuffer *in, VeskBuffer *out, int, int)
{
    const long long count = pixels(width, height);
    if (!sidesOk(width, height, true, false) || !holds(in, count * 2) || !holds(out, count * 4))
        return false;
    const unsigned char *group = in->getData();
    unsigned char *target = out->getData();
    // Example 640 x 480: 153,600 groups of 4 bytes, 614,400 bytes, which is count x 2 as checked.
    for (long long i = 0; i < count / 2; ++i, group += 4) {
        const int cb = group[m_u];
        const int cr = group[m_v];
        for (const int luma : {int(group[m_y0]), int(group[m_y1])}) {
            // B, G, R like every other producer of RGB32 here.
            target[0] = clamp(luma + m_t0[cb]);
            // Green takes both chroma terms away from the luma.
            target[1] = clamp(luma - m_t2[cr] - m_t3[cb]);
            target[2] = clamp(luma + m_t1[cr]);
            target[3] = 255;
            target += 4;
        }
    }
    return true;
}

bool VeskImageConverterJpegtoRgb32::convert(int width, int height, VeskBuffer *in, VeskBuffer *out, int outWidth,
                                            int outHeight)
{
    Q_UNUSED(width)
    Q_UNUSED(height)
    if (!sidesOk(outWidth, outHeight, false, false) || !holds(in, 1) || in->getSize() > INT_MAX
        || !holds(out, pixels(outWidth, outHeight) * 4))
        return false;
    // The size the picture declares is checked before anything is decoded: a few hundred
    // bytes can announce a picture of gigabytes.
    const QByteArray data =
        QByteArray::fromRawData(reinterpret_cast<const char *>(in->getData()), static_cast<int>(in->getSize()));
    QBuffer device;
    device.setData(data);
    if (!device.open(QIODevice::ReadOnly))
        return false;
    QImageReader reader(&device);
    const QSize declared = reader.size();
    // A reader that cannot tell the size refuses the picture.
    if (!declared.isValid() || !sidesOk(declared.width(), declared.height(), false, false))
        return false;
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return false;
    if (image.width() != outWidth || image.height() != outHeight)
        image = image.scaled(outWidth, outHeight, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    // A scale that still misses the output size, as with a failed scale, is refused rather than
    // copied.
    if (image.width() != outWidth || image.height() != outHeight)
        return false;
    copyRgb32(image, out->getData());
    return true;
}

bool VeskImageConverterJpegtoRgb32::resizeAvailable()
{
    return true;
}
