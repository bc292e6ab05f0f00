#pragma once

#include "vesk_data_export.h"

#include "veskpluginaction.h"

#include <QString>

class QDebug;

// A service that a plug-in offers on one protocol, with the action that runs it.
class VESK_DATA_EXPORT VeskService
{
public:
    VeskService();
    // Display comes before icon here, unlike the getters.
    VeskService(const QString &service, const QString &display, const QString &icon, const QString &protocol,
                const VeskPluginAction &action);
    VeskService(const VeskService &other) = default;
    VeskService &operator=(const VeskService &other) = default;
    ~VeskService() = default;

    QString getService() const { return m_service; }
    QString getIcon() const { return m_icon; }
    QString getDisplay() const { return m_display; }
    QString getProtocol() const { return m_protocol; }
    VeskPluginAction getAction() const { return m_action; }
    bool isValid() const { return !m_service.isEmpty(); }

    // One service per id and protocol: how it looks and what runs it do not matter.
    bool operator==(const VeskService &other) const
    {
        return m_service == other.m_service && m_protocol == other.m_protocol;
    }
    bool operator!=(const VeskService &other) const { return !(*this == other); }

private:
    QString m_service;
    QString m_icon;
    QString m_display;
    QString m_protocol;
    VeskPluginAction m_action;
};

VESK_DATA_EXPORT QDebug operator<<(QDebug debug, const VeskService &service);
