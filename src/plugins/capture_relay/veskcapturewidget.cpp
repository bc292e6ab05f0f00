/*
 * Freezes the desktop into a picture when built, then after a short delay shows itself frameless
 * and on top over the whole desktop and takes the mouse and keyboard. The user drags a rectangle
 * over the frozen picture. A left release cuts that part out in device pixels and gives it, with
 * the origin, to the plug-in's editor. A right press, Escape or a release without a rectangle
 * closes the widget with no picture, and closing deletes the widget.
 */
#include "veskcapturewidget.h"

#include "veskcapturerelay.h"
#include "veskscreencapture.h"
#include "vesktimescale.h"

#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

VeskCaptureWidget::VeskCaptureWidget(VeskCaptureRelay *plugin, const QList<VeskArg> &origin)
    : QWidget(nullptr, Qt::WindowStaysOnTopHint | Qt::FramelessWindowHint)
    , m_plugin(plugin)
    , m_origin(origin)
{
    setObjectName(QStringLiteral("CaptureRelay_Region"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The screen is read while this widget is still hidden, so the overlay itself is never in the
    // picture.
    m_screen = VeskScreenCapture::grabDesktop();
    setGeometry(VeskScreenCapture::desktopGeometry());
    setMouseTracking(true);
    setCursor(Qt::CrossCursor);
    // A timer of this widget, so that it goes with it (before an unload releases the library).
    auto *start = new QTimer(this);
    start->setSingleShot(true);
    connect(start, &QTimer::timeout, this, &VeskCaptureWidget::init);
    // Until init runs, once, after a 200 ms interval scaled by VeskTimeScale, the widget stays
    // hidden.
    start->start(VeskTimeScale::interval(200));
}

VeskCaptureWidget::~VeskCaptureWidget() = default;

void VeskCaptureWidget::init()
{
    // The geometry is read again at show time, so the overlay covers the desktop as it is when
    // shown.
    setGeometry(VeskScreenCapture::desktopGeometry());
    show();
    raise();
    activateWindow();
    // With both grabs, presses, releases and Escape come here wherever the pointer is.
    grabMouse();
    grabKeyboard();
}

void VeskCaptureWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_screen);
    painter.setPen(Qt::DashLine);
    // A full-width and full-height dashed line cross at the pointer; mouse tracking repaints on
    // every move, even before a press.
    const QPoint cursor = mapFromGlobal(QCursor::pos());
    painter.drawLine(0, cursor.y(), width(), cursor.y());
    painter.drawLine(cursor.x(), 0, cursor.x(), height());
    // Before a drag the selection is invalid, so only the crosshair is drawn. After a drag its top
    // and left edges also run across the whole widget.
    if (m_selection.isValid()) {
        painter.setBrush(QColor(0, 255, 0, 128));
        painter.drawLine(0, m_selection.top(), width(), m_selection.top());
        painter.drawLine(m_selection.left(), 0, m_selection.left(), height());
        painter.drawRect(m_selection);
    }
}

void VeskCaptureWidget::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton) {
        close();
        return;
    }
    m_press = event->pos();
    // On the first press only the top-left is set, so the rectangle stays invalid: a click with no
    // move yields no picture.
    m_selection.setTopLeft(event->pos());
    m_pressed = true;
    update();
}

void VeskCaptureWidget::mouseMoveEvent(QMouseEvent *event)
{
    if (m_pressed)
        m_selection = QRect(m_press, event->pos()).normalized();
    update();
}

void VeskCaptureWidget::mouseReleaseEvent(QMouseEvent *event)
{
    // A right release is ignored, because the right press has already closed the widget.
    if (event->button() == Qt::RightButton)
        return;
    releaseMouse();
    releaseKeyboard();
    hide();
    if (m_pressed && m_selection.isValid()) {
        // The frozen picture is in device pixels.
        const qreal ratio = m_screen.devicePixelRatio();
        // Logical to device pixels: at ratio 2 a selection at (10,20) of 30×40 becomes (20,40) of
        // 60×80.
        const QRect pixels(m_selection.topLeft() * ratio, m_selection.size() * ratio);
        m_plugin->editImage(new QImage(m_screen.copy(pixels).toImage()), m_origin);
    }
    close();
}

void VeskCaptureWidget::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape)
        close();
    else
        QWidget::keyPressEvent(event);
}
