#pragma once

#include "vesk_core_export.h"

#include <QString>

// How much of one message a view shows. A message may be megabytes long (a pasted file, a
// peer's flood): the wire and the archive keep it whole, while the views (the chat window,
// the history window, pop-ups) format and lay out only its start and say that the rest is
// left out, so that showing it costs no more than showing a long ordinary message.
class VESK_CORE_EXPORT VeskDisplayText
{
public:
    VeskDisplayText() = delete;

    // The most of one message a conversation view formats, in UTF-16 units.
    static constexpr int ViewLimit = 16384;

    // Whether the view leaves part of the text out.
    static bool isShortened(const QString &text, int limit = ViewLimit) { return text.size() > limit; }
    // The text, or its first `limit` units when it is longer (one fewer where the cut would
    // split a surrogate pair).
    static QString bounded(const QString &text, int limit = ViewLimit);
    // The translated line a view shows below a shortened text: how much of it is shown.
    static QString shortenedNotice(const QString &text, int limit = ViewLimit);
    // The translated text of the link or action that copies the whole message.
    static QString copyWholeLabel();
};
