/*
 * Builds the login digest. legacyPasswordHash folds the password into 16 hex digits;
 * veskLoginDigest appends them to the session id, keeps the first 24 bytes and returns their SHA-1
 * as 40 lower-case hex digits. randomAlnumString draws digits and capital letters.
 */
#include "vesklogindigest.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QRandomGenerator>

#include <cstdio>
#include <cstring>

void sha1Digest(const unsigned char *data, int length, unsigned char *digest)
{
    const QByteArray hash = QCryptographicHash::hash(
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), qMax(length, 0)), QCryptographicHash::Sha1);
    memcpy(digest, hash.constData(), 20);
}

void sha1HexDigest(const char *text, char *out)
{
    if (!text || !*text)
        return;
    unsigned char digest[20];
    sha1Digest(reinterpret_cast<const unsigned char *>(text), static_cast<int>(strlen(text)), digest);
    static const char digits[] = "0123456789abcdef";
    for (int i = 0; i < 20; ++i) {
        out[2 * i] = digits[digest[i] >> 4];
        out[2 * i + 1] = digits[digest[i] & 15];
    }
    out[40] = '\0';
}

// out must hold 17 bytes. Spaces and tabs are skipped, and each word is masked to 31 bits before
// it is printed as 8 hex digits.
void legacyPasswordHash(const char *password, char *out)
{
    quint32 nr = 0x50305735u;
    quint32 nr2 = 0x12345671u;
    quint32 add = 7;
    for (const char *p = password; p && *p; ++p) {
        if (*p == ' ' || *p == '\t')
            continue;
        // Bytes from 0x80 on count as negative: the network's servers read them so.
        const quint32 t = static_cast<quint32>(static_cast<qint32>(static_cast<signed char>(*p)));
        nr ^= (((nr & 63) + add) * t) + (nr << 8);
        nr2 += (nr2 << 8) ^ nr;
        add += t;
    }
    snprintf(out, 17, "%08x%08x", nr & 0x7FFFFFFFu, nr2 & 0x7FFFFFFFu);
}

QString randomAlnumString(int count)
{
    static const char alphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    QString result;
    if (count <= 0)
        return result;
    result.reserve(count);
    for (int i = 0; i < count; ++i)
        result += QLatin1Char(alphabet[QRandomGenerator::global()->bounded(36)]);
    return result;
}

QString veskLoginDigest(const QString &password, const QString &sessionId)
{
    char scramble[17];
    legacyPasswordHash(password.toLatin1().constData(), scramble);
    // For example, a 10-character session id is followed by only the first 14 of the 16 scramble
    // digits.
    const QByteArray joined = QByteArray(sessionId.toLatin1() + QByteArray(scramble)).left(24);
    char hex[41] = {};
    sha1HexDigest(joined.constData(), hex);
    return QString::fromLatin1(hex);
}
