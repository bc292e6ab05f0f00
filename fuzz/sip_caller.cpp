// The softphone's text rules on what a SIP peer sends: the caller's user part cut from the
// remote address, and a registrar's reason phrase escaped for the error box.
#include "parlavoxsiptext.h"
#include "veskfuzz.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    vesk_fuzzInit();
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));
    const QString caller = parlavoxCallerNumber(text);
    // The cut is a part of the address: never longer than it.
    if (caller.size() > text.size())
        __builtin_trap();
    const QString escaped = parlavoxReasonHtml(text);
    if (escaped.contains(QLatin1Char('<')) || escaped.contains(QLatin1Char('>')))
        __builtin_trap();
    // The same rules the engine applies to a number and credentials.
    parlavoxIsDialable(caller);
    if (parlavoxCutUtf8(text, 128).size() > 128)
        __builtin_trap();
    return 0;
}
