#pragma once

#include <QString>
#include <QStringList>

// Whether the text's characters lie in a mapped plug-in library (a ".jvx"): a literal of the
// plug-in's code, which goes when the library unloads.
bool vesk_textInPluginLibrary(const QString &text);

// What the profile's state keeps of the plug-ins' texts past their calls, "<place>: <text>" for
// each text of a plug-in library: the roster's tables and every item they reach (names, ids,
// attributes with their keys, fields, tags, descriptions) and the accounts' protocol names.
// Empty when everything kept is a copy of its own.
QStringList vesk_keptPluginTexts();

// Runs vesk_keptPluginTexts before every plug-in library's release, while the library is still
// mapped and ahead of the hook already set, and hands what it finds to the report.
void vesk_checkKeptTextsAtRelease(void (*report)(const QStringList &kept));
