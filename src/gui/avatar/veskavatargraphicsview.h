#pragma once

#include "vesk_gui_avatar_export.h"

#include <QGraphicsView>
#include <QImage>
#include <QPixmap>
#include <QString>

class QGraphicsPixmapItem;
class QGraphicsSceneDragDropEvent;
class QGraphicsSceneMouseEvent;

// The avatar editor's picture view: a picture under a fixed crop square, zoomed out to fit
// the square or zoomed in by shrinking the square, moved by dragging and replaced by
// dropping. The scene is never scrolled, so scene and viewport coordinates are the same.
// Used by the avatar editor only (exported for its tests).
class VESK_GUI_AVATAR_EXPORT VeskAvatarGraphicsView : public QGraphicsView
{
    Q_OBJECT

public:
    static const int viewSide = 252;
    static const int avatarSide = 126;
    static const int zoomDivisor = 1000000;

    explicit VeskAvatarGraphicsView(QWidget *parent);
    ~VeskAvatarGraphicsView() override;

    // The content of the crop square as an avatar-sized picture; null without a picture.
    QPixmap croppedPixmap();
    // The square, in view coordinates.
    QRect cropRect() const;
    bool hasPicture() const { return m_item != nullptr; }

    bool eventFilter(QObject *watched, QEvent *event) override;

public slots:
    // The zoom as a fraction of zoomDivisor.
    void setScaleFactor(int value);
    void setPixmap(const QString &path);
    void setPixmap(const QImage &image);
    void setPixmap(const QPixmap &pixmap);

signals:
    // The zoom at which a newly loaded picture fits the square.
    void scaleRatioChanged(double ratio);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int cropOrigin() const { return (viewSide - m_cropSide) / 2; }
    void dragPicture(QGraphicsSceneMouseEvent *event);
    bool acceptDrag(QGraphicsSceneDragDropEvent *event, bool requireUriList);
    void dropPicture(QGraphicsSceneDragDropEvent *event);

    QGraphicsPixmapItem *m_item = nullptr;
    int m_cropSide = avatarSide;
    bool m_overlayHidden = false;
};
