#include "veskfilesystem.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QThread>

void removeDir(const QString &path)
{
    QDir dir(path);
    if (!dir.exists())
        return;

    const QDir::Filters all = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    const QFileInfoList entries = dir.entryInfoList(all);
    // Folders first, depth first; a link to a folder is only a name here, removed below.
    for (const QFileInfo &entry : entries) {
        if (entry.isDir() && !entry.isSymLink())
            removeDir(path + QLatin1Char('/') + entry.fileName());
    }
    for (const QFileInfo &entry : entries) {
        if (entry.isSymLink() || !entry.isDir())
            QFile::remove(entry.absoluteFilePath());
    }
    dir.rmdir(dir.absolutePath());
}

void vesk_sleep(unsigned long milliseconds)
{
    QThread::msleep(milliseconds);
}

bool vesk_writeWholeFile(const QString &path, const QByteArray &bytes, QString *error)
{
    QSaveFile file(path);
    const bool written = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
    if (!written || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}
