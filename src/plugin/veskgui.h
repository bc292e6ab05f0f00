#pragma once

#include "vesk_plugin_export.h"

#include "veskarg.h"
#include "veskguiwidgetattribute.h"

#include <QString>

class VeskGuiEventsReceiver;
class VeskUIPlugin;

// The caller's handle to one plug-in window, known by its plug-in, its window description
// and its receiver. A plain value: copies refer to the same window.
class VESK_PLUGIN_EXPORT VeskGui
{
public:
    VeskGui();
    VeskGui(VeskGuiEventsReceiver *receiver, VeskUIPlugin *plugin, QString guiName);
    VeskGui(const VeskGui &other) = default;
    VeskGui &operator=(const VeskGui &other) = default;

    bool isValid();
    bool isClosed();
    // Marks the handle; nothing clears the mark.
    void setClosed();
    QString getGuiName();
    VeskGuiEventsReceiver *getReceiver();

    // These need a valid handle.
    void setWidgetValue(QString widget, VeskArg value);
    void setWidgetAttribute(QString widget, VeskGuiWidgetAttribute::Type type, VeskArg value);
    void show();
    void setStyleSheet(QString styleSheet);
    // Asks for the window to close; does not mark the handle closed.
    void close();

private:
    VeskGuiEventsReceiver *m_receiver = nullptr;
    VeskUIPlugin *m_plugin = nullptr;
    QString m_guiName;
    bool m_closed = false;
};
