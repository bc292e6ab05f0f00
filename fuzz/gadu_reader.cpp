// The Gadu-Gadu packet reader on hostile bytes. The first byte chooses the piece size the
// rest is fed in (0: all at once), so that framing across reads is exercised too.
#include "veskgadunullhandler.h"
#include "veskgadupacketreader.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const int piece = data[0];
    const char *bytes = reinterpret_cast<const char *>(data + 1);
    const int length = int(size - 1);
    VeskGaduNullHandler handler;
    VeskGaduPacketReader reader(&handler);
    if (piece == 0) {
        reader.feed(bytes, length);
        return 0;
    }
    for (int pos = 0; pos < length; pos += piece)
        reader.feed(bytes + pos, qMin(piece, length - pos));
    return 0;
}
