/*
 * Installs native plug-ins and theme packages chosen by the user through one lazily made instance.
 * installExtensions sends each path to installPlugin or installExtension and reports the result in
 * a message box; the instance can be destroyed while a box is open, so a QPointer is checked after
 * each one. installExtension checks the package and refuses it when any target path is a link or
 * of the wrong type. It then unpacks into a temporary folder beside the targets, moves the files
 * in and emits installedExtension. A watcher on the plug-ins folder only logs entries that appear.
 */
#include "veskextensions.h"

#include "veskconstrange.h"
#include "veskextensionpackage.h"
#include "veskmessagebox.h"
#include "veskplugindata.h"
#include "veskpluginmanager.h"
#include "veskpluginmanager_p.h"
#include "vesksettingsmanager.h"
#include "vesksettingsmanager_p.h"
#include "veskstandardpluginloader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QLoggingCategory>
#include <QPointer>
#include <QSet>
#include <QTemporaryDir>

#include <quazip/quazip.h>

Q_LOGGING_CATEGORY(lcVeskExtensions, "vesk.gui.extensions")

namespace {

// The system's text with a name from outside in it, always read as markup so the name
// shows as it is.
QString boxText(const QString &text, const QString &argument)
{
    return QStringLiteral("<p>") + text.arg(argument.toHtmlEscaped()) + QStringLiteral("</p>");
}

QString pluginsDir()
{
    return VeskSettingsManager::getInstance()->getPluginsDir();
}

// The folders on the way from root down to (not including) the last part of name.
QStringList foldersOnTheWay(const QString &root, const QString &name)
{
    QStringList folders;
    const QStringList parts = QDir::cleanPath(name).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // Without a closing "/": a link is seen as the link, not as where it leads.
    QString path = QDir::cleanPath(root);
    // Root "/t/chat/" and name "a/b/c.png" give parts a, b, c.png and folders "/t/chat/a" and
    // "/t/chat/a/b"; a folder entry "a/" gives none.
    for (int i = 0; i + 1 < parts.size(); ++i) {
        path += QLatin1Char('/') + parts.at(i);
        folders << path;
    }
    return folders;
}

// The archive's entries in order, for placing the unpacked files; names are checked already.
QStringList entryNames(const QString &archive)
{
    QuaZip zip(archive);
    // A package that cannot be reopened yields no names, and then nothing is checked or moved into
    // place by name.
    if (!zip.open(QuaZip::mdUnzip))
        return {};
    return zip.getFileNameList();
}

} // namespace

VeskExtensions *VeskExtensions::instance = nullptr;

VeskExtensions *VeskExtensions::getInstance()
{
    // Created on first use; the destructor clears the pointer, so a later call makes a fresh
    // instance.
    if (!instance)
        instance = new VeskExtensions;
    return instance;
}

VeskExtensions::VeskExtensions()
    : QObject(nullptr)
    , m_watcher(new QFileSystemWatcher)
{
    const QString dir = pluginsDir();
    // A missing plug-ins folder is not watched; the entry list still starts from the folder's
    // current content, which is pluginAdded's base for comparison.
    if (QFileInfo(dir).isDir())
        m_watcher->addPath(dir);
    m_knownEntries = QDir(dir).entryList();
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, &VeskExtensions::pluginAdded);
}

VeskExtensions::~VeskExtensions()
{
    delete m_watcher;
    if (instance == this)
        instance = nullptr;
}

void VeskExtensions::installExtensions(const QStringList &files, bool noQuestions)
{
    // A box or a signal may end the installer: what is left of the list is dropped.
    QPointer<VeskExtensions> alive(this);
    for (const QString &path : files) {
        // Any path containing ".jvx" anywhere in it counts as a plug-in.
        if (path.contains(QLatin1String(".jvx"))) {
            // installPlugin gives false only when the user declines overwriting or the installer
            // is gone, and either ends the list.
            if (!installPlugin(path, noQuestions) || !alive)
                return;
            continue;
        }
        const int result = installExtension(path);
        if (!alive)
            return;
        const QString fileName = QFileInfo(path).fileName();
        const VeskPluginAction none;
        if (result == VeskExtensionInstalled)
            VeskMessageBox::information(
                QCoreApplication::translate("translation", "extension", "nc"),
                boxText(QCoreApplication::translate("translation", "installed extension: %1", "nc"), fileName),
                QMessageBox::Ok, QMessageBox::Ok, none);
        else if (result == VeskExtensionVersionMismatch)
            VeskMessageBox::critical(
                QCoreApplication::translate("translation", "extension", "nc"),
                boxText(QCoreApplication::translate("translation", "Failed to install extension: %1 (Version mismatch)",
                                                    "nc"),
                        fileName),
                QMessageBox::Ok, QMessageBox::Ok, none);
        else
            VeskMessageBox::critical(
                QCoreApplication::translate("translation", "extension", "nc"),
                boxText(QCoreApplication::translate("translation", "Failed to install extension: %1", "nc"), fileName),
                QMessageBox::Ok, QMessageBox::Ok, none);
        if (!alive)
            return;
    }
}

bool VeskExtensions::installPlugin(const QString &path, bool noQuestions)
{
    const QString dir = pluginsDir();
    if (!QFileInfo(dir).isDir())
        QDir().mkdir(dir);
    const QString target = dir + QFileInfo(path).fileName();
    VeskPluginManager *manager = VeskPluginManager::getInstance();
    VeskPluginManagerPrivate *managerPrivate = VeskPluginManagerPrivate::instance;
    const QPointer<VeskExtensions> alive(this);

    // exists follows links, so a dangling link at the target is caught only by isSymLink.
    if (QFileInfo::exists(target) || QFileInfo(target).isSymLink()) {
        // With noQuestions nothing is unloaded or removed, and because QFile::copy never
        // overwrites, the copy below fails for an existing target.
        if (!noQuestions) {
            const QMessageBox::StandardButton answer = VeskMessageBox::warning(
                QCoreApplication::translate("translation", "Plugin", "nc"),
                boxText(QCoreApplication::translate("translation", "Plugin already installed: %1. Overwrite?", "nc"),
                        target),
                QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok);
            if (answer != QMessageBox::Ok || !alive)
                return false;
            const QList<_VeskPluginData *> descriptions = manager->getPlugins();
            // Only a file that a listed plug-in was loaded from is unloaded, forgotten and
            // deleted, which frees the name for the copy.
            for (_VeskPluginData *description : descriptions) {
                if (description->path != target)
                    continue;
                managerPrivate->pluginUnload(description, true);
                managerPrivate->removePluginData(description);
                QFile::remove(target);
            }
        }
    } else if (!noQuestions) {
        // Native code runs with the user's rights: it is installed only when asked for.
        const QMessageBox::StandardButton answer = VeskMessageBox::question(
            QCoreApplication::translate("translation", "Plugin", "nc"),
            boxText(QCoreApplication::translate("translation", "Install and load plugin: %1?", "nc"), path),
            QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel);
        if (!alive)
            return false;
        // Declining a new plug-in returns true, so the rest of the list still installs.
        if (answer != QMessageBox::Ok)
            return true;
    }

    if (!QFile::copy(path, target)) {
        qCInfo(lcVeskExtensions) << "cannot copy the plug-in" << path << "to" << target;
        return true;
    }
    // The loader is found by its registered name; without it the copied file stays in the folder
    // but is not loaded.
    auto *loader =
        dynamic_cast<VeskStandardPluginLoader *>(manager->getPluginByName(QStringLiteral("VeskPluginLoader")));
    if (!loader)
        return true;
    QList<_VeskPluginData *> descriptions = loader->describeLibrary(target);
    if (descriptions.isEmpty()) {
        qCInfo(lcVeskExtensions) << "no plug-in of this program in" << target;
        return true;
    }
    // Only the first description the library yields is used; the others are freed here.
    _VeskPluginData *description = descriptions.takeFirst();
    qDeleteAll(descriptions);
    // A name the manager already knows is refused; the description was not taken over, so it is
    // freed and the copied file deleted.
    if (!managerPrivate->addPluginData(description, loader)) {
        qCInfo(lcVeskExtensions) << "a plug-in named" << description->name << "is known already; removing" << target;
        delete description;
        QFile::remove(target);
        return true;
    }
    const QString friendlyName = description->friendlyName;
    const VeskPluginAction none;
    if (managerPrivate->pluginLoad(description)) {
        VeskMessageBox::information(
            QCoreApplication::translate("translation", "Plugin", "nc"),
            boxText(QCoreApplication::translate("translation", "Plugin installed and loaded: %1", "nc"), friendlyName),
            QMessageBox::Ok, QMessageBox::Ok, none);
        // The box may have ended the installer, so the signal is sent only while it lives.
        if (alive)
            emit installedPlugin();
    } else {
        VeskMessageBox::critical(
            QCoreApplication::translate("translation", "Plugin", "nc"),
            boxText(QCoreApplication::translate("translation", "Failed to load plugin: %1", "nc"), friendlyName),
            QMessageBox::Ok, QMessageBox::Ok, none);
    }
    return true;
}

int VeskExtensions::installExtension(const QString &path)
{
    QFile archive(path);
    if (!archive.exists() || !archive.open(QIODevice::ReadOnly)) {
        qCInfo(lcVeskExtensions) << "cannot read the package" << path;
        return VeskExtensionFailed;
    }
    VeskSettingsManager *settings = VeskSettingsManager::getInstance();
    VeskSettingsManagerPrivate *settingsPrivate = VeskSettingsManagerPrivate::settingsMgrPrivInstance;
    // Copied once so the check and the unpacking use the same bounds.
    const VeskExtensionLimits limits = vesk_extensionLimits();
    VeskExtensionPackageInfo info;
    const int checked = vesk_checkExtensionPackage(
        &archive, [settingsPrivate](const QString &manifest) { return settingsPrivate->checkThemeVersion(manifest); },
        limits, &info);
    if (checked != VeskExtensionInstalled) {
        qCInfo(lcVeskExtensions) << "refused the package" << path << info.problem;
        return checked;
    }

    const QString themesDir = settings->getThemesDir();
    // Themes go to a folder named after the checked kind, one of the fixed names
    // vesk_isExtensionKind accepts.
    const QString kindDir = themesDir + info.kind + QLatin1Char('/');
    // Closed before entryNames opens the file by its path, and reopened later so that unpacking
    // reads from the start.
    archive.close();
    const QStringList names = entryNames(path);

    // Nothing is written through a link, nor onto a folder where a file goes or the reverse.
    for (const QString &name : names) {
        for (const QString &folder : vesk_constRange(foldersOnTheWay(kindDir, name))) {
            const QFileInfo existing(folder);
            if (existing.isSymLink() || (existing.exists() && !existing.isDir())) {
                qCInfo(lcVeskExtensions) << "refused the package" << path << "at" << folder;
                return VeskExtensionFailed;
            }
        }
        // A folder entry needs a real folder or nothing at its place; a file entry may replace a
        // file or a link but never a real folder. An entry "img/" where "img" is a file refuses
        // the package.
        const QFileInfo target(QDir::cleanPath(kindDir + name));
        const bool folderEntry = name.endsWith(QLatin1Char('/'));
        if ((folderEntry && (target.isSymLink() || (target.exists() && !target.isDir())))
            || (!folderEntry && !target.isSymLink() && target.isDir())) {
            qCInfo(lcVeskExtensions) << "refused the package" << path << "at" << target.filePath();
            return VeskExtensionFailed;
        }
    }

    // Unpacked aside first: only a complete package is put in place.
    QStringList made;
    // Made outer first, and prepending puts the inner folder first in made, so rmdir, which
    // removes only empty folders, can undo both in order.
    for (const QString &folder : {themesDir, kindDir}) {
        if (!QFileInfo(folder).isDir()) {
            // A failed mkdir stops here; the temporary folder below then cannot be made and the
            // package is refused.
            if (!QDir().mkdir(folder))
                break;
            made.prepend(folder);
        }
    }
    const auto removeMade = [&made] {
        for (const QString &folder : qAsConst(made))
            QDir().rmdir(folder);
    };
    bool unpacked = false;
    QString problem;
    {
        // The staging folder sits inside the kind folder, so files are moved by renames within the
        // same tree; it is removed, with whatever is left in it, when this block ends.
        QTemporaryDir staging(kindDir + QStringLiteral(".unpacking-XXXXXX"));
        if (staging.isValid() && archive.open(QIODevice::ReadOnly)) {
            unpacked = vesk_unpackExtensionPackage(&archive, staging.path(), limits, &problem);
            archive.close();
        } else {
            problem = QStringLiteral("cannot unpack in ") + kindDir;
        }
        if (unpacked) {
            const QString from = staging.path() + QLatin1Char('/');
            for (const QString &name : names) {
                const QString target = kindDir + name;
                // Folder entries are made at the target directly; file entries missing from
                // staging were skipped as unopenable and are passed over.
                if (name.endsWith(QLatin1Char('/'))) {
                    QDir().mkpath(target);
                    continue;
                }
                if (!QFileInfo::exists(from + name))
                    continue;
                QDir().mkpath(QFileInfo(target).absolutePath());
                // QFile::rename does not overwrite, so a file or link already at the target is
                // removed first.
                if (QFileInfo::exists(target) || QFileInfo(target).isSymLink())
                    QFile::remove(target);
                if (!QFile::rename(from + name, target)) {
                    unpacked = false;
                    problem = QStringLiteral("cannot put in place: ") + target;
                    break;
                }
            }
        }
    }
    // removeMade deletes only the folders this call created, and only those that are empty.
    if (!unpacked) {
        qCInfo(lcVeskExtensions) << "refused the package" << path << problem;
        removeMade();
        return VeskExtensionFailed;
    }
    emit installedExtension(info.kind, info.name);
    return VeskExtensionInstalled;
}

void VeskExtensions::pluginAdded(QString path)
{
    const QStringList now = QDir(path).entryList();
    // The set is built from the old list before it is replaced, so each new entry is logged once,
    // the first time it is seen; entries that vanished are simply forgotten.
    const QSet<QString> known(m_knownEntries.cbegin(), m_knownEntries.cend());
    m_knownEntries = now;
    for (const QString &entry : now) {
        // Written by someone else: found by the loader at the next start, never loaded
        // here without the user.
        if (!known.contains(entry))
            qCInfo(lcVeskExtensions) << "new entry in the plug-ins folder:" << entry;
    }
}
