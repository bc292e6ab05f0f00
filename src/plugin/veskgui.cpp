/*
 * Passes a window handle's requests on to its UI plug-in, with the window's description name and
 * receiver. A handle without a plug-in ignores them.
 */
#include "veskgui.h"

#include "veskuiplugin.h"

VeskGui::VeskGui() = default;

VeskGui::VeskGui(VeskGuiEventsReceiver *receiver, VeskUIPlugin *plugin, QString guiName)
    : m_receiver(receiver)
    , m_plugin(plugin)
    , m_guiName(std::move(guiName))
{ }

// A default-constructed handle has no plug-in, so it is invalid.
bool VeskGui::isValid()
{
    return m_plugin;
}

bool VeskGui::isClosed()
{
    return m_closed;
}

void VeskGui::setClosed()
{
    m_closed = true;
}

QString VeskGui::getGuiName()
{
    return m_guiName;
}

VeskGuiEventsReceiver *VeskGui::getReceiver()
{
    return m_receiver;
}

void VeskGui::setWidgetValue(QString widget, VeskArg value)
{
    if (m_plugin)
        m_plugin->setWidgetValue(m_guiName, widget, m_receiver, value);
}

void VeskGui::setWidgetAttribute(QString widget, VeskGuiWidgetAttribute::Type type, VeskArg value)
{
    if (m_plugin)
        m_plugin->setWidgetAttribute(m_guiName, widget, m_receiver, type, value);
}

// Both helpers pass an empty widget name, which targets the whole window.
void VeskGui::show()
{
    setWidgetAttribute(QString(), VeskGuiWidgetAttribute::Show, VeskArg(true));
}

void VeskGui::setStyleSheet(QString styleSheet)
{
    setWidgetAttribute(QString(), VeskGuiWidgetAttribute::StyleSheet, VeskArg(styleSheet));
}

void VeskGui::close()
{
    // This one also needs a receiver, unlike the setters, which pass a null receiver on unchanged.
    if (m_receiver && m_plugin)
        m_plugin->close(m_guiName, m_receiver);
}
