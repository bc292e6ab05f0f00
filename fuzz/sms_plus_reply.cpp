// The Plus SMS gateway's answer to a sending, judged as the operator judges it.
#include "veskfuzz.h"
#include "vesksmsreplies.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > (1 << 20))
        return 0;
    const QByteArray body = vesk_fuzzBytes(data, size);
    const VeskSMSPlusOutcome outcome = vesk_smsPlusOutcome(body);
    // Nothing without "OK" in it passes for a success.
    if (outcome == VeskSMSPlusOutcome::Sent && !body.contains("OK"))
        __builtin_trap();
    return 0;
}
