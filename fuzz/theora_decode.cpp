// The video decoder's input from a peer, as the fuzzer sees it.
#include "videofuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return VideoFuzz::theoraDecode(data, size);
}
