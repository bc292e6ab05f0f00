#include "veskstandardpluginloader.h"

#include "veskowntext.h"
#include "veskplugindata.h"
#include "veskprotocol.h"
#include "veskprotocoldata.h"

namespace {
using ApiVersionFunction = int (*)();
using PluginHandleFunction = VeskPlugin *(*)();

// Descriptions outlive the library they were read from.
void takeOwnCopies(_VeskPluginData *data)
{
    data->name = vesk_ownText(data->name);
    data->friendlyName = vesk_ownText(data->friendlyName);
    data->author = vesk_ownText(data->author);
    data->description = vesk_ownText(data->description);
    data->web = vesk_ownText(data->web);
    data->email = vesk_ownText(data->email);
    data->path = vesk_ownText(data->path);
    data->dependencies = vesk_ownTexts(data->dependencies);
    for (VeskField &preference : data->preferences)
        preference = preference.deepCopy();
    data->loaderId = vesk_ownText(data->loaderId);
    data->iconSmall = vesk_ownText(data->iconSmall);
    data->iconMedium = vesk_ownText(data->iconMedium);
    data->iconBig = vesk_ownText(data->iconBig);
    data->licenseName = vesk_ownText(data->licenseName);
    data->settingsTags = vesk_ownTexts(data->settingsTags);
    data->searchPhrases = vesk_ownTexts(data->searchPhrases);
    for (auto &link : data->settingsLinks)
        link = qMakePair(vesk_ownText(link.first), vesk_ownText(link.second));
    for (VeskService &service : data->services)
        service = vesk_ownService(service);
    if (_VeskProtocolData *protocol = data->protocolData) {
        protocol->protocolName = vesk_ownText(protocol->protocolName);
        protocol->validIdMask = vesk_ownText(protocol->validIdMask);
        for (VeskField &field : protocol->accountSettings)
            field = field.deepCopy();
        for (_VeskProtocolPresenceData *presence : qAsConst(protocol->presences)) {
            presence->id = vesk_ownText(presence->id);
            presence->display = vesk_ownText(presence->display);
            presence->icon = vesk_ownText(presence->icon);
        }
    }
}
} // namespace

VeskStandardPluginLoader::VeskStandardPluginLoader() = default;

VeskStandardPluginLoader::~VeskStandardPluginLoader() = default;

QString VeskStandardPluginLoader::name() const
{
    return QStringLiteral("VeskPluginLoader");
}

QString VeskStandardPluginLoader::icon(int size) const
{
    Q_UNUSED(size)
    return QString();
}

QString VeskStandardPluginLoader::author() const
{
    return QStringLiteral("VeskTeam");
}

QString VeskStandardPluginLoader::description() const
{
    return QString();
}

int VeskStandardPluginLoader::version() const
{
    return 1;
}

QString VeskStandardPluginLoader::web() const
{
    return QString();
}

QString VeskStandardPluginLoader::email() const
{
    return QString();
}

bool VeskStandardPluginLoader::load()
{
    return true;
}

void VeskStandardPluginLoader::unload() { }

QString VeskStandardPluginLoader::getLoaderId() const
{
    return QStringLiteral("Vesk");
}

QStringList VeskStandardPluginLoader::defaultPluginList() const
{
    return {QStringLiteral("VeskPluginLoader.P2PCore"),      QStringLiteral("VeskPluginLoader.File"),
            QStringLiteral("VeskPluginLoader.VideoVoip"),    QStringLiteral("VeskPluginLoader.SMS"),
            QStringLiteral("VeskPluginLoader.CaptureRelay"), QStringLiteral("VeskPluginLoader.OnlineFilter"),
            QStringLiteral("VeskPluginLoader.SMSEra"),       QStringLiteral("VeskPluginLoader.SMSOrange"),
            QStringLiteral("VeskPluginLoader.SMSPlus"),      QStringLiteral("VeskPluginLoader.VeskPicture"),
            QStringLiteral("VeskPluginLoader.Blocker"),      QStringLiteral("VeskPluginLoader.Updater"),
            QStringLiteral("VeskPluginLoader.XMPP"),         QStringLiteral("VeskPluginLoader.gadu"),
            QStringLiteral("VeskPluginLoader.Parlavox")};
}

QList<_VeskPluginData *> VeskStandardPluginLoader::getPluginList() const
{
    QList<_VeskPluginData *> result;
    const QStringList paths = getPluginsWithExtension(QStringLiteral("jvx"));
    for (const QString &path : paths)
        result.append(describeLibrary(path));
    return result;
}

QList<_VeskPluginData *> VeskStandardPluginLoader::describeLibrary(const QString &path) const
{
    QList<_VeskPluginData *> result;
    void *library = loadLibrary(path);
    if (!library)
        return result;
    const auto apiVersion = reinterpret_cast<ApiVersionFunction>(getSymbol(library, "get_api_version"));
    if (apiVersion && apiVersion() == VeskStandardPluginLoader::apiVersion) {
        const auto pluginHandle = reinterpret_cast<PluginHandleFunction>(getSymbol(library, "get_plugin_handle"));
        if (VeskPlugin *plugin = pluginHandle ? pluginHandle() : nullptr)
            result = getPluginData(plugin, path);
    }
    // The plug-in object goes away with its library; the records keep copies only.
    freeLibrary(library);
    return result;
}

VeskPlugin *VeskStandardPluginLoader::pluginLoad(const QString &path) const
{
    void *library = loadLibrary(path);
    if (!library)
        return nullptr;
    const auto pluginHandle = reinterpret_cast<PluginHandleFunction>(getSymbol(library, "get_plugin_handle"));
    VeskPlugin *plugin = pluginHandle ? pluginHandle() : nullptr;
    if (!plugin) {
        freeLibrary(library);
        return nullptr;
    }
    // Kept loaded until the plug-in manager releases it after unloading the plug-in.
    setPluginLibraryHandle(plugin, library);
    return plugin;
}

QList<_VeskPluginData *> VeskStandardPluginLoader::getPluginData(VeskPlugin *plugin, const QString &path) const
{
    QList<_VeskPluginData *> result;
    if (!plugin)
        return result;

    auto *data = new _VeskPluginData;
    data->name = plugin->name();
    data->friendlyName = plugin->friendlyName();
    data->author = plugin->author();
    data->description = plugin->description();
    data->version = plugin->version();
    data->web = plugin->web();
    data->email = plugin->email();
    data->iconSmall = plugin->icon(0);
    data->iconMedium = plugin->icon(1);
    data->iconBig = plugin->icon(2);
    data->path = path;
    data->licenseName = plugin->getLicenseName();
    data->dependencies = plugin->getPluginDeps();
    data->settingsTags = plugin->getSettingsTags();
    data->searchPhrases = plugin->getSearchPhrases();
    data->settingsLinks = plugin->getSettingsLinks();
    data->preferences = plugin->getPluginPrefs();
    data->type = plugin->getType();
    data->services = plugin->getProvidedServices();
    data->hasSettingsUi = !plugin->getPluginSettingsUi().isEmpty();

    if (data->type == Loader) {
        if (const auto *nested = dynamic_cast<const VeskPluginLoader *>(plugin)) {
            // The nested loader describes its plug-ins without being loaded; once loaded its
            // plug-in id is this loader's id, "." and its name.
            const QString nestedLoaderId = getPluginId() + QLatin1Char('.') + data->name;
            const QList<_VeskPluginData *> nestedRecords = nested->getPluginList();
            for (_VeskPluginData *record : nestedRecords) {
                if (!record)
                    continue;
                record->loaderId = nestedLoaderId;
                takeOwnCopies(record);
                result.append(record);
            }
        }
    }

    if (data->type == Protocol) {
        if (auto *protocol = dynamic_cast<VeskProtocol *>(plugin)) {
            auto *protocolData = new _VeskProtocolData;
            protocolData->validIdMask = protocol->validIdMask();
            protocolData->accountSettings = protocol->getAccountSettings();
            protocolData->protocolName = protocol->name();
            const QList<VeskPresence> presences = protocol->getAllPresences();
            for (const VeskPresence &presence : presences) {
                auto *presenceData = new _VeskProtocolPresenceData;
                presenceData->id = presence.getId();
                presenceData->display = presence.getDisplay();
                presenceData->icon = presence.getIcon();
                protocolData->presences.append(presenceData);
            }
            data->protocolData = protocolData;
        }
    }

    takeOwnCopies(data);
    result.append(data);
    return result;
}
