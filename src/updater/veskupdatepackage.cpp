/*
 * Stages and installs one update package. stage checks that the package type has a target folder,
 * re-verifies the archive's signature and calls unpack. unpack extracts the zip into a fresh
 * staging folder, then reads the manifest into a list of steps that each map a staged file to a
 * target. The target is resolved under the target root without crossing any symbolic link.
 * installPackage then walks those steps in order, journalling each backup, folder and new file
 * before making it. Every file reaches its target through an atomic replacement.
 */
#include "veskupdatepackage.h"

#include "veskfileops.h"
#include "veskinstalljournal.h"
#include "veskupdatesignature.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <QXmlStreamReader>

#include <sys/stat.h>
#include <unzip.h>

namespace {

// Texts are looked up in the shared "translation" context with the "nc" disambiguation, like the
// other updater texts.
QString translated(const char *text)
{
    return QCoreApplication::translate("translation", text, "nc");
}

// A relative name without empty, "." or ".." parts, back slashes or control characters.
bool safeRelative(const QByteArray &name, bool allowEmpty)
{
    // allowEmpty lets a manifest "path" attribute be empty, meaning the target root itself.
    if (name.isEmpty())
        return allowEmpty;
    // Names over 255 bytes, absolute names and names with back slashes are refused outright.
    if (name.size() > 255 || name.startsWith('/') || name.contains('\\'))
        return false;
    for (char c : name) {
        if (uchar(c) < 0x20 || uchar(c) == 0x7f)
            return false;
    }
    const QList<QByteArray> parts = name.split('/');
    for (int i = 0; i < parts.size(); ++i) {
        const QByteArray &part = parts.at(i);
        if (part == "..")
            return false;
        // An empty part is allowed only at the end, so "a/" passes while "a//b" and "/a" fail.
        if ((part.isEmpty() && i + 1 < parts.size()) || part == ".")
            return false;
    }
    return true;
}

// An archive's entry name as it may be shown: control characters become "?".
QString shown(const QByteArray &entry)
{
    // Bytes of 0x80 and above are shown as Latin-1 characters, not decoded as UTF-8.
    QByteArray printable = entry;
    for (char &c : printable) {
        if (uchar(c) < 0x20 || uchar(c) == 0x7f)
            c = '?';
    }
    return QString::fromLatin1(printable);
}

} // namespace

UpdatePackage::UpdatePackage(const UpdateInfo &update, int index, const QString &root, const QString &pluginRoot)
    : m_update(update)
    , m_index(index)
    , m_root(root)
{
    // Any other type leaves m_targetRoot empty, which stage reports as an unknown package type.
    if (update.type == "app")
        m_targetRoot = root;
    else if (update.type == "plugin")
        m_targetRoot = pluginRoot;
}

bool UpdatePackage::stage(const QString &workFolder, const QByteArray &publicKeyPem, QString *error, bool *fatal)
{
    *fatal = false;
    // An "app" package needs the root folder to hold "vesk7"; without it the run must end, so
    // fatal is set.
    if (m_update.type == "app" && (m_root.isEmpty() || !QFileInfo(m_root + QStringLiteral("/vesk7")).isFile())) {
        *fatal = true;
        *error = translated("Cannot run update!");
        return false;
    }
    if (m_targetRoot.isEmpty()) {
        *error = translated("Unknown package type %1").arg(QString::fromUtf8(m_update.type));
        return false;
    }
    // The root is created first so that its permissions can be read; these become the permissions
    // of every installed file.
    QDir().mkpath(m_targetRoot);
    // Group and other write bits are removed: a root with mode 0775 gives files mode 0755.
    m_permissions = QFileInfo(m_targetRoot).permissions() & ~(QFile::WriteGroup | QFile::WriteOther);

    // Archive and signature are found by the package's index, as "pkg-<index>.zip" and
    // "pkg-<index>.sig".
    const QString archive = workFolder + QStringLiteral("/pkg-%1.zip").arg(m_index);
    const QString signature = workFolder + QStringLiteral("/pkg-%1.sig").arg(m_index);
    // Checked again: the file may have changed since its download.
    if (!VeskUpdateSignature::verifyFile(archive, signature, publicKeyPem)) {
        *error = translated("Update package %1 is not signed correctly.").arg(name());
        return false;
    }
    return unpack(archive, workFolder + QStringLiteral("/pkg-%1/").arg(m_index), error);
}

bool UpdatePackage::unpack(const QString &archive, const QString &stagingFolder, QString *error)
{
    // Steps and file list are reset first, so a failed unpack leaves none from an earlier call.
    m_staged = stagingFolder;
    m_steps.clear();
    m_files.clear();
    // Removing the old staging tree first keeps files from an earlier attempt out of the new one.
    VeskFileOps::removeFolderTree(m_staged);
    if (!QDir().mkpath(m_staged) || !extract(archive, error))
        return false;

    // The manifest lies where the link's file lies, named like the archive with ".xml".
    QString manifest = QUrl(QString::fromUtf8(m_update.link)).path().mid(1);
    manifest = manifest.left(manifest.size() - 4) + QStringLiteral(".xml");
    // A manifest name that fails the check is not read, so the package unpacks with no steps and
    // installs nothing.
    if (!safeRelative(QFile::encodeName(manifest), false))
        return true;
    return readManifest(m_staged + manifest, error);
}

bool UpdatePackage::extract(const QString &archive, QString *error)
{
    // minizip opens the archive by its local 8-bit file name.
    unzFile zip = unzOpen64(QFile::encodeName(archive).constData());
    if (!zip) {
        *error = translated("Unable to open update archive");
        return false;
    }
    // The manifest, whether named after the update or after the link's file, is left out of the
    // shown file list.
    const QString manifestEntry = QString::fromUtf8(m_update.name) + QStringLiteral(".xml");
    const QByteArray linkPath = QUrl(QString::fromUtf8(m_update.link)).path().mid(1).toUtf8();
    const QByteArray linkManifest = linkPath.left(linkPath.size() - 4) + ".xml";
    int entries = 0;
    qint64 extracted = 0;
    bool ok = true;
    QStringList files;
    // The loop also stops as soon as ok is false; unzGoToNextFile ends it with a status other than
    // UNZ_OK after the last entry.
    for (int at = unzGoToFirstFile(zip); ok && at == UNZ_OK; at = unzGoToNextFile(zip)) {
        // Folder entries count toward maxEntries too.
        if (++entries > maxEntries) {
            *error = translated("Update package %1 holds too many files.").arg(name());
            ok = false;
            break;
        }
        unz_file_info64 info;
        char nameBuffer[1024];
        // A name that fills the buffer may have been cut, so it is refused rather than used
        // truncated.
        if (unzGetCurrentFileInfo64(zip, &info, nameBuffer, sizeof nameBuffer, nullptr, 0, nullptr, 0) != UNZ_OK
            || info.size_filename >= sizeof nameBuffer) {
            *error = translated("Cannot read file from archive!");
            ok = false;
            break;
        }
        const QByteArray entry(nameBuffer, int(info.size_filename));
        const bool folder = entry.endsWith('/');
        // The upper byte of "version made by" is 3 for Unix. For such entries the upper 16 bits of
        // the external attributes hold the file mode, whose type bits mark a symbolic link.
        const bool unixLink = (info.version >> 8) == 3 && ((info.external_fa >> 16) & S_IFMT) == S_IFLNK;
        // A folder entry is checked without its trailing slash, so "a/" is tested as "a".
        if (!safeRelative(folder ? entry.left(entry.size() - 1) : entry, false) || unixLink) {
            *error = translated("Update package %1 holds a file it may not install: %2").arg(name(), shown(entry));
            ok = false;
            break;
        }
        // Since the name passed safeRelative, the local path stays inside the staging folder.
        const QString local = m_staged + QFile::decodeName(entry);
        if (folder) {
            QDir().mkpath(local);
            continue;
        }
        QDir().mkpath(QFileInfo(local).path());
        QFile out(local);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            *error = translated("Cannot create file %1 (%2)").arg(shown(entry), out.errorString());
            ok = false;
            break;
        }
        if (unzOpenCurrentFile(zip) != UNZ_OK) {
            *error = translated("Cannot extract update file (%1)!").arg(shown(entry));
            ok = false;
            break;
        }
        char buffer[4096];
        int read = 0;
        // extracted sums the bytes of all entries, so maxExtracted limits the whole archive, not
        // each file.
        while ((read = unzReadCurrentFile(zip, buffer, sizeof buffer)) > 0) {
            extracted += read;
            if (extracted > maxExtracted || out.write(buffer, read) != read) {
                // read is set to -1 so that an over-size total or a short write is treated like a
                // read error below.
                read = -1;
                break;
            }
        }
        // A wrong checksum shows only when the entry is closed.
        const int closed = unzCloseCurrentFile(zip);
        if (read < 0 || closed != UNZ_OK) {
            *error = extracted > maxExtracted ? translated("Update package %1 is too large.").arg(name())
                                              : translated("Cannot read file from archive!");
            ok = false;
            break;
        }
        if (entry != manifestEntry.toUtf8() && entry != linkManifest)
            files << QStringLiteral(" - ") + shown(entry);
    }
    unzClose(zip);
    // m_files is replaced only on success; after a failure it stays as cleared by unpack.
    if (ok) {
        files.sort();
        m_files = files;
    }
    return ok;
}

bool UpdatePackage::targetInside(const QString &relative, QString *target) const
{
    // The root is made canonical once; it is empty when the root does not exist, and then nothing
    // may be installed.
    const QString root = QFileInfo(m_targetRoot).canonicalFilePath();
    if (root.isEmpty())
        return false;
    // Walk down from the root: no part of the way may be a link.
    QString at = root;
    // Empty parts are skipped here, but safeRelative has already refused any empty inner part.
    const QStringList parts = relative.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        at += QLatin1Char('/') + part;
        const QFileInfo info(at);
        // Every part that exists along the way, including the final file, must not be a symbolic
        // link; parts that do not exist yet pass.
        if (info.isSymLink())
            return false;
    }
    // The canonical parent is empty when that folder does not exist yet, and the check is then
    // skipped. The path is still under the canonical root because no existing part was a link.
    const QString canonicalFolder = QFileInfo(QFileInfo(at).path()).canonicalFilePath();
    if (!canonicalFolder.isEmpty() && canonicalFolder != root && !canonicalFolder.startsWith(root + QLatin1Char('/')))
        return false;
    *target = at;
    return true;
}

bool UpdatePackage::readManifest(const QString &manifest, QString *error)
{
    QFile file(manifest);
    if (!file.open(QIODevice::ReadOnly))
        return true; // a package without a manifest installs nothing
    QXmlStreamReader reader(&file);
    // For project "p", name "n" and type "plugin", the prefix is "p_n_plugin".
    const QString prefix = QStringLiteral("%1_%2_%3")
                               .arg(QString::fromUtf8(m_update.project), QString::fromUtf8(m_update.name),
                                    QString::fromUtf8(m_update.type));
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        // Reading stops at a DTD, and the steps read so far are kept and reported as success.
        if (token == QXmlStreamReader::DTD)
            break;
        if (token != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes attributes = reader.attributes();
        // Each package attribute is compared only when present, so a manifest may leave any of
        // them out.
        if (reader.name() == QLatin1String("package")) {
            const char *const keys[] = {"project", "name", "type"};
            const QByteArray values[] = {m_update.project, m_update.name, m_update.type};
            const char *const messages[] = {"Wrong project!", "Wrong name!", "Wrong type!"};
            for (int i = 0; i < 3; ++i) {
                const QString key = QLatin1String(keys[i]);
                if (attributes.hasAttribute(key) && attributes.value(key).toUtf8() != values[i]) {
                    *error = translated(messages[i]);
                    return false;
                }
            }
        } else if (reader.name() == QLatin1String("file")) {
            const QString fileName = attributes.value(QLatin1String("name")).toString();
            const QString path = attributes.value(QLatin1String("path")).toString();
            const QString action = attributes.value(QLatin1String("action")).toString().toLower();
            // With path "lib" and name "x.so" the relative name is "lib/x.so"; with no path it is
            // just "x.so".
            const QString relative = path.isEmpty() ? fileName : path + QLatin1Char('/') + fileName;
            QString target;
            if (!safeRelative(QFile::encodeName(fileName), false) || !safeRelative(QFile::encodeName(path), true)
                || !targetInside(relative, &target)) {
                *error = translated("Update package %1 names a file outside its folder: %2")
                             .arg(name(), shown(relative.toUtf8()));
                return false;
            }
            Step step;
            // An action other than add or remove, including none, becomes Keep.
            step.action = action == QLatin1String("add") ? Add : action == QLatin1String("remove") ? Remove : Keep;
            step.source = m_staged + relative;
            step.target = target;
            // Files named with the update's prefix or ending in "vcredist.exe" are never copied,
            // and installPackage removes such a target if it exists.
            step.copy = !fileName.startsWith(prefix) && !fileName.endsWith(QLatin1String("vcredist.exe"));
            // Only steps that really copy need their staged source file to exist.
            if (step.action == Add && step.copy && !QFileInfo(step.source).isFile()) {
                *error = translated("Cannot copy file %1 to %2!").arg(step.source, step.target);
                return false;
            }
            m_steps.append(step);
        }
    }
    return true;
}

bool UpdatePackage::installPackage(VeskInstallJournal *journal, const QString &workFolder, QString *error)
{
    // Backups of this run for every package share the "unwind" folder; the index in each backup
    // name keeps them apart.
    const QString unwind = workFolder + QStringLiteral("/unwind/");
    QDir().mkpath(unwind);
    int backups = 0;
    for (const Step &step : qAsConst(m_steps)) {
        const QFileInfo info(step.target);
        // A dangling symbolic link counts as existing, so it is backed up and replaced instead of
        // being written through.
        const bool exists = info.exists() || info.isSymLink();
        if (exists) {
            // A folder cannot be backed up or replaced by a file, so the package fails before
            // touching it.
            if (info.isDir() && !info.isSymLink()) {
                *error = translated("Cannot copy file %1 to %2!").arg(step.source, step.target);
                return false;
            }
            // For package 2, the third backup is "unwind/2-2".
            const QString backup = unwind + QStringLiteral("%1-%2").arg(m_index).arg(backups++);
            // The journal line comes before the copy, and rollback restores only a backup that
            // copyComplete finished. A run stopped mid-copy therefore leaves the target as it was.
            if (!journal->backup(m_index, step.target, backup) || !VeskFileOps::copyComplete(step.target, backup)) {
                *error = translated("Cannot back up file %1.").arg(step.target);
                return false;
            }
        }
        // Keep steps are still backed up above, although their targets are not changed.
        if (step.action == Keep)
            continue;
        // A non-copied step removes the target instead, just like an explicit remove.
        if (step.action == Remove || !step.copy) {
            if (exists && !QFile::remove(step.target)) {
                *error = translated("Cannot remove file %1.").arg(step.target);
                return false;
            }
            continue;
        }
        QStringList missing;
        // Walking up from the target's folder collects every missing folder; prepend puts the
        // outermost first. With only "root/a" existing, target "root/a/b/c/f" gives "root/a/b"
        // then "root/a/b/c".
        for (QFileInfo folder(QFileInfo(step.target).path()); !folder.exists() && !folder.isSymLink();
             folder.setFile(folder.path()))
            missing.prepend(folder.filePath());
        for (const QString &folder : qAsConst(missing)) {
            // Each folder is journalled before it is made, and rollback removes them innermost
            // first because it runs in reverse.
            if (!journal->folder(m_index, folder) || !QDir().mkdir(folder)) {
                *error = translated("Cannot copy file %1 to %2!").arg(step.source, step.target);
                return false;
            }
        }
        // Only a file that did not exist gets an "added" line; an existing one was already backed
        // up.
        if (!exists && !journal->added(m_index, step.target)) {
            *error = translated("Cannot copy file %1 to %2!").arg(step.source, step.target);
            return false;
        }
        // The staged file is replaced in with the permissions taken from the target root in stage.
        if (!VeskFileOps::replaceWithCopy(step.source, step.target, m_permissions)) {
            *error = translated("Cannot copy file %1 to %2!").arg(step.source, step.target);
            return false;
        }
    }
    return true;
}
