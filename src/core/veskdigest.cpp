/*
 * Computes MD5 and SHA-1 digests as hexadecimal text for byte arrays, devices and files. Every
 * public function ends in hexDigest; the device and file ones first pass through deviceDigest,
 * which reads the device whole before hashing.
 */
#include "veskdigest.h"

#include <QCryptographicHash>
#include <QFile>

namespace {

QString hexDigest(const QByteArray &data, QCryptographicHash::Algorithm algorithm)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, algorithm).toHex());
}

QString deviceDigest(QIODevice *device, QCryptographicHash::Algorithm algorithm)
{
    // A null device gives the digest of empty input instead of failing.
    if (!device)
        return hexDigest(QByteArray(), algorithm);
    device->open(QIODevice::ReadOnly);
    const QByteArray data = device->readAll();
    device->close();
    return hexDigest(data, algorithm);
}

} // namespace

QString getArrayMd5(const QByteArray &data)
{
    return hexDigest(data, QCryptographicHash::Md5);
}

QString getArraySha1(const QByteArray &data)
{
    return hexDigest(data, QCryptographicHash::Sha1);
}

QString getMd5FromDeviceData(QIODevice *device)
{
    return deviceDigest(device, QCryptographicHash::Md5);
}

QString getSha1FromDeviceData(QIODevice *device)
{
    return deviceDigest(device, QCryptographicHash::Sha1);
}

QString getFileMd5(const QString &filePath)
{
    // The file is only constructed here; deviceDigest opens and closes it, so a missing file
    // yields the empty-input digest.
    QFile file(filePath);
    return getMd5FromDeviceData(&file);
}

QString getFileSha1(const QString &filePath)
{
    QFile file(filePath);
    return getSha1FromDeviceData(&file);
}
