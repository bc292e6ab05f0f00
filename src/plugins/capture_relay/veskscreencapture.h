#pragma once

#include <QPixmap>
#include <QRect>

// The pixels of the desktop. Only the X11 platform lets a program read the screen: Wayland
// gives nothing and the offscreen platform has no screen to read.
class VeskScreenCapture
{
public:
    VeskScreenCapture() = delete;

    static bool isAvailable();
    // The whole virtual desktop, screen by screen, each at its place counted from the
    // desktop's own top-left; in device pixels, with the device pixel ratio set so it draws
    // at the desktop's logical size.
    static QPixmap grabDesktop();
    // The desktop's logical geometry.
    static QRect desktopGeometry();
    // The top-level window under the pointer, grabbed whole; the screen under it when the
    // pointer is over the bare desktop. Null when it cannot be read.
    static QPixmap grabWindowUnderPointer();
};
