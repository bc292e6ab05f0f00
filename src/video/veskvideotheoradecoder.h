#pragma once

#include "veskvideocodec.h"

typedef struct th_dec_ctx th_dec_ctx;
class VeskImageConverterYuv420toRgb32;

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
    VeskImageConverterYuv420toRgb32 *m_converter;
    int m_width = 0;
    int m_height = 0;
    int m_frameWidth = 0;
    int m_frameHeight = 0;
    bool m_initialised = false;
    th_dec_ctx *m_context = nullptr;
    int m_pictureX = 0;
    int m_pictureY = 0;
};
