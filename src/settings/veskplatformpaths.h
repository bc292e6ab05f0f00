#pragma once

#include <QString>

// The user's application-data folder: $APPDATA when set, else the generic data location
// of the desktop. Empty when neither is known.
QString vesk_applicationDataFolder();

// The program that opens links and mail addresses with the desktop's default handler:
// the path of xdg-open when it is on PATH, else empty.
QString vesk_defaultOpener();
