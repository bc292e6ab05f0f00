/*
 * Puts files in place by copying to a temporary sibling of the target and renaming that over the
 * target. A reader therefore sees either the old file or the complete new one. Every failed step
 * removes the temporary again.
 */
#include "veskfileops.h"

#include <QDir>

#include <cstdio>

namespace {
bool copyThrough(const QString &source, const QString &target, const QString &temporary, QFile::Permissions permissions)
{
    // QFile::copy refuses to overwrite an existing file, so a temporary left by an interrupted run
    // must go first.
    QFile::remove(temporary);
    if (!QFile::copy(source, temporary))
        return false;
    // An empty permissions value keeps whatever permissions QFile::copy gave the copy.
    if (permissions && !QFile::setPermissions(temporary, permissions)) {
        QFile::remove(temporary);
        return false;
    }
    // rename(2) replaces the target in one step.
    if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(target).constData()) != 0) {
        QFile::remove(temporary);
        return false;
    }
    return true;
}
} // namespace

bool VeskFileOps::replaceWithCopy(const QString &source, const QString &target, QFile::Permissions permissions)
{
    // The temporary lies in the target's own folder, so the rename never crosses file systems.
    return copyThrough(source, target, target + QStringLiteral(".vesk-new"), permissions);
}

bool VeskFileOps::copyComplete(const QString &source, const QString &target)
{
    return copyThrough(source, target, target + QStringLiteral(".part"), QFile::Permissions());
}

void VeskFileOps::removeFolderTree(const QString &folder)
{
    // QDir removes a linked folder as a link, without entering it.
    QDir(folder).removeRecursively();
}
