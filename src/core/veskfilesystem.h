#pragma once

#include "vesk_core_export.h"

#include <QString>

// Deletes the folder and everything in it. A symbolic link inside is removed as a link:
// what it points to is never touched. Failures are ignored; what cannot go stays.
VESK_CORE_EXPORT void removeDir(const QString &path);

VESK_CORE_EXPORT void vesk_sleep(unsigned long milliseconds);
