// The blocker's list file as its plug-in reads it at load, and the file it writes back from
// what it read: that file must read back to the same lists, or the next start loses them.
#include "veskfuzz.h"

#include "veskblockerlists.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    vesk_fuzzInit();
    VeskBlockerLists lists;
    if (!lists.read(vesk_fuzzBytes(data, size)))
        return 0;
    VeskBlockerLists again;
    if (!again.read(lists.write()))
        __builtin_trap();
    for (int list = 0; list < VeskBlockerLists::Count; ++list) {
        if (!(again.entries(list) == lists.entries(list)))
            __builtin_trap();
    }
    return 0;
}
