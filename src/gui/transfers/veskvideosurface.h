#pragma once

#include "vesk_gui_transfers_export.h"

#include "veskresolution.h"
#include "veskvideoclip.h"

#include <QHash>
#include <QIcon>
#include <QImage>
#include <QPair>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

class QTimer;
class VeskGuiEventsReceiver;

// The widget of a video chat: the main picture centred at a 4:3 size, and an inset that the
// user drags about and scales with the wheel. Pictures are shown from the producers' buffers
// without copying; each buffer is held until the next frame of its type, 3000 ms without
// one (the picture then shows "icons/nosignal.png"), or the surface's end. Surfaces are
// found by (events receiver, GUI name), so a plug-in reaches its own with setFrame.
class VESK_GUI_TRANSFERS_EXPORT VeskVideoSurface : public QWidget
{
    Q_OBJECT

public:
    // The argument does not become the Qt parent: the caller places the surface.
    explicit VeskVideoSurface(QWidget *parent = nullptr);
    ~VeskVideoSurface() override;

    // Registers a new surface under (receiver, name); one registered before under that key
    // is forgotten, not deleted.
    static VeskVideoSurface *addSurface(QWidget *parent, const QString &name, VeskGuiEventsReceiver *receiver);
    // Forgets the entry; the widget stays.
    static void removeSurface(const QString &name, VeskGuiEventsReceiver *receiver);
    // The surface registered under (receiver, name), or null.
    static VeskVideoSurface *getSurface(const QString &name, VeskGuiEventsReceiver *receiver);
    // Shows the clip on the surface registered under (receiver, name); with none, the
    // clip's buffer is released at once.
    static void setFrame(const QString &name, VeskGuiEventsReceiver *receiver, const VeskVideoClip &clip);

    // A clip without a buffer, without a size or with a buffer too small for its size is
    // dropped, its buffer released.
    void showVideoClip(const VeskVideoClip &clip);
    // Painted until the next clip; not repainted by this call.
    void setIcon(QIcon &icon);
    QSize sizeHint() const override;

    static constexpr unsigned int avatarSize = 64;

signals:
    void videoClipResized(int width, int height);

protected slots:
    void releaseMyClip();
    void releaseBuddyClip();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void afterResize(int width, int height);
    QRect centredPicture() const;
    QSize insetSize() const;
    // Releases the clip's buffer and forgets the picture that showed it.
    static void dropClip(VeskVideoClip &clip, QImage &image);

    using Key = QPair<VeskGuiEventsReceiver *, QString>;
    static QHash<Key, VeskVideoSurface *> surfaces;

    VeskVideoClip m_mainClip;
    VeskVideoClip m_insetClip;
    QImage m_insetImage;
    QImage m_mainImage;
    VeskResolution m_resolutions;
    QSize m_pictureSize;
    bool m_dragging = false;
    QRect m_mainRect;
    QRect m_insetRect;
    QPoint m_insetPosition;
    QPoint m_dragOffset;
    float m_insetScale = 0.4f;
    QIcon m_icon;
    bool m_useIcon = false;
    QTimer *m_insetTimer = nullptr;
    QTimer *m_mainTimer = nullptr;
    QString m_mainCaption;
    QString m_insetCaption;
};
