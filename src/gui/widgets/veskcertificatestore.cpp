/*
 * Keeps accepted server certificates as DER files in the profile folder and turns them back into
 * per-host trust. store writes each certificate of a chain and appends to each one's hosts file a
 * line pairing the host with the digest of the server's own certificate. trustStoredCertificates
 * reads all DER files, rebuilds each chain from those lines and hands it to
 * VeskSocket::trustCertificates. The two sides meet only through file names, digests and the line
 * format, so these must stay the same for both.
 */
#include "veskcertificatestore.h"

#include "vesksettingsmanager.h"
#include "vesksocket.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QSaveFile>

namespace {

const QLatin1String certificateSuffix(".der");
const QLatin1String hostsSuffix(".hosts");

// The lower-case hex of the MD5 digest, 32 characters; it both names the files and identifies a
// certificate inside hosts lines.
QString digest(const QSslCertificate &certificate)
{
    return QString::fromLatin1(certificate.digest(QCryptographicHash::Md5).toHex());
}

// A host name goes into a line of its own: blanks and control characters would break it.
bool isStorableHost(const QString &host)
{
    if (host.isEmpty())
        return false;
    for (const QChar c : host) {
        if (c.isSpace() || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

// A missing or unreadable file reads as no lines; empty lines, including the one after the final
// newline, are dropped.
QStringList readLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QStringList();
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

bool addLine(const QString &path, const QString &line)
{
    QStringList lines = readLines(path);
    // An identical line already present counts as success, so storing the same chain again adds no
    // duplicate.
    if (lines.contains(line))
        return true;
    lines << line;
    // QSaveFile writes a temporary file and replaces the old one only on commit, so a failed write
    // leaves the previous list as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    file.write(lines.join(QLatin1Char('\n')).toUtf8() + '\n');
    return file.commit();
}

} // namespace

QString VeskCertificateStore::folder()
{
    const QString settings = VeskSettingsManager::getInstance()->getSettingsDir();
    if (settings.isEmpty())
        return QString();
    return QDir::cleanPath(settings + QStringLiteral("/certificates")) + QLatin1Char('/');
}

QString VeskCertificateStore::fileName(const QSslCertificate &certificate)
{
    return digest(certificate) + certificateSuffix;
}

bool VeskCertificateStore::store(const QString &host, const QList<QSslCertificate> &chain)
{
    const QString dir = folder();
    if (dir.isEmpty() || chain.isEmpty())
        return false;
    // Hosts are stored in lower case, so the same server under different letter case yields one
    // line.
    const QString name = host.toLower();
    // Every certificate of the chain is recorded with this digest, which later tells
    // trustStoredCertificates which certificates form one chain.
    const QString serverDigest = digest(chain.first());
    bool written = true;
    for (const QSslCertificate &certificate : chain) {
        // Null certificates are skipped without making the result false.
        if (certificate.isNull())
            continue;
        QFile file(dir + fileName(certificate));
        // An existing DER file is rewritten; its name comes from its content, so the bytes written
        // are the same.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(certificate.toDer()) < 0) {
            written = false;
            continue;
        }
        file.close();
        // A host that cannot be stored leaves the DER file written but makes the result false;
        // such a certificate is then trusted for no host.
        if (!isStorableHost(name)
            || !addLine(dir + digest(certificate) + hostsSuffix, name + QLatin1Char(' ') + serverDigest))
            written = false;
    }
    return written;
}

int VeskCertificateStore::trustStoredCertificates()
{
    const QString dir = folder();
    if (dir.isEmpty())
        return 0;

    // Certificates by the digest of what the files really hold.
    QHash<QString, QSslCertificate> certificates;
    // A file whose name does not match its content is filed under the content's digest, and its
    // hosts file is looked up under that digest.
    const QStringList files = QDir(dir).entryList({QStringLiteral("*.der")}, QDir::Files);
    for (const QString &fileName : files) {
        QFile file(dir + fileName);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QList<QSslCertificate> read = QSslCertificate::fromDevice(&file, QSsl::Der);
        for (const QSslCertificate &certificate : read) {
            if (!certificate.isNull())
                certificates.insert(digest(certificate), certificate);
        }
    }

    // (host, server digest) -> the other certificates of that chain.
    QHash<QPair<QString, QString>, QList<QSslCertificate>> chains;
    for (auto it = certificates.constBegin(); it != certificates.constEnd(); ++it) {
        const QStringList lines = readLines(dir + it.key() + hostsSuffix);
        for (const QString &line : lines) {
            // A line must be exactly a host and a digest split by one blank, and that digest must
            // name a loaded certificate; anything else is skipped.
            const QStringList parts = line.trimmed().split(QLatin1Char(' '));
            if (parts.size() != 2 || !isStorableHost(parts.first()) || !certificates.contains(parts.last()))
                continue;
            // Each valid line creates the chain entry, so the server certificate alone still
            // yields a chain; its own line adds nothing, since it becomes the head below.
            QList<QSslCertificate> &chain = chains[qMakePair(parts.first(), parts.last())];
            if (it.key() != parts.last())
                chain << it.value();
        }
    }
    for (auto it = chains.constBegin(); it != chains.constEnd(); ++it)
        VeskSocket::trustCertificates(it.key().first,
                                      QList<QSslCertificate> {certificates.value(it.key().second)} + it.value());
    // The count is of (host, server digest) pairs, so one server certificate accepted for two
    // hosts counts twice.
    return chains.size();
}
