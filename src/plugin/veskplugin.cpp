/*
 * Gives plug-ins default metadata and a preference store, and hands their bus calls (register,
 * emit, connect, disconnect) to the plug-in manager's private singleton; while no manager exists
 * these calls do nothing or return false. Preferences are a list of fields kept in the private
 * part. The setters match ids without regard to case and, when something changed, ask for a
 * refresh through the core signal "update_plugin_gui". setPluginPrefs copies stored values in by
 * field kind and then calls pluginPrefsUpdated once.
 */
#include "veskplugin.h"

#include "veskbussignal.h"
#include "veskformat.h"
#include "veskplugin_p.h"
#include "veskpluginloader.h"
#include "veskpluginmanager_p.h"
#include "vesksettingsmanager.h"
#include "vesksettingsmanager_p.h"

#include <QDebug>
#include <QDir>

#include <stdexcept>

VeskPluginPrivate::~VeskPluginPrivate()
{
    // The private part owns the registered signal objects and deletes them along with itself.
    qDeleteAll(signalTable);
}

VeskPlugin::VeskPlugin()
    : d(new VeskPluginPrivate)
{ }

VeskPlugin::~VeskPlugin()
{
    delete d;
}

QString VeskPlugin::friendlyName() const
{
    return name();
}

QList<VeskService> VeskPlugin::getProvidedServices() const
{
    return {};
}

QStringList VeskPlugin::getSettingsTags() const
{
    return {};
}

QList<QPair<QString, QString>> VeskPlugin::getSettingsLinks() const
{
    return {};
}

QStringList VeskPlugin::getSearchPhrases() const
{
    return {};
}

QString VeskPlugin::getLicenseName()
{
    return QStringLiteral("VeskNet");
}

void VeskPlugin::setSttingsUi(QWidget *widget)
{
    Q_UNUSED(widget)
}

VeskPluginRosterHandler *VeskPlugin::getRosterHandler() const
{
    return nullptr;
}

void VeskPlugin::pluginPrefsUpdated() { }

VeskPlugin::Type VeskPlugin::getType() const
{
    return static_cast<Type>(d->type);
}

QString VeskPlugin::getPluginId() const
{
    // A plug-in without a loader is known by its bare name; with a loader, loader id "x" and name
    // "log" give "x.log".
    if (!d->loader)
        return name();
    return d->loader->getPluginId() + QLatin1Char('.') + name();
}

QString VeskPlugin::getCacheDir() const
{
    const QString path = VeskSettingsManager::getInstance()->getCacheDir() + name() + QLatin1Char('/');
    QDir().mkpath(path);
    return path;
}

QString VeskPlugin::getPluginSettingsUi() const
{
    return d->settingsUiName;
}

QList<VeskField> VeskPlugin::getPluginPrefs() const
{
    return d->preferences;
}

VeskField VeskPlugin::getPluginPref(const QString &id) const
{
    // The first field whose id matches exactly wins, and no match gives a default field; unlike
    // the setters, this lookup is case-sensitive.
    for (const VeskField &field : qAsConst(d->preferences)) {
        if (field.getId() == id)
            return field;
    }
    return VeskField();
}

bool VeskPlugin::setPluginPref(const QString &id, const QString &selectedId, const QStringList &ids,
                               const QStringList &labels)
{
    bool changed = false;
    // Every combo box whose id matches, ignoring case, is updated, not just the first.
    for (VeskField &field : d->preferences) {
        // Item lists only make sense for a combo box; a field of another kind keeps its value.
        if (field.getType() != VeskField::ComboBox || field.getId().compare(id, Qt::CaseInsensitive) != 0)
            continue;
        const QStringList currentIds = field.getComboBoxIds();
        // Items are replaced only when the ids or the labels differ, so repeating the same lists
        // reports no change.
        if (ids != currentIds || labels != field.getComboBoxLabels()) {
            field.setComboBoxItems(ids, labels);
            changed = true;
        }
        if (field.getSelectedId() != selectedId) {
            field.setSelectedId(selectedId);
            changed = true;
        }
    }
    // The whole call gives one refresh, however many fields changed.
    if (changed)
        updatePluginSettingsUi();
    return changed;
}

bool VeskPlugin::setPluginPref(const QString &id, const VeskArg &value, bool notify)
{
    return setPrefValue(id, value, notify, VeskField::None);
}

bool VeskPlugin::setPrefValue(const QString &id, const VeskArg &value, bool notify, VeskField::Type onlyKind)
{
    bool result = false;
    // Every matching field is tried, and the result is that of the last one, so a later refusal
    // can hide an earlier success.
    for (VeskField &field : d->preferences) {
        if (field.getId().compare(id, Qt::CaseInsensitive) != 0)
            continue;
        // A stored value only applies to a preference of its own kind.
        if (onlyKind != VeskField::None && field.getType() != onlyKind)
            continue;
        try {
            result = VeskArg::setFieldValue(field, value);
        } catch (const std::exception &error) {
            // A value of another kind than the field's: the field keeps its value.
            qWarning().noquote() << "VeskPlugin:" << name() << "preference" << field.getId()
                                 << "refused a value:" << error.what();
            result = false;
        }
    }
    if (result && notify)
        updatePluginSettingsUi();
    return result;
}

void VeskPlugin::setPluginPrefs(const QList<VeskField> &stored)
{
    for (const VeskField &field : stored) {
        const QString id = field.getId();
        // Each stored kind is turned back into the value type its field holds; for example, a
        // SpinBox gives an int argument and a CheckBox gives a bool.
        switch (field.getType()) {
        case VeskField::ComboBox:
            // A combo box brings its saved items along with its selection, and they replace the
            // plug-in's own lists whenever they differ.
            setPluginPref(id, field.getSelectedId(), field.getComboBoxIds(), field.getComboBoxLabels());
            break;
        case VeskField::CheckBox:
        case VeskField::RadioButton:
            // Passing the stored kind means that a field whose kind has changed since it was
            // written keeps its current value.
            setPrefValue(id, VeskArg(field.isChecked()), true, field.getType());
            break;
        case VeskField::LineEdit:
        case VeskField::DirEdit:
        case VeskField::FileEdit:
        case VeskField::SoundEdit:
        case VeskField::PasswordEdit:
        case VeskField::TextEdit:
            setPrefValue(id, VeskArg(field.getText()), true, field.getType());
            break;
        case VeskField::SpinBox:
            setPrefValue(id, VeskArg(field.getIntValue()), true, field.getType());
            break;
        case VeskField::DoubleSpinBox:
            setPrefValue(id, VeskArg(field.getDoubleValue()), true, field.getType());
            break;
        case VeskField::Label:
            setPrefValue(id, VeskArg(field.getLabel()), true, field.getType());
            break;
        default:
            break;
        }
    }
    // Called once, after all fields are in, so the plug-in reacts to the whole set at once.
    pluginPrefsUpdated();
}

QStringList VeskPlugin::getPluginDeps() const
{
    return d->dependencies;
}

QStringList VeskPlugin::getRegisteredSignals() const
{
    return d->registeredSignals;
}

void VeskPlugin::writeSettings()
{
    // The return value is discarded; the call only makes sure the settings manager exists before
    // its private instance is read.
    VeskSettingsManager::getInstance();
    // Writes the preferences under the bus id (loader id plus name), so plug-ins of the same name
    // from two loaders keep separate settings.
    VeskSettingsManagerPrivate::settingsMgrPrivInstance->writePluginSettings(getPluginId(), getPluginPrefs());
}

void VeskPlugin::signalRegister(const QString &name, const QList<VeskArg::Type> &types)
{
    if (VeskPluginManagerPrivate::instance)
        VeskPluginManagerPrivate::instance->signalRegister(this, name, types);
}

void VeskPlugin::signalUnregister(const QString &name)
{
    if (VeskPluginManagerPrivate::instance)
        VeskPluginManagerPrivate::instance->signalUnregister(this, name);
}

void VeskPlugin::signalEmit(const QString &name, QList<VeskArg> args)
{
    if (VeskPluginManagerPrivate::instance)
        VeskPluginManagerPrivate::instance->signalEmit(getPluginId(), name, std::move(args));
}

bool VeskPlugin::slotConnect(const QString &ownerId, const QString &signalName, Slot slot)
{
    if (!VeskPluginManagerPrivate::instance)
        return false;
    return VeskPluginManagerPrivate::instance->slotConnect(ownerId, signalName, getPluginId(), slot);
}

void VeskPlugin::slotDisconnect(const QString &ownerId, const QString &signalName, Slot slot)
{
    if (VeskPluginManagerPrivate::instance)
        VeskPluginManagerPrivate::instance->slotDisconnect(ownerId, signalName, getPluginId(), slot);
}

void VeskPlugin::setPluginSettingsUi(const QString &guiName)
{
    d->settingsUiName = guiName;
}

void VeskPlugin::updatePluginSettingsUi()
{
    if (VeskPluginManagerPrivate::instance)
        VeskPluginManagerPrivate::instance->emitCoreSignal(QStringLiteral("update_plugin_gui"), {VeskArg(this)});
}

void VeskPlugin::addPluginSettingsField(const VeskField &field)
{
    d->preferences.append(field);
}

void VeskPlugin::addPluginDependency(const QString &pluginName)
{
    d->dependencies.append(pluginName);
}

void VeskPlugin::postNotification(const QString &eventId, const QString &title, const QString &text,
                                  const QString &icon, const QString &extra, const VeskPluginAction &action,
                                  const QList<VeskArg> &args)
{
    if (!VeskPluginManagerPrivate::instance)
        return;
    // Raises a notification through a core signal whose seven arguments come in this order: event
    // id, title, text, icon, extra, action, argument list.
    VeskPluginManagerPrivate::instance->emitCoreSignal(QStringLiteral("post_notification"),
                                                       {VeskArg(eventId), VeskArg(title), VeskArg(text), VeskArg(icon),
                                                        VeskArg(extra), VeskArg(action), VeskArg(args)});
}

QDebug operator<<(QDebug debug, const VeskPlugin *plugin)
{
    return veskPrintPlugin(debug, plugin, "VeskPlugin");
}

QDebug veskPrintPlugin(QDebug debug, const VeskPlugin *plugin, const char *className)
{
    QDebugStateSaver saver(debug);
    debug.nospace();
    if (!plugin) {
        debug << "NULL";
        return debug;
    }
    // Prints the address, name, author and version on separate indented lines; versionToString
    // turns the version number into text.
    debug << className << " (\n\t" << static_cast<const void *>(plugin) << "\n\t" << plugin->name() << "\n\t"
          << plugin->author() << "\n\t" << qUtf8Printable(versionToString(plugin->version())) << "\n)";
    return debug;
}
