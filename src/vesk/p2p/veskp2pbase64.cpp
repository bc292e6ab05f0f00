/*
 * Encodes and decodes standard Base64 into buffers sized by the caller. The encoder counts its
 * full output even when it does not fit, so an encode with outCapacity 0 reports the size to
 * allocate.
 */
#include "veskp2pbase64.h"

namespace {

const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int valueOf(unsigned char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

} // namespace

int base64Encode(char *out, int outCapacity, const unsigned char *in, int inLength, int lineLength)
{
    // The line length is rounded up to whole 4-character groups: 76 stays 76 and 10 becomes 12.
    const int group = lineLength > 0 ? (lineLength + 3) / 4 * 4 : 0;
    int produced = 0;
    int onLine = 0;
    auto put = [&](char c) {
        if (produced < outCapacity)
            out[produced] = c;
        ++produced;
    };
    // Each step takes up to three bytes; a group with only one or two bytes left gets '=' in place
    // of the missing characters.
    for (int i = 0; i < inLength; i += 3) {
        const int left = inLength - i;
        const unsigned value =
            unsigned(in[i]) << 16 | (left > 1 ? unsigned(in[i + 1]) << 8 : 0u) | (left > 2 ? unsigned(in[i + 2]) : 0u);
        put(alphabet[(value >> 18) & 63]);
        put(alphabet[(value >> 12) & 63]);
        put(left > 1 ? alphabet[(value >> 6) & 63] : '=');
        put(left > 2 ? alphabet[value & 63] : '=');
        onLine += 4;
        if (group > 0 && onLine >= group) {
            put('\n');
            onLine = 0;
        }
    }
    if (produced < outCapacity)
        out[produced] = '\0';
    // The +1 counts the NUL, so the return value is the buffer size the whole text needs.
    return produced + 1;
}

int base64Decode(const char *in, int inLength, unsigned char *out, int &outCapacity)
{
    const int capacity = outCapacity;
    int written = 0;
    unsigned value = 0;
    int held = 0;
    int i = 0;
    // Characters are gathered six bits at a time, and each full group of four yields three bytes.
    for (; i < inLength && written < capacity; ++i) {
        const unsigned char c = static_cast<unsigned char>(in[i]);
        if (c == 0)
            break;
        const int digit = valueOf(c);
        if (digit < 0)
            continue;
        value = value << 6 | unsigned(digit);
        if (++held == 4) {
            const unsigned char bytes[3] = {static_cast<unsigned char>(value >> 16),
                                            static_cast<unsigned char>(value >> 8), static_cast<unsigned char>(value)};
            for (int k = 0; k < 3 && written < capacity; ++k)
                out[written++] = bytes[k];
            value = 0;
            held = 0;
        }
    }
    // A last group of two or three characters gives one or two bytes.
    if (held >= 2) {
        // Moves the held digits to the top of the 24 bits. "QQ" holds 1040; shifting it left by 12
        // gives 0x410000 and the single byte 0x41. A lone leftover character gives no byte.
        value <<= 6 * (4 - held);
        const unsigned char bytes[2] = {static_cast<unsigned char>(value >> 16),
                                        static_cast<unsigned char>(value >> 8)};
        for (int k = 0; k < held - 1 && written < capacity; ++k)
            out[written++] = bytes[k];
    }
    outCapacity = written;
    return i;
}
