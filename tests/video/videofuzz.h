#pragma once

#include <cstddef>
#include <cstdint>

// The bodies of the video fuzz targets: any bytes in, nothing but a clean refusal out.
// Each returns 0, as libFuzzer's entry point must.
namespace VideoFuzz {

// The first two bytes choose a picture size (even, 16 to 128 on each side); the rest is
// cut into packets, each preceded by its 16-bit little-endian length, all handed to one
// Theora decoder of that size.
int theoraDecode(const uint8_t *data, size_t size);

// Any bytes as one JPEG frame into the JPEG converter, at a fixed output size.
int jpegConvert(const uint8_t *data, size_t size);

} // namespace VideoFuzz
