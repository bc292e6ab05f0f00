/*
 * Decodes Theora data packets into RGB32 pictures without ever receiving stream headers. init
 * builds a throwaway encoder with the same frame geometry, feeds its three header packets straight
 * into the decoder's header parser, and keeps the decoding context this yields. decode pushes each
 * incoming packet into that context and checks that the returned planes cover the padded frame. It
 * then hands only the picture region to the I420-to-RGB32 converter, which writes the output.
 * decode works only after a successful init, and init succeeds at most once.
 */
#include "veskvideotheoradecoder.h"

#include "veskimageconverters.h"
#include "veskvideosizes_p.h"
#include "veskvideotheora_p.h"

#include <theora/theoradec.h>

#include <QtGlobal>

using namespace VeskVideoSizes;

namespace {

// The decoded plane covers the whole frame (chroma at half size).
bool coversFrame(const th_img_plane &plane, int width, int height)
{
    // A negative stride still needs room for width bytes per row, so its magnitude is compared.
    return plane.data && plane.width >= width && plane.height >= height && qAbs(plane.stride) >= width;
}

} // namespace

VeskVideoTheoraDecoder::VeskVideoTheoraDecoder()
    : m_converter(new VeskImageConverterYuv420toRgb32(ImageType::I420))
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
    // The same geometry and frame rate as the sending encoder, so the headers describe the stream
    // it produces.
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
    // A Theora stream always has three header packets; the loop stops at the first one the encoder
    // fails to flush or the decoder rejects.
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
    // Released on every path, since th_decode_alloc does not need setup once it has returned.
    th_setup_free(setup);
    th_info_clear(&info);
    if (!m_context)
        return false;

    m_width = width;
    m_height = height;
    m_frameWidth = frame.frameWidth;
    m_frameHeight = frame.frameHeight;
    m_pictureX = frame.pictureX;
    m_pictureY = frame.pictureY;
    m_initialised = true;
    return true;
}

bool VeskVideoTheoraDecoder::decode(VeskBuffer *in, VeskBuffer *out)
{
    // out must hold the whole picture in RGB32: 100x60 needs 100*60*4 = 24000 bytes.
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
    if (th_decode_ycbcr_out(m_context, planes) != 0 || !coversFrame(planes[0], m_frameWidth, m_frameHeight)
        || !coversFrame(planes[1], m_frameWidth / 2, m_frameHeight / 2)
        || !coversFrame(planes[2], m_frameWidth / 2, m_frameHeight / 2))
        return false;
    // Straight from the decoder's planes, with their signed strides: only the picture
    // region, rows turned over into RGB32 order as the encoder turned them.
    const auto at = [](const th_img_plane &plane, int x, int y) {
        return plane.data + static_cast<long long>(y) * plane.stride + x;
    };
    // Chroma offsets halve the picture offsets, which is exact because VeskVideoTheoraFrame keeps
    // them even: 100x60 gives frame 112x64, picture at (6, 2), chroma at (3, 1).
    m_converter->convertPlanes(m_width, m_height, at(planes[0], m_pictureX, m_pictureY), planes[0].stride,
                               at(planes[1], m_pictureX / 2, m_pictureY / 2), planes[1].stride,
                               at(planes[2], m_pictureX / 2, m_pictureY / 2), planes[2].stride, out->getData());
    return true;
}
