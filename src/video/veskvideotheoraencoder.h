#pragma once

#include "veskbuffer.h"
#include "veskvideocodec.h"

typedef struct th_enc_ctx th_enc_ctx;
class VeskImageConverter;

// Theora data packets, one per picture; the stream headers are never sent (the decoder
// makes its own).
class VESK_VIDEO_EXPORT VeskVideoTheoraEncoder : public VeskVideoEncoder
{
public:
    static constexpr int MaxQuality = 63;

    VeskVideoTheoraEncoder();
    ~VeskVideoTheoraEncoder() override;

    // Sides even, above 0 and at most VeskVideoLimits::MaxSide; quality 0 to 63. Once per
    // encoder.
    bool init(int width, int height, int quality) override;
    int encode(VeskBuffer *in, VeskBuffer *out) override;
    int getMaxQuality() override;

private:
    VeskImageConverter *m_converter;
    // The I420 frame handed to libtheora.
    VeskBuffer m_yuv;
    th_enc_ctx *m_context = nullptr;
    int m_width = 0;
    int m_height = 0;
    int m_frameWidth = 0;
    int m_frameHeight = 0;
    // The picture padded to the whole frame, when the two differ.
    VeskBuffer m_rgbFrame;
};
