#pragma once

#include "vesk_gui_notification_export.h"

#include <QByteArray>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

// The settings of a notification theme file, "vesk.notify": an XML document whose bytes are
// Latin-1, each setting the text of an element found by a path below the root. What is
// missing or not a number takes the default; file names are relative to the theme folder.
//
// The file is outside input: one too large, too deeply nested or with a document type is
// refused as a whole (every setting takes its default) with an error text.
struct VESK_GUI_NOTIFICATION_EXPORT VeskNotifyTheme
{
    static constexpr qint64 MaxFileSize = 256 * 1024;
    static constexpr int MaxDepth = 16;

    QString background;
    // Top, bottom, left, right; missing parts are 0.
    int cutTop = 0;
    int cutBottom = 0;
    int cutLeft = 0;
    int cutRight = 0;
    QString closeIcon;
    QPoint closePosition;
    QString nextIcon;
    QPoint nextPosition;
    QString prevIcon;
    QPoint prevPosition;
    // Without it a pop-up is invisible: themes set it.
    double alpha = 0;
    QPoint iconPosition;
    // An invalid size means the icon picture's own.
    QSize iconSize;
    QPoint counterPosition;
    QString counterStyle;
    int trayOffset = 0;
    int maxLength = 200;
    QString titleStyle;
    QString textStyle;
    bool plainEmail = false;
    QRect titleRect = defaultTitleRect();
    QRect textRect = defaultTextRect();

    // The built-in theme's boxes, taken by a box with fewer than four numbers or no width.
    static QRect defaultTitleRect();
    static QRect defaultTextRect();

    // False with an error text when the document is refused or not well-formed; the
    // result then holds the defaults.
    static VeskNotifyTheme parse(const QByteArray &bytes, QString *error = nullptr);
    // The theme file of a theme folder (ending in "/"); the defaults when it cannot be read.
    static VeskNotifyTheme load(const QString &themeDir);
};
