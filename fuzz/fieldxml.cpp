// The field XML form read back into templates of every kind, as stored plug-in and account
// fields are.
#include "veskfuzz.h"
#include "veskfuzzfields.h"

#include "veskfield.h"
#include "veskxmlnode.h"


namespace {
// The stored kinds and the two kinds that only show something.
QList<VeskField> templates()
{
    return vesk_fuzzStoredFieldTemplates() << VeskField::label("Label", "label") << VeskField::image("image", "old");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    vesk_fuzzInit();
    static const QList<VeskField> fields = templates();
    VeskXmlNode node;
    node.setContent(vesk_fuzzBytes(data, size));
    const QList<VeskField> read = VeskField::fromXml(fields, node);
    // What was read writes out again.
    VeskField::toXml(read).toByteArray(-1);
    return 0;
}
