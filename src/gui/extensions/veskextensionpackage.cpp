/*
 * Inspects and unpacks zip extension packages through QuaZip, bounding the number of entries, the
 * bytes read and the manifest's size and depth. vesk_checkExtensionPackage walks the entry list
 * once and refuses entries by name or link type. It reads only the manifest, checks its XML shape,
 * and hands its text to the caller's check to get a kind. vesk_unpackExtensionPackage walks the
 * list again, checks names and links anew, and streams each entry through readEntry into files
 * below the target folder, with one byte budget for all entries.
 */
#include "veskextensionpackage.h"

#include "veskxmlshape.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QStringList>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipfileinfo.h>

namespace {

const QString manifestName = QStringLiteral("vesk_extension.xml");
const qint64 chunkSize = 64 * 1024;

// Compares the Unix file-type bits with the symbolic-link type; an entry whose high half is zero
// never counts as a link.
bool isSymbolicLink(const QuaZipFileInfo64 &info)
{
    // The Unix mode sits in the high half of the external attributes.
    const quint32 mode = info.externalAttr >> 16;
    return (mode & 0170000) == 0120000;
}

bool isFolder(const QString &name)
{
    return name.endsWith(QLatin1Char('/'));
}

// Without any "/", lastIndexOf gives -1 and the whole name is kept; "t/vesk_extension.xml" gives
// "vesk_extension.xml".
QString fileNameOf(const QString &name)
{
    return name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
}

// Returns false so callers can record the reason and fail in one return; a null problem just drops
// the text.
bool fail(QString *problem, const QString &text)
{
    if (problem)
        *problem = text;
    return false;
}

// Reads the current entry to its end, bounded by budget; the bytes go to sink when given.
// False when the entry cannot be read, breaks the budget or fails its checksum.
bool readEntry(QuaZip *zip, qint64 *budget, QIODevice *sink, QByteArray *into, QString *problem, bool *opened)
{
    QuaZipFile entry(zip);
    *opened = entry.open(QIODevice::ReadOnly);
    // Failing to open is no error here; the caller uses the opened flag to decide whether to skip
    // the entry or refuse it.
    if (!*opened)
        return true;
    QByteArray chunk;
    for (;;) {
        // Each read asks for at most one byte more than the budget left, so an overflow shows at
        // its first extra byte: with 10 left, a 10-byte rest reads 10, then asks for 1 and gets 0;
        // an 11-byte rest reads 11 and drives the budget to -1.
        chunk.resize(int(qMin(chunkSize, *budget + 1)));
        const qint64 read = entry.read(chunk.data(), chunk.size());
        if (read < 0) {
            entry.close();
            return fail(problem, QStringLiteral("unreadable entry"));
        }
        if (read == 0)
            break;
        *budget -= read;
        if (*budget < 0) {
            entry.close();
            return fail(problem, QStringLiteral("too much data"));
        }
        if (into)
            into->append(chunk.constData(), int(read));
        if (sink && sink->write(chunk.constData(), read) != read) {
            entry.close();
            return fail(problem, QStringLiteral("cannot write"));
        }
    }
    entry.close();
    // A size in the headers that does not match the data shows here as a checksum error.
    if (entry.getZipError() != UNZ_OK)
        return fail(problem, QStringLiteral("damaged entry"));
    return true;
}

} // namespace

VeskExtensionLimits &vesk_extensionLimits()
{
    static VeskExtensionLimits limits;
    return limits;
}

bool vesk_isExtensionKind(const QString &kind)
{
    static const QStringList kinds {QStringLiteral("main"),   QStringLiteral("chat"),   QStringLiteral("emoticons"),
                                    QStringLiteral("roster"), QStringLiteral("notify"), QStringLiteral("sounds"),
                                    QStringLiteral("tooltip")};
    return kinds.contains(kind);
}

bool vesk_isSafeEntryName(const QString &name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return false;
    for (const QChar c : name) {
        if (c.category() == QChar::Other_Control)
            return false;
    }
    const QStringList parts = name.split(QLatin1Char('/'));
    for (const QString &part : parts) {
        if (part == QLatin1String(".."))
            return false;
    }
    // What is left can only name something inside: it must not name the folder itself.
    const QString clean = QDir::cleanPath(name);
    return !clean.isEmpty() && clean != QLatin1String(".") && !clean.startsWith(QLatin1String("../"))
        && clean != QLatin1String("..");
}

bool vesk_isManifestShapeValid(const QString &manifest, int maxDepth)
{
    // No entity declarations: a manifest needs none.
    return VeskXmlShape::isAcceptable(manifest, maxDepth);
}

int vesk_checkExtensionPackage(QIODevice *archive, const VeskManifestCheck &check, const VeskExtensionLimits &limits,
                               VeskExtensionPackageInfo *info)
{
    VeskExtensionPackageInfo found;
    // Every refusal goes through here, so info gets the partial findings together with the reason;
    // with a null info only the result code tells.
    const auto refuse = [&](const QString &problem) {
        found.problem = problem;
        if (info)
            *info = found;
        return int(VeskExtensionFailed);
    };
    QuaZip zip(archive);
    if (!zip.open(QuaZip::mdUnzip))
        return refuse(QStringLiteral("not a zip archive"));

    bool haveManifest = false;
    bool haveName = false;
    QByteArray manifest;
    int entries = 0;
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        // Counted before anything of the entry is read: with maxEntries 10000, the 10001st entry
        // refuses the package.
        if (++entries > limits.maxEntries)
            return refuse(QStringLiteral("too many entries"));
        QuaZipFileInfo64 entry;
        if (!zip.getCurrentFileInfo(&entry))
            return refuse(QStringLiteral("unreadable entry"));
        if (!vesk_isSafeEntryName(entry.name))
            return refuse(QStringLiteral("entry name leaves its folder: ") + entry.name);
        if (isSymbolicLink(entry))
            return refuse(QStringLiteral("symbolic link: ") + entry.name);
        if (isFolder(entry.name)) {
            if (!haveName) {
                haveName = true;
                // Only the first folder entry names the package: "mytheme/" gives "mytheme" and
                // "a/b/" gives "ab".
                found.name = QString(entry.name).remove(QLatin1Char('/'));
            }
            continue;
        }
        // Matched by file name in any folder; only the first such entry is read, and later ones
        // are passed over like any other file.
        if (!haveManifest && fileNameOf(entry.name) == manifestName) {
            haveManifest = true;
            qint64 budget = limits.maxManifestBytes;
            bool opened = false;
            QString problem;
            // An unopenable manifest refuses the package, unlike unpacking, which skips entries it
            // cannot open.
            if (!readEntry(&zip, &budget, nullptr, &manifest, &problem, &opened) || !opened)
                return refuse(QStringLiteral("manifest: ") + (opened ? problem : QStringLiteral("cannot open")));
        }
    }
    // The loop also ends when stepping to the next entry fails; the zip error tells that apart
    // from reaching the end of the list.
    if (zip.getZipError() != UNZ_OK)
        return refuse(QStringLiteral("damaged archive"));
    if (!haveManifest)
        return refuse(QStringLiteral("no manifest"));

    // Latin-1 maps each byte to exactly one character, so no byte of the manifest is dropped or
    // rejected before the shape check.
    const QString text = QString::fromLatin1(manifest);
    if (!vesk_isManifestShapeValid(text, limits.maxManifestDepth))
        return refuse(QStringLiteral("manifest is no usable XML"));
    // Without a check the kind stays empty, so the package is reported as a version mismatch.
    found.kind = check ? check(text) : QString();
    if (found.kind.isEmpty()) {
        found.problem = QStringLiteral("version mismatch");
        if (info)
            *info = found;
        return VeskExtensionVersionMismatch;
    }
    if (!vesk_isExtensionKind(found.kind))
        return refuse(QStringLiteral("unknown kind: ") + found.kind);
    if (info)
        *info = found;
    return VeskExtensionInstalled;
}

bool vesk_unpackExtensionPackage(QIODevice *archive, const QString &targetDir, const VeskExtensionLimits &limits,
                                 QString *problem)
{
    QuaZip zip(archive);
    if (!zip.open(QuaZip::mdUnzip))
        return fail(problem, QStringLiteral("not a zip archive"));
    // An empty target leaves root empty: every entry is then read and its checksum checked, but
    // nothing is made or written.
    const QString root = targetDir.isEmpty() ? QString() : QDir(targetDir).absolutePath() + QLatin1Char('/');
    // One budget for the whole archive, so maxBytes bounds the sum over all entries, not each
    // entry alone.
    qint64 budget = limits.maxBytes;
    int entries = 0;
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        if (++entries > limits.maxEntries)
            return fail(problem, QStringLiteral("too many entries"));
        QuaZipFileInfo64 entry;
        if (!zip.getCurrentFileInfo(&entry))
            return fail(problem, QStringLiteral("unreadable entry"));
        // Checked again: this may be called on an archive nobody checked.
        if (!vesk_isSafeEntryName(entry.name) || isSymbolicLink(entry))
            return fail(problem, QStringLiteral("unsafe entry: ") + entry.name);
        const QString target = root + entry.name;
        if (isFolder(entry.name)) {
            if (!root.isEmpty() && !QDir().mkpath(target))
                return fail(problem, QStringLiteral("cannot make folder: ") + entry.name);
            continue;
        }
        QFile output;
        if (!root.isEmpty()) {
            if (!QDir().mkpath(QFileInfo(target).absolutePath()))
                return fail(problem, QStringLiteral("cannot make folder for: ") + entry.name);
            output.setFileName(target);
            if (!output.open(QIODevice::WriteOnly | QIODevice::Truncate))
                return fail(problem, QStringLiteral("cannot write: ") + entry.name);
        }
        bool opened = false;
        // A partly written file stays behind on failure; the reason is already in problem.
        if (!readEntry(&zip, &budget, root.isEmpty() ? nullptr : &output, nullptr, problem, &opened))
            return false;
        // The output file was created before the entry was tried, so without this an empty file
        // would stand where the skipped entry was.
        if (!opened && output.isOpen()) {
            // An entry that cannot be opened is left out.
            output.close();
            output.remove();
        }
        // Buffered bytes may only reach the file here, so a failing flush is a write failure too.
        if (output.isOpen() && !output.flush())
            return fail(problem, QStringLiteral("cannot write: ") + entry.name);
    }
    if (zip.getZipError() != UNZ_OK)
        return fail(problem, QStringLiteral("damaged archive"));
    return true;
}
