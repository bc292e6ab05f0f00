/*
 * Checks what the picture plug-in takes from a peer's offer and from the picture server, and lays
 * pictures out in the cache. readOffer admits an offer only when every value checks out.
 * pictureFromDownload verifies a finished download against that offer's size and digest.
 * storePicture names the file after the digest of its bytes, which lets holdsPicture tell whether
 * the picture is already there.
 */
#include "veskpicturerules.h"

#include "veskdigest.h"
#include "veskfilesystem.h"
#include "veskxmlnode.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

namespace VeskPictureRules {

bool isDigest(const QString &text)
{
    // \A and \z anchor the whole text, so a trailing newline or an upper-case hexadecimal digit
    // fails.
    static const QRegularExpression digest(QStringLiteral("\\A[0-9a-f]{32}\\z"));
    return digest.match(text).hasMatch();
}

QString checkedExtension(const QString &ext)
{
    // Matched after lower-casing, so "PNG" passes and comes back as "png"; ".png" fails, because
    // each leading part needs at least one character.
    static const QRegularExpression form(QStringLiteral("\\A(?:[a-z0-9]{1,10}\\.){0,2}(?:png|gif|jpg|jpeg|bmp)\\z"));
    const QString lower = ext.toLower();
    return form.match(lower).hasMatch() ? lower : QString();
}

bool readSize(const QString &text, qint64 *size)
{
    // Eighteen digits stay below the largest qint64, so toLongLong cannot overflow; an empty text
    // fails the pattern.
    static const QRegularExpression digits(QStringLiteral("\\A[0-9]{1,18}\\z"));
    if (!digits.match(text).hasMatch())
        return false;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (!ok || value < 0)
        return false;
    *size = value;
    return true;
}

bool isShortValue(const QString &text)
{
    return text.size() <= MaxValueLength;
}

bool readOffer(const VeskXmlNode &node, Offer *offer, QString *why)
{
    // The checks run on a local copy, so *offer stays as it was when any of them fails; the first
    // failing check sets *why.
    Offer read;
    read.from = node.getAttribute(QStringLiteral("from"));
    read.idt = node.getAttribute(QStringLiteral("idt"));
    read.crc = node.getAttribute(QStringLiteral("crc"));
    const QString ext = node.getAttribute(QStringLiteral("ext"));
    const QString size = node.getAttribute(QStringLiteral("size"));
    if (read.from.isEmpty() || read.idt.isEmpty() || !isShortValue(read.idt)) {
        *why = QStringLiteral("no sender or a bad picture identifier");
        return false;
    }
    if (!isDigest(read.crc)) {
        *why = QStringLiteral("the digest is not 32 lower-case hexadecimal digits");
        return false;
    }
    read.ext = checkedExtension(ext);
    if (read.ext.isEmpty()) {
        *why = QStringLiteral("the extension is not a picture's");
        return false;
    }
    if (!readSize(size, &read.size)) {
        *why = QStringLiteral("the size is not a number");
        return false;
    }
    *offer = read;
    return true;
}

QString bareId(const QString &peer)
{
    return peer.section(QLatin1Char('/'), 0, 0);
}

QString resourceOf(const QString &peer)
{
    const int slash = peer.indexOf(QLatin1Char('/'));
    // "a@b/phone/x" gives "phone"; "a@b/" and "a@b" give an empty text.
    return slash < 0 ? QString() : peer.mid(slash + 1).section(QLatin1Char('/'), 0, 0);
}

QString cacheFolder(const QString &protocolCacheDir)
{
    return protocolCacheDir + QStringLiteral("images/");
}

QString cacheFileName(const QString &digest, const QString &ext)
{
    return digest + QLatin1Char('.') + ext;
}

qint64 downloadLength(qint64 size)
{
    // A 2048-byte picture gives 2048 + 4 digits + 15 = 2067 bytes.
    return size + QString::number(size).size() + 15;
}

Acknowledgement acknowledgementState(const QByteArray &received)
{
    const QByteArray ack = acknowledgement();
    // Order matters: an exact match comes first, then the length bound, then the prefix test; an
    // empty buffer is a prefix, so it counts as Partial.
    if (received == ack)
        return Acknowledgement::Accepted;
    if (received.size() > MaxAcknowledgement)
        return Acknowledgement::TooLong;
    if (ack.startsWith(received))
        return Acknowledgement::Partial;
    return Acknowledgement::Wrong;
}

bool pictureFromDownload(const QByteArray &received, qint64 size, const QString &crc, QByteArray *picture, QString *why)
{
    // Checking size against HardLimit first keeps the int cast below exact.
    if (size < 0 || size > HardLimit || received.size() != downloadLength(size)) {
        *why = QStringLiteral("the download has %1 bytes, not %2").arg(received.size()).arg(downloadLength(size));
        return false;
    }
    const QByteArray bytes = received.right(int(size));
    if (getArrayMd5(bytes) != crc) {
        *why = QStringLiteral("the downloaded picture is not the one offered");
        return false;
    }
    *picture = bytes;
    return true;
}

bool holdsPicture(const QString &path, const QString &digest)
{
    QFile file(path);
    // A file that cannot be opened counts as not holding the picture.
    if (!file.open(QIODevice::ReadOnly) || file.size() > HardLimit)
        return false;
    return getArrayMd5(file.read(HardLimit + 1)) == digest;
}

bool storePicture(const QString &folder, const QByteArray &picture, const QString &ext, bool keepExisting,
                  QString *path, QString *why)
{
    const QString checked = checkedExtension(ext);
    if (checked.isEmpty()) {
        *why = QStringLiteral("the extension is not a picture's");
        return false;
    }
    if (!QDir().mkpath(folder)) {
        *why = QStringLiteral("cannot make the folder %1").arg(folder);
        return false;
    }
    const QString digest = getArrayMd5(picture);
    const QString target = QDir(folder).filePath(cacheFileName(digest, checked));
    // With keepExisting, a file already holding these bytes is left alone; a missing, cut or
    // different one is rewritten, and *path is set in both cases.
    if (!(keepExisting && holdsPicture(target, digest)) && !vesk_writeCacheFile(target, picture, why))
        return false;
    *path = target;
    return true;
}

} // namespace VeskPictureRules
