// The incoming message text conversion and the Windows-1250 decoder on hostile bytes.
#include "veskgadutext.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    veskGaduPlainFromHtml(QString::fromUtf8(bytes));
    veskGaduPlainFromHtml(veskGaduFromWindows1250(bytes));
    return 0;
}
