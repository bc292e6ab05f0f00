// Staging a package archive from outside: extraction into a folder of its own and the
// manifest. Nothing may be written outside that folder.
#include "veskfuzz.h"

#include "veskupdatepackage.h"

#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    vesk_fuzzInit();
    // The temporary folder is removed with everything in it when top goes out of scope, so each
    // input starts from an empty tree.
    QTemporaryDir top;
    const QString archive = top.filePath(QStringLiteral("p.zip"));
    QFile file(archive);
    // A short or failed write ends the input before any unpacking.
    if (!file.open(QIODevice::WriteOnly)
        || file.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size))
        return 0;
    file.close();
    QDir(top.path()).mkpath(QStringLiteral("plugins"));

    UpdateInfo update;
    update.project = "vesk";
    update.name = "p";
    update.type = "plugin";
    update.link = "https://updates.example/p.zip";
    // root and plugins both lie under top, so anything the package writes there is seen by the
    // walk below.
    UpdatePackage package(update, 0, top.filePath(QStringLiteral("root")), top.filePath(QStringLiteral("plugins")));
    QString error;
    package.unpack(archive, top.filePath(QStringLiteral("stage/")), &error);

    // Hidden and System are included so dot files and special files made by the extraction are
    // found too.
    QDirIterator it(top.path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString relative = QDir(top.path()).relativeFilePath(it.next());
        // Any entry other than the archive, "plugins" and the stage tree traps, for example
        // "root/x" or a top-level file named by an archive entry.
        if (relative != QLatin1String("p.zip") && relative != QLatin1String("plugins")
            && relative != QLatin1String("stage") && !relative.startsWith(QLatin1String("stage/")))
            __builtin_trap();
        // Symbolic links trap even inside the stage, since one could point out of it.
        if (QFileInfo(it.filePath()).isSymLink())
            __builtin_trap();
    }
    return 0;
}
