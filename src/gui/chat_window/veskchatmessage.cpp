/*
 * Keeps one chat line's text, time, style flags, sender, formats and parse flag as public fields,
 * with member-wise copy, assignment and destruction.
 */
#include "veskchatmessage.h"

VeskChatMessage::VeskChatMessage(const QString &text, const QDateTime &time, int style, const QString &sender,
                                 const QList<VeskTextFormat> &formats, bool parse)
    : text(text)
    , time(time)
    , style(style)
    , sender(sender)
    , formats(formats)
    , parse(parse)
{ }

VeskChatMessage::VeskChatMessage(const VeskChatMessage &other) = default;
VeskChatMessage &VeskChatMessage::operator=(const VeskChatMessage &other) = default;
VeskChatMessage::~VeskChatMessage() = default;
