#pragma once

#include "veskplugin.h"

// The internal plug-in "__VeskPluginCore": owner of the application-wide bus signals. It
// exists as long as the plug-in manager that made it, so anyone may connect to its
// signals at any time.
class VESK_PLUGIN_EXPORT VeskCorePlugin : public VeskPlugin
{
public:
    VeskCorePlugin() = default;
    // Leaves the manager's tables when deleted first (the application deletes it at
    // shutdown); otherwise the manager deletes it with itself.
    ~VeskCorePlugin() override;

    QString name() const override;
    QString icon(int size) const override;
    QString author() const override;
    QString description() const override;
    int version() const override;
    QString web() const override;
    QString email() const override;
    bool load() override;
    void unload() override;
};
