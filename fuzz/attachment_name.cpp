// The file name an attachment's "Content-Disposition" header offers: whatever the header,
// one non-empty name that stays inside its folder.
#include "veskattachmentname.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray header(reinterpret_cast<const char *>(data), int(size));
    const QString name = VeskAttachmentName::fromContentDisposition(header);
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')) || name.contains(QLatin1Char('/'))
        || name.contains(QLatin1Char('\\')))
        __builtin_trap();
    for (const QChar c : name) {
        if (c.category() == QChar::Other_Control)
            __builtin_trap();
    }
    return 0;
}
