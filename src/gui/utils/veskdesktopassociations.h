#pragma once

#include "vesk_gui_utils_export.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// The desktop's ties to the program, written for the current user the freedesktop.org way:
// the associations of plug-in files (".jvx") and extension packages (".jve") (a desktop
// entry that opens both kinds, the two MIME types by file name, and the user's default
// application for them), the start after logging in (an autostart entry), and the URL
// schemes the program handles (its scheme entry and the user's defaults for them). Every
// file is replaced whole or left as it was.
class VESK_GUI_UTILS_EXPORT VeskDesktopAssociations
{
public:
    VeskDesktopAssociations() = delete;

    // Writes "$XDG_DATA_HOME/applications/vesk-extensions.desktop",
    // "$XDG_DATA_HOME/mime/packages/vesk.xml" and the two defaults in
    // "$XDG_CONFIG_HOME/mimeapps.list", then has update-mime-database (when it is on PATH)
    // refresh "$XDG_DATA_HOME/mime" in the background. False, and logged, when a file
    // could not be written or the program path cannot be named in a desktop entry.
    static bool writeExtensionAssociations(const QString &programPath);

    // A new profile's share, for the current user: the file entry above and the scheme
    // entry (below) each written when missing, the scheme entry's Exec rewritten only when
    // it names another program, the MIME package when missing, and the three defaults
    // (the two file kinds, "x-scheme-handler/vesk") in mimeapps.list only where the user
    // has none. False, and logged, when something could not be written.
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

    // The text of a mimeapps.list without our entry among the handlers of each key of its
    // "[Default Applications]" section; a key left without handlers goes. Another program's
    // handler stays, and so does every other line.
    static QByteArray withoutDefault(const QByteArray &mimeapps, const QStringList &keys, const QString &handler);

    // "$XDG_CONFIG_HOME/autostart/vesknet.desktop": the program starts after logging in
    // exactly while it exists.
    static QString autostartPath();
    static bool autostartEnabled();
    // On writes the entry again with the program path given (so a moved program is
    // found); off removes it. False, and logged, when that failed.
    static bool setAutostart(bool on, const QString &programPath = QString());

    // Whether the text can name a URL scheme ("letter, then letters, digits, "+", "." or "-").
    static bool validScheme(const QString &scheme);
    // "$XDG_DATA_HOME/applications/vesk.desktop": the entry that opens the program's links.
    static QString schemeEntryPath();
    // Names the scheme in the scheme entry (made when missing, with the program path given)
    // and makes that entry the user's default for "x-scheme-handler/<scheme>". A scheme that
    // is not valid is refused and logged, and nothing is written.
    static bool addSchemeHandler(const QString &scheme, const QString &programPath = QString());
    // Takes the scheme out of the scheme entry and our entry out of the user's defaults for
    // it; another program's default stays.
    static bool removeSchemeHandler(const QString &scheme);

    static const char *const desktopFileName;
    static const char *const autostartFileName;
    static const char *const schemeEntryFileName;
    static const char *const extensionMimeType;
    static const char *const pluginMimeType;
};
