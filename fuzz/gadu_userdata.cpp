// The server's user-data packet (birthdays) and the compressed copy of the contact list on
// hostile bytes.
#include "veskconstrange.h"
#include "veskgaduuserdata.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    for (const VeskGaduUserAttribute &attribute : vesk_constRange(veskGaduUserData(bytes)))
        veskGaduBirthday(attribute.value);
    inflateBytes(bytes);
    return 0;
}
