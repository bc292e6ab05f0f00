// The plain reader of serialised documents against QXmlStreamReader: whatever the plain
// reader takes, QXmlStreamReader must read without error into the same element tree. The
// first byte chooses how many levels below the root are kept.
#include "veskfuzz.h"

#include "veskxmlelement.h"

#include <QXmlStreamReader>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    vesk_fuzzInit();
    if (size == 0)
        return 0;
    const int levels = data[0] % 8;
    const QByteArray xml = vesk_fuzzBytes(data + 1, size - 1);

    VeskXmlElement plain;
    if (!plain.readPlain(xml, levels)) {
        if (!plain.isNull() || !plain.getChildNodes().empty())
            std::abort();
        return 0;
    }
    QXmlStreamReader reader(xml);
    reader.setNamespaceProcessing(false);
    if (!reader.readNextStartElement())
        std::abort();
    VeskXmlElement streamed;
    streamed.read(reader, levels);
    while (!reader.atEnd())
        reader.readNext();
    if (reader.hasError() || streamed != plain)
        std::abort();
    return 0;
}
