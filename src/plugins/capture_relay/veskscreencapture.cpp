/*
 * Reads desktop pixels through QScreen. It paints every screen of the virtual desktop into one
 * picture, or grabs the top-level window under the pointer that the X11 window picker names.
 * Capture is offered only on the xcb platform with a primary screen.
 */
#include "veskscreencapture.h"

#include "veskconstrange.h"
#include "veskx11windowpicker.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

bool VeskScreenCapture::isAvailable()
{
    return QGuiApplication::platformName() == QLatin1String("xcb") && QGuiApplication::primaryScreen();
}

QRect VeskScreenCapture::desktopGeometry()
{
    QScreen *primary = QGuiApplication::primaryScreen();
    // An empty rectangle when there is no screen.
    return primary ? primary->virtualGeometry() : QRect();
}

QPixmap VeskScreenCapture::grabDesktop()
{
    QScreen *primary = QGuiApplication::primaryScreen();
    if (!primary)
        return QPixmap();
    const QRect desktop = primary->virtualGeometry();
    const qreal ratio = primary->devicePixelRatio();
    // The canvas is in device pixels at the primary screen's ratio.
    QPixmap whole(desktop.size() * ratio);
    // Black shows where no screen lies, or where a screen's grab failed.
    whole.fill(Qt::black);
    QPainter painter(&whole);
    for (QScreen *screen : vesk_constRange(primary->virtualSiblings())) {
        const QRect place = screen->geometry();
        QPixmap shot = screen->grabWindow(0, place.x(), place.y(), place.width(), place.height());
        if (shot.isNull())
            continue;
        // Offset from the desktop's top-left: with the desktop starting at (-1920,0), a screen at
        // (0,0) lands at x 1920 × ratio.
        const QRect target(QPoint(place.topLeft() - desktop.topLeft()) * ratio, place.size() * ratio);
        shot.setDevicePixelRatio(1);
        painter.drawPixmap(target, shot);
    }
    painter.end();
    // The ratio is set only after painting, because drawing used device-pixel coordinates. Now the
    // picture draws at the desktop's logical size.
    whole.setDevicePixelRatio(ratio);
    return whole;
}

QPixmap VeskScreenCapture::grabWindowUnderPointer()
{
    WId window = 0;
    if (!VeskX11WindowPicker::topLevelUnderPointer(&window))
        return QPixmap();
    QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return QPixmap();
    // A window id of 0 means the pointer is over the bare desktop, so the whole screen under it is
    // taken.
    if (!window) {
        const QRect place = screen->geometry();
        return screen->grabWindow(0, place.x(), place.y(), place.width(), place.height());
    }
    return screen->grabWindow(window);
}
