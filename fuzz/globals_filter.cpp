// The crash report's copy of the globals file: damaged INI text through the filter. What
// comes out is read back on its own terms: every line a section or an entry, no entry or
// section that names a secret, no scrambled password.
#include "veskfuzz.h"

#include "veskconstrange.h"
#include "veskglobalsfilter.h"

#include <QList>

#include <cstdlib>

namespace {

bool namesSecret(const QByteArray &key)
{
    const QByteArray name = QByteArray::fromPercentEncoding(key).toLower();
    for (const char *word : {"pass", "token", "secret", "sid", "cookie"}) {
        if (name.contains(word))
            return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    vesk_fuzzInit();
    const QByteArray filtered = vesk_filterGlobals(vesk_fuzzBytes(data, size), "/home/fuzz");
    if (filtered.contains("@ByteArray("))
        abort();
    bool secretSection = false;
    bool continuation = false;
    for (const QByteArray &line : vesk_constRange(filtered.split('\n'))) {
        // A line that ends in an odd number of backslashes goes on in the next one.
        const bool continued = continuation;
        const QByteArray text = line.endsWith('\r') ? line.left(line.size() - 1) : line;
        int backslashes = 0;
        for (int i = text.size() - 1; i >= 0 && text.at(i) == '\\'; --i)
            ++backslashes;
        continuation = backslashes % 2 == 1;
        if (continued || text.isEmpty())
            continue;
        if (text.startsWith('[') && text.endsWith(']')) {
            secretSection = namesSecret(text.mid(1, text.size() - 2));
            if (secretSection)
                abort();
            continue;
        }
        const int equals = text.indexOf('=');
        if (equals <= 0 || secretSection || namesSecret(text.left(equals)))
            abort();
    }
    return 0;
}
