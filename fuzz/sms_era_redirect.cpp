// The address the Era SMS gateway redirects to: as text, and through the URL parser as the
// operator reads it from a reply; a code found is turned into its report.
#include "veskfuzz.h"
#include "vesksmsreplies.h"

#include <QUrl>

namespace {
void judge(const QString &target)
{
    int code = 0;
    QString text;
    if (vesk_smsEraResultCode(target, &code) && vesk_smsEraResult(code, &text) != (code == 0))
        __builtin_trap();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > (1 << 16))
        return 0;
    vesk_fuzzInit();
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));
    judge(text);
    judge(QUrl(text).toString(QUrl::FullyEncoded));
    return 0;
}
