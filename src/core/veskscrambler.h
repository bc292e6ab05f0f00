#pragma once

#include "vesk_core_export.h"

#include <QByteArray>

// Scrambles stored passwords in place; the same call unscrambles them again.
// This is obfuscation against casual reading of the settings files, not encryption:
// anyone with this code can undo it.
VESK_CORE_EXPORT void codeData(QByteArray &data);
