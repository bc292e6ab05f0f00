#pragma once

#include <QString>

// A single line of remote text (a sender's name) as shown in a hint: without control and
// bidirectional formatting characters, line breaks turned into spaces, and elided.
// Kept behind this one call so that it can follow the shared helper for such text.
QString vesk_notifySingleLine(const QString &text);
