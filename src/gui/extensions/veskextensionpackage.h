#pragma once

#include "vesk_gui_extensions_export.h"

#include <QString>
#include <QtGlobal>

#include <functional>

class QIODevice;

// Reading extension packages: zip archives with a manifest "vesk_extension.xml" naming a
// theme kind. Everything here reads from any device and writes only below the folder it is
// given, so the installer and a fuzz target share the same code.

// Bounds on what one package may hold. The installer uses vesk_extensionLimits(), which
// tests may lower.
struct VeskExtensionLimits
{
    int maxEntries = 10000;
    // Counted from the bytes read out of the entries, never from the archive's headers.
    qint64 maxBytes = qint64(256) * 1024 * 1024;
    qint64 maxManifestBytes = 1024 * 1024;
    int maxManifestDepth = 32;
};

VESK_GUI_EXTENSIONS_EXPORT VeskExtensionLimits &vesk_extensionLimits();

enum VeskExtensionResult { VeskExtensionInstalled = 0, VeskExtensionFailed = 1, VeskExtensionVersionMismatch = 2 };

struct VeskExtensionPackageInfo
{
    // From the manifest, once it passed the check.
    QString kind;
    // The first folder entry with every "/" removed; empty without a folder entry.
    QString name;
    // Why the package was refused, for the log.
    QString problem;
};

// The manifest text (its bytes as Latin-1) to the kind it names when its engine version
// is accepted, else to an empty text.
using VeskManifestCheck = std::function<QString(const QString &manifest)>;

// The theme kinds a package may name.
VESK_GUI_EXTENSIONS_EXPORT bool vesk_isExtensionKind(const QString &kind);

// A name that stays inside the folder it is unpacked to: not empty, relative, without "\",
// ".." parts or control characters.
VESK_GUI_EXTENSIONS_EXPORT bool vesk_isSafeEntryName(const QString &name);

// Well-formed XML no deeper than maxDepth.
VESK_GUI_EXTENSIONS_EXPORT bool vesk_isManifestShapeValid(const QString &manifest, int maxDepth);

// Checks the whole archive without reading the entries' data: the number of entries,
// every entry's name, that no entry is a symbolic link, and the manifest (its size, its
// shape, then `check`). Gives VeskExtensionInstalled when the package may be unpacked,
// with its kind and name in info.
VESK_GUI_EXTENSIONS_EXPORT int vesk_checkExtensionPackage(QIODevice *archive, const VeskManifestCheck &check,
                                                          const VeskExtensionLimits &limits,
                                                          VeskExtensionPackageInfo *info);

// Reads every entry, counting the bytes read against the limit, and checks each entry's
// checksum. With a target folder (which must exist), writes each folder and file entry
// below it; without one, only reads. False, with the reason in problem, when the archive
// breaks a limit, cannot be read or a file cannot be written: the caller throws away what
// was written. An entry that cannot be opened is skipped.
VESK_GUI_EXTENSIONS_EXPORT bool vesk_unpackExtensionPackage(QIODevice *archive, const QString &targetDir,
                                                            const VeskExtensionLimits &limits, QString *problem);
