/*
 * Draws a rectangle with rounded corners as one closed painter path, with the painter's current
 * pen and brush. The radii are clamped to half the width and height, so opposite corners never
 * overlap: a 100×40 rect with radii 30 and 30 uses 30 and 20.
 */
#include "veskdrawroundrect.h"

#include <QPainter>
#include <QPainterPath>
#include <QRect>

void drawRoundRect(QPainter *painter, const QRect &rect, int xRadius, int yRadius)
{
    const int rx = qMin(xRadius, rect.width() / 2);
    const int ry = qMin(yRadius, rect.height() / 2);
    const qreal left = rect.left();
    const qreal top = rect.top();
    // right() and bottom() are the last pixel inside, so the path runs on the rect's inner edge:
    // for QRect(0, 0, 10, 10) right is 9.
    const qreal right = rect.right();
    const qreal bottom = rect.bottom();
    // Width and height of each corner's ellipse box; with zero radii the arcs are empty and the
    // path is a plain rectangle.
    const qreal w = 2 * rx;
    const qreal h = 2 * ry;

    // Clockwise in screen terms, starting at the top edge just right of the top-left corner.
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    path.moveTo(left + rx, top);
    path.lineTo(right - rx, top);
    // A negative sweep runs clockwise on screen, here from the ellipse's top at 90 degrees to its
    // right side at 0.
    path.arcTo(right - w, top, w, h, 90, -90);
    path.lineTo(right, bottom - ry);
    path.arcTo(right - w, bottom - h, w, h, 0, -90);
    path.lineTo(left + rx, bottom);
    path.arcTo(left, bottom - h, w, h, 270, -90);
    path.lineTo(left, top + ry);
    path.arcTo(left, top, w, h, 180, -90);
    path.closeSubpath();
    painter->drawPath(path);
}
