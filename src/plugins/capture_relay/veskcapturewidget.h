#pragma once

#include "veskarg.h"

#include <QList>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QWidget>

class VeskCaptureRelay;

// A region of the desktop: the screen is frozen into a picture shown over the whole desktop,
// on which the user drags a rectangle. Releasing the button hands the part inside it over;
// the right button, Escape or a release without a rectangle end without a picture. Deletes
// itself when closed.
class VeskCaptureWidget : public QWidget
{
    Q_OBJECT

public:
    VeskCaptureWidget(VeskCaptureRelay *plugin, const QList<VeskArg> &origin);
    ~VeskCaptureWidget() override;

public slots:
    void init();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    VeskCaptureRelay *m_plugin;
    QList<VeskArg> m_origin;
    QPixmap m_screen;
    // Left 0, top 0, right -1, bottom -1 until a drag: not valid.
    QRect m_selection;
    QPoint m_press;
    bool m_pressed = false;
};
