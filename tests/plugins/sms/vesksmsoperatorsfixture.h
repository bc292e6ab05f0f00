#pragma once

#include "vesksmsdriver.h"
#include "vesksmsgateways.h"

#include <QStringList>

#include <memory>

class VeskSMSOperator;
class VeskStandardPluginLoader;
struct _VeskPluginData;

// The SMS operators as the application loads them: the standard loader, whose program folder
// holds the fixture "SMS", loaded as a default plug-in once a profile is there, then the
// three operator libraries, each pointed at the scripted gateways. Needs a loaded profile.
class VeskSMSOperatorsFixture
{
public:
    // Only the operators named ("Plus", "Orange", "Era"); all three when empty.
    explicit VeskSMSOperatorsFixture(const QStringList &operators = {});
    ~VeskSMSOperatorsFixture();

    VeskSMSOperatorsFixture(const VeskSMSOperatorsFixture &) = delete;
    VeskSMSOperatorsFixture &operator=(const VeskSMSOperatorsFixture &) = delete;

    bool isReady() const { return m_ready; }
    VeskSMSGateways &gateways() { return m_gateways; }
    VeskSMSDriver *driver() const;
    // "Plus", "Orange" or "Era"; null when not loaded.
    VeskSMSOperator *smsOperator(const QString &name) const;
    _VeskPluginData *record(const QString &name) const;
    static QString libraryPath(const QString &name);
    // Unloads the operator and releases its library, as the plug-in manager does.
    void unload(const QString &name);

private:
    VeskSMSGateways m_gateways;
    std::unique_ptr<VeskStandardPluginLoader> m_loader;
    bool m_ready = false;
};
