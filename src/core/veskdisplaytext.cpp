/*
 * Builds what a view shows of an overlong message: the cut text through leftWhole, plus the
 * translated notice and copy-link label that go with it.
 */
#include "veskdisplaytext.h"

#include "veskformat.h"

#include <QCoreApplication>

QString VeskDisplayText::bounded(const QString &text, int limit)
{
    return isShortened(text, limit) ? leftWhole(text, limit) : text;
}

QString VeskDisplayText::shortenedNotice(const QString &text, int limit)
{
    // %L1 and %L2 are locale-formatted counts: a 20000-unit text at the default limit reports
    // 16384 of 20000, or 16383 when the cut falls inside a surrogate pair.
    return QCoreApplication::translate("translation",
                                       "This message is too long to show whole: the first %L1 of its %L2 characters "
                                       "are shown.",
                                       "below a shortened message in the chat and history views")
        .arg(bounded(text, limit).size())
        .arg(text.size());
}

QString VeskDisplayText::copyWholeLabel()
{
    return QCoreApplication::translate("translation", "Copy the whole message",
                                       "link below a shortened message in the chat and history views");
}
