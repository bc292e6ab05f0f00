/*
 * Encodes RGB32 pictures into Theora data packets, one per call. init computes the 16-aligned
 * frame around the picture and opens a libtheora encoder. It also sizes a reusable I420 buffer
 * and, when frame and picture differ, an RGB32 staging frame. encode pads a misaligned picture
 * into that staging frame, converts the frame to I420, feeds the planes to libtheora and copies
 * out the packet it emits. encode returns only -1 until init has succeeded.
 */
#include "veskvideotheoraencoder.h"

#include "veskimageconverter.h"
#include "veskvideosizes_p.h"
#include "veskvideotheora_p.h"

#include <QtGlobal>

#include <cstring>

using namespace VeskVideoSizes;

VeskVideoTheoraEncoder::VeskVideoTheoraEncoder()
    : m_converter(VeskImageConverterFactory::getImageConverter(ImageType::RGB32, ImageType::I420))
{ }

VeskVideoTheoraEncoder::~VeskVideoTheoraEncoder()
{
    delete m_converter;
    if (m_context)
        th_encode_free(m_context);
}

int VeskVideoTheoraEncoder::getMaxQuality()
{
    return MaxQuality;
}

bool VeskVideoTheoraEncoder::init(int width, int height, int quality)
{
    // m_context doubles as the initialised flag, so a second init fails.
    if (m_context || !sidesOk(width, height, true, true) || quality < 0 || quality > MaxQuality)
        return false;
    const VeskVideoTheoraFrame frame(width, height);
    th_info info;
    vesk_fillTheoraInfo(&info, frame, quality);
    m_context = th_encode_alloc(&info);
    th_info_clear(&info);
    if (!m_context)
        return false;
    m_width = width;
    m_height = height;
    m_frameWidth = frame.frameWidth;
    m_frameHeight = frame.frameHeight;
    // A full luma plane plus two quarter-size chroma planes: 1.5 bytes a pixel, so 112x64 gives
    // 10752 bytes.
    m_yuv.resize(pixels(m_frameWidth, m_frameHeight) * 3 / 2);
    if (!frame.isAligned())
        m_rgbFrame.resize(pixels(m_frameWidth, m_frameHeight) * 4);
    return true;
}

int VeskVideoTheoraEncoder::encode(VeskBuffer *in, VeskBuffer *out)
{
    if (!m_context || !holds(in, pixels(m_width, m_height) * 4) || !holds(out, 1))
        return -1;

    const VeskVideoTheoraFrame frame(m_width, m_height);
    VeskBuffer *rgb = in;
    if (!frame.isAligned()) {
        // The picture in its place, the padding repeating the edge pixels: flat padding
        // costs the fewest bits.
        const int top = frame.rgbTopRow();
        for (int row = 0; row < m_frameHeight; ++row) {
            // Frame rows above and below the picture repeat its edge rows. top counts on the
            // bottom-up RGB32 side: for 100x60 in 112x64, top = 64 - 2 - 60 = 2, so frame rows 0
            // and 1 copy source row 0.
            const int sourceRow = qBound(0, row - top, m_height - 1);
            const unsigned char *source = in->getData() + pixels(m_width, sourceRow) * 4;
            unsigned char *target = m_rgbFrame.getData() + pixels(m_frameWidth, row) * 4;
            std::memcpy(target + frame.pictureX * 4, source, static_cast<size_t>(m_width) * 4);
            for (int x = 0; x < frame.pictureX; ++x)
                std::memcpy(target + x * 4, source, 4);
            for (int x = frame.pictureX + m_width; x < m_frameWidth; ++x)
                std::memcpy(target + x * 4, source + (m_width - 1) * 4, 4);
        }
        rgb = &m_rgbFrame;
    }
    if (!m_converter || !m_converter->convert(m_frameWidth, m_frameHeight, rgb, &m_yuv, -1, -1))
        return -1;

    const long long lumaSize = pixels(m_frameWidth, m_frameHeight);
    th_ycbcr_buffer planes;
    // The planes lie back to back without row padding, so each stride equals its plane's width.
    planes[0] = {m_frameWidth, m_frameHeight, m_frameWidth, m_yuv.getData()};
    planes[1] = {m_frameWidth / 2, m_frameHeight / 2, m_frameWidth / 2, m_yuv.getData() + lumaSize};
    planes[2] = {m_frameWidth / 2, m_frameHeight / 2, m_frameWidth / 2, m_yuv.getData() + lumaSize + lumaSize / 4};
    if (th_encode_ycbcr_in(m_context, planes) != 0)
        return -1;
    ogg_packet packet;
    if (th_encode_packetout(m_context, 0, &packet) <= 0)
        return -1;
    // A packet larger than out is dropped, not cut.
    if (packet.bytes > out->getSize())
        return -1;
    std::memcpy(out->getData(), packet.packet, static_cast<size_t>(packet.bytes));
    return static_cast<int>(packet.bytes);
}
