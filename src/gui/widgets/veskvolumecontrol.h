#pragma once

#include "vesk_gui_widgets_export.h"

#include <QWidget>

class QSlider;
class QToolButton;

// A button that pops a volume slider (0 to 99) up above itself and hides it again on the
// next click. The holder hears the volume through volumeChanged only.
class VESK_GUI_WIDGETS_EXPORT VeskVolumeControl : public QWidget
{
    Q_OBJECT

public:
    VeskVolumeControl();
    ~VeskVolumeControl() override;

public slots:
    void clicked();

signals:
    void volumeChanged(int volume);

private:
    QToolButton *m_button;
    QSlider *m_slider;
};
