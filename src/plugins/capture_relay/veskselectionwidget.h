#pragma once

#include "veskarg.h"

#include <QList>
#include <QPixmap>
#include <QWidget>

class QTimer;
class VeskCaptureRelay;

// One window of the desktop: the user picks the crosshair up from this small window, carries
// it over the window wanted and lets go; that window's whole top-level window is grabbed.
// Deletes itself when closed.
class VeskSelectionWidget : public QWidget
{
    Q_OBJECT

public:
    VeskSelectionWidget(VeskCaptureRelay *plugin, const QList<VeskArg> &origin);
    ~VeskSelectionWidget() override;

public slots:
    void grabWindowSlot();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    VeskCaptureRelay *m_plugin;
    QList<VeskArg> m_origin;
    QPixmap m_boxWithCrosshair;
    QPixmap m_emptyBox;
    QPixmap m_crosshair;
    bool m_pickedUp = false;
    QTimer *m_step;
};
