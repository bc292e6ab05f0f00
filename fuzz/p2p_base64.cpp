// Base64 decoding of hostile text into a buffer of the size the first byte asks for, and
// encoding the result again with and without line breaks.
#include "veskp2pbase64.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 || size > (1 << 20))
        return 0;
    std::vector<unsigned char> decoded(data[0]);
    int capacity = int(decoded.size());
    base64Decode(reinterpret_cast<const char *>(data + 1), int(size - 1), decoded.data(), capacity);
    std::vector<char> encoded(size_t(capacity) * 2 + 8);
    base64Encode(encoded.data(), int(encoded.size()), decoded.data(), capacity, 0);
    base64Encode(encoded.data(), int(encoded.size()) / 2, decoded.data(), capacity, data[0] % 80);
    return 0;
}
