/*
 * Builds the path of the updater's work folder under the cache location, then creates and checks
 * it. mkpath makes the parents, mkdir makes the folder itself with mode 0700, and an lstat check
 * then decides whether it may be used, so a folder that already existed is judged the same way as
 * a new one.
 */
#include "veskupdaterworkfolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

QString VeskUpdaterWorkFolder::path()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/vesk/vupdates/");
}

bool VeskUpdaterWorkFolder::prepare(QString *error)
{
    const QString folder = path();
    const QByteArray local = QFile::encodeName(QDir::cleanPath(folder));
    QDir().mkpath(QFileInfo(QDir::cleanPath(folder)).path());
    ::mkdir(local.constData(), 0700);
    struct stat info;
    // lstat is used instead of stat, so a symbolic link in place of the folder fails S_ISDIR
    // instead of being followed.
    bool safe = ::lstat(local.constData(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid()
        && (info.st_mode & 077) == 0;
    if (!safe && error) {
        *error = QCoreApplication::translate("translation",
                                             "The update folder %1 cannot be used: it must be a folder of your own "
                                             "that no one else can open.",
                                             "nc")
                     .arg(folder);
    }
    return safe;
}
