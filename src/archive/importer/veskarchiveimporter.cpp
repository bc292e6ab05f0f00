/*
 * Imports archives from an older installation. The old settings folder comes from the registry and
 * the install folder's settings.ini, the profile list from profiles.dat, and old option files are
 * decoded with keystreams from the registry or found by testing candidates against the files. The
 * report methods post queued calls into this object's thread, where finish() silences them. Stored
 * last imported ids go into each profile's settings, and the detached database of the running
 * profile is reattached when that profile is done or the import stops. resultMutex guards the
 * profile lists and ids; stopMutex guards the stop flag.
 */
#include "veskarchiveimporter.h"
#include "veskarchivemanager.h"

#include "veskimporterthread.h"
#include "vesknotificationmethod.h"
#include "veskprofilemanager_p.h"
#include "veskregistry.h"
#include "vesksettingsmanager.h"
#include "vesksettingsmanager_p.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSettings>

#include <algorithm>
#include <cstring>

Q_LOGGING_CATEGORY(lcVeskImporter, "vesk.archive.importer")

extern char **environ;

namespace {

const char *const installKey = "HKEY_LOCAL_MACHINE\\Software\\VeskNet";
const char *const keystreamKey = "HKEY_LOCAL_MACHINE\\Software\\VeskNet\\Importer";

// A byte value fixed in the registry layer; -1 when absent or out of range.
int registryByte(const char *name)
{
    // The value is trimmed and parsed as a decimal number, so "300", "-1" or text give -1.
    bool number = false;
    const int value = QString::fromUtf8(vesk_registryValue(QLatin1String(keystreamKey), QLatin1String(name)))
                          .trimmed()
                          .toInt(&number);
    return number && value >= 0 && value <= 255 ? value : -1;
}

// The process environment in its own order: the first "APPDATA=" entry wins.
QString appDataFromEnvironment()
{
    // environ is scanned in order, so a later duplicate APPDATA entry is ignored; no entry gives a
    // null string.
    for (char **entry = environ; entry && *entry; ++entry) {
        if (strncmp(*entry, "APPDATA=", 8) == 0)
            return QString::fromLocal8Bit(*entry + 8);
    }
    return QString();
}

bool hasElement(const VeskXmlNode &root)
{
    // A root counts only with at least one non-null child; a root without element children means
    // the decode failed.
    if (root.isNull())
        return false;
    const QList<VeskXmlNode> children = root.getChildNodes();
    return std::any_of(children.begin(), children.end(), [](const VeskXmlNode &child) { return !child.isNull(); });
}

} // namespace

VeskArchiveImporter::VeskArchiveImporter() = default;

VeskArchiveImporter::~VeskArchiveImporter() = default;

QString VeskArchiveImporter::getOldVeskSettingsDir()
{
    const QString installDir =
        QString::fromUtf8(vesk_registryValue(QLatin1String(installKey), QStringLiteral("Install_Dir")));
    // "home" applies when there is no install folder, no settings.ini, or no confdir key.
    QString confDir = QStringLiteral("home");
    QString userPath;
    const QString ini = installDir + QStringLiteral("/settings.ini");
    if (!installDir.isEmpty() && QFileInfo(ini).isFile()) {
        QSettings settings(ini, QSettings::IniFormat);
        confDir = settings.value(QStringLiteral("settings/confdir"), confDir).toString();
        userPath = settings.value(QStringLiteral("settings/path")).toString();
    }

    QString dir;
    // An unknown confdir leaves dir empty, which readProfiles turns into an empty list.
    if (confDir == QLatin1String("home")) {
        const QString appData = appDataFromEnvironment();
        if (!appData.isNull())
            dir = appData + QStringLiteral("/VeskNet/");
    } else if (confDir == QLatin1String("user")) {
        dir = userPath;
    } else if (confDir == QLatin1String("install")) {
        dir = installDir;
    }
    // Kept for readProfiles and resolveKeystream; a different folder makes resolveKeystream search
    // anew.
    oldSettingsDir = dir;
    return dir;
}

QStringList VeskArchiveImporter::setOldVeskSettingsDir(const QString &dir)
{
    oldSettingsDir = dir;
    // Setting the folder reads its profile list at once.
    return readProfiles();
}

void VeskArchiveImporter::setProfiles(const QStringList &profiles)
{
    importProfiles = profiles;
}

bool VeskArchiveImporter::isStopRequested()
{
    QMutexLocker locker(&stopMutex);
    return stopRequested;
}

void VeskArchiveImporter::reportStatus(const QString &status)
{
    // The hook runs synchronously on the calling thread, before the queued signal.
    if (workerStatusHook)
        workerStatusHook(status);
    QMetaObject::invokeMethod(
        this,
        [this, status] {
            // m_finishCalled is checked when the call runs, so a report posted before finish() but
            // delivered after it emits nothing.
            if (!m_finishCalled)
                emit setStatus(status);
        },
        Qt::QueuedConnection);
}

void VeskArchiveImporter::reportProgress(int percent)
{
    QMetaObject::invokeMethod(
        this,
        [this, percent] {
            if (!m_finishCalled)
                emit setProgress(percent);
        },
        Qt::QueuedConnection);
}

void VeskArchiveImporter::reportFinished()
{
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!m_finishCalled)
                emit finished();
        },
        Qt::QueuedConnection);
}

void VeskArchiveImporter::finish()
{
    // What the worker sent and the event loop has not delivered yet reaches nobody either.
    m_finishCalled = true;
    disconnect(this, nullptr, nullptr, nullptr);
    {
        QMutexLocker locker(&stopMutex);
        // The flag is set under stopMutex and read by isStopRequested.
        stopRequested = true;
    }
    if (importThread) {
        // Waits for the thread to end, then stores the ids committed up to then.
        importThread->wait();
        importThread->deleteLater();
        importThread = nullptr;
        storeLastImportedIds();
    }
    // A stopped thread may never have reached the running profile's end.
    if (!detachedProfile.isEmpty() && VeskArchiveManager::getInstance())
        VeskArchiveManager::getInstance()->attachDatabase();
    detachedProfile.clear();
}

void VeskArchiveImporter::reportProfileDone(const QString &profile)
{
    {
        QMutexLocker locker(&resultMutex);
        // The list is changed under resultMutex; the settling is posted to this object's thread.
        doneProfiles << profile;
    }
    QMetaObject::invokeMethod(this, [this] { settleDoneProfiles(); }, Qt::QueuedConnection);
}

void VeskArchiveImporter::settleDoneProfiles()
{
    storeLastImportedIds();
    bool runningDone = false;
    {
        QMutexLocker locker(&resultMutex);
        // Case-insensitive, so a done "Main" matches a detached "main".
        runningDone = !detachedProfile.isEmpty() && doneProfiles.contains(detachedProfile, Qt::CaseInsensitive);
    }
    if (runningDone && VeskArchiveManager::getInstance()) {
        VeskArchiveManager::getInstance()->attachDatabase();
        detachedProfile.clear();
    }
}

void VeskArchiveImporter::storeLastImportedIds()
{
    VeskSettingsManager::getInstance();
    // If the private settings instance is still null after getInstance, nothing is stored and
    // committedProfiles keeps every entry.
    VeskSettingsManagerPrivate *settings = VeskSettingsManagerPrivate::settingsMgrPrivInstance;
    if (!settings)
        return;
    QHash<QString, int> committed;
    {
        // A snapshot is taken under the lock so settings are written without holding it; a profile
        // with no id entry gets 0.
        QMutexLocker locker(&resultMutex);
        for (const QString &profile : qAsConst(committedProfiles))
            committed.insert(profile, lastImportedIds.value(profile));
    }
    const VeskField empty = VeskField::comboBox(QString(), QStringLiteral("last_imported_id"), {}, {}, QString());
    QStringList stored;
    for (auto it = committed.cbegin(); it != committed.cend(); ++it) {
        // The ids name the older profiles; the setting is kept by the profile made for each.
        const QString &profile = it.key();
        // An old profile without an entry in profileNames keeps its own name.
        const QString here = profileNames.value(profile, profile);
        const VeskField field = settings->readProfileGlobalSettings(here, {empty}).value(empty.getId(), empty);
        QStringList ids = field.getComboBoxIds();
        QStringList labels = field.getComboBoxLabels();
        // Pads labels to the ids' length so each id has a label at its index: ids [a,b], labels
        // [1] become [1,""].
        while (labels.size() < ids.size())
            labels << QString();
        const QString id = QString::number(it.value());
        const int at = ids.indexOf(profile);
        // With ids [old1] and labels ["40"], storing old1 = 57 gives ["57"]; a new old2 = 3
        // appends "old2" and "3".
        if (at >= 0) {
            labels[at] = id;
        } else {
            ids << profile;
            labels << id;
        }
        if (settings->writeProfileGlobalSettings(
                here, {VeskField::comboBox(QString(), QStringLiteral("last_imported_id"), ids, labels, QString())}))
            stored << profile;
        else
            qCWarning(lcVeskImporter) << "the last imported conversation of" << profile << "could not be stored";
    }
    // Only successfully written profiles leave committedProfiles; failed ones are tried again on
    // the next call.
    QMutexLocker locker(&resultMutex);
    for (const QString &profile : qAsConst(stored))
        committedProfiles.removeAll(profile);
}

bool VeskArchiveImporter::isSafeProfileName(const QString &name)
{
    return VeskProfileManagerPrivate::isValidProfileName(name);
}

QByteArray VeskArchiveImporter::readBounded(const QString &path) const
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    // An oversize file is refused whole; reading at most one byte past the limit bounds a file
    // that grows after the check.
    if (file.size() > veskOldOptionsMaxSize) {
        qCWarning(lcVeskImporter) << path << "is larger than" << veskOldOptionsMaxSize << "bytes: not read";
        return QByteArray();
    }
    return file.read(veskOldOptionsMaxSize + 1);
}

bool VeskArchiveImporter::resolveKeystream()
{
    const int multiplier = registryByte("KeystreamMultiplier");
    const int addend = registryByte("KeystreamAddend");
    // Registry values win outright and are not tested against any file.
    if (multiplier >= 0 && addend >= 0) {
        m_keystreams = {{multiplier, addend}};
        return true;
    }
    // While the folder is unchanged, the earlier result is reused; a null m_keystreamDir means
    // nothing has been searched yet.
    if (m_keystreamDir == oldSettingsDir && !m_keystreamDir.isNull())
        return !m_keystreams.isEmpty();
    m_keystreamDir = oldSettingsDir;
    m_keystreams.clear();
    if (oldSettingsDir.isEmpty())
        return false;

    // The profiles' options tell apart what the short profile list cannot.
    QList<QByteArray> optionFiles;
    const QString profilesDir = oldSettingsDir + QStringLiteral("/Profiles");
    const QStringList folders = QDir(profilesDir).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &folder : folders) {
        const QByteArray bytes = readBounded(profilesDir + QLatin1Char('/') + folder + QStringLiteral("/options.dat"));
        if (!bytes.isEmpty())
            optionFiles << bytes;
    }

    // Candidates come from profiles.dat, else from the first option file in name order.
    QList<VeskOldKeystream> candidates =
        vesk_findOldOptionsKeystreams(readBounded(oldSettingsDir + QStringLiteral("/profiles.dat")));
    if (candidates.isEmpty() && !optionFiles.isEmpty())
        candidates = vesk_findOldOptionsKeystreams(optionFiles.first());
    // Each file narrows the candidates to those that read it, but a file none read leaves them as
    // they were. Three candidates, two reading file A, leave two; a file B read by neither still
    // leaves two. The loop stops at one or none.
    for (const QByteArray &options : qAsConst(optionFiles)) {
        if (candidates.size() < 2)
            break;
        QList<VeskOldKeystream> confirmed;
        for (const VeskOldKeystream &candidate : qAsConst(candidates)) {
            if (vesk_readsOldOptions(options, candidate))
                confirmed << candidate;
        }
        if (!confirmed.isEmpty())
            candidates = confirmed;
    }
    if (candidates.isEmpty())
        qCWarning(lcVeskImporter) << "no keystream reads the option files in" << oldSettingsDir;
    m_keystreams = candidates;
    return !m_keystreams.isEmpty();
}

VeskXmlNode VeskArchiveImporter::readOldVeskOptions(const QString &path)
{
    const QByteArray bytes = readBounded(path);
    if (bytes.isEmpty() || !resolveKeystream())
        return VeskXmlNode();
    // Keystreams that read every file so far alike may still part on this one: those that
    // read it stay.
    VeskXmlNode root;
    QList<VeskOldKeystream> reading;
    // Every remaining keystream is tried; the first one that decodes supplies the returned node.
    for (const VeskOldKeystream &keystream : qAsConst(m_keystreams)) {
        const VeskXmlNode node = vesk_readOldOptions(bytes, keystream);
        if (!hasElement(node))
            continue;
        if (reading.isEmpty())
            root = node;
        reading << keystream;
    }
    if (reading.isEmpty()) {
        qCWarning(lcVeskImporter) << path << "does not read as option elements";
        return VeskXmlNode();
    }
    // The narrowed list is kept, so later files are read only by keystreams that read this one.
    m_keystreams = reading;
    return root;
}

QStringList VeskArchiveImporter::readProfiles()
{
    QStringList profiles;
    // An empty folder would make the path absolute, at the root of the file system.
    if (oldSettingsDir.isEmpty())
        return profiles;
    const VeskXmlNode root = readOldVeskOptions(oldSettingsDir + QStringLiteral("/profiles.dat"));
    // Each non-null child of the root adds the value of its "name" attribute.
    const QList<VeskXmlNode> children = root.isNull() ? QList<VeskXmlNode>() : root.getChildNodes();
    for (const VeskXmlNode &child : children) {
        if (!child.isNull())
            profiles << child.getAttribute(QStringLiteral("name"));
    }
    return profiles;
}
