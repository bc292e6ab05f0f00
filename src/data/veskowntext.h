#pragma once

#include "vesk_data_export.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

class VeskArg;
class VeskField;
class VeskService;

// Copies whose characters live on the heap. A text made with QStringLiteral points into the
// read-only data of the library that made it; whatever keeps texts longer than a plug-in
// library stays loaded keeps copies of its own. A null text stays null.
VESK_DATA_EXPORT QString vesk_ownText(const QString &text);
VESK_DATA_EXPORT QStringList vesk_ownTexts(const QStringList &texts);
// The value with its texts (a text or a list of texts) copied; other values as they are.
VESK_DATA_EXPORT QVariant vesk_ownValue(const QVariant &value);
// Deep copies of fields (VeskField::deepCopy), sharing no text with where they came from.
VESK_DATA_EXPORT QList<VeskField> vesk_ownFields(const QList<VeskField> &fields);
// The service with its texts copied; its action stays the plug-in's.
VESK_DATA_EXPORT VeskService vesk_ownService(const VeskService &service);
// The argument with every text it carries copied, nested lists and fields included. What only
// points elsewhere (plug-ins, actions, buddies, XML nodes) stays shared.
VESK_DATA_EXPORT VeskArg vesk_ownArg(const VeskArg &arg);
VESK_DATA_EXPORT QList<VeskArg> vesk_ownArgs(const QList<VeskArg> &args);
// Keys copied as well.
VESK_DATA_EXPORT QHash<QString, VeskArg> vesk_ownArgs(const QHash<QString, VeskArg> &args);
