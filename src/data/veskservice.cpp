/*
 * Stores the service's id, display text, icon, protocol and action; the empty default service is
 * not valid.
 */
#include "veskservice.h"

VeskService::VeskService() = default;

VeskService::VeskService(const QString &service, const QString &display, const QString &icon, const QString &protocol,
                         const VeskPluginAction &action)
    : m_service(service)
    , m_icon(icon)
    , m_display(display)
    , m_protocol(protocol)
    , m_action(action)
{ }
