/*
 * Runs arbitrary bytes through the Theora decoder and the JPEG to RGB32 converter and reports what
 * came out, for the fuzz targets and the replay test alike. Each input is copied into a vector of
 * exactly its size before it is wrapped in a VeskBuffer, and the output goes into a buffer of four
 * bytes per pixel.
 */
#include "videofuzz.h"

#include "veskbuffer.h"
#include "veskimageconverter.h"
#include "veskimagetype.h"
#include "veskvideocodec.h"

#include <memory>
#include <vector>

namespace VideoFuzz {

int theoraDecodedPictures(const uint8_t *data, size_t size)
{
    // Two bytes pick the size, so shorter input gives no decoder and no pictures.
    if (size < 2)
        return 0;
    // Byte 5 gives 16 + 2 * 5 = 26, and byte 60 gives 16 + 2 * (60 % 57) = 22.
    const int width = 16 + 2 * (data[0] % 57);
    const int height = 16 + 2 * (data[1] % 57);
    std::unique_ptr<VeskVideoDecoder> decoder(VeskVideoDecoderFactory::getVideoDecoder(VideoCodecs::Theora));
    if (!decoder->init(width, height))
        return 0;
    std::vector<unsigned char> picture(size_t(width) * height * 4);
    VeskBuffer out(long(picture.size()), picture.data(), false);
    int pictures = 0;
    size_t at = 2;
    while (at + 2 <= size) {
        // Little-endian: the bytes 0x10 0x01 give 16 + 256 = 272.
        size_t length = data[at] | (size_t(data[at + 1]) << 8);
        at += 2;
        // A length past the end is clipped to what is left, so the last packet may be short or
        // empty.
        if (length > size - at)
            length = size - at;
        // A copy of its own, so reads past the packet show as such.
        std::vector<unsigned char> bytes(data + at, data + at + length);
        VeskBuffer packet(long(bytes.size()), bytes.empty() ? nullptr : bytes.data(), false);
        if (decoder->decode(&packet, &out))
            ++pictures;
        at += length;
    }
    return pictures;
}

bool jpegConverts(const uint8_t *data, size_t size)
{
    std::unique_ptr<VeskImageConverter> converter(
        VeskImageConverterFactory::getImageConverter(ImageType::JPEG, ImageType::RGB32));
    std::vector<unsigned char> bytes(data, data + size);
    VeskBuffer in(long(bytes.size()), bytes.empty() ? nullptr : bytes.data(), false);
    std::vector<unsigned char> picture(64 * 48 * 4);
    VeskBuffer out(long(picture.size()), picture.data(), false);
    // The picture is asked for at 64 by 48 whatever size the JPEG itself declares.
    return converter->convert(64, 48, &in, &out, 64, 48);
}

} // namespace VideoFuzz
