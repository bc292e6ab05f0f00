/*
 * Keeps the icon's picture, tool-tip, menu and visibility in a private object, and creates a
 * desktop part only while the icon is visible. setVisible(true) creates the part and adds the
 * icon; setVisible(false) and destruction remove the icon and delete the part. Picture and
 * tool-tip changes go out through modify only while a part exists; otherwise they wait for the
 * next add. The private object is the part's receiver, so activations and notification-area
 * rebuilds come back through it.
 */
#include "vesktrayicon.h"
#include "vesktrayicon_p.h"

#include "veskformat.h"

#include <QCursor>
#include <QMenu>

VeskTrayIconPrivate::VeskTrayIconPrivate(VeskTrayIcon *q)
    : q(q)
{ }

VeskTrayIconPrivate::~VeskTrayIconPrivate() = default;

void VeskTrayIconPrivate::install()
{
    // Keeps a second install from adding a second icon.
    if (backend)
        return;
    backend.reset(VeskTrayBackend::create(this));
    // Refusals are not reported: the icon counts as visible, as asked.
    backend->add(icon, areaToolTip());
}

void VeskTrayIconPrivate::uninstall()
{
    if (!backend)
        return;
    backend->remove();
    backend.reset();
}

QString VeskTrayIconPrivate::areaToolTip() const
{
    if (toolTip.isNull())
        return QString();
    // A null tip stays null; any other tip goes to leftWhole with 127, leaving one place of the
    // 128 for the terminator.
    return leftWhole(toolTip, VeskTrayIcon::ToolTipCapacity - 1);
}

void VeskTrayIconPrivate::trayActivated(QSystemTrayIcon::ActivationReason reason)
{
    // menu is a QPointer, so a menu that has been destroyed reads as null and no popup is tried.
    if (reason == QSystemTrayIcon::Context && menu) {
        menu->popup(QCursor::pos());
        menu->activateWindow();
    }
    emit q->activated(reason);
}

void VeskTrayIconPrivate::trayAreaRecreated()
{
    // Only a visible icon has a part and is put back; a hidden one stays out of the new area.
    if (backend)
        backend->add(icon, areaToolTip());
}

VeskTrayIcon::VeskTrayIcon(QObject *parent)
    : QObject(parent)
    , d(new VeskTrayIconPrivate(this))
{ }

VeskTrayIcon::VeskTrayIcon(const QIcon &icon, QObject *parent)
    : VeskTrayIcon(parent)
{
    setIcon(icon);
}

VeskTrayIcon::~VeskTrayIcon()
{
    // The icon leaves the desktop before the private object and its part are deleted.
    d->uninstall();
    delete d;
}

void VeskTrayIcon::setIcon(const QIcon &icon)
{
    d->icon = icon;
    if (d->backend)
        d->backend->modify(d->icon, d->areaToolTip());
}

QIcon VeskTrayIcon::icon() const
{
    return d->icon;
}

void VeskTrayIcon::setToolTip(const QString &toolTip)
{
    d->toolTip = toolTip;
    if (d->backend)
        d->backend->modify(d->icon, d->areaToolTip());
}

QString VeskTrayIcon::toolTip() const
{
    return d->toolTip;
}

bool VeskTrayIcon::isVisible() const
{
    return d->visible;
}

void VeskTrayIcon::setVisible(bool visible)
{
    if (visible == d->visible)
        return;
    d->visible = visible;
    if (visible)
        d->install();
    else
        d->uninstall();
}

QRect VeskTrayIcon::geometry() const
{
    if (!d->visible || !d->backend)
        return QRect();
    const QRect area = d->backend->geometry();
    if (area.isNull())
        return QRect();
    // The reported area includes a one-pixel frame around the picture.
    const QRect inner = area.adjusted(1, 1, -1, -1);
    // A reported area of 2×2 or smaller leaves nothing inside the frame, for example 2×2 becomes
    // 0×0, so the null rectangle is returned.
    if (inner.width() < 1 || inner.height() < 1)
        return QRect();
    return inner;
}

void VeskTrayIcon::setContextMenu(QMenu *menu)
{
    d->menu = menu;
}

QMenu *VeskTrayIcon::contextMenu() const
{
    return d->menu;
}

QAction *VeskTrayIcon::execContextMenu(QMenu *menu)
{
    if (!d->visible || !menu)
        return nullptr;
    return menu->exec();
}

bool VeskTrayIcon::isSystemTrayAvailable()
{
    return VeskTrayBackend::available();
}

bool VeskTrayIcon::event(QEvent *event)
{
    return QObject::event(event);
}
