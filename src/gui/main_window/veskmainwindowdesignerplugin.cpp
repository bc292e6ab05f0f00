/*
 * Answers the custom-widget interface for the class name VeskMainWindow. createWidget builds a
 * VeskMainWindowPrivate, domXml gives the entry a new form starts with, and initialize only sets
 * the flag that isInitialized reports. The tool tip, what's-this text, icon and code template are
 * all empty.
 */
#include "veskmainwindowdesignerplugin.h"

#include "veskmainwindowprivate.h"

#include <QIcon>

VeskMainWindowDesignerPlugin::VeskMainWindowDesignerPlugin(QObject *parent)
    : QObject(parent)
{ }

QString VeskMainWindowDesignerPlugin::name() const
{
    return QStringLiteral("VeskMainWindow");
}

QString VeskMainWindowDesignerPlugin::group() const
{
    return QStringLiteral("Vesk widgets");
}

QString VeskMainWindowDesignerPlugin::toolTip() const
{
    return QString();
}

QString VeskMainWindowDesignerPlugin::whatsThis() const
{
    return QString();
}

QString VeskMainWindowDesignerPlugin::includeFile() const
{
    return QStringLiteral("gui/main_window/VeskMainWindowPrivate.h");
}

QIcon VeskMainWindowDesignerPlugin::icon() const
{
    return QIcon();
}

bool VeskMainWindowDesignerPlugin::isContainer() const
{
    // A container, so a form can put child widgets inside the window.
    return true;
}

QWidget *VeskMainWindowDesignerPlugin::createWidget(QWidget *parent)
{
    // Passes default flags; the constructor still replaces them with Qt::Tool when
    // main_window_simple is on.
    return new VeskMainWindowPrivate(parent, Qt::WindowFlags());
}

bool VeskMainWindowDesignerPlugin::isInitialized() const
{
    return m_initialized;
}

void VeskMainWindowDesignerPlugin::initialize(QDesignerFormEditorInterface *)
{
    m_initialized = true;
}

QString VeskMainWindowDesignerPlugin::domXml() const
{
    // The window starts at the origin with a 345 by 615 geometry in a new form.
    return QStringLiteral("<widget class=\"VeskMainWindow\" name=\"MainWindow_MainWindow\">\n"
                          " <property name=\"geometry\">\n"
                          "  <rect>\n"
                          "   <x>0</x>\n"
                          "   <y>0</y>\n"
                          "   <width>345</width>\n"
                          "   <height>615</height>\n"
                          "  </rect>\n"
                          " </property>\n"
                          "</widget>\n");
}

QString VeskMainWindowDesignerPlugin::codeTemplate() const
{
    return QString();
}
