#pragma once

#include "vesk_gui_chat_window_export.h"

#include <QHash>
#include <QString>

class QUrl;

// Text helpers of the chat view: everything that turns outside text into page HTML or
// decides what a click on the page may open.

// & < > " and ' as entities, so the text stays text inside an element or a quoted attribute.
VESK_GUI_CHAT_WINDOW_EXPORT QString vesk_chatEscape(const QString &text);

// Replaces every "$$NAME$$" token whose name is a key of `values` in one pass: a value put
// in is never scanned again, so a name holding "$$MESSAGE$$" stays as it is. Unknown tokens
// stay literal.
VESK_GUI_CHAT_WINDOW_EXPORT QString vesk_fillPlaceholders(const QString &text, const QHash<QString, QString> &values);

// The only links a click in the chat view hands to the desktop: http, https, ftp, mailto,
// and the robot links ("boorgard"), which the main protocol answers in-process.
VESK_GUI_CHAT_WINDOW_EXPORT bool vesk_chatLinkAllowed(const QUrl &url);

// The address form of a picture path: a resource ":" path becomes "qrc:", an absolute
// local path a "file:" URL; "qrc:" and "file:///" addresses stay. Not escaped.
VESK_GUI_CHAT_WINDOW_EXPORT QString vesk_chatFileAddress(const QString &path);
// The same, with the main theme's default avatar for an empty path.
VESK_GUI_CHAT_WINDOW_EXPORT QString vesk_chatAvatarAddress(const QString &path);

// What "$$THEME_PATH$$" of a chat style becomes: a resource folder (":/...") a "qrc:"
// address, any other folder a file URL ending in "/".
VESK_GUI_CHAT_WINDOW_EXPORT QString vesk_chatThemeAddress(const QString &dir);
