// A theme's manifest "vesk_extension.xml", as downloaded extensions bring it.
#include "veskfuzz.h"

#include "vesksettingsmanager.h"
#include "vesksettingsmanager_p.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    vesk_fuzzInit();
    VeskSettingsManagerPrivate *settings = VeskSettingsManagerPrivate::getInstance();
    const QByteArray bytes = vesk_fuzzBytes(data, size);
    // The same bytes are fed twice, as Latin-1 (one character per byte) and as UTF-8, so both
    // readings of the manifest text are checked.
    settings->checkThemeVersion(QString::fromLatin1(bytes));
    settings->checkThemeVersion(QString::fromUtf8(bytes));
    return 0;
}
