#pragma once

#include "vesk_gui_roster_export.h"

#include <QColor>
#include <QFont>
#include <QString>

// The roster theme's look: fonts, colours and the selection opacity of "roster.conf".
struct VESK_GUI_ROSTER_EXPORT VeskRosterStyle
{
    enum ColorRole {
        OnlineDisplay,
        OfflineDisplay,
        Description,
        Group,
        GroupDescription,
        Line,
        SelectedOnlineDisplay,
        SelectedOfflineDisplay,
        SelectedDescription,
        SelectedGroup,
        SelectedGroupDescription,
        SelectedLine,
        Selected,
        Background,
        Alternate,
        ColorCount
    };

    // The defaults: fonts from the application font, colours from the default palette.
    VeskRosterStyle();

    QFont descriptionFont;
    QFont displayFont;
    QFont groupFont;
    QFont groupDescriptionFont;
    QColor colors[ColorCount];
    float selectionOpacity = 0.5f;

    QColor color(ColorRole role) const { return colors[role]; }

    // The key of a colour in "roster.conf".
    static const char *colorKey(ColorRole role);
    // Files larger than this are not read.
    static const qint64 maxFileSize = 64 * 1024;
};

// The style of the roster theme: its "roster.conf", else the main theme's, over the
// defaults. What a file holds but cannot be read keeps the default, with a log line;
// "background_color" keeps the background read before when the file has none. When
// neither theme has the file, the defaults are written into the main theme's folder,
// unless that is a resource folder or empty.
VESK_GUI_ROSTER_EXPORT VeskRosterStyle veskReadRosterStyle(const QString &rosterThemeDir, const QString &mainThemeDir,
                                                           const QColor &previousBackground);
// The style read from one "roster.conf" file, over the defaults: the reader the above uses.
VESK_GUI_ROSTER_EXPORT VeskRosterStyle veskReadRosterStyleFile(const QString &path, const QColor &previousBackground);
// Writes the style as a "roster.conf"; false, and logged, when the file cannot be written.
VESK_GUI_ROSTER_EXPORT bool veskWriteRosterStyle(const VeskRosterStyle &style, const QString &path);
