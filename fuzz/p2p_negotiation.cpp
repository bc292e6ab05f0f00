// A negotiation stanza from the home network: XML text to an element, the envelope, and the
// reader with encryption in clear both refused and allowed; what reads back is written again.
#include "veskfuzz.h"

#include "veskp2pnegotiation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    vesk_fuzzInit();
    VeskXmlLimits limits;
    limits.maxSize = 8192;
    VeskXmlNode node;
    if (!node.setContent(vesk_fuzzBytes(data, size), limits))
        return 0;
    const VeskXmlNode inner = vesk_p2pQueryElement(node);
    for (const VeskXmlNode &element : {node, inner}) {
        for (bool allow : {false, true}) {
            VeskP2PStanza stanza;
            QString error;
            if (vesk_p2pReadElement(element, allow, stanza, &error))
                vesk_p2pWriteElement(stanza).toString();
        }
    }
    return 0;
}
