#pragma once

#include "vesk_core_export.h"

#include <QString>

// "1023B", "5KB": whole units, no space; a unit is taken only above 1024 of the smaller one.
VESK_CORE_EXPORT QString formatSize(quint64 size);

// "1h2m3s": hours and minutes only when positive, seconds whenever not negative.
VESK_CORE_EXPORT QString formatTime(long seconds);

// Bits 16-23, 8-15 and 0-7 as "a.b.c".
VESK_CORE_EXPORT QString versionToString(int version);

// The client's own four-part version.
VESK_CORE_EXPORT QString versionString();

// The text between the first and the last marker, without line breaks and trimmed;
// with one marker, everything behind it.
VESK_CORE_EXPORT QString cutSection(const QString &text, const QString &marker);

// At most `count` UTF-16 units of the text from its start (none for a count below 1),
// one fewer where the cut would split a surrogate pair.
VESK_CORE_EXPORT QString leftWhole(const QString &text, int count);

// A name or id from outside as one line of plain text: control characters and line or
// paragraph separators become U+FFFD (the reader sees that something stood there), format
// characters (bidirectional embeddings, overrides and isolates, zero-width marks) go.
VESK_CORE_EXPORT QString singleLineText(const QString &text);

// The value of one hexadecimal digit ("0"-"9", "a"-"f", "A"-"F"); -1 for anything else.
VESK_CORE_EXPORT int hexDigitValue(uint c);
