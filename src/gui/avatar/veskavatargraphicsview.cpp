/*
 * Shows one picture item in a scene under a crop square centred in the 252 x 252 view. setPixmap
 * centres the item at (126, 126), scales a large picture down to fit and emits the fitting ratio.
 * The owner feeds zoom values back through setScaleFactor: below 1 it scales the item, and from 1
 * up it keeps the item at native size and shrinks the square instead. The scene filter routes
 * mouse and drag-and-drop events, dragPicture moves the item only as far as it still reaches the
 * square, and croppedPixmap grabs the viewport without the overlay that paintEvent draws.
 */
#include "veskavatargraphicsview.h"

#include "veskmodalrunner.h"

#include <QCoreApplication>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsSceneDragDropEvent>
#include <QGraphicsSceneMouseEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QUrl>

VeskAvatarGraphicsView::VeskAvatarGraphicsView(QWidget *parent)
    : QGraphicsView(parent)
{
    auto *scene = new QGraphicsScene(this);
    // The scene's mouse and drag events reach eventFilter below.
    scene->installEventFilter(this);
    setScene(scene);
    // Without a frame the viewport is the whole 252 x 252 square the geometry is worked out in.
    setFrameShape(QFrame::NoFrame);
    setFixedSize(viewSide, viewSide);
    // Lays the viewport out at once: a picture may be cropped before the dialog was ever shown.
    setViewportMargins(0, 0, 0, 0);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Top-left alignment and no anchors keep the scene origin at the viewport's corner when the
    // scene rect or the transform changes, which the shared scene and view coordinates depend on.
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setTransformationAnchor(QGraphicsView::NoAnchor);
    setResizeAnchor(QGraphicsView::NoAnchor);
    setCursor(Qt::OpenHandCursor);
    setAcceptDrops(true);
    viewport()->setUpdatesEnabled(true);
}

VeskAvatarGraphicsView::~VeskAvatarGraphicsView() = default;

QRect VeskAvatarGraphicsView::cropRect() const
{
    const int origin = cropOrigin();
    // Side 126 gives origin 63 and the rect (63, 63, 126, 126); zoom 2 gives side 63 and origin
    // 94.
    return QRect(origin, origin, m_cropSide, m_cropSide);
}

void VeskAvatarGraphicsView::setPixmap(const QString &path)
{
    setPixmap(QPixmap(path));
}

void VeskAvatarGraphicsView::setPixmap(const QImage &image)
{
    setPixmap(QPixmap::fromImage(image));
}

void VeskAvatarGraphicsView::setPixmap(const QPixmap &pixmap)
{
    // A file that does not load, or a null image, keeps the current picture.
    if (pixmap.isNull())
        return;
    // Deleting the item also takes it out of the scene.
    delete m_item;
    m_item = nullptr;

    const int w = pixmap.width();
    const int h = pixmap.height();
    // Leaves room around the picture so that it can be dragged and zoomed inside the scene rect.
    scene()->setSceneRect(0, 0, 2 * w + viewSide, 2 * h + viewSide);
    // The scene grew: keep its origin in the view's top-left corner.
    horizontalScrollBar()->setValue(horizontalScrollBar()->minimum());
    verticalScrollBar()->setValue(verticalScrollBar()->minimum());
    m_item = scene()->addPixmap(pixmap);
    m_item->setTransformationMode(Qt::SmoothTransformation);

    // With the square at 126: a 504 x 252 picture gives 126/504 = 0.25, a 63 x 40 one gives 126/63
    // = 2, and a 126 x 100 one keeps 1. After zooming in, m_cropSide is smaller, and so is the
    // fitting ratio of a large picture.
    double ratio = 1.0;
    if (w >= h && w > avatarSide)
        ratio = double(m_cropSide) / w;
    else if (h > w && h > avatarSide)
        ratio = double(m_cropSide) / h;
    else if (w < avatarSide && h < avatarSide)
        ratio = double(avatarSide) / qMax(w, h);
    // Emitted before placing the item: the editor's slot calls setScaleFactor, and setPos below
    // then puts the centre back at (126, 126), whatever that call moved.
    emit scaleRatioChanged(ratio);

    // Offsetting by half the size makes the item's origin its centre, so scaling keeps it centred
    // and pos is the centre point.
    m_item->setOffset(-(w / 2), -(h / 2));
    if (ratio < 1.0)
        m_item->setTransform(QTransform::fromScale(ratio, ratio));
    m_item->setPos(avatarSide, avatarSide);
}

void VeskAvatarGraphicsView::setScaleFactor(int value)
{
    if (!m_item)
        return;
    // For example, 2000000 gives zoom 2 and side int(126 / 2) = 63, while 500000 gives zoom 0.5,
    // the full square and a half-size picture.
    const double zoom = double(value) / zoomDivisor;
    if (zoom >= 1.0) {
        m_cropSide = int(avatarSide / zoom);
        // From zoom 1 up the picture is shown at its own size and only the square changes.
        m_item->setTransform(QTransform());
        const int origin = cropOrigin();
        const QRectF bounds = m_item->sceneBoundingRect();
        QPointF centre = m_item->pos();
        // A picture left beside the smaller square is brought back to touch it.
        if (bounds.right() < origin)
            centre.setX(origin - bounds.width() / 2);
        else if (bounds.left() > m_cropSide + origin)
            centre.setX(m_cropSide + origin + bounds.width() / 2);
        if (bounds.bottom() < origin)
            centre.setY(origin - bounds.height() / 2);
        else if (bounds.top() > m_cropSide + origin)
            centre.setY(m_cropSide + origin + bounds.height() / 2);
        m_item->setPos(centre);
    } else {
        m_cropSide = avatarSide;
        m_item->setTransform(QTransform::fromScale(zoom, zoom));
    }
    // The overlay depends on m_cropSide, so the viewport is repainted even when the scene itself
    // did not change.
    viewport()->update();
}

QPixmap VeskAvatarGraphicsView::croppedPixmap()
{
    if (!m_item)
        return QPixmap();
    // The flag makes paintEvent stop after the scene, so the grab holds the picture without the
    // frame, shade or hint text.
    m_overlayHidden = true;
    const QPixmap view = viewport()->grab();
    m_overlayHidden = false;
    // On a scaled screen the grab has more pixels: at ratio 2 the square (63, 63, 126, 126) is cut
    // as (126, 126, 252, 252).
    const qreal ratio = view.devicePixelRatio();
    const QRect square = cropRect();
    QPixmap cropped = view.copy(QRect(square.topLeft() * ratio, square.size() * ratio));
    cropped.setDevicePixelRatio(1.0);
    // A square smaller than 126 after zooming in is stretched to 126 x 126; at zoom 2 each pixel
    // of the 63-pixel square is doubled.
    if (cropped.size() != QSize(avatarSide, avatarSide))
        cropped = cropped.scaled(avatarSide, avatarSide, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    return cropped;
}

void VeskAvatarGraphicsView::paintEvent(QPaintEvent *event)
{
    QGraphicsView::paintEvent(event);
    if (m_overlayHidden)
        return;
    QPainter painter(viewport());
    painter.setPen(viewport()->palette().color(QPalette::Text));
    painter.setBrush(Qt::NoBrush);
    const QString hint = QCoreApplication::translate("translation", "Drop image here", "nc");
    // Baseline y 214 lies in the bottom shade, below a full-size square, which ends at 189.
    painter.drawText((viewSide - fontMetrics().horizontalAdvance(hint)) / 2, 214, hint);

    const int c = cropOrigin();
    painter.drawRect(cropRect());
    QColor shade = viewport()->palette().color(QPalette::Base);
    shade.setAlpha(125);
    // The left, top, right and bottom strips tile the area around the square without overlapping,
    // so the half-transparent shade is even; with c = 63 each strip is 63 pixels thick.
    painter.fillRect(QRect(0, 0, c, viewSide), shade);
    painter.fillRect(QRect(c, 0, viewSide - c, c), shade);
    painter.fillRect(QRect(viewSide - c, c, c, viewSide - c), shade);
    painter.fillRect(QRect(c, viewSide - c, viewSide - 2 * c, c), shade);
}

bool VeskAvatarGraphicsView::eventFilter(QObject *watched, QEvent *event)
{
    // Only the scene is filtered; any other watched object goes to the base class.
    if (watched != scene())
        return QGraphicsView::eventFilter(watched, event);
    switch (event->type()) {
    // Mouse press, release and move return false after their work, so the scene still handles
    // them.
    case QEvent::GraphicsSceneMousePress:
        setCursor(Qt::ClosedHandCursor);
        break;
    case QEvent::GraphicsSceneMouseRelease:
        setCursor(Qt::OpenHandCursor);
        break;
    case QEvent::GraphicsSceneMouseMove:
        dragPicture(static_cast<QGraphicsSceneMouseEvent *>(event));
        break;
    case QEvent::GraphicsSceneDragEnter:
        // Enter checks for URLs of any kind, while move requires a text/uri-list format.
        return acceptDrag(static_cast<QGraphicsSceneDragDropEvent *>(event), false);
    case QEvent::GraphicsSceneDragMove:
        return acceptDrag(static_cast<QGraphicsSceneDragDropEvent *>(event), true);
    // Leave is consumed as well, so the scene takes no part in drags.
    case QEvent::GraphicsSceneDragLeave:
        event->accept();
        return true;
    case QEvent::GraphicsSceneDrop:
        dropPicture(static_cast<QGraphicsSceneDragDropEvent *>(event));
        return true;
    default:
        break;
    }
    return false;
}

void VeskAvatarGraphicsView::dragPicture(QGraphicsSceneMouseEvent *event)
{
    // The picture moves only while the left button alone is held, and a view without a picture
    // ignores the mouse.
    if (!m_item || event->buttons() != Qt::LeftButton)
        return;
    QPointF step = event->scenePos() - event->lastScenePos();
    const int c = cropOrigin();
    const QRectF bounds = m_item->sceneBoundingRect();
    // pos is the picture's centre, so stepping back half the scaled size gives its top-left corner
    // in scene coordinates.
    const qreal left = m_item->pos().x() - bounds.width() / 2;
    const qreal top = m_item->pos().y() - bounds.height() / 2;
    // Each direction stops on its own, so the picture slides along the square's edge.
    if (top + step.y() > viewSide - c || top + bounds.height() + step.y() < c)
        step.setY(0);
    // viewSide - c is the square's far edge: with c = 63 the top may not pass 189 and the bottom
    // may not rise above 63, so a step that would lose the square is dropped on that axis.
    if (left + step.x() > viewSide - c || left + bounds.width() + step.x() < c)
        step.setX(0);
    m_item->moveBy(step.x(), step.y());
}

bool VeskAvatarGraphicsView::acceptDrag(QGraphicsSceneDragDropEvent *event, bool requireUriList)
{
    const QMimeData *data = event->mimeData();
    // A dropped image is acceptable as it is; otherwise exactly one URL is required, and none or
    // two refuse the drag.
    bool acceptable = data->hasImage();
    if (!acceptable) {
        const bool hasUrls = requireUriList ? data->hasFormat(QStringLiteral("text/uri-list")) : data->hasUrls();
        acceptable = hasUrls && data->urls().size() == 1;
    }
    // Decided here either way: the scene's own handling would take any drag.
    event->setAccepted(acceptable);
    return true;
}

void VeskAvatarGraphicsView::dropPicture(QGraphicsSceneDragDropEvent *event)
{
    const QMimeData *data = event->mimeData();
    if (data->hasImage()) {
        // A null image here leaves the current picture.
        setPixmap(qvariant_cast<QImage>(data->imageData()));
        event->accept();
        return;
    }
    // The drop stays ignored until a file has loaded, so a refused drop is not reported as
    // accepted.
    event->ignore();
    if (data->urls().size() != 1)
        return;
    // A URL that is not a local file gives an empty path and a null picture, which the message
    // below reports.
    const QPixmap picture(data->urls().constFirst().toLocalFile());
    if (picture.isNull()) {
        QMessageBox box(QMessageBox::Information,
                        QCoreApplication::translate("translation", "Unsupported file type", "message box title"),
                        QCoreApplication::translate("translation", "This file type is unsupported", "nc"),
                        QMessageBox::Ok, this);
        VeskModalRunner::run(&box);
        return;
    }
    event->accept();
    setPixmap(picture);
}
