// The settings store of VeskSettingsManagerPrivate: fields and attributes in INI files,
// the globals file of the loaded profile with its backup, plug-in, protocol and account files.

#include "vesksettingsmanager.h"
#include "vesksettingsmanager_p.h"
#include "veskprofilemanager_p.h"

#include "veskexceptions.h"
#include "veskprivatefiles.h"
#include "veskstoredpassword.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaType>
#include <QSettings>

#include <cmath>
#include <stdexcept>

namespace {

// Upper text length given to the line edits and password edits that this file builds itself, in
// getSettingsVersion and readAccountGlobals.
const int maxStoredTextLength = 32767;

// The backup sits next to the globals file, for example "<profile>/settings//globals.bak".
QString globalsBackupPath(const QString &globalsPath)
{
    return globalsPath + QStringLiteral(".bak");
}

// After every successful write the backup is the file as it now stands.
void refreshGlobalsBackup(const QString &globalsPath)
{
    // The old backup is removed first because QFile::copy does not overwrite an existing file. If
    // the copy then fails, no backup is left until the next successful write.
    const QString backup = globalsBackupPath(globalsPath);
    QFile::remove(backup);
    // Owner read and write only, set only when the copy succeeded.
    if (QFile::copy(globalsPath, backup))
        QFile::setPermissions(backup, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// Empty while no profile is loaded; pluginFile and protocolFilePath rely on that to refuse work.
QString settingsDir()
{
    return VeskSettingsManager::getInstance()->getSettingsDir();
}

// Empty while no profile is loaded, which makes accountFilePath answer an empty path.
QString accountsDir()
{
    return VeskSettingsManager::getInstance()->getAccountsDir();
}

// Answers the templates unchanged, keyed by id. It stands in for a read when there is no file to
// read. With duplicate ids the later template replaces the earlier one.
QHash<QString, VeskField> templatesById(const QList<VeskField> &fields)
{
    QHash<QString, VeskField> result;
    for (const VeskField &field : fields)
        result.insert(field.getId(), field);
    return result;
}
} // namespace

// Field storage.

void VeskSettingsManagerPrivate::writeWithQSettings(const QList<VeskField> &fields, QSettings *settings)
{
    // Each field type has its own stored layout, which readField reads back. Types not listed here
    // write nothing. Nothing is synced here: every caller calls vesk_syncPrivate itself.
    for (const VeskField &field : fields) {
        const QString id = field.getId();
        switch (field.getType()) {
        // A combo box takes three keys: the item ids under the id itself, then "<id>/labels" and
        // "<id>/selected".
        case VeskField::ComboBox:
            settings->setValue(id, field.getComboBoxIds());
            settings->setValue(id + QStringLiteral("/labels"), field.getComboBoxLabels());
            settings->setValue(id + QStringLiteral("/selected"), field.getSelectedId());
            break;
        case VeskField::CheckBox:
        case VeskField::RadioButton:
            settings->setValue(id, field.isChecked());
            break;
        case VeskField::LineEdit:
        case VeskField::DirEdit:
        case VeskField::FileEdit:
        case VeskField::SoundEdit:
        case VeskField::TextEdit:
            settings->setValue(id, field.getText());
            break;
        case VeskField::PasswordEdit:
            // Passwords go through vesk_encodeStoredPassword, and readField reads them back as
            // bytes through vesk_decodeStoredPassword. Writing the text directly would break that
            // read.
            settings->setValue(id, vesk_encodeStoredPassword(field.getText()));
            break;
        case VeskField::SpinBox:
            settings->setValue(id, field.getIntValue());
            break;
        case VeskField::DoubleSpinBox:
            settings->setValue(id, field.getDoubleValue());
            break;
        case VeskField::Date:
            settings->setValue(id, field.getDate());
            break;
        default:
            break;
        }
    }
}

// Rebuilds the field from the template's label, id and group. Each stored value defaults to the
// template's value, so a missing key reads as the template. Types with no stored layout return the
// template itself, which already carries its display properties.
VeskField VeskSettingsManagerPrivate::readField(const VeskField &field, QSettings *settings) const
{
    const QString id = field.getId();
    const QString label = field.getLabel();
    const QString group = field.getGroup();
    VeskField result;
    switch (field.getType()) {
    case VeskField::ComboBox: {
        const QStringList ids = settings->value(id, field.getComboBoxIds()).toStringList();
        QStringList labels = settings->value(id + QStringLiteral("/labels"), field.getComboBoxLabels()).toStringList();
        const QString selected = settings->value(id + QStringLiteral("/selected"), field.getSelectedId()).toString();
        // Labels must pair one-to-one with ids. For example, 3 ids with 2 labels means the labels
        // are dropped and the combo box is built from the ids alone.
        if (labels.size() != ids.size()) {
            qCWarning(lcVeskSettings) << settings->fileName() << id << "has labels that do not match its items";
            labels.clear();
        }
        result = VeskField::comboBox(label, id, ids, labels, selected, group);
        break;
    }
    case VeskField::CheckBox:
        // Dependencies are not stored; they always come from the template.
        result =
            VeskField::checkBox(label, id, settings->value(id, field.isChecked()).toBool(), group, field.getDepends());
        break;
    case VeskField::RadioButton:
        result = VeskField::radioButton(label, id, settings->value(id, field.isChecked()).toBool(), group,
                                        field.getDepends());
        break;
    case VeskField::LineEdit:
        result = VeskField::lineEdit(label, id, settings->value(id, field.getText()).toString(),
                                     field.getMaxTextLength(), group);
        break;
    case VeskField::PasswordEdit: {
        // No default is passed to value() here, so an absent key can be told apart from a stored
        // one. The template's plain text is only used when nothing is stored; a stored value is
        // always decoded.
        const QVariant stored = settings->value(id);
        const QString text = stored.isValid() ? vesk_decodeStoredPassword(stored.toByteArray()) : field.getText();
        result = VeskField::passwordEdit(label, id, text, field.getMaxTextLength(), group);
        break;
    }
    case VeskField::TextEdit:
        result = VeskField::textEdit(label, id, settings->value(id, field.getText()).toString(), group);
        break;
    case VeskField::DirEdit:
        result = VeskField::dirEdit(label, id, settings->value(id, field.getText()).toString(), group);
        break;
    case VeskField::FileEdit:
        result = VeskField::fileEdit(label, id, settings->value(id, field.getText()).toString(), group);
        break;
    case VeskField::SoundEdit:
        result = VeskField::soundEdit(label, id, settings->value(id, field.getText()).toString(), group);
        break;
    case VeskField::SpinBox: {
        const int maximum = field.getSpinBoxMax();
        const int minimum = field.getSpinBoxMin();
        bool ok = true;
        // Text that is no number, such as "abc", makes toInt fail, and the template's value is
        // used.
        int value = settings->value(id, field.getIntValue()).toInt(&ok);
        if (!ok) {
            qCWarning(lcVeskSettings) << settings->fileName() << id << "holds no number";
            value = field.getIntValue();
        }
        // Out-of-range low values are raised to the minimum. For example, a stored -5 with minimum
        // 0 reads as 0.
        if (value < minimum) {
            qCWarning(lcVeskSettings) << settings->fileName() << id << "is below its minimum" << minimum;
            value = minimum;
        }
        result = VeskField::spinBox(label, id, maximum, minimum, value, group, field.getSuffix());
        break;
    }
    case VeskField::DoubleSpinBox: {
        const double maximum = field.getDoubleSpinBoxMax();
        const double minimum = field.getDoubleSpinBoxMin();
        bool ok = true;
        double value = settings->value(id, field.getDoubleValue()).toDouble(&ok);
        // NaN is replaced first because every comparison with NaN is false. The range check below
        // would let it through.
        if (!ok || std::isnan(value)) {
            qCWarning(lcVeskSettings) << settings->fileName() << id << "holds no number";
            value = field.getDoubleValue();
        }
        // For example, a stored 7.5 with range 0 to 5 is logged and read as 5.
        if (value > maximum || value < minimum) {
            qCWarning(lcVeskSettings) << settings->fileName() << id << "is outside" << minimum << maximum;
            value = qBound(minimum, value, maximum);
        }
        result = VeskField::doubleSpinBox(label, id, maximum, minimum, value, group);
        break;
    }
    case VeskField::Date:
        result = VeskField::date(label, id, settings->value(id, field.getDate()).toDate(), group);
        break;
    default:
        return field;
    }
    // These display properties are never stored, so they are copied from the template.
    result.setExtendedDescription(field.getExtendedDescription());
    result.setVisible(field.getVisible());
    result.setReadOnly(field.isReadOnly());
    return result;
}

// Every template gets an entry under its id: either the read field or, when readField throws, the
// template itself. One bad value therefore never hides the others.
QHash<QString, VeskField> VeskSettingsManagerPrivate::readWithQSettings(const QList<VeskField> &fields,
                                                                        QSettings *settings) const
{
    QHash<QString, VeskField> result;
    for (const VeskField &field : fields) {
        try {
            result.insert(field.getId(), readField(field, settings));
        } catch (const std::runtime_error &error) {
            // A value the template's kind cannot hold: keep the template.
            qCWarning(lcVeskSettings) << settings->fileName() << field.getId() << error.what();
            result.insert(field.getId(), field);
        }
    }
    return result;
}

// Attributes.

void VeskSettingsManagerPrivate::writeAttribsWithQSettings(const QHash<QString, VeskArg> &attribs, QSettings *settings)
{
    // Each attribute is stored as two keys: its value, and "<key>_type" holding the QMetaType id.
    // readAttribsWithQSettings needs the second key to rebuild the right VeskArg. An unsupported
    // type throws in the middle of the loop, and attributes already set stay set on the settings
    // object.
    for (auto it = attribs.cbegin(); it != attribs.cend(); ++it) {
        const VeskArg &value = it.value();
        QVariant stored;
        int type = QMetaType::UnknownType;
        switch (value.getType()) {
        case VeskArg::Bool:
            stored = value.toBool();
            type = QMetaType::Bool;
            break;
        case VeskArg::Int:
            stored = value.toInt();
            type = QMetaType::Int;
            break;
        case VeskArg::Int64:
            stored = value.toInt64();
            type = QMetaType::LongLong;
            break;
        case VeskArg::Double:
            stored = value.toDouble();
            type = QMetaType::Double;
            break;
        case VeskArg::String:
            stored = value.toString();
            type = QMetaType::QString;
            break;
        case VeskArg::StringList:
            stored = value.toStringList();
            type = QMetaType::QStringList;
            break;
        default:
            throw vesk_unsupported(QStringLiteral("Saving attrib"), value.getTypeName());
        }
        settings->setValue(it.key(), stored);
        settings->setValue(it.key() + QStringLiteral("_type"), type);
    }
}

QHash<QString, VeskArg> VeskSettingsManagerPrivate::readAttribsWithQSettings(QSettings *settings) const
{
    QHash<QString, VeskArg> result;
    // allKeys includes the "_type" companions, so they are passed over here. The test matches
    // "_type" anywhere in a key.
    const QStringList keys = settings->allKeys();
    for (const QString &key : keys) {
        if (key.contains(QLatin1String("_type")))
            continue;
        const QVariant value = settings->value(key);
        bool ok = false;
        // A missing or non-numeric "_type" key leaves ok false. The entry then falls to the
        // unknown-type branch and is skipped with a warning.
        const int type = settings->value(key + QStringLiteral("_type")).toInt(&ok);
        switch (ok ? type : QMetaType::UnknownType) {
        case QMetaType::Bool:
            result.insert(key, VeskArg(value.toBool()));
            break;
        case QMetaType::Int:
            result.insert(key, VeskArg(value.toInt()));
            break;
        case QMetaType::LongLong:
            result.insert(key, VeskArg(qint64(value.toLongLong())));
            break;
        case QMetaType::Double:
            result.insert(key, VeskArg(value.toDouble()));
            break;
        case QMetaType::QString:
            result.insert(key, VeskArg(value.toString()));
            break;
        case QMetaType::QStringList:
            result.insert(key, VeskArg(value.toStringList()));
            break;
        default:
            // A damaged file must not stop whoever reads it: skip the entry.
            qCWarning(lcVeskSettings) << settings->fileName() << "attribute" << key << "has an unknown type";
            break;
        }
    }
    return result;
}

// Global settings.

VeskField VeskSettingsManagerPrivate::readGlobalSetting(const VeskField &field) const
{
    // The id is always present in the answer, because readGlobalSettings has an entry for every
    // template.
    return readGlobalSettings({field}).value(field.getId());
}

QHash<QString, VeskField> VeskSettingsManagerPrivate::readGlobalSettings(const QList<VeskField> &fields) const
{
    // No profile is loaded, so the templates are answered as they are.
    if (!globals)
        return templatesById(fields);
    return readWithQSettings(fields, globals);
}

QList<VeskField> VeskSettingsManagerPrivate::readGlobalSettingsInOrder(const QList<VeskField> &fields) const
{
    // The hash loses the order of the fields, so the list is rebuilt in the callers' order.
    // Templates with a duplicate id each get the same read value.
    const QHash<QString, VeskField> read = readGlobalSettings(fields);
    QList<VeskField> result;
    result.reserve(fields.size());
    for (const VeskField &field : fields)
        result.append(read.value(field.getId()));
    return result;
}

void VeskSettingsManagerPrivate::writeGlobalSetting(const VeskField &field)
{
    writeGlobalSettings({field});
}

void VeskSettingsManagerPrivate::writeGlobalSettings(const QList<VeskField> &fields)
{
    // Before the first profile load, or after forgetProfile closed the loaded one, writes are
    // dropped and no signal is sent.
    if (!globals) {
        qCWarning(lcVeskSettings) << "no profile is loaded: global settings not written";
        return;
    }
    writeWithQSettings(fields, globals);
    vesk_syncPrivate(globals);
    // A backup copied from a file that failed to write would hold the failure too.
    if (globals->status() == QSettings::NoError)
        refreshGlobalsBackup(globals->fileName());
    // The signal carries the fields as written and is sent whatever the sync status was.
    emit settingsChanged(fields);
}

QString VeskSettingsManagerPrivate::profileGlobalsPath(const QString &profile) const
{
    // An empty answer covers three cases: no profiles folder is known, the name is refused, or the
    // profile folder does not exist. Callers treat all three as "no such profile".
    if (profilesDir.isEmpty() || !VeskProfileManagerPrivate::isValidProfileName(profile))
        return QString();
    const QString dir = QStringLiteral("%1/%2/").arg(profilesDir, profile);
    if (!QFileInfo(dir).isDir())
        return QString();
    // Spelled the same way as loadProfile builds the path, so isLoadedGlobals can recognise the
    // loaded file.
    return dir + QStringLiteral("settings//globals");
}

bool VeskSettingsManagerPrivate::isLoadedGlobals(const QString &path) const
{
    // Lets requests for the loaded profile go through the open globals object, so its writes also
    // refresh the backup and emit settingsChanged.
    return globals && QFileInfo(globals->fileName()) == QFileInfo(path);
}

QHash<QString, VeskField> VeskSettingsManagerPrivate::readProfileGlobalSettings(const QString &profile,
                                                                                const QList<VeskField> &fields) const
{
    const QString path = profileGlobalsPath(profile);
    // A profile without a globals file reads as the templates; no file is created.
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return templatesById(fields);
    if (isLoadedGlobals(path))
        return readGlobalSettings(fields);
    // The answer is not needed: a damaged file has already been moved aside, and QSettings then
    // starts empty.
    checkSettingsFile(path);
    QSettings file(path, QSettings::IniFormat);
    return readWithQSettings(fields, &file);
}

bool VeskSettingsManagerPrivate::writeProfileGlobalSettings(const QString &profile, const QList<VeskField> &fields)
{
    const QString path = profileGlobalsPath(profile);
    if (path.isEmpty()) {
        qCWarning(lcVeskSettings) << "no profile" << profile << ": global settings not written";
        return false;
    }
    if (isLoadedGlobals(path)) {
        writeGlobalSettings(fields);
        // writeGlobalSettings itself answers nothing, so success is read from the status it left
        // behind.
        return globals->status() == QSettings::NoError;
    }
    checkSettingsFile(path);
    // A profile that is not loaded gets its own short-lived QSettings, and no settingsChanged is
    // emitted for it.
    QSettings file(path, QSettings::IniFormat);
    writeWithQSettings(fields, &file);
    vesk_syncPrivate(&file);
    if (file.status() != QSettings::NoError)
        return false;
    refreshGlobalsBackup(path);
    return true;
}

void VeskSettingsManagerPrivate::removeKey(const QString &key)
{
    removeKeys({key});
}

void VeskSettingsManagerPrivate::removeKeys(const QStringList &keys)
{
    // Nothing is removed while no profile is loaded.
    if (!globals)
        return;
    for (const QString &key : keys)
        globals->remove(key);
    vesk_syncPrivate(globals);
}

void VeskSettingsManagerPrivate::clearGlobalSettings()
{
    if (!globals)
        return;
    globals->clear();
    vesk_syncPrivate(globals);
}

QString VeskSettingsManagerPrivate::getSettingsVersion() const
{
    // The stored "version" is read as a line edit with an empty default. It answers empty while no
    // profile is loaded or the key is absent.
    const QString version = QStringLiteral("version");
    return readGlobalSetting(VeskField::lineEdit(version, version, QString(), maxStoredTextLength)).getText();
}

// Profile load.

void VeskSettingsManagerPrivate::createProfileFolders(const QString &profileDir)
{
    // These are relative to profileDir, which already ends with "/". The profile folder itself is
    // made first, then each subfolder.
    static const char *const folders[] = {"settings/notifications", "settings/protocols", "settings/roster_filters",
                                          "settings/certificates",  "accounts/roster",    "downloads"};
    vesk_makePrivatePath(profileDir);
    for (const char *folder : folders)
        vesk_makePrivatePath(profileDir + QLatin1String(folder));
}

// The file is checked before it is opened, so a damaged file is moved aside first. The previous
// globals object is deleted; it may be null.
void VeskSettingsManagerPrivate::openGlobals(const QString &path)
{
    checkSettingsFile(path);
    delete globals;
    globals = new QSettings(path, QSettings::IniFormat);
}

void VeskSettingsManagerPrivate::dropPluginFiles()
{
    // Deleting writes what is pending into the profile the files belong to.
    qDeleteAll(pluginFiles);
    pluginFiles.clear();
}

void VeskSettingsManagerPrivate::loadProfile(const QString &name)
{
    // The name is not checked here; the profile manager is the only caller.
    const QString profileDir = QStringLiteral("%1/%2/").arg(profilesDir, name);
    createProfileFolders(profileDir);
    // Plug-in files are closed before globals change, so their pending writes land in the profile
    // they were opened for.
    dropPluginFiles();

    const QString globalsPath = profileDir + QStringLiteral("settings//globals");
    openGlobals(globalsPath);
    const QString backup = globalsBackupPath(globalsPath);
    // The file is restored only when a backup exists. A new profile with neither file stays empty,
    // and its first write creates both files.
    if (!globals->contains(QStringLiteral("version")) && QFile::exists(backup)) {
        qCWarning(lcVeskSettings) << globalsPath << "lost its version: restoring it from" << backup;
        // The open object is deleted before the file underneath it is replaced. Keeping it would
        // write its old contents back over the restore.
        delete globals;
        globals = nullptr;
        // The file is removed because QFile::copy will not overwrite it. If the copy fails, the
        // reopen below starts from an empty file.
        QFile::remove(globalsPath);
        if (QFile::copy(backup, globalsPath))
            QFile::setPermissions(globalsPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        openGlobals(globalsPath);
    }
    // Themes are resolved only after the final globals object is in place, because they are read
    // from it.
    readThemes();
}

void VeskSettingsManagerPrivate::forgetProfile(const QString &name)
{
    // The trailing "/" stops profile "a" from matching files of profile "ab". cleanPath makes both
    // sides comparable whatever slashes they were built with.
    const QString folder = QDir::cleanPath(QStringLiteral("%1/%2").arg(profilesDir, name)) + QLatin1Char('/');
    const auto inFolder = [&folder](const QSettings *file) {
        return QDir::cleanPath(file->fileName()).startsWith(folder);
    };
    if (globals && inFolder(globals)) {
        delete globals;
        globals = nullptr;
    }
    for (auto it = pluginFiles.begin(); it != pluginFiles.end();) {
        if (inFolder(it.value())) {
            delete it.value();
            // erase hands back the next iterator, which keeps the loop valid while entries are
            // removed.
            it = pluginFiles.erase(it);
        } else {
            ++it;
        }
    }
}

// Plug-in, protocol and account files.

QSettings *VeskSettingsManagerPrivate::pluginFile(const QString &pluginName)
{
    // Names are lower-cased, so "Foo" and "foo" share one file and one cache entry. The cache is
    // emptied when another profile loads.
    const QString key = pluginName.toLower();
    QSettings *file = pluginFiles.value(key);
    if (file)
        return file;
    const QString dir = settingsDir();
    // No file is opened without a loaded profile or a plug-in name; callers then fall back to the
    // templates.
    if (dir.isEmpty() || key.isEmpty())
        return nullptr;
    checkSettingsFile(dir + vesk_safeFileName(key));
    file = new QSettings(dir + vesk_safeFileName(key), QSettings::IniFormat);
    pluginFiles.insert(key, file);
    return file;
}

QList<VeskField> VeskSettingsManagerPrivate::readPluginSettings(const QString &pluginName,
                                                                const QList<VeskField> &fields)
{
    QSettings *file = pluginFile(pluginName);
    if (!file)
        return fields;
    // The fields come back in the hash's order, not in the order they were given.
    return readWithQSettings(fields, file).values();
}

void VeskSettingsManagerPrivate::writePluginSettings(const QString &pluginName, const QList<VeskField> &fields)
{
    QSettings *file = pluginFile(pluginName);
    if (!file) {
        qCWarning(lcVeskSettings) << "no profile is loaded: settings of" << pluginName << "not written";
        return;
    }
    writeWithQSettings(fields, file);
    // The file is synced but kept open in the cache for the next read or write.
    vesk_syncPrivate(file);
}

QString VeskSettingsManagerPrivate::protocolFilePath(const QString &protocolName) const
{
    const QString dir = settingsDir();
    if (dir.isEmpty() || protocolName.isEmpty())
        return QString();
    // Unlike plug-in files, protocol files are opened anew on each call and closed when the call
    // returns.
    return dir + QStringLiteral("protocols/") + vesk_safeFileName(protocolName.toLower());
}

QString VeskSettingsManagerPrivate::accountFilePath(const QString &accountId, const QString &protocolName) const
{
    const QString dir = accountsDir();
    if (dir.isEmpty())
        return QString();
    // The name is built from the lower-cased account and protocol. For example, "Bob" with "XMPP"
    // becomes "bob.xmpp" before vesk_safeFileName is applied.
    return dir + vesk_safeFileName(accountId.toLower() + QLatin1Char('.') + protocolName.toLower());
}

QList<VeskField> VeskSettingsManagerPrivate::readProtocolSettings(const QString &protocolName,
                                                                  const QList<VeskField> &fields)
{
    const QString path = protocolFilePath(protocolName);
    if (path.isEmpty())
        return fields;
    checkSettingsFile(path);
    QSettings file(path, QSettings::IniFormat);
    return readWithQSettings(fields, &file).values();
}

void VeskSettingsManagerPrivate::writeProtocolSettings(const QString &protocolName, const QList<VeskField> &fields)
{
    const QString path = protocolFilePath(protocolName);
    if (path.isEmpty()) {
        qCWarning(lcVeskSettings) << "no profile is loaded: settings of" << protocolName << "not written";
        return;
    }
    checkSettingsFile(path);
    QSettings file(path, QSettings::IniFormat);
    writeWithQSettings(fields, &file);
    vesk_syncPrivate(&file);
}

void VeskSettingsManagerPrivate::writeAccount(const QString &accountId, const QString &protocolName,
                                              const QList<VeskField> &globalFields,
                                              const QList<VeskField> &protocolFields)
{
    const QString path = accountFilePath(accountId, protocolName);
    if (path.isEmpty()) {
        qCWarning(lcVeskSettings) << "no profile is loaded: account not written";
        return;
    }
    checkSettingsFile(path);
    QSettings file(path, QSettings::IniFormat);
    // The account id is stored as given, unlike the lower-cased file name. Global fields go at the
    // top level and protocol fields under "protofields", where readAccountProtocolFields looks for
    // them.
    file.setValue(QStringLiteral("uid"), accountId);
    writeWithQSettings(globalFields, &file);
    file.beginGroup(QStringLiteral("protofields"));
    writeWithQSettings(protocolFields, &file);
    file.endGroup();
    vesk_syncPrivate(&file);
}

QList<VeskField> VeskSettingsManagerPrivate::readAccountGlobals(const QString &accountId, const QString &protocolName)
{
    // Fields are built only for the key names recognised below. Any other key is ignored,
    // including those under "protofields".
    QList<VeskField> result;
    // Indexes 0 and 1 hold the last presence's type and description; 2 and 3 hold the default
    // presence's.
    QString presence[4];
    const QString path = accountFilePath(accountId, protocolName);
    if (!path.isEmpty()) {
        checkSettingsFile(path);
        QSettings file(path, QSettings::IniFormat);
        const QStringList keys = file.allKeys();
        for (const QString &key : keys) {
            const QVariant value = file.value(key);
            if (key == QLatin1String("alias") || key == QLatin1String("avatar/path")) {
                result.append(VeskField::lineEdit(QString(), key, value.toString(), maxStoredTextLength));
            } else if (key == QLatin1String("password")) {
                result.append(VeskField::passwordEdit(QString(), key, vesk_decodeStoredPassword(value.toByteArray()),
                                                      maxStoredTextLength));
            } else if (key == QLatin1String("enabled") || key == QLatin1String("presence/restore")
                       || key == QLatin1String("presence/restore_desc") || key == QLatin1String("password/remember")
                       || key == QLatin1String("status_icon")) {
                result.append(VeskField::checkBox(QString(), key, value.toBool()));
            } else if (key == QLatin1String("presence/last/type")) {
                presence[0] = value.toString();
            } else if (key == QLatin1String("presence/last/description")) {
                presence[1] = value.toString();
            } else if (key == QLatin1String("presence/default/type")) {
                presence[2] = value.toString();
            } else if (key == QLatin1String("presence/default/description")) {
                presence[3] = value.toString();
            }
        }
    }
    // Both presence combo boxes are always appended, even with no profile or no file; their items
    // are then two empty strings. For example, a stored last type "away" with no description gives
    // the items "away" and "".
    result.append(
        VeskField::comboBox(QString(), QStringLiteral("presence/last"), {presence[0], presence[1]}, {}, QString()));
    result.append(
        VeskField::comboBox(QString(), QStringLiteral("presence/default"), {presence[2], presence[3]}, {}, QString()));
    return result;
}

QList<VeskField> VeskSettingsManagerPrivate::readAccountProtocolFields(const QString &accountId,
                                                                       const QString &protocolName,
                                                                       const QList<VeskField> &fields)
{
    const QString path = accountFilePath(accountId, protocolName);
    if (path.isEmpty())
        return fields;
    checkSettingsFile(path);
    QSettings file(path, QSettings::IniFormat);
    // The group matches the one writeAccount wrote into. The local QSettings goes away on return,
    // so the group needs no endGroup.
    file.beginGroup(QStringLiteral("protofields"));
    return readWithQSettings(fields, &file).values();
}
