/*
 * Builds value-type menu entries that start enabled, unchecked and neither menu nor separator;
 * subclasses set the protected kind flags.
 */
#include "veskaction.h"

// A default entry has an empty label, no arguments and a default-built plug-in action.
VeskAction::VeskAction()
    : m_isMenu(false)
    , m_isSeparator(false)
    , m_enabled(true)
    , m_checked(false)
{ }

VeskAction::VeskAction(const QString &label, const QString &icon, const VeskPluginAction &action,
                       const QList<VeskArg> &args)
    : m_isMenu(false)
    , m_isSeparator(false)
    , m_args(args)
    , m_enabled(true)
    , m_checked(false)
    , m_label(label)
    , m_icon(icon)
    , m_pluginAction(action)
{ }

VeskAction::~VeskAction() = default;

bool VeskAction::operator==(const VeskAction &other) const
{
    return m_label == other.m_label && m_pluginAction == other.m_pluginAction;
}
