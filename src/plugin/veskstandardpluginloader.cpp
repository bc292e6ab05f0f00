/*
 * Finds plug-in libraries with the extension "jvx" and describes each one. It loads the library,
 * asks its exported C functions for the plug-in object, copies that object's answers into new
 * records, then releases the library. The scan runs from getPluginList through describeLibrary to
 * getPluginData, which also asks a nested loader for its own list. pluginLoad instead keeps the
 * library loaded and ties its handle to the plug-in. The fixed name, author, version and id
 * describe this loader itself.
 */
#include "veskstandardpluginloader.h"

#include "veskplugindata.h"
#include "veskprotocol.h"
#include "veskprotocoldata.h"

namespace {
using ApiVersionFunction = int (*)();
using PluginHandleFunction = VeskPlugin *(*)();

// A description's fields are records of their own, which none of the plug-in's writers reach.
void separateFields(_VeskPluginData *data)
{
    // Each field is replaced by a deep copy, so the record shares nothing with the fields the
    // plug-in handed out.
    for (VeskField &preference : data->preferences)
        preference = preference.deepCopy();
    // A record without protocol data has only its preferences copied.
    if (_VeskProtocolData *protocol = data->protocolData) {
        for (VeskField &field : protocol->accountSettings)
            field = field.deepCopy();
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
    // Each entry is this loader's name(), ".", and a plug-in name.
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
    // A library that cannot be loaded or does not match adds nothing. One library can add several
    // records when its plug-in is itself a loader.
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
    // A missing get_api_version, or any answer other than apiVersion (3), skips the library
    // without asking for its plug-in object.
    const auto apiVersion = reinterpret_cast<ApiVersionFunction>(getSymbol(library, "get_api_version"));
    if (apiVersion && apiVersion() == VeskStandardPluginLoader::apiVersion) {
        const auto pluginHandle = reinterpret_cast<PluginHandleFunction>(getSymbol(library, "get_plugin_handle"));
        // A missing get_plugin_handle or a null object leaves the result empty.
        if (VeskPlugin *plugin = pluginHandle ? pluginHandle() : nullptr)
            result = getPluginData(plugin, path);
    }
    // The scan's load is given back.
    freeLibrary(library);
    return result;
}

VeskPlugin *VeskStandardPluginLoader::pluginLoad(const QString &path) const
{
    void *library = loadLibrary(path);
    if (!library)
        return nullptr;
    // Unlike describeLibrary, this path checks no API version; only get_plugin_handle is looked
    // up.
    const auto pluginHandle = reinterpret_cast<PluginHandleFunction>(getSymbol(library, "get_plugin_handle"));
    VeskPlugin *plugin = pluginHandle ? pluginHandle() : nullptr;
    // Without a plug-in object the library is released at once, so a failed load holds nothing.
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
    // A null plug-in yields an empty list, and no record is allocated.
    if (!plugin)
        return result;

    // A new record owned by the caller; every field below comes from asking the plug-in.
    auto *data = new _VeskPluginData;
    data->name = plugin->name();
    data->friendlyName = plugin->friendlyName();
    data->author = plugin->author();
    data->description = plugin->description();
    data->version = plugin->version();
    data->web = plugin->web();
    data->email = plugin->email();
    // Sizes 0, 1 and 2 give the small, medium and big icons.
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
    // Only whether a settings UI exists is stored, not its description.
    data->hasSettingsUi = !plugin->getPluginSettingsUi().isEmpty();

    // Type Loader alone is not enough; the object must also be a VeskPluginLoader for its plug-ins
    // to be listed, ahead of its own record.
    if (data->type == Loader) {
        if (const auto *nested = dynamic_cast<const VeskPluginLoader *>(plugin)) {
            // The nested loader describes its plug-ins without being loaded; once loaded its
            // plug-in id is this loader's id, "." and its name.
            const QString nestedLoaderId = getPluginId() + QLatin1Char('.') + data->name;
            // Each entry is a record the nested loader allocated. Null entries are skipped, and
            // the rest are stamped with the nested id: for a loader id "X" and a nested name
            // "SMS", loaderId becomes "X.SMS".
            const QList<_VeskPluginData *> nestedRecords = nested->getPluginList();
            for (_VeskPluginData *record : nestedRecords) {
                if (!record)
                    continue;
                record->loaderId = nestedLoaderId;
                // Nested records are separated here because the separateFields call below touches
                // only this plug-in's own record.
                separateFields(record);
                result.append(record);
            }
        }
    }

    // Protocol records also carry the valid id mask, the account settings, the protocol name and
    // one new presence record per presence, all held in protocolData.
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

    // Runs after protocolData is set, so the account settings are deep-copied along with the
    // preferences.
    separateFields(data);
    // The plug-in's own record always comes after any nested records.
    result.append(data);
    return result;
}
