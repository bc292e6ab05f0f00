#pragma once

#include "vesk_update_query_export.h"

#include <QByteArray>
#include <QList>
#include <QString>

// What the main program answers to "-updatequery": the update request for the updater,
// naming the application and every plug-in the standard loader's scan accepts.
struct VeskUpdateComponent
{
    QString project;
    QString name;
    QString type;
    QString version;
};

// "<s><update>", one "<component .../>" per component, "</update></s>". Project, name and
// type are written only when not empty, the version always; values have &, <, ' and " as
// entities. The text is Latin-1, as the updater reads it: other characters are written as
// character references.
VESK_UPDATE_QUERY_EXPORT QByteArray vesk_updateRequest(const QList<VeskUpdateComponent> &components);

// The application ("vesk", "vesk7", "app", the client's version) and the plug-ins the
// standard loader's scan accepts ("plugin", their names and versions), sorted by name.
// Needs an application object.
VESK_UPDATE_QUERY_EXPORT QList<VeskUpdateComponent> vesk_installedComponents();

// Whether the command line asks for the update query.
VESK_UPDATE_QUERY_EXPORT bool vesk_isUpdateQuery(int argc, char *argv[]);

// Answers the update query on standard output and returns the exit code. It makes only a
// console application object: no window opens and no profile is read or written.
VESK_UPDATE_QUERY_EXPORT int vesk_runUpdateQuery(int argc, char *argv[]);
