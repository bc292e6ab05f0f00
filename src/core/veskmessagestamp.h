#pragma once

#include "vesk_core_export.h"

#include <QDateTime>
#include <QString>

// A message's time stamp "ddMMyyyyHHmmss", which is UTC, as a UTC time; a null time when the
// stamp is empty or malformed.
VESK_CORE_EXPORT QDateTime messageStampTime(const QString &stamp);
