#pragma once

#include "vesk_settings_export.h"

#include <QByteArray>
#include <QString>

// Values that the Windows client kept in the registry. Here they live in INI files under
// the XDG config folder: "HKEY_LOCAL_MACHINE\Software\NetPanel" is the file
// "NetPanel.ini" there, further key parts are groups inside it, and the value name is a
// key of that group. Empty when the file, the group or the value is missing, and for keys
// that would leave the config folder.
VESK_SETTINGS_EXPORT QByteArray vesk_registryValue(const QString &key, const QString &name);
