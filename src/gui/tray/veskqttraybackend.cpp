/*
 * Wraps the toolkit's QSystemTrayIcon as the desktop part and forwards its activations to the
 * receiver; add sets the picture and tool-tip, then shows the icon.
 */
#include "veskqttraybackend.h"

VeskQtTrayBackend::VeskQtTrayBackend(Receiver *receiver)
{
    connect(&m_icon, &QSystemTrayIcon::activated, this,
            [receiver](QSystemTrayIcon::ActivationReason reason) { receiver->trayActivated(reason); });
}

VeskQtTrayBackend::~VeskQtTrayBackend() = default;

bool VeskQtTrayBackend::add(const QIcon &icon, const QString &toolTip)
{
    modify(icon, toolTip);
    m_icon.show();
    return QSystemTrayIcon::isSystemTrayAvailable();
}

bool VeskQtTrayBackend::modify(const QIcon &icon, const QString &toolTip)
{
    m_icon.setIcon(icon);
    m_icon.setToolTip(toolTip);
    // Reports whether the icon is shown, so the call add makes before show returns false and is
    // ignored.
    return m_icon.isVisible();
}

bool VeskQtTrayBackend::remove()
{
    m_icon.hide();
    return true;
}

QRect VeskQtTrayBackend::geometry() const
{
    return m_icon.geometry();
}
