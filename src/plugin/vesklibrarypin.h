#pragma once

#include "vesk_plugin_export.h"

#include <QObject>

// Keeps a plug-in library mapped while code of that library is still on the stack, e.g.
// while it waits in a modal dialog during which its plug-in may be unloaded. The library
// is released by this object's destructor, which lives outside the library; delete the pin
// with deleteLater() from the library's code, so the release happens once that code has
// returned to the event loop.
class VESK_PLUGIN_EXPORT VeskLibraryPin : public QObject
{
    Q_OBJECT

public:
    // address: any function or static object of the library to keep, or its plug-in object.
    explicit VeskLibraryPin(const void *address);
    ~VeskLibraryPin() override;

    bool isHeld() const { return m_handle; }

    // Keeps the library mapped until the event loop runs again: for code of the library that
    // calls out (a bus signal, a modal box) to something that may unload its plug-in.
    static void holdUntilIdle(const void *address);

private:
    void *m_handle = nullptr;
};
