/*
 * Sets up and tears down the SMS operators for the tests by working directly on the plug-in
 * manager's private side. The constructor first trusts the test CA and starts the scripted
 * gateways. It then registers its own standard loader and checks that the fixture driver is
 * loaded. Next it describes, adds and loads each operator library, and points each one's "gateway"
 * preference at the gateways. Any failed step returns at once and leaves the fixture not ready.
 * The destructor unloads every plug-in the manager lists, then withdraws the loader. All lookups
 * go through the manager by plug-in name or id.
 */
#include "vesksmsoperatorsfixture.h"

#include "veskplugindata.h"
#include "veskpluginmanager.h"
#include "veskpluginmanager_p.h"
#include "vesksmsoperator.h"
#include "veskstandardpluginloader.h"

#include <QSslConfiguration>
#include <QtTest>

#include "vesktestcerts.h"

namespace {
VeskPluginManagerPrivate *manager()
{
    return VeskPluginManager::getInstance()->d;
}

QString pluginId(const QString &name)
{
    return QStringLiteral("VeskPluginLoader.SMS") + name;
}
} // namespace

VeskSMSOperatorsFixture::VeskSMSOperatorsFixture(const QStringList &operators)
    : m_loader(std::make_unique<VeskStandardPluginLoader>())
{
    // The gateways' certificate is signed by the kit's CA, which the process trusts here.
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    // The CA is added only when it is missing, so a second fixture in the same process does not
    // add it to the default configuration again.
    if (!tls.caCertificates().contains(VeskTestCerts::caCertificate())) {
        tls.addCaCertificate(VeskTestCerts::caCertificate());
        QSslConfiguration::setDefaultConfiguration(tls);
    }
    if (!m_gateways.listen())
        return;
    // The manager gets only a raw pointer; the fixture keeps ownership, so the destructor must
    // take the loader out of both places before m_loader is destroyed.
    manager()->pluginsById.insert(m_loader->getPluginId(), m_loader.get());
    manager()->pluginLoaderRegister(m_loader.get());
    if (!driver())
        return;

    // An empty list means all three operators, loaded in the order Plus, Orange, Era.
    const QStringList names = operators.isEmpty() ? QStringList {"Plus", "Orange", "Era"} : operators;
    for (const QString &name : names) {
        const QList<_VeskPluginData *> records = m_loader->describeLibrary(libraryPath(name));
        // A library must describe exactly one plug-in. Zero or several records, or a failed add or
        // load, stop the set-up with m_ready still false.
        if (records.size() != 1 || !manager()->addPluginData(records.first(), m_loader.get())
            || !manager()->pluginLoad(records.first()))
            return;
        VeskSMSOperator *loaded = smsOperator(name);
        if (!loaded || !loaded->setPluginPref(QStringLiteral("gateway"), VeskArg(m_gateways.baseAddress()), false))
            return;
    }
    m_ready = true;
}

VeskSMSOperatorsFixture::~VeskSMSOperatorsFixture()
{
    // Once the manager instance is gone there is nothing left to unload or unregister.
    if (!VeskPluginManager::instance)
        return;
    const QList<_VeskPluginData *> descriptions = VeskPluginManager::getInstance()->getPlugins();
    // This unloads every plug-in the manager lists, not only the operators this fixture loaded.
    for (_VeskPluginData *data : descriptions)
        manager()->pluginUnload(data, true);
    manager()->pluginLoaderUnregister(m_loader.get());
    manager()->pluginsById.remove(m_loader->getPluginId());
}

VeskSMSDriver *VeskSMSOperatorsFixture::driver() const
{
    VeskPlugin *plugin = VeskPluginManager::getInstance()->getPluginByName(QStringLiteral("VeskPluginLoader.SMS"));
    // The fixture library's one plug-in object is a VeskSMSDriver.
    return plugin && plugin->name() == QLatin1String("SMS") ? static_cast<VeskSMSDriver *>(plugin) : nullptr;
}

VeskSMSOperator *VeskSMSOperatorsFixture::smsOperator(const QString &name) const
{
    return dynamic_cast<VeskSMSOperator *>(VeskPluginManager::getInstance()->getPluginByName(pluginId(name)));
}

_VeskPluginData *VeskSMSOperatorsFixture::record(const QString &name) const
{
    return VeskPluginManager::getInstance()->getPluginInfoById(pluginId(name));
}

QString VeskSMSOperatorsFixture::libraryPath(const QString &name)
{
    if (name == QLatin1String("Plus"))
        return QStringLiteral(VESK_SMS_PLUS_LIBRARY);
    if (name == QLatin1String("Orange"))
        return QStringLiteral(VESK_SMS_ORANGE_LIBRARY);
    // Any name other than "Plus" or "Orange" falls through to the Era library.
    return QStringLiteral(VESK_SMS_ERA_LIBRARY);
}

void VeskSMSOperatorsFixture::unload(const QString &name)
{
    if (_VeskPluginData *data = record(name))
        manager()->pluginUnload(data, true);
}
