#pragma once

#include "vesk_gui_chat_window_export.h"

#include <QRegExp>
#include <QString>
#include <QStringList>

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

} // namespace VeskMessageText
