#include "veskgaduhosts.h"

#include "veskfield.h"
#include "vesksettingsmanager.h"

namespace {

QString setting(const char *id, const char *builtIn)
{
    const QString fallback = QString::fromLatin1(builtIn);
    VeskSettingsManager *settings = VeskSettingsManager::getInstance();
    if (!settings)
        return fallback;
    const QString value = settings->readGlobalSetting(VeskField::lineEdit(QString(), QString::fromLatin1(id), fallback))
                              .getText()
                              .trimmed();
    return value.isEmpty() ? fallback : value;
}

} // namespace

namespace VeskGaduHosts {

QString lookupUrl()
{
    return setting("gadu_lookup_url", "http://appmsg.gadu.invalid");
}

QString apiUrl()
{
    return setting("gadu_api_url", "http://api.gadu.invalid");
}

QString loginUrl()
{
    return setting("gadu_login_url", "https://login.gadu.invalid");
}

QString directoryUrl()
{
    return setting("gadu_directory_url", "http://directory.gadu.invalid");
}

QString gfxUrl()
{
    return setting("gadu_gfx_url", "http://gfx.gadu.invalid");
}

QString relayAddress()
{
    return setting("gadu_relay_address", "relay.gadu.invalid");
}

} // namespace VeskGaduHosts
