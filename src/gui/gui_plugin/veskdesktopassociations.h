#pragma once

#include "vesk_gui_plugin_export.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// The desktop's associations of plug-in files (".jvx") and extension packages (".jve") with
// the program, written for the current user the freedesktop.org way: a desktop entry that
// opens both kinds, the two MIME types by file name, and the user's default application for
// them. Every file is replaced whole or left as it was.
class VESK_GUI_PLUGIN_EXPORT VeskDesktopAssociations
{
public:
    VeskDesktopAssociations() = delete;

    // Writes "$XDG_DATA_HOME/applications/vesk-extensions.desktop",
    // "$XDG_DATA_HOME/mime/packages/vesk.xml" and the two defaults in
    // "$XDG_CONFIG_HOME/mimeapps.list", then has update-mime-database (when it is on PATH)
    // refresh "$XDG_DATA_HOME/mime" in the background. False, and logged, when a file
    // could not be written or the program path cannot be named in a desktop entry.
    static bool writeExtensionAssociations(const QString &programPath);

    // A new profile's share, for the current user: the file entry above and the entry of
    // "vesk:" links ("vesk-scheme.desktop", x-scheme-handler/vesk) each written when
    // missing, the link entry's Exec rewritten only when it names another program, the MIME
    // package when missing, and the three defaults in mimeapps.list only where the user has
    // none. False, and logged, when something could not be written.
    static bool writeProfileAssociations(const QString &programPath);

    // The program path as one argument of a desktop entry's Exec key: quoted, with the
    // characters special inside quotes, "%" and the backslash escaped as the entry format
    // asks. Empty for a path holding control characters, which no entry can carry.
    static QString execArgument(const QString &programPath);

    // The text of a mimeapps.list with each key of defaults set in its "[Default
    // Applications]" section (made when missing); every other line stays as it was.
    // With keepExisting set, a key the section already has keeps its value.
    static QByteArray withDefaults(const QByteArray &mimeapps, const QList<QPair<QString, QString>> &defaults,
                                   bool keepExisting = false);

    static const char *const desktopFileName;
    static const char *const extensionMimeType;
    static const char *const pluginMimeType;
    static const char *const schemeFileName;
    static const char *const schemeMimeType;
};
