#pragma once

#include <cstddef>
#include <cstdint>

// The bodies of the video fuzz targets: any bytes in, nothing but a clean refusal out.
// theoraDecode and jpegConvert return 0, as libFuzzer's entry point must; the replay test
// also asks what came out.
namespace VideoFuzz {

// The first two bytes choose a picture size (even, 16 to 128 on each side); the rest is
// cut into packets, each preceded by its 16-bit little-endian length, all handed to one
// Theora decoder of that size. The number of packets that gave a picture.
int theoraDecodedPictures(const uint8_t *data, size_t size);
inline int theoraDecode(const uint8_t *data, size_t size)
{
    theoraDecodedPictures(data, size);
    return 0;
}

// Any bytes as one JPEG frame into the JPEG converter, at a fixed output size; whether
// it gave a picture.
bool jpegConverts(const uint8_t *data, size_t size);
inline int jpegConvert(const uint8_t *data, size_t size)
{
    jpegConverts(data, size);
    return 0;
}

} // namespace VideoFuzz
