/*
 * Lets a plug-in drive windows owned by the GUI plug-in through bus signals alone. load registers
 * four outgoing signals and connects to the GUI plug-in's change signal. createGui and close
 * announce windows, and VeskGui calls setWidgetValue and setWidgetAttribute. m_openGuis lists each
 * window opened with a receiver until either side closes it. When the manager reports that this
 * plug-in is stopping, closeOpenGuis closes the windows that remain.
 */
#include "veskuiplugin.h"

#include "veskguieventsreceiver.h"
#include "veskpluginmanager_p.h"

#include <QObject>

VeskUIPlugin::VeskUIPlugin() = default;

VeskUIPlugin::~VeskUIPlugin() = default;

QList<VeskService> VeskUIPlugin::getProvidedServices() const
{
    return {VeskService(QStringLiteral("gui"), QStringLiteral("gui"), QString(), QString(), VeskPluginAction())};
}

bool VeskUIPlugin::load()
{
    using T = VeskArg::Type;
    signalRegister(QStringLiteral("load_plugin_gui"), {T::String, T::String, T::Pointer});
    signalRegister(QStringLiteral("close_plugin_gui"), {T::String, T::String, T::Pointer});
    signalRegister(QStringLiteral("gui_plugin_set_widget_value"),
                   {T::String, T::String, T::String, T::Pointer, T::Undefined});
    signalRegister(QStringLiteral("gui_plugin_set_widget_attribute"),
                   {T::String, T::String, T::String, T::Pointer, T::Int, T::Undefined});
    // The connection below uses m_stopWatch as its context object, so resetting it in unload
    // disconnects the lambda before this object can go away.
    m_stopWatch = std::make_unique<QObject>();
    // Without a manager instance nothing is connected, and open windows are only forgotten by
    // unload.
    if (VeskPluginManagerPrivate *manager = VeskPluginManagerPrivate::instance) {
        QObject::connect(manager, &VeskPluginManagerPrivate::pluginStopping, m_stopWatch.get(),
                         [this](VeskPlugin *plugin) {
                             if (plugin == this)
                                 closeOpenGuis();
                         });
    }
    // The slot's args are the plug-in name, gui name, widget, receiver pointer and value, as
    // widgetChangedValueSlot reads them.
    return slotConnect(QStringLiteral("__VeskPluginGui"), QStringLiteral("plugin_gui_changed_widget_value"),
                       static_cast<Slot>(&VeskUIPlugin::widgetChangedValueSlot));
}

void VeskUIPlugin::unload()
{
    // Windows are only forgotten here, not closed; closing happens on the manager's stop notice.
    m_openGuis.clear();
    m_stopWatch.reset();
}

void VeskUIPlugin::closeOpenGuis()
{
    // A receiver may open or close others while it hears of its own.
    while (!m_openGuis.isEmpty()) {
        // Taking the pair out before closing keeps the loop correct when close's listeners change
        // m_openGuis. close then finds nothing left to remove for this pair.
        const QPair<QString, VeskGuiEventsReceiver *> open = m_openGuis.takeFirst();
        close(open.first, open.second);
    }
}

void VeskUIPlugin::forgetGui(const QString &guiName, VeskGuiEventsReceiver *receiver)
{
    // Removes every matching pair, so a window listed twice is forgotten in one call.
    m_openGuis.removeAll(qMakePair(guiName, receiver));
}

VeskGui VeskUIPlugin::createGui(QString guiName, VeskGuiEventsReceiver *receiver)
{
    // A null receiver is announced but never listed, so closeOpenGuis never closes it.
    if (receiver)
        m_openGuis.append(qMakePair(guiName, receiver));
    signalEmit(QStringLiteral("load_plugin_gui"),
               {VeskArg(name()), VeskArg(guiName), VeskArg(static_cast<void *>(receiver))});
    return VeskGui(receiver, this, guiName);
}

void VeskUIPlugin::close(QString guiName, VeskGuiEventsReceiver *receiver)
{
    // The pair is forgotten before the signal goes out, so a listener reacting to it no longer
    // finds the window open.
    forgetGui(guiName, receiver);
    signalEmit(QStringLiteral("close_plugin_gui"),
               {VeskArg(name()), VeskArg(guiName), VeskArg(static_cast<void *>(receiver))});
}

void VeskUIPlugin::widgetChangedValueSlot(const QString &ownerId, QList<VeskArg> &args)
{
    Q_UNUSED(ownerId)
    // A change without its five parts, or without a receiver, has nobody to go to.
    if (args.size() < 5 || args.at(0).getType() != VeskArg::String || args.at(0).toString() != name())
        return;
    const QString guiName = args.at(1).toString();
    const QString widget = args.at(2).toString();
    auto *receiver = static_cast<VeskGuiEventsReceiver *>(args.at(3).toPointer());
    const VeskArg value = args.at(4);
    if (!receiver)
        return;
    // A MainWindow value of "close" means the window was closed on the GUI side. The pair is
    // forgotten before guiClosed, and no value change is passed on.
    if (widget == QLatin1String("MainWindow") && value.getType() == VeskArg::String
        && value.toString() == QLatin1String("close")) {
        forgetGui(guiName, receiver);
        receiver->guiClosed(guiName);
    } else {
        receiver->guiValueChanged(guiName, widget, value);
    }
}

void VeskUIPlugin::setWidgetValue(QString guiName, QString widget, VeskGuiEventsReceiver *receiver, VeskArg value)
{
    signalEmit(QStringLiteral("gui_plugin_set_widget_value"),
               {VeskArg(name()), VeskArg(guiName), VeskArg(widget), VeskArg(static_cast<void *>(receiver)), value});
}

void VeskUIPlugin::setWidgetAttribute(QString guiName, QString widget, VeskGuiEventsReceiver *receiver,
                                      VeskGuiWidgetAttribute::Type type, VeskArg value)
{
    // The attribute type travels as an int, placed between the receiver pointer and the value.
    signalEmit(QStringLiteral("gui_plugin_set_widget_attribute"),
               {VeskArg(name()), VeskArg(guiName), VeskArg(widget), VeskArg(static_cast<void *>(receiver)),
                VeskArg(int(type)), value});
}
