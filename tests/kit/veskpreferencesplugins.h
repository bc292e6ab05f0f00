#pragma once

#include <QString>

// Checks (on) or unchecks the plug-in of that friendly name in the Preferences' plug-in list,
// as the user does, and waits until its item takes clicks again. False when the list has no
// such item or the plug-in did not end loaded, or unloaded, as asked. The Preferences window
// stays made; the caller deletes VeskSettingsManagerWindow::instance when done.
bool vesk_switchPluginInPreferences(const QString &friendlyName, bool on);
