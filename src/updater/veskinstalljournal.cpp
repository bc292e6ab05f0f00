/*
 * Keeps an append-only, tab-separated log of installation steps and undoes them from it. Each
 * installing step calls backup, added or folder before touching the disk, and each call appends
 * one line that is synced to disk. The static rollback can run in a later process with only the
 * work folder: it reads the lines newest first and reverses each one. On full success it deletes
 * the journal, so a second rollback finds nothing to do.
 */
#include "veskinstalljournal.h"

#include "veskfileops.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>

#include <unistd.h>

namespace {
// Percent-encoding escapes tab and newline along with other reserved bytes, so a path can never
// split a line or a field.
QByteArray encode(const QString &path)
{
    return QFile::encodeName(path).toPercentEncoding();
}
QString decode(const QByteArray &field)
{
    return QFile::decodeName(QByteArray::fromPercentEncoding(field));
}
} // namespace

VeskInstallJournal::VeskInstallJournal(const QString &workFolder)
    : m_path(path(workFolder))
{ }

QString VeskInstallJournal::path(const QString &workFolder)
{
    return workFolder + QStringLiteral("/install.journal");
}

bool VeskInstallJournal::backup(int package, const QString &target, const QString &backup)
{
    // A line reads "backup<TAB>package<TAB>target<TAB>backup", with both paths encoded; added and
    // folder lines omit the last field.
    return append("backup\t" + QByteArray::number(package) + '\t' + encode(target) + '\t' + encode(backup));
}

bool VeskInstallJournal::added(int package, const QString &target)
{
    return append("added\t" + QByteArray::number(package) + '\t' + encode(target));
}

bool VeskInstallJournal::folder(int package, const QString &folder)
{
    return append("folder\t" + QByteArray::number(package) + '\t' + encode(folder));
}

bool VeskInstallJournal::append(const QByteArray &line)
{
    QFile file(m_path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    const QByteArray bytes = line + '\n';
    // A line counts as written only once it is fully written, flushed and fsynced. The caller
    // makes the change only after that, so the journal never lags behind the disk.
    return file.write(bytes) == bytes.size() && file.flush() && ::fsync(file.handle()) == 0;
}

bool VeskInstallJournal::rollback(const QString &workFolder, const std::function<void(int)> &packageDone)
{
    QFile file(path(workFolder));
    // No journal means no run was interrupted, which counts as success.
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QList<QByteArray> lines = file.readAll().split('\n');
    file.close();
    bool ok = true;
    int package = -1;
    // Newest line first, so later changes are undone before the ones they built on, for example a
    // file before the folder it was put in.
    for (int i = lines.size() - 1; i >= 0; --i) {
        const QList<QByteArray> fields = lines.at(i).split('\t');
        // This skips the empty piece after the final newline and any torn or malformed line.
        if (fields.size() < 3)
            continue;
        const int step = fields.at(1).toInt();
        // Package numbers change only between groups of lines, so a change means every step of the
        // previous package is undone.
        if (package >= 0 && step != package && packageDone)
            packageDone(package);
        package = step;
        const QString target = decode(fields.at(2));
        if (fields.at(0) == "added") {
            // The link check also removes a dangling symbolic link, which exists() reports as
            // absent.
            if (QFileInfo(target).exists() || QFileInfo(target).isSymLink())
                ok = QFile::remove(target) && ok;
            // This clears a temporary that replaceWithCopy may have left when the run stopped
            // mid-copy.
            QFile::remove(target + QStringLiteral(".vesk-new"));
        } else if (fields.at(0) == "folder") {
            // rmdir fails on a non-empty folder, so a folder that still holds files stays, and
            // that failure does not clear ok.
            QDir().rmdir(target);
        } else if (fields.at(0) == "backup" && fields.size() >= 4) {
            // A backup that is not complete means the target was never changed.
            const QString backup = decode(fields.at(3));
            // copyComplete renames the backup into place only when it is whole, so an existing
            // backup is always a full copy.
            if (QFileInfo::exists(backup))
                ok = VeskFileOps::replaceWithCopy(backup, target, QFile::Permissions()) && ok;
        }
    }
    if (package >= 0 && packageDone)
        packageDone(package);
    // The journal stays when anything failed, so the rollback can be tried again.
    if (ok)
        QFile::remove(path(workFolder));
    return ok;
}
