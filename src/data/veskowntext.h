#pragma once

#include "vesk_data_export.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

class VeskField;

// Copies whose characters live on the heap. A text made with QStringLiteral points into the
// read-only data of the library that made it; whatever keeps texts longer than a plug-in
// library stays loaded keeps copies of its own. A null text stays null.
VESK_DATA_EXPORT QString vesk_ownText(const QString &text);
VESK_DATA_EXPORT QStringList vesk_ownTexts(const QStringList &texts);
// The value with its texts (a text or a list of texts) copied; other values as they are.
VESK_DATA_EXPORT QVariant vesk_ownValue(const QVariant &value);
// Deep copies of fields (VeskField::deepCopy), sharing no text with where they came from.
VESK_DATA_EXPORT QList<VeskField> vesk_ownFields(const QList<VeskField> &fields);
