#pragma once

#include "vesk_gui_main_window_export.h"

class VeskAction;
class VeskMainWindowPrivate;
class QString;

// What plug-ins see of the main window: tool-bar buttons and menu entries of their own.
// The window stores itself here when it is made; calling in before that is not supported.
class VESK_GUI_MAIN_WINDOW_EXPORT VeskMainWindow
{
public:
    static VeskMainWindow *getInstance();

    VeskMainWindow &operator=(const VeskMainWindow &other) = default;

    void addAction(const VeskAction &action);
    void removeAction(const VeskAction &action);
    void addMenuAction(const VeskAction &action, const QString &menu);
    void removeMenuAction(const VeskAction &action);

    VeskMainWindowPrivate *window() const { return d; }

private:
    friend class VeskMainWindowPrivate;
    VeskMainWindow() = default;
    VeskMainWindow(const VeskMainWindow &) = default;

    static VeskMainWindow *instance;
    VeskMainWindowPrivate *d = nullptr;
};
