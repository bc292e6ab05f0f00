#include "veskmainwindow.h"

#include "veskmainwindowprivate.h"

VeskMainWindow *VeskMainWindow::instance = nullptr;

VeskMainWindow *VeskMainWindow::getInstance()
{
    if (!instance)
        instance = new VeskMainWindow;
    return instance;
}

// The tool-bar and menu entries of plug-ins come with the window's tool bar and menus.
void VeskMainWindow::addAction(const VeskAction &) { }

void VeskMainWindow::removeAction(const VeskAction &) { }

void VeskMainWindow::addMenuAction(const VeskAction &, const QString &) { }

void VeskMainWindow::removeMenuAction(const VeskAction &) { }
