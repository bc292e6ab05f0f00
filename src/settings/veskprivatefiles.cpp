/*
 * Creates folders and files that only their owner may read and write, saves QSettings through such
 * a file, and escapes text for use as a file name. vesk_syncPrivate prepares the file before
 * syncing, and preparing a missing file first builds its folders through vesk_makePrivatePath, so
 * settings go into a file that already has owner-only permissions.
 */
#include "veskprivatefiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcVeskSettings, "vesk.settings")

bool vesk_makePrivatePath(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QString absolute = QDir::cleanPath(QDir(path).absolutePath());
    if (QFileInfo(absolute).isDir())
        return true;

    QStringList missing;
    QString current = absolute;
    // Walks up to the first existing ancestor, listing the missing folders outermost first; the
    // root test ends the walk.
    while (!QFileInfo::exists(current)) {
        missing.prepend(current);
        const QString parent = QFileInfo(current).path();
        if (parent == current)
            break;
        current = parent;
    }
    for (const QString &folder : qAsConst(missing)) {
        // Each folder gets owner-only mode, less the umask; a failed mkdir is forgiven when the
        // folder exists anyway, as when another process made it.
        if (::mkdir(QFile::encodeName(folder).constData(), S_IRWXU) != 0 && !QFileInfo(folder).isDir()) {
            qCWarning(lcVeskSettings) << "cannot create folder" << folder;
            return false;
        }
    }
    return QFileInfo(absolute).isDir();
}

void vesk_preparePrivateFile(const QString &path)
{
    const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    if (QFileInfo::exists(path)) {
        if (QFile::permissions(path) != ownerOnly)
            QFile::setPermissions(path, ownerOnly);
        return;
    }
    vesk_makePrivatePath(QFileInfo(path).path());
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd >= 0)
        ::close(fd);
}

void vesk_syncPrivate(QSettings *settings)
{
    vesk_preparePrivateFile(settings->fileName());
    settings->sync();
    if (settings->status() != QSettings::NoError)
        qCWarning(lcVeskSettings) << "cannot write" << settings->fileName();
}

QString vesk_safeFileName(const QString &name)
{
    QString result;
    result.reserve(name.size());
    for (const QChar c : name) {
        const ushort u = c.unicode();
        // "a/b" gives "a%2Fb", "%" gives "%25" and a tab gives "%09", so escaped names stay
        // distinct.
        if (u < 0x20 || u == 0x7f || c == QLatin1Char('%') || c == QLatin1Char('/') || c == QLatin1Char('\\'))
            result += QLatin1Char('%') + QString::number(u, 16).toUpper().rightJustified(2, QLatin1Char('0'));
        else
            result += c;
    }
    // A name of dots only, such as "..", becomes "%2E%2E".
    if (!result.isEmpty() && result.count(QLatin1Char('.')) == result.size())
        result.replace(QLatin1Char('.'), QLatin1String("%2E"));
    return result;
}
