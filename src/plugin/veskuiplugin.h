#pragma once

#include "veskgui.h"
#include "veskplugin.h"

#include <QList>
#include <QPair>

#include <memory>

class QObject;

// A plug-in that shows windows described by name and owned by the GUI plug-in, talking to
// them only over the bus: it opens, closes and changes them through four signals of its
// own and hears their changes on "plugin_gui_changed_widget_value" of "__VeskPluginGui".
// The windows still open when the plug-in stops are closed first, while the bus still
// carries the close: each receiver hears guiClosed before the plug-in's unload runs.
class VESK_PLUGIN_EXPORT VeskUIPlugin : public VeskPlugin
{
public:
    VeskUIPlugin();
    ~VeskUIPlugin() override;

    // The service "gui", by which the GUI plug-in knows whose signals to listen to.
    QList<VeskService> getProvidedServices() const override;
    // False when the GUI plug-in cannot be connected to yet; the signals are registered anyway.
    bool load() override;
    void unload() override;

    // Opens a window; receiver tells two windows of one description apart and hears their changes.
    VeskGui createGui(QString guiName, VeskGuiEventsReceiver *receiver);
    void close(QString guiName, VeskGuiEventsReceiver *receiver);
    // Hands a window's change to the receiver it was opened with, when it is meant for this plug-in.
    void widgetChangedValueSlot(const QString &ownerId, QList<VeskArg> &args);

private:
    friend class VeskGui;

    void setWidgetValue(QString guiName, QString widget, VeskGuiEventsReceiver *receiver, VeskArg value);
    void setWidgetAttribute(QString guiName, QString widget, VeskGuiEventsReceiver *receiver,
                            VeskGuiWidgetAttribute::Type type, VeskArg value);
    void forgetGui(const QString &guiName, VeskGuiEventsReceiver *receiver);
    void closeOpenGuis();

    QList<QPair<QString, VeskGuiEventsReceiver *>> m_openGuis;
    // Hears the plug-in manager tell that this plug-in stops.
    std::unique_ptr<QObject> m_stopWatch;
};
