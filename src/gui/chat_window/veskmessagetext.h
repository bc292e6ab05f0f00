#pragma once

#include "vesk_gui_chat_window_export.h"

#include <QHash>
#include <QRegExp>
#include <QString>
#include <QStringList>

#include <functional>

// The patterns that split message text into links, picture markers, emoticons and the
// characters HTML treats specially. Each is a case-insensitive, greedy QRegExp; where
// several alternatives match at one place, the one listed first wins.
namespace VeskMessageText {

// Robot links of the anti-spam service ("boorgard://save/...").
VESK_GUI_CHAT_WINDOW_EXPORT const QString &robotLinkPattern();
VESK_GUI_CHAT_WINDOW_EXPORT const QString &webPattern();
VESK_GUI_CHAT_WINDOW_EXPORT const QString &mailPattern();
VESK_GUI_CHAT_WINDOW_EXPORT const QString &imagePattern();

// The pattern of an emoticon set: links and markers first, then the texts of two or more
// characters, longest first and each literal (duplicates once), then the special characters.
VESK_GUI_CHAT_WINDOW_EXPORT QRegExp emoticonPattern(const QStringList &texts);
// The same without emoticons, for when they are off.
VESK_GUI_CHAT_WINDOW_EXPORT const QRegExp &plainPattern();

// What a picture marker ("image>path<image") may show: the picture's address for the
// path the marker holds, or an empty string when the marker is to stay text.
using ImageResolver = std::function<QString(const QString &path)>;

// Turns the plain text of a message into page HTML in one pass with `pattern`: every
// character HTML treats specially becomes an entity, web and mail addresses of the safe
// kinds become links, robot links action links, emoticon texts pictures from
// `emoticonsDir` (by `emoticonFiles`, lower-cased text to file) and markers pictures when
// `images` gives an address. Everything from the text that lands in an attribute is
// escaped. Takes any text; the fuzz target calls it directly.
VESK_GUI_CHAT_WINDOW_EXPORT QString parse(const QString &text, const QRegExp &pattern,
                                          const QHash<QString, QString> &emoticonFiles, const QString &emoticonsDir,
                                          const ImageResolver &images);

} // namespace VeskMessageText
