// The older version's option files: the unscrambled body straight to the parser, and the
// whole file through one fixed keystream; the trees are walked as the importer walks them.
#include "veskfuzz.h"

#include "veskconstrange.h"
#include "veskoldoptions.h"

namespace {
int walk(const VeskXmlNode &node, int depth)
{
    if (node.isNull() || depth > 64)
        return 0;
    int count = node.getData().size() + node.getAttribute(QStringLiteral("name")).size();
    for (const VeskXmlNode &child : vesk_constRange(node.getChildNodes()))
        count += walk(child, depth + 1);
    return count;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    vesk_fuzzInit();
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    const VeskOldKeystream keystream {5, 7};
    volatile int sink = walk(vesk_parseOldOptions(bytes), 0);
    sink = sink + walk(vesk_readOldOptions(bytes, keystream), 0);
    sink = sink + int(vesk_readsOldOptions(bytes, keystream));
    sink = sink + vesk_unscrambleOldOptions(bytes, keystream).size();
    (void)sink;
    return 0;
}
