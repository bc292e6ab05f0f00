#include "veskscrambler.h"

namespace {
// A one-byte linear congruential keystream; the constants are part of the stored format.
constexpr quint8 seed = 0xA7;
constexpr quint8 multiplier = 0xC5;
constexpr quint8 increment = 0x3B;
} // namespace

void codeData(QByteArray &data)
{
    quint8 state = seed;
    char *bytes = data.data();
    for (int i = 0, n = data.size(); i < n; ++i) {
        state = static_cast<quint8>(state * multiplier + increment);
        bytes[i] = static_cast<char>(static_cast<quint8>(bytes[i]) ^ state);
    }
}
