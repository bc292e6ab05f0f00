#include "veskstandardpluginloader.h"

#include "veskplugindata.h"
#include "veskprotocol.h"
#include "veskprotocoldata.h"

namespace {
using ApiVersionFunction = int (*)();
using PluginHandleFunction = VeskPlugin *(*)();

// A string may point into the read-only data of the library it came from (QStringLiteral);
// descriptions outlive that library, so they keep copies of their own.
QString ownCopy(const QString &text)
{
    return text.isNull() ? QString() : QString(text.unicode(), text.size());
}

QStringList ownCopies(const QStringList &texts)
{
    QStringList copies;
    copies.reserve(texts.size());
    for (const QString &text : texts)
        copies.append(ownCopy(text));
    return copies;
}

void takeOwnCopies(_VeskPluginData *data)
{
    data->name = ownCopy(data->name);
    data->friendlyName = ownCopy(data->friendlyName);
    data->author = ownCopy(data->author);
    data->description = ownCopy(data->description);
    data->web = ownCopy(data->web);
    data->email = ownCopy(data->email);
    data->path = ownCopy(data->path);
    data->dependencies = ownCopies(data->dependencies);
    for (VeskField &preference : data->preferences)
        preference = preference.deepCopy();
    data->loaderId = ownCopy(data->loaderId);
    data->iconSmall = ownCopy(data->iconSmall);
    data->iconMedium = ownCopy(data->iconMedium);
    data->iconBig = ownCopy(data->iconBig);
    data->licenseName = ownCopy(data->licenseName);
    data->settingsTags = ownCopies(data->settingsTags);
    data->searchPhrases = ownCopies(data->searchPhrases);
    for (auto &link : data->settingsLinks)
        link = qMakePair(ownCopy(link.first), ownCopy(link.second));
    for (VeskService &service : data->services) {
        service = VeskService(ownCopy(service.getService()), ownCopy(service.getDisplay()), ownCopy(service.getIcon()),
                              ownCopy(service.getProtocol()), service.getAction());
    }
    if (_VeskProtocolData *protocol = data->protocolData) {
        protocol->protocolName = ownCopy(protocol->protocolName);
        protocol->validIdMask = ownCopy(protocol->validIdMask);
        for (VeskField &field : protocol->accountSettings)
            field = field.deepCopy();
        for (_VeskProtocolPresenceData *presence : qAsConst(protocol->presences)) {
            presence->id = ownCopy(presence->id);
            presence->display = ownCopy(presence->display);
            presence->icon = ownCopy(presence->icon);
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
            QStringLiteral("VeskPluginLoader.ScreenSender"), QStringLiteral("VeskPluginLoader.OnlineFilter"),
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
    for (const QString &path : paths) {
        void *library = loadLibrary(path);
        if (!library)
            continue;
        const auto apiVersion = reinterpret_cast<ApiVersionFunction>(getSymbol(library, "get_api_version"));
        if (apiVersion && apiVersion() == VeskStandardPluginLoader::apiVersion) {
            const auto pluginHandle = reinterpret_cast<PluginHandleFunction>(getSymbol(library, "get_plugin_handle"));
            if (VeskPlugin *plugin = pluginHandle ? pluginHandle() : nullptr)
                result.append(getPluginData(plugin, path));
        }
        // The plug-in object goes away with its library; the records keep copies only.
        freeLibrary(library);
    }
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
