#pragma once

#include <QFile>
#include <QString>

// File steps of the installation that leave no half-written target behind.
namespace VeskFileOps {

// Copies source to "<target>.vesk-new" and renames it over target. Permissions are set on
// the new file first unless empty. False, with target unchanged, on any failure.
bool replaceWithCopy(const QString &source, const QString &target, QFile::Permissions permissions);

// Copies source to target through "<target>.part", so target exists only when complete.
bool copyComplete(const QString &source, const QString &target);

// Deletes a folder tree, depth first, never following links; failures are ignored.
void removeFolderTree(const QString &folder);

} // namespace VeskFileOps
