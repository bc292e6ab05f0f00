// The avatar editor's "Recents.plist".
#include "veskfuzz.h"

#include "veskavatareditwidget.h"

#include <QBuffer>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    vesk_fuzzInit();
    QByteArray bytes = vesk_fuzzBytes(data, size);
    QBuffer buffer(&bytes);
    // The buffer reads bytes in place, so bytes must outlive it. parseRecentList reads the fuzzed
    // plist through it, and its result is unused.
    buffer.open(QIODevice::ReadOnly);
    VeskAvatarEditWidget::parseRecentList(&buffer);
    return 0;
}
