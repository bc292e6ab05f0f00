/*
 * A small centred window showing a box with a crosshair. Pressing picks the crosshair up and grabs
 * the mouse with a crosshair cursor. Releasing hides the window and starts a short timer. Once the
 * window is really off screen, the top-level window under the pointer is grabbed and handed to the
 * editor, and the widget closes and deletes itself.
 */
#include "veskselectionwidget.h"

#include "veskcapturerelay.h"
#include "veskscreencapture.h"
#include "vesktimescale.h"

#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>

VeskSelectionWidget::VeskSelectionWidget(VeskCaptureRelay *plugin, const QList<VeskArg> &origin)
    : m_plugin(plugin)
    , m_origin(origin)
    , m_boxWithCrosshair(QStringLiteral(":/res/bg_norm.bmp"))
    , m_emptyBox(QStringLiteral(":/res/bg_empty.bmp"))
    , m_crosshair(QStringLiteral(":/res/cursor.png"))
    , m_step(new QTimer(this))
{
    // A timer of this widget, so that it goes with it (before an unload releases the library).
    m_step->setSingleShot(true);
    // Each check waits 200 ms, scaled by VeskTimeScale.
    m_step->setInterval(VeskTimeScale::interval(200));
    connect(m_step, &QTimer::timeout, this, &VeskSelectionWidget::grabWindowSlot);
    setObjectName(QStringLiteral("CaptureRelay_Window"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(300, 90);
    QScreen *screen = QGuiApplication::primaryScreen();
    if (screen) {
        const QRect available = screen->availableGeometry();
        // Centred on the primary screen's free area: area 1920×1040 at (0,0) and widget centre
        // (149,44) give the position (810,475).
        move(available.center() - rect().center());
    }
    show();
}

VeskSelectionWidget::~VeskSelectionWidget() = default;

void VeskSelectionWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.drawText(10, 20,
                     QCoreApplication::translate("translation", "Move the crosshair over the desired window", "nc"));
    // While the crosshair is carried, the box is drawn empty.
    painter.drawPixmap(130, 40, m_pickedUp ? m_emptyBox : m_boxWithCrosshair);
}

void VeskSelectionWidget::mousePressEvent(QMouseEvent *)
{
    m_pickedUp = true;
    // Hotspot (9,9) is the aiming point; while grabbed, the release comes here wherever the
    // pointer is.
    grabMouse(QCursor(m_crosshair, 9, 9));
    repaint();
}

void VeskSelectionWidget::mouseReleaseEvent(QMouseEvent *)
{
    releaseMouse();
    hide();
    // The grab waits a step so that this window is gone before the screen is read.
    m_step->start();
}

void VeskSelectionWidget::grabWindowSlot()
{
    // The window manager may not have taken this window away yet.
    if (isVisible()) {
        // Checked again every step until the widget is no longer visible.
        m_step->start();
        return;
    }
    // The window under the pointer when the step fires, not at the release.
    const QPixmap shot = VeskScreenCapture::grabWindowUnderPointer();
    if (!shot.isNull())
        m_plugin->editImage(new QImage(shot.toImage()), m_origin);
    // Closing deletes the widget.
    close();
}
