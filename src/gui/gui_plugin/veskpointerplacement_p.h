#pragma once

#include <QCursor>
#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QWidget>

// Shows a small window centred on the mouse pointer, moved back inside the usable area of
// the pointer's screen where the centre alone would put part of it off the screen.
inline void vesk_showOnPointer(QWidget *window)
{
    window->adjustSize();
    const QPoint pointer = QCursor::pos();
    QRect frame(QPoint(pointer.x() - window->width() / 2, pointer.y() - window->height() / 2), window->size());
    QScreen *screen = QGuiApplication::screenAt(pointer);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        const QRect area = screen->availableGeometry();
        if (frame.right() > area.right())
            frame.moveRight(area.right());
        if (frame.bottom() > area.bottom())
            frame.moveBottom(area.bottom());
        if (frame.left() < area.left())
            frame.moveLeft(area.left());
        if (frame.top() < area.top())
            frame.moveTop(area.top());
    }
    window->move(frame.topLeft());
    window->show();
}
