/*
 * Builds the roster look from defaults and an INI-style "roster.conf", and writes one back. The
 * constructor takes its fonts from the application font and its colours from a default palette.
 * veskReadRosterStyleFile lays a file's values over those defaults key by key, keeping the default
 * and logging wherever a value cannot be read. veskReadRosterStyle chooses which theme's file to
 * read and writes the defaults out when the chosen file is missing. Fonts and colours are paired
 * with keys by position, so each key table must keep the order of the font fields and of the
 * ColorRole enum.
 */
#include "veskrosterstyle.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QPalette>
#include <QSettings>

Q_LOGGING_CATEGORY(lcVeskRosterStyle, "vesk.gui.rosterstyle")

namespace {

// Keys in the same order as the fonts fontOf returns: index 0 is the description font and index 3
// is the group description font.
const char *const fontKeys[] = {"description_font", "display_font", "group_font", "group_desc_font"};

// The font field at the same position as fontKeys[i]; the reader and the writer both go through
// it, so each key stays paired with its font.
QFont *fontOf(VeskRosterStyle &style, int i)
{
    QFont *fonts[] = {&style.descriptionFont, &style.displayFont, &style.groupFont, &style.groupDescriptionFont};
    return fonts[i];
}

const QString fileName = QStringLiteral("roster.conf");

} // namespace

VeskRosterStyle::VeskRosterStyle()
{
    const QFont font = QGuiApplication::font();
    descriptionFont = font;
    descriptionFont.setPointSize(8);
    displayFont = font;
    groupFont = font;
    groupFont.setWeight(75);
    groupDescriptionFont = font;

    const QPalette palette;
    const QColor activeText = palette.color(QPalette::Active, QPalette::Text);
    const QColor inactiveText = palette.color(QPalette::Inactive, QPalette::Text);
    const QColor activeDark = palette.color(QPalette::Active, QPalette::Dark);
    const QColor activeButton = palette.color(QPalette::Active, QPalette::Button);
    colors[OnlineDisplay] = colors[SelectedOnlineDisplay] = activeText;
    colors[OfflineDisplay] = colors[SelectedOfflineDisplay] = inactiveText;
    colors[Description] = colors[SelectedDescription] = activeDark;
    colors[Group] = colors[SelectedGroup] = activeText;
    colors[GroupDescription] = colors[SelectedGroupDescription] = activeDark;
    colors[Line] = colors[SelectedLine] = activeButton;
    colors[Selected] = QColor(QStringLiteral("#cbd5ea"));
    // An invalid colour, so the defaults have no background of their own; both readers overwrite
    // it with the background read before.
    colors[Background] = QColor();
    colors[Alternate] = palette.brush(QPalette::Current, QPalette::AlternateBase).color();
}

const char *VeskRosterStyle::colorKey(ColorRole role)
{
    // Indexed by ColorRole, so the entries must follow the enum's order exactly; the array is
    // sized by ColorCount.
    static const char *const keys[ColorCount] = {
        "online_display_font_color",
        "offline_display_font_color",
        "desc_font_color",
        "group_font_color",
        "group_desc_font_color",
        "line_color",
        "sel_online_display_font_color",
        "sel_offline_display_font_color",
        "sel_desc_font_color",
        "sel_group_font_color",
        "sel_group_desc_font_color",
        "sel_line_color",
        "selected_color",
        "background_color",
        "alternate_color",
    };
    return keys[role];
}

VeskRosterStyle veskReadRosterStyleFile(const QString &path, const QColor &previousBackground)
{
    VeskRosterStyle style;
    // The caller's previous background becomes the default, so a file without "background_color"
    // keeps it.
    style.colors[VeskRosterStyle::Background] = previousBackground;
    const QFileInfo info(path);
    if (!info.isFile())
        return style;
    // Checked before QSettings parses anything, so an oversized file gives the plain defaults.
    if (info.size() > VeskRosterStyle::maxFileSize) {
        qCWarning(lcVeskRosterStyle) << "roster style file too large, not read:" << path;
        return style;
    }
    QSettings file(path, QSettings::IniFormat);
    for (int i = 0; i < 4; ++i) {
        const QString text = file.value(QLatin1String(fontKeys[i])).toString();
        QFont font;
        // An absent or empty key keeps the default font.
        if (text.isEmpty())
            continue;
        if (font.fromString(text))
            *fontOf(style, i) = font;
        else
            qCWarning(lcVeskRosterStyle) << "unreadable font" << fontKeys[i] << "in" << path;
    }
    for (int i = 0; i < VeskRosterStyle::ColorCount; ++i) {
        const auto role = VeskRosterStyle::ColorRole(i);
        const QString key = QLatin1String(VeskRosterStyle::colorKey(role));
        if (role == VeskRosterStyle::Background) {
            // Present but unreadable means no background; absent keeps the one before.
            if (file.contains(key))
                style.colors[i] = QColor(file.value(key).toString());
            continue;
        }
        // A missing key falls back to the default's own name, which parses back to the same
        // colour, so only a present but unreadable value is logged.
        const QString name = file.value(key, style.colors[i].name()).toString();
        QColor color;
        color.setNamedColor(name);
        if (color.isValid())
            style.colors[i] = color;
        else
            qCWarning(lcVeskRosterStyle) << "unreadable colour" << key << "in" << path;
    }
    bool numeric = false;
    // Values outside the range are clamped: 1.7 becomes 1.0 and -0.2 becomes 0.0. Text that is not
    // a number keeps the default 0.5 and is logged.
    const float opacity = file.value(QStringLiteral("sel_opacity"), 0.5).toFloat(&numeric);
    if (numeric && opacity == opacity) // not NaN
        style.selectionOpacity = qBound(0.0f, opacity, 1.0f);
    else
        qCWarning(lcVeskRosterStyle) << "unreadable sel_opacity in" << path;
    // A malformed file still yields every value that was parsed; only the log line tells the two
    // cases apart.
    if (file.status() != QSettings::NoError)
        qCWarning(lcVeskRosterStyle) << "roster style file" << path << "is damaged; read what could be read";
    return style;
}

bool veskWriteRosterStyle(const VeskRosterStyle &style, const QString &path)
{
    QSettings file(path, QSettings::IniFormat);
    // A copy is needed because fontOf takes a non-const style.
    VeskRosterStyle copy = style;
    for (int i = 0; i < 4; ++i)
        file.setValue(QLatin1String(fontKeys[i]), fontOf(copy, i)->toString());
    for (int i = 0; i < VeskRosterStyle::ColorCount; ++i) {
        const auto role = VeskRosterStyle::ColorRole(i);
        // An invalid background is left out of the file, so reading it later keeps whatever
        // background came before instead of clearing it.
        if (role == VeskRosterStyle::Background && !style.colors[i].isValid())
            continue;
        file.setValue(QLatin1String(VeskRosterStyle::colorKey(role)), style.colors[i].name());
    }
    file.setValue(QStringLiteral("sel_opacity"), double(style.selectionOpacity));
    // sync writes to disk now, so status reports a failed write here rather than when the settings
    // object is destroyed.
    file.sync();
    if (file.status() != QSettings::NoError) {
        qCWarning(lcVeskRosterStyle) << "cannot write" << path;
        return false;
    }
    return true;
}

VeskRosterStyle veskReadRosterStyle(const QString &rosterThemeDir, const QString &mainThemeDir,
                                    const QColor &previousBackground)
{
    QString path;
    // The roster theme's file is used only when it exists. The main theme's path is taken even
    // when its file is missing, and it then becomes the place the defaults are written.
    if (!rosterThemeDir.isEmpty() && QFileInfo(rosterThemeDir + fileName).isFile())
        path = rosterThemeDir + fileName;
    else if (!mainThemeDir.isEmpty())
        path = mainThemeDir + fileName;
    // Without a theme folder (no profile yet) nothing is read or written.
    if (path.isEmpty()) {
        VeskRosterStyle style;
        style.colors[VeskRosterStyle::Background] = previousBackground;
        return style;
    }
    VeskRosterStyle style = veskReadRosterStyleFile(path, previousBackground);
    // Resource paths cannot be written, so the defaults are written only to a real folder whose
    // file is missing.
    if (!path.contains(QLatin1String(":/")) && !QFileInfo::exists(path))
        veskWriteRosterStyle(style, path);
    return style;
}
