#pragma once

#include "vesk_application_export.h"

#include <QString>
#include <QStringList>

// What a start of the program hands to the running instance, composed from its command
// line: the absolute paths of the existing local files it names (paths or file: URLs),
// joined by ";"; without files the first other argument (a link); with neither, empty
// text. "-dir", "-veskserver" and "-veskport" and their values are options, not content.
struct VESK_APPLICATION_EXPORT VeskInstanceMessage
{
    QString text;
    // Set when the command line must not be passed on; text is then empty.
    QString error;

    // arguments: without the program's name; relative paths are taken from workingFolder.
    static VeskInstanceMessage compose(const QStringList &arguments, const QString &workingFolder);
};
