#pragma once

#include "veskbuffer.h"
#include "veskvideocodec.h"

typedef struct th_dec_ctx th_dec_ctx;
class VeskImageConverter;

// Decodes the data packets of a VeskVideoTheoraEncoder of the same size. The stream
// headers come from a local encoder set up alike; none travels.
class VESK_VIDEO_EXPORT VeskVideoTheoraDecoder : public VeskVideoDecoder
{
public:
    VeskVideoTheoraDecoder();
    ~VeskVideoTheoraDecoder() override;

    // Sides even, above 0 and at most VeskVideoLimits::MaxSide. Once per decoder.
    bool init(int width, int height) override;
    // A packet from the peer: anything that is not a decodable data packet gives false.
    bool decode(VeskBuffer *in, VeskBuffer *out) override;

private:
    VeskImageConverter *m_converter;
    int m_width = 0;
    int m_height = 0;
    int m_frameWidth = 0;
    int m_frameHeight = 0;
    bool m_initialised = false;
    th_dec_ctx *m_context = nullptr;
    // The decoded frame in I420, then as RGB32 when the picture is smaller than the frame.
    VeskBuffer m_yuv;
    VeskBuffer m_rgbFrame;
};
