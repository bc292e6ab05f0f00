/*
 * Forwards plug-in requests for tool-bar buttons and menu entries to the window object held in d.
 * While d is null, every call does nothing.
 */
#include "veskmainwindow.h"

#include "veskmainwindowprivate.h"

VeskMainWindow *VeskMainWindow::instance = nullptr;

VeskMainWindow *VeskMainWindow::getInstance()
{
    // Made on the first call and never deleted here.
    if (!instance)
        instance = new VeskMainWindow;
    return instance;
}

void VeskMainWindow::addAction(const VeskAction &action)
{
    if (d)
        d->addAction(action);
}

void VeskMainWindow::removeAction(const VeskAction &action)
{
    if (d)
        d->removeAction(action);
}

void VeskMainWindow::addMenuAction(const VeskAction &action, const QString &menu)
{
    if (d)
        d->addMenuAction(action, menu);
}

void VeskMainWindow::removeMenuAction(const VeskAction &action)
{
    if (d)
        d->removeMenuAction(action);
}
