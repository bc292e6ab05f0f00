#pragma once

#include "vesk_plugin_export.h"

#include <QString>

class VeskProtocol;

// The stored description of one configured account, loaded or not. Only the account
// manager makes them.
class VESK_PLUGIN_EXPORT VeskAccountInfo
{
public:
    VeskAccountInfo(const VeskAccountInfo &other) = default;
    VeskAccountInfo &operator=(const VeskAccountInfo &other) = default;

    QString getId() const;
    QString getAlias() const;
    VeskProtocol *getProtocol() const;
    // Whether the account is loaded and enabled now.
    bool isEnabled() const;

private:
    friend class VeskAccountManager;
    VeskAccountInfo(const QString &id, const QString &alias, VeskProtocol *protocol);

    QString id;
    QString alias;
    VeskProtocol *protocol = nullptr;
};
