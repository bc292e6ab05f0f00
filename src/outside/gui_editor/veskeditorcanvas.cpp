/*
 * Shows one picture at its own size and edits it in place with the crop, pen or text tool chosen
 * through setTool. Press, move and release drive the tools. The pen paints straight into the
 * picture, a crop drag replaces the picture on release, and text is asked for later from the event
 * loop. Each change first pushes the old picture onto a bounded history that undo pops, and each
 * finished change emits changed.
 */
#include "veskeditorcanvas.h"

#include "veskmodalrunner.h"

#include <QInputDialog>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>

namespace {

// Edits stay undoable up to this many steps; a screen shot is large.
const int historyDepth = 20;

QPen toolPen()
{
    return QPen(QColor(220, 0, 0), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

} // namespace

VeskEditorCanvas::VeskEditorCanvas(const QImage &image, QWidget *parent)
    : QWidget(parent)
    , m_image(image.convertToFormat(QImage::Format_ARGB32_Premultiplied))
{
    setObjectName(QStringLiteral("VeskEditorGui_Canvas"));
    // The widget keeps exactly the picture's size, so mouse positions are picture coordinates and
    // the scroll area scrolls over it.
    setFixedSize(m_image.size());
    setCursor(Qt::CrossCursor);
}

void VeskEditorCanvas::undo()
{
    if (m_history.isEmpty())
        return;
    m_image = m_history.takeLast();
    // The size is set again because the restored snapshot may be from before a crop, and so
    // larger.
    setFixedSize(m_image.size());
    update();
    emit changed();
}

void VeskEditorCanvas::remember()
{
    m_history.append(m_image);
    // Only the oldest snapshot is dropped: after 21 remembered edits the first is gone, leaving 20
    // undos.
    if (m_history.size() > historyDepth)
        m_history.removeFirst();
}

void VeskEditorCanvas::replace(const QImage &image)
{
    remember();
    m_image = image;
    setFixedSize(m_image.size());
    update();
    emit changed();
}

void VeskEditorCanvas::writeText(const QPoint &at, const QString &text)
{
    if (text.isEmpty())
        return;
    // The text is drawn on a copy so that the unchanged picture can go into the history through
    // replace.
    QImage next = m_image;
    QPainter painter(&next);
    painter.setPen(toolPen());
    QFont font = painter.font();
    font.setPixelSize(16);
    painter.setFont(font);
    painter.drawText(at, text);
    painter.end();
    replace(next);
}

void VeskEditorCanvas::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.drawImage(0, 0, m_image);
    if (m_pressed && m_tool == Crop && m_cropRect.isValid()) {
        painter.setPen(QPen(Qt::black, 1, Qt::DashLine));
        painter.setBrush(QColor(0, 255, 0, 64));
        painter.drawRect(m_cropRect);
    }
}

void VeskEditorCanvas::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_from = event->pos();
    m_cropRect = QRect();
    if (m_tool == Text) {
        // The question runs from the event loop: the window may be closed while it is open.
        const QPoint at = event->pos();
        QTimer::singleShot(0, this, [this, at] {
            QPointer<VeskEditorCanvas> self(this);
            QInputDialog dialog;
            dialog.setWindowTitle(tr("Text"));
            dialog.setLabelText(tr("Text to write on the picture:"));
            const bool accepted = VeskModalRunner::run(&dialog) == QDialog::Accepted;
            // self turns null if the canvas was deleted while the dialog ran, and writeText is
            // then skipped.
            if (self && accepted)
                writeText(at, dialog.textValue());
        });
        return;
    }
    m_pressed = true;
    // The pen snapshots once per stroke, at its start; a crop replaces the picture only on
    // release.
    if (m_tool == Pen)
        remember();
}

void VeskEditorCanvas::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressed)
        return;
    if (m_tool == Pen) {
        QPainter painter(&m_image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(toolPen());
        painter.drawLine(m_from, event->pos());
        m_from = event->pos();
    } else {
        // Example: press at (50,40) and drag to (10,100); normalizing gives x 10 to 50 and y 40 to
        // 100, and on a picture 30 wide the intersection cuts this to x 10 to 29.
        m_cropRect = QRect(m_from, event->pos()).normalized() & m_image.rect();
    }
    update();
}

void VeskEditorCanvas::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_pressed || event->button() != Qt::LeftButton)
        return;
    m_pressed = false;
    if (m_tool == Pen) {
        emit changed();
    } else if (m_cropRect.width() > 2 && m_cropRect.height() > 2 && m_cropRect != m_image.rect()) {
        replace(m_image.copy(m_cropRect));
    }
    m_cropRect = QRect();
    update();
}
