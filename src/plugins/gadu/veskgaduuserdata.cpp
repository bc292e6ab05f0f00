/*
 * Compresses and expands the contact book with zlib in 16 KiB pieces. It also validates decimal
 * contact numbers, reads user attribute records out of a user-data payload and parses birthday
 * values. Inflation and deflation each own one zlib stream for the whole call and end it on every
 * path. The payload reader walks the bytes with the little-endian helpers and checks each length
 * against what is left before reading it.
 */
#include "veskgaduuserdata.h"

#include "veskgaduwire_p.h"

#include <zlib.h>

using namespace VeskGaduWire;

namespace {

// The input slices and the output buffer are both this many bytes.
const int piece = 16384;

} // namespace

QByteArray inflateBytes(const QByteArray &bytes)
{
    z_stream stream {};
    if (inflateInit(&stream) != Z_OK)
        return QByteArray();
    QByteArray out;
    unsigned char buffer[piece];
    int status = Z_OK;
    int at = 0;
    // Input goes in 16 KiB slices, so 40000 bytes give slices of 16384, 16384 and 7232.
    while (status != Z_STREAM_END && at < bytes.size()) {
        const int size = qMin(piece, bytes.size() - at);
        stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.constData() + at));
        stream.avail_in = uInt(size);
        at += size;
        do {
            stream.next_out = buffer;
            stream.avail_out = piece;
            status = inflate(&stream, Z_NO_FLUSH);
            // Any of these ends the call, and the stream is released first.
            if (status == Z_NEED_DICT || status == Z_DATA_ERROR || status == Z_MEM_ERROR || status == Z_STREAM_ERROR) {
                inflateEnd(&stream);
                return QByteArray();
            }
            const int produced = piece - int(stream.avail_out);
            // Checked before appending, so the output never grows past maxInflatedBytes.
            if (out.size() + produced > maxInflatedBytes) {
                inflateEnd(&stream);
                return QByteArray();
            }
            out.append(reinterpret_cast<const char *>(buffer), produced);
            // Z_BUF_ERROR: no progress possible with this piece; the next piece goes on.
        } while (stream.avail_out == 0 && status != Z_STREAM_END);
    }
    inflateEnd(&stream);
    // A stream cut short is no contact book.
    return status == Z_STREAM_END ? out : QByteArray();
}

QByteArray deflateBytes(const QByteArray &bytes)
{
    z_stream stream {};
    if (deflateInit(&stream, Z_DEFAULT_COMPRESSION) != Z_OK)
        return QByteArray();
    QByteArray out;
    unsigned char buffer[piece];
    int at = 0;
    bool last = false;
    while (!last) {
        // With empty input the first pass has size 0 and is already the last, so Z_FINISH still
        // writes a complete empty stream.
        const int size = qMin(piece, bytes.size() - at);
        last = at + size >= bytes.size();
        stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.constData() + at));
        stream.avail_in = uInt(size);
        at += size;
        // Only the last slice asks to finish the stream; the inner loop drains output until a pass
        // leaves buffer space.
        const int flush = last ? Z_FINISH : Z_NO_FLUSH;
        do {
            stream.next_out = buffer;
            stream.avail_out = piece;
            if (deflate(&stream, flush) == Z_STREAM_ERROR) {
                deflateEnd(&stream);
                return QByteArray();
            }
            out.append(reinterpret_cast<const char *>(buffer), piece - int(stream.avail_out));
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    return out;
}

bool veskGaduNumber(const QString &text, quint32 *uin)
{
    *uin = 0;
    // More than ten digits can never fit 32 bits, and ten digits can still overflow, which toUInt
    // reports: "4294967295" passes, "4294967296" does not.
    if (text.isEmpty() || text.size() > 10)
        return false;
    // Only '0' to '9' pass, so a sign, a space or any other character is refused here.
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    bool ok = false;
    const quint32 value = text.toUInt(&ok, 10);
    if (!ok)
        return false;
    *uin = value;
    return true;
}

QList<VeskGaduUserAttribute> veskGaduUserData(const QByteArray &payload)
{
    QList<VeskGaduUserAttribute> out;
    const char *d = payload.constData();
    const qint64 size = payload.size();
    // The first eight bytes are a header, and only the user count at offset 4 is read from it.
    qint64 at = 8;
    if (size < at)
        return out;
    quint32 users = get32(d + 4);
    // Counts only say how many to try: the bytes left decide.
    while (users-- > 0 && size - at >= 8) {
        // Each user starts with its number and its attribute count, four bytes each; the loop
        // condition made sure both fit.
        const quint32 uin = get32(d + at);
        quint32 attributes = get32(d + at + 4);
        at += 8;
        while (attributes-- > 0) {
            if (size - at < 4)
                return out;
            // An attribute is a 4-byte key length, the key, four bytes not read here, a 4-byte
            // value length and the value. The lengths are widened to 64 bits so the sums cannot
            // overflow.
            const qint64 keySize = get32(d + at);
            // The key and the eight bytes after it must fit: with 22 bytes left and a key length
            // of 3, 22 - 4 = 18 is at least 11, so reading goes on.
            if (size - at - 4 < keySize + 8)
                return out;
            const char *key = d + at + 4;
            const qint64 valueSize = get32(d + at + 4 + keySize + 4);
            if (size - at - 12 - keySize < valueSize)
                return out;
            const char *value = d + at + 12 + keySize;
            // Key and value are both decoded as UTF-8.
            out.append({uin, QString::fromUtf8(key, int(keySize)), QString::fromUtf8(value, int(valueSize))});
            at += 12 + keySize + valueSize;
        }
    }
    return out;
}

QDate veskGaduBirthday(const QString &value)
{
    // "19900215" gives 1990-02-15.
    return QDate(value.mid(0, 4).toInt(), value.mid(4, 2).toInt(), value.mid(6, 2).toInt());
}
