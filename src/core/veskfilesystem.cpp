/*
 * File system helpers: folder removal that never follows links, two ways of replacing a file's
 * contents through a temporary file, and a reversible percent-encoding that turns free text into
 * one file name.
 */
#include "veskfilesystem.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>
#include <QThread>

#include <cerrno>
#include <cstdio>
#include <cstring>

void removeDir(const QString &path)
{
    // Handed a link, only the link goes: what it points to is not ours to remove.
    if (QFileInfo(path).isSymLink()) {
        QFile::remove(path);
        return;
    }
    QDir dir(path);
    if (!dir.exists())
        return;

    // Hidden and system entries are listed too; otherwise the final rmdir would find the folder
    // not empty.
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
    // The order matters: a short write or failed flush skips commit, and an uncommitted QSaveFile
    // discards its temporary file, so the old contents stay.
    const bool written = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
    if (!written || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

bool vesk_writeCacheFile(const QString &path, const QByteArray &bytes, QString *error)
{
    // QSaveFile would sync the file to disk on commit, which costs more than the write.
    QTemporaryFile file(path + QStringLiteral(".XXXXXX"));
    // The temporary name is the target path plus six random characters in the same folder, so
    // std::rename replaces the target within one file system.
    const bool written = file.open() && file.write(bytes) == bytes.size() && file.flush();
    if (!written) {
        if (error)
            *error = file.errorString();
        return false;
    }
    file.close();
    if (std::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(path).constData()) != 0) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // After the rename nothing is left at the temporary name; on each failed return above,
    // auto-removal is still on, so the destructor deletes the temporary file.
    file.setAutoRemove(false);
    return true;
}

static bool mustEncode(QChar c, int position)
{
    const ushort code = c.unicode();
    // Below 0x20 are the C0 controls, and 0x7f to 0x9f are DEL and the C1 controls. "%" itself is
    // encoded so that decoding can tell an escape from a literal percent sign.
    return code < 0x20 || (code >= 0x7f && code <= 0x9f) || c == QLatin1Char('%') || c == QLatin1Char('/')
        || c == QLatin1Char('\\') || (position == 0 && c == QLatin1Char('.'));
}

QString encodeFileName(const QString &name)
{
    QString encoded;
    encoded.reserve(name.size());
    for (int i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        // Every encoded unit is at most 0x9f, so its code fits two hex digits and rightJustified
        // pads it: a tab (0x9) becomes "%09" and "/" becomes "%2F".
        if (mustEncode(c, i))
            encoded +=
                QLatin1Char('%') + QString::number(c.unicode(), 16).toUpper().rightJustified(2, QLatin1Char('0'));
        else
            encoded += c;
    }
    return encoded;
}

static int hexValue(QChar c)
{
    const ushort code = c.unicode();
    if (code >= '0' && code <= '9')
        return code - '0';
    if (code >= 'a' && code <= 'f')
        return code - 'a' + 10;
    if (code >= 'A' && code <= 'F')
        return code - 'A' + 10;
    return -1;
}

QString decodeFileName(const QString &fileName)
{
    QString decoded;
    decoded.reserve(fileName.size());
    for (int i = 0; i < fileName.size(); ++i) {
        const QChar c = fileName.at(i);
        // The bounds check makes sure both digits exist, so "%4" at the end or "%zz" is copied
        // unchanged; "a%2Fb" decodes to "a/b".
        if (c == QLatin1Char('%') && i + 2 < fileName.size() && hexValue(fileName.at(i + 1)) >= 0
            && hexValue(fileName.at(i + 2)) >= 0) {
            decoded += QChar(ushort(hexValue(fileName.at(i + 1)) * 16 + hexValue(fileName.at(i + 2))));
            i += 2;
        } else {
            decoded += c;
        }
    }
    return decoded;
}
