/*
 * Shows video frames in widgets found by a (receiver, name) pair, with a main picture and a
 * draggable, resizable inset. setFrame routes each clip to its surface, or releases the buffer at
 * once when no surface is registered under that pair. A surface wraps a clip's buffer in a QImage
 * without copying and holds that buffer until a different buffer arrives, the surface's timer
 * fires, or the surface is destroyed. A timer that sees no new frame for a while releases the held
 * buffer and shows the theme's no-signal image.
 */
#include "veskvideosurface.h"

#include "veskbuffer.h"
#include "vesksettingsmanager.h"
#include "vesktimescale.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <QWheelEvent>

#include <cmath>

// setFrame looks surfaces up in this table. The destructor removes any entry that still points at
// the surface being destroyed.
QHash<VeskVideoSurface::Key, VeskVideoSurface *> VeskVideoSurface::surfaces;

namespace {

// The time a picture may go without a new frame before the no-signal image replaces it. It passes
// through VeskTimeScale::interval before use.
const int noSignalMsec = 3000;
// An inset dropped closer than this many pixels to an edge is pulled flush against that edge.
const int snapDistance = 20;

QImage noSignalImage()
{
    // Gives a null QImage when the current theme has no such file.
    return QImage(VeskSettingsManager::getInstance()->getCurrentThemeDir() + QStringLiteral("icons/nosignal.png"));
}

int scaled(int side, float scale)
{
    // Rounds to the nearest pixel, e.g. 320 × 0.35 = 112.
    return static_cast<int>(std::lround(static_cast<double>(side) * static_cast<double>(scale)));
}

bool usable(const VeskVideoClip &clip)
{
    if (!clip.buffer || clip.width <= 0 || clip.height <= 0 || !clip.buffer->getData())
        return false;
    // Uses 64-bit arithmetic so a large frame, such as 40000×40000×4, cannot overflow int before
    // the check against the buffer size.
    return static_cast<qint64>(clip.buffer->getSize())
        >= static_cast<qint64>(clip.width) * static_cast<qint64>(clip.height) * 4;
}

} // namespace

VeskVideoSurface::VeskVideoSurface(QWidget *parent)
    : QWidget(nullptr)
    , m_resolutions(1.3333334f, 80)
    , m_pictureSize(-1, -1)
{
    Q_UNUSED(parent)
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // paintEvent fills every exposed rectangle with black itself, so Qt does not need to clear the
    // background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_insetTimer = new QTimer(this);
    m_mainTimer = new QTimer(this);
    connect(m_insetTimer, &QTimer::timeout, this, &VeskVideoSurface::releaseMyClip);
    connect(m_mainTimer, &QTimer::timeout, this, &VeskVideoSurface::releaseBuddyClip);
}

VeskVideoSurface::~VeskVideoSurface()
{
    m_insetTimer->stop();
    m_mainTimer->stop();
    dropClip(m_insetClip, m_insetImage);
    dropClip(m_mainClip, m_mainImage);
    // An owner that forgot removeSurface leaves no way to reach a deleted surface.
    for (auto it = surfaces.begin(); it != surfaces.end();)
        it = it.value() == this ? surfaces.erase(it) : std::next(it);
}

// Inserting under an existing key replaces the earlier surface in the table. The earlier surface
// stays alive but no longer receives frames.
VeskVideoSurface *VeskVideoSurface::addSurface(QWidget *parent, const QString &name, VeskGuiEventsReceiver *receiver)
{
    auto *surface = new VeskVideoSurface(parent);
    surfaces.insert(Key(receiver, name), surface);
    return surface;
}

// Only the table entry is removed; the surface itself is not deleted.
void VeskVideoSurface::removeSurface(const QString &name, VeskGuiEventsReceiver *receiver)
{
    surfaces.remove(Key(receiver, name));
}

VeskVideoSurface *VeskVideoSurface::getSurface(const QString &name, VeskGuiEventsReceiver *receiver)
{
    return surfaces.value(Key(receiver, name));
}

void VeskVideoSurface::setFrame(const QString &name, VeskGuiEventsReceiver *receiver, const VeskVideoClip &clip)
{
    if (VeskVideoSurface *surface = surfaces.value(Key(receiver, name))) {
        surface->showVideoClip(clip);
        return;
    }
    // Releasing the buffer here hands it back to the producer even though no surface wants the
    // frame.
    if (clip.buffer)
        clip.buffer->release();
}

void VeskVideoSurface::dropClip(VeskVideoClip &clip, QImage &image)
{
    if (clip.buffer) {
        // The picture is a view of the buffer's bytes: gone before the producer reuses them.
        image = QImage();
        clip.buffer->release();
    }
    // After the reset the buffer is null, so a second dropClip on the same clip does nothing.
    clip = VeskVideoClip();
}

QRect VeskVideoSurface::centredPicture() const
{
    // Centres the picture, e.g. a 700-wide widget with a 640-wide picture gives x = 30.
    return QRect((width() - m_pictureSize.width()) / 2, (height() - m_pictureSize.height()) / 2, m_pictureSize.width(),
                 m_pictureSize.height());
}

QSize VeskVideoSurface::insetSize() const
{
    return QSize(scaled(m_pictureSize.width(), m_insetScale), scaled(m_pictureSize.height(), m_insetScale));
}

void VeskVideoSurface::showVideoClip(const VeskVideoClip &clip)
{
    if (!usable(clip)) {
        // An unusable clip is not shown, but its buffer is still released.
        if (clip.buffer)
            clip.buffer->release();
        return;
    }
    m_useIcon = false;
    const bool main = clip.type == VeskVideoClip::Main;
    VeskVideoClip &held = main ? m_mainClip : m_insetClip;
    QImage &image = main ? m_mainImage : m_insetImage;
    // The QImage reads the buffer's bytes in place with a stride of width × 4, so the buffer must
    // stay held for as long as the image exists.
    QImage picture(clip.buffer->getData(), clip.width, clip.height, clip.width * 4, QImage::Format_RGB32);
    // When the same buffer arrives again it is still in use, so only a different, older buffer is
    // released.
    if (held.buffer && held.buffer != clip.buffer) {
        image = QImage();
        held.buffer->release();
    }
    image = picture;
    held = clip;
    if (main) {
        m_mainCaption = clip.id;
        m_mainRect = centredPicture();
        repaint(m_mainRect);
        // Restarting the timer on every frame means it fires only after a full interval with no
        // frames.
        m_mainTimer->start(VeskTimeScale::interval(noSignalMsec));
    } else {
        m_insetCaption = clip.id;
        repaint(m_insetRect);
        m_insetTimer->start(VeskTimeScale::interval(noSignalMsec));
    }
}

void VeskVideoSurface::releaseMyClip()
{
    if (m_insetClip.buffer) {
        dropClip(m_insetClip, m_insetImage);
        const QImage noSignal = noSignalImage();
        // The no-signal image is reduced to a fixed 88×72 copy, which paintEvent then stretches
        // into m_insetRect.
        m_insetImage =
            noSignal.isNull() ? QImage() : noSignal.scaled(88, 72, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        repaint();
    }
    // Stopping the timer here keeps it from firing again while nothing is held.
    m_insetTimer->stop();
}

void VeskVideoSurface::releaseBuddyClip()
{
    if (m_mainClip.buffer) {
        dropClip(m_mainClip, m_mainImage);
        m_mainImage = noSignalImage();
        repaint();
    }
    m_mainTimer->stop();
}

void VeskVideoSurface::setIcon(QIcon &icon)
{
    // The icon replaces the main picture until the next usable clip clears m_useIcon.
    m_icon = icon;
    m_useIcon = true;
}

QSize VeskVideoSurface::sizeHint() const
{
    return m_resolutions.getFirstResolution();
}

void VeskVideoSurface::resizeEvent(QResizeEvent *event)
{
    // The picture takes the nearest supported resolution, not the exact widget size.
    const QSize picture = m_resolutions.getNearestResolution(event->size());
    afterResize(picture.width(), picture.height());
}

void VeskVideoSurface::afterResize(int width, int height)
{
    if (m_pictureSize != QSize(width, height)) {
        m_pictureSize = QSize(width, height);
        emit videoClipResized(width, height);
    }
    // The inset rectangle is rebuilt from its position and scale on every resize, even when the
    // picture size is unchanged.
    m_insetRect = QRect(m_insetPosition, insetSize());
}

void VeskVideoSurface::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), QColor(0, 0, 0, 255));
    painter.setFont(QFont(QStringLiteral("Times"), 8, QFont::Normal, false));
    painter.setPen(QColor(255, 255, 255, 255));
    if (m_useIcon) {
        // The icon is drawn as an avatarSize square, centred in the widget.
        const int side = static_cast<int>(avatarSize);
        m_icon.paint(&painter, QRect((width() - side) / 2, (height() - side) / 2, side, side), Qt::AlignCenter,
                     QIcon::Normal, QIcon::Off);
    } else {
        m_mainRect = centredPicture();
        if (!m_mainImage.isNull())
            painter.drawImage(m_mainRect, m_mainImage);
        // The caption is drawn even when there is no main image.
        painter.drawText(QRectF(m_mainRect), m_mainCaption, QTextOption());
    }
    if (!m_insetImage.isNull()) {
        // The inset is painted after the main picture, so it stays on top. The black fill keeps
        // the main picture from showing through any transparent pixels in the inset image.
        painter.fillRect(m_insetRect, QColor(0, 0, 0, 255));
        painter.drawImage(m_insetRect, m_insetImage);
        painter.drawText(QRectF(m_insetRect), m_insetCaption, QTextOption());
    }
}

void VeskVideoSurface::mousePressEvent(QMouseEvent *event)
{
    if (m_insetRect.contains(event->pos())) {
        m_dragging = true;
        // The offset keeps the point where the inset was grabbed under the cursor while it is
        // dragged.
        m_dragOffset = event->pos() - m_insetPosition;
    }
}

void VeskVideoSurface::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging)
        return;
    m_insetPosition = event->pos() - m_dragOffset;
    m_insetRect.moveTo(m_insetPosition);
    update();
}

void VeskVideoSurface::mouseReleaseEvent(QMouseEvent *event)
{
    Q_UNUSED(event)
    const int w = m_insetRect.width();
    const int h = m_insetRect.height();
    int x = m_insetRect.x();
    int y = m_insetRect.y();
    // The inset is first clamped inside the widget, then snapped to the edges. Example with a
    // 640×480 widget and a 112×84 inset: x = 600 becomes 528, x = 15 becomes 0, and any negative x
    // also becomes 0.
    if (x + w > width())
        x = width() - w;
    if (y + h > height())
        y = height() - h;
    if (x < snapDistance)
        x = 0;
    if (y < snapDistance)
        y = 0;
    if (width() - w - x < snapDistance)
        x = width() - w;
    if (height() - h - y < snapDistance)
        y = height() - h;
    m_insetPosition = QPoint(x, y);
    m_insetRect.moveTo(m_insetPosition);
    m_dragging = false;
    update();
}

void VeskVideoSurface::wheelEvent(QWheelEvent *event)
{
    // An ignored event propagates to the parent widget.
    if (!m_insetRect.contains(event->position().toPoint())) {
        event->ignore();
        return;
    }
    // Each wheel event changes the inset scale by 0.1, kept between 0.2 and 1.0. At 1.0, scrolling
    // up leaves the scale unchanged.
    m_insetScale += event->angleDelta().y() > 0 ? 0.1f : -0.1f;
    m_insetScale = qBound(0.2f, m_insetScale, 1.0f);
    m_insetRect = QRect(m_insetPosition, insetSize());
    update();
}
