#include "veskvideotheoradecoder.h"

#include "veskimageconverter.h"
#include "veskvideosizes_p.h"
#include "veskvideotheora_p.h"

#include <theora/theoradec.h>

#include <cstring>

using namespace VeskVideoSizes;

namespace {

// Copies rows of a decoded plane; the stride may be negative.
bool copyPlane(const th_img_plane &plane, int width, int height, unsigned char *target)
{
    if (!plane.data || plane.width < width || plane.height < height)
        return false;
    for (int row = 0; row < height; ++row) {
        const unsigned char *source = plane.data + static_cast<long long>(row) * plane.stride;
        std::memcpy(target + pixels(width, row), source, static_cast<size_t>(width));
    }
    return true;
}

} // namespace

VeskVideoTheoraDecoder::VeskVideoTheoraDecoder()
    : m_converter(VeskImageConverterFactory::getImageConverter(ImageType::I420, ImageType::RGB32))
{ }

VeskVideoTheoraDecoder::~VeskVideoTheoraDecoder()
{
    if (m_initialised && m_context)
        th_decode_free(m_context);
    delete m_converter;
}

bool VeskVideoTheoraDecoder::init(int width, int height)
{
    if (m_initialised || !sidesOk(width, height, true, true))
        return false;
    const VeskVideoTheoraFrame frame(width, height);
    th_info encoderInfo;
    vesk_fillTheoraInfo(&encoderInfo, frame, 40);
    th_enc_ctx *headerEncoder = th_encode_alloc(&encoderInfo);
    th_info_clear(&encoderInfo);
    if (!headerEncoder)
        return false;

    th_info info;
    th_info_init(&info);
    th_setup_info *setup = nullptr;
    th_comment encoderComment;
    th_comment decoderComment;
    th_comment_init(&encoderComment);
    th_comment_init(&decoderComment);
    bool headersRead = true;
    for (int header = 0; header < 3 && headersRead; ++header) {
        ogg_packet packet;
        headersRead = th_encode_flushheader(headerEncoder, &encoderComment, &packet) > 0
            && th_decode_headerin(&info, &decoderComment, &setup, &packet) >= 0;
    }
    th_encode_free(headerEncoder);
    th_comment_clear(&encoderComment);
    th_comment_clear(&decoderComment);
    if (headersRead)
        m_context = th_decode_alloc(&info, setup);
    th_setup_free(setup);
    th_info_clear(&info);
    if (!m_context)
        return false;

    m_width = width;
    m_height = height;
    m_frameWidth = frame.frameWidth;
    m_frameHeight = frame.frameHeight;
    m_yuv.resize(pixels(m_frameWidth, m_frameHeight) * 3 / 2);
    if (!frame.isAligned())
        m_rgbFrame.resize(pixels(m_frameWidth, m_frameHeight) * 4);
    m_initialised = true;
    return true;
}

bool VeskVideoTheoraDecoder::decode(VeskBuffer *in, VeskBuffer *out)
{
    if (!m_initialised || !m_context || !m_converter || !holds(in, 1) || !holds(out, pixels(m_width, m_height) * 4))
        return false;

    ogg_packet packet {};
    packet.packet = in->getData();
    packet.bytes = in->getSize();
    packet.granulepos = 0;
    // Errors, and the answer for a repeated frame, give no new picture.
    if (th_decode_packetin(m_context, &packet, nullptr) != 0)
        return false;
    th_ycbcr_buffer planes;
    if (th_decode_ycbcr_out(m_context, planes) != 0)
        return false;
    const long long lumaSize = pixels(m_frameWidth, m_frameHeight);
    unsigned char *yuv = m_yuv.getData();
    if (!copyPlane(planes[0], m_frameWidth, m_frameHeight, yuv)
        || !copyPlane(planes[1], m_frameWidth / 2, m_frameHeight / 2, yuv + lumaSize)
        || !copyPlane(planes[2], m_frameWidth / 2, m_frameHeight / 2, yuv + lumaSize + lumaSize / 4))
        return false;

    const VeskVideoTheoraFrame frame(m_width, m_height);
    if (frame.isAligned())
        return m_converter->convert(m_frameWidth, m_frameHeight, &m_yuv, out, -1, -1);
    if (!m_converter->convert(m_frameWidth, m_frameHeight, &m_yuv, &m_rgbFrame, -1, -1))
        return false;
    // Only the picture region, in the place the encoder put it.
    const int top = frame.rgbTopRow();
    for (int row = 0; row < m_height; ++row) {
        const unsigned char *source = m_rgbFrame.getData() + (pixels(m_frameWidth, top + row) + frame.pictureX) * 4;
        std::memcpy(out->getData() + pixels(m_width, row) * 4, source, static_cast<size_t>(m_width) * 4);
    }
    return true;
}
