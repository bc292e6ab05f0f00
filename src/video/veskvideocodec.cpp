/*
 * Gives the codec interfaces their destructors and maps each codec number to a new Theora encoder
 * or decoder; any other number yields null.
 */
#include "veskvideocodec.h"

#include "veskvideotheoradecoder.h"
#include "veskvideotheoraencoder.h"

VeskVideoEncoder::~VeskVideoEncoder() = default;

VeskVideoDecoder::~VeskVideoDecoder() = default;

VeskVideoEncoder *VeskVideoEncoderFactory::getVideoEncoder(int codec)
{
    return codec == VideoCodecs::Theora ? new VeskVideoTheoraEncoder : nullptr;
}

VeskVideoDecoder *VeskVideoDecoderFactory::getVideoDecoder(int codec)
{
    return codec == VideoCodecs::Theora ? new VeskVideoTheoraDecoder : nullptr;
}
