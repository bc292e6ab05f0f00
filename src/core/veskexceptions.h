#pragma once

#include "vesk_core_export.h"

#include <QString>

#include <stdexcept>

// Builders of the error objects that misused shared types throw. Each text is
// "<place>: <translated message>"; the caller throws the object itself.
VESK_CORE_EXPORT std::runtime_error vesk_oom(const QString &place);
VESK_CORE_EXPORT std::runtime_error vesk_conversion(const QString &place, const QString &from, const QString &to);
VESK_CORE_EXPORT std::runtime_error vesk_unsupported(const QString &place, const QString &type);
VESK_CORE_EXPORT std::runtime_error vesk_invalid_value(const QString &place, int argument, const QString &value);
