/*
 * Pops a slider up as a separate frameless window just above the button and forwards every slider
 * move as volumeChanged. clicked toggles it: one click shows and focuses the slider, and the next
 * click hides it.
 */
#include "veskvolumecontrol.h"

#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

VeskVolumeControl::VeskVolumeControl()
    : m_button(new QToolButton(this))
    , m_slider(new QSlider(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_button);

    // A window of its own, so it can stand above the control outside the parent window.
    m_slider->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint);
    m_slider->hide();
    m_slider->setFocusPolicy(Qt::WheelFocus);
    // The size is fixed now because clicked needs the slider's size to place it before it is first
    // shown.
    m_slider->resize(m_slider->sizeHint());

    connect(m_slider, &QSlider::valueChanged, this, &VeskVolumeControl::volumeChanged);
    connect(m_button, &QToolButton::clicked, this, &VeskVolumeControl::clicked);
}

VeskVolumeControl::~VeskVolumeControl() = default;

void VeskVolumeControl::clicked()
{
    if (m_slider->isVisible()) {
        m_slider->hide();
        return;
    }
    const QPoint origin = mapToGlobal(QPoint(0, 0));
    // The slider is centred over the control and ends at its top edge. Example: control at global
    // (100, 200) and 40 wide, slider 20×100, so it is placed at (110, 100).
    m_slider->move(origin.x() + width() / 2 - m_slider->width() / 2, origin.y() - m_slider->height());
    m_slider->show();
    // Focus lets the wheel move the slider straight away.
    m_slider->setFocus(Qt::OtherFocusReason);
}
