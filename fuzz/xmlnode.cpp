// VeskXmlNode::setContent on text from outside, encoded and as text, and a walk over what
// it gives.
#include "veskfuzz.h"

#include "veskconstrange.h"
#include "veskxmlnode.h"

namespace {
void walk(const VeskXmlNode &node, int depth)
{
    // The depth limit of 300 keeps a deeply nested document from exhausting the stack in this
    // recursion.
    if (node.isNull() || depth > 300)
        return;
    // The results are discarded: each accessor is called only to run it on parsed input.
    node.name();
    node.namespaceUri();
    node.getData();
    node.getAttribute(QStringLiteral("id"));
    node.getChild(QStringLiteral("a//b"));
    for (const VeskXmlNode &child : vesk_constRange(node.getChildNodes()))
        walk(child, depth + 1);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    vesk_fuzzInit();
    const QByteArray bytes = vesk_fuzzBytes(data, size);
    VeskXmlNode encoded;
    encoded.setContent(bytes);
    walk(encoded, 0);
    encoded.toByteArray(-1);

    VeskXmlLimits limits;
    // The first parse uses the default limits; this second parse of the same bytes as text uses a
    // 4096 cap on size.
    limits.maxSize = 4096;
    VeskXmlNode text;
    text.setContent(QString::fromUtf8(bytes), limits);
    walk(text, 0);
    text.toString(4);
    return 0;
}
