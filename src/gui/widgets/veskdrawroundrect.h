#pragma once

#include "vesk_gui_widgets_export.h"

class QPainter;
class QRect;

// Draws a rectangle with rounded corners through the painter's pen and brush. The radii
// are pixels, each at most half the rectangle's size in its direction.
VESK_GUI_WIDGETS_EXPORT void drawRoundRect(QPainter *painter, const QRect &rect, int xRadius, int yRadius);
