// The Orange SMS gateway's XML answers: read into fields that an earlier answer filled,
// as the three steps of a sending do.
#include "veskfuzz.h"
#include "vesksmsreplies.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > (1 << 20))
        return 0;
    vesk_fuzzInit();
    VeskSMSOrangeFields fields;
    const QByteArray body = vesk_fuzzBytes(data, size);
    vesk_readSMSOrangeReply(body, fields);
    fields.code.clear();
    vesk_readSMSOrangeReply(body, fields);
    if (fields.maxLength < 1 || fields.maxLength > veskSMSOrangeLongestText)
        __builtin_trap();
    return 0;
}
