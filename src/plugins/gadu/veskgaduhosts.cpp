/*
 * Resolves each network host at the moment of use: a global line-edit setting is read through the
 * settings manager and trimmed, and the built-in value is used when there is no manager or the
 * setting is blank.
 */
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
    // A value of only spaces trims to empty, so it also falls back to the built-in value.
    return value.isEmpty() ? fallback : value;
}

} // namespace

namespace VeskGaduHosts {

QString lookupUrl()
{
    return setting("gadu_lookup_url", defaultLookupUrl);
}

QString apiUrl()
{
    return setting("gadu_api_url", defaultApiUrl);
}

QString loginUrl()
{
    return setting("gadu_login_url", defaultLoginUrl);
}

QString directoryUrl()
{
    return setting("gadu_directory_url", defaultDirectoryUrl);
}

QString gfxUrl()
{
    return setting("gadu_gfx_url", defaultGfxUrl);
}

QString relayAddress()
{
    return setting("gadu_relay_address", defaultRelayAddress);
}

} // namespace VeskGaduHosts
