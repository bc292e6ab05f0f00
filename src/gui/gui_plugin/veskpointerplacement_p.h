#pragma once

#include "veskguiutils.h"

#include <QCursor>
#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QWidget>

// The usable area (without panels and docks) of the screen holding the point, else of the
// primary screen; null when there is no screen at all.
inline QRect vesk_screenAreaAt(const QPoint &point)
{
    QScreen *screen = QGuiApplication::screenAt(point);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

// The frame moved back inside the area where it sticks out; its top-left corner stays in
// the area when the frame is the larger. A null area leaves the frame where it is.
inline QRect vesk_keepInside(QRect frame, const QRect &area)
{
    if (area.isNull())
        return frame;
    if (frame.right() > area.right())
        frame.moveRight(area.right());
    if (frame.bottom() > area.bottom())
        frame.moveBottom(area.bottom());
    if (frame.left() < area.left())
        frame.moveLeft(area.left());
    if (frame.top() < area.top())
        frame.moveTop(area.top());
    return frame;
}

// Shows a small window, wide enough for its title, centred on the mouse pointer, moved back
// inside the usable area of the pointer's screen where the centre alone would put part of it
// (its frame too, once known) off the screen.
inline void vesk_showOnPointer(QWidget *window)
{
    window->adjustSize();
    window->resize(qMax(window->width(), VeskGuiUtils::titleWidth(window)), window->height());
    VeskGuiUtils::fitWhenShown(window);
    const QPoint pointer = QCursor::pos();
    const QRect frame(QPoint(pointer.x() - window->width() / 2, pointer.y() - window->height() / 2), window->size());
    window->move(vesk_keepInside(frame, vesk_screenAreaAt(pointer)).topLeft());
    window->show();
}
