// The network's text coding and its ids.
#include "veskprotocolplugin.h"

#include "vesknetdefaults.h"

#include <QTextCodec>

namespace {

// The static pointer is filled on the first call and reused by encodeString, decodeString and the
// table below.
QTextCodec *latin2()
{
    // Looking a codec up by name costs more than decoding a name with it.
    static QTextCodec *const codec = QTextCodec::codecForName("ISO 8859-2");
    return codec;
}

// The characters of the bytes 0x80-0xFF: one byte is one character in this code, so a
// table made once by the codec decodes as the codec does, without a converter per call.
const QString &latin2Upper()
{
    static const QString table = [] {
        QByteArray bytes(128, '\0');
        for (int i = 0; i < 128; ++i)
            bytes[i] = static_cast<char>(0x80 + i);
        const QString upper = latin2()->toUnicode(bytes);
        // If the codec does not give exactly 128 characters, the table is left empty, and
        // decodeString then decodes through the codec instead.
        return upper.size() == 128 ? upper : QString();
    }();
    return table;
}

// These bytes pass through encodeString unchanged; every other byte except the space is escaped.
bool isPlain(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-'
        || c == '_';
}

// Both letter cases count as hex digits; -1 marks a character that is not one, which makes
// decodeString keep the '%' as it is.
int hexValue(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

} // namespace

QString VeskProtocolPlugin::encodeString(const QString &text)
{
    static const char digits[] = "0123456789ABCDEF";
    // Escaping works on the ISO 8859-2 bytes, not on UTF-16 units, so one character becomes at
    // most one escape.
    const QByteArray bytes = latin2()->fromUnicode(text);
    QString out;
    out.reserve(bytes.size() * 3);
    for (char ch : bytes) {
        const unsigned char c = static_cast<unsigned char>(ch);
        // The space becomes "+", and any other byte that is not plain becomes "%XX" with
        // upper-case hex digits; for example "a b/" gives "a+b%2F".
        if (c == ' ')
            out += QLatin1Char('+');
        else if (isPlain(c))
            out += QLatin1Char(ch);
        else
            out += QLatin1Char('%') + QLatin1Char(digits[c >> 4]) + QLatin1Char(digits[c & 15]);
    }
    return out;
}

QString VeskProtocolPlugin::decodeString(const QString &coded)
{
    // Names and groups are mostly plain: nothing to undo, and ASCII reads the same in this code.
    const QChar *const units = coded.constData();
    int plain = 0;
    while (plain < coded.size() && units[plain].unicode() < 0x80 && units[plain] != QLatin1Char('+')
           && units[plain] != QLatin1Char('%'))
        ++plain;
    // The whole string is plain ASCII with no "+" or "%", so it is returned as it stands.
    if (plain == coded.size())
        return coded;

    // Each unit gives one byte of the code: an escape's, a space for "+", or its own.
    const auto decodeBytes = [&](auto &&put) {
        for (int i = 0; i < coded.size(); ++i) {
            const QChar c = units[i];
            if (c == QLatin1Char('+')) {
                put(' ');
                continue;
            }
            // An escape needs two more units after the '%'; a "%4" at the end, or "%zz", is copied
            // as literal characters.
            if (c == QLatin1Char('%') && i + 2 < coded.size()) {
                const int high = hexValue(units[i + 1]);
                const int low = hexValue(units[i + 2]);
                if (high >= 0 && low >= 0) {
                    put(static_cast<char>(high * 16 + low));
                    i += 2;
                    continue;
                }
            }
            // A unit of 0x80–0xFF is taken as a byte of the code and decoded from it, and a unit
            // above 0xFF becomes '?'.
            put(c.unicode() <= 0xFF ? static_cast<char>(c.unicode()) : '?');
        }
    };
    const QString &upper = latin2Upper();
    if (upper.isEmpty()) {
        QByteArray bytes;
        bytes.reserve(coded.size());
        decodeBytes([&](char byte) { bytes += byte; });
        return latin2()->toUnicode(bytes);
    }
    // Each unit gives at most one character, so coded.size() is an upper bound; "a%20b" (5 units)
    // decodes to "a b" (3), and truncate drops the unused tail.
    QString text(coded.size(), Qt::Uninitialized);
    QChar *out = text.data();
    decodeBytes([&](char byte) {
        const uchar c = static_cast<uchar>(byte);
        *out++ = c < 0x80 ? QChar(c) : upper.at(c - 0x80);
    });
    text.truncate(int(out - text.constData()));
    return text;
}

QString VeskProtocolPlugin::toShortId(const QString &id)
{
    // Ids are lower-cased, and only the default domain is stripped; an id on any other domain
    // keeps its '@' part.
    QString lower = id.toLower();
    const QString suffix = QLatin1Char('@') + VeskNetDefaults::domain();
    if (lower.endsWith(suffix))
        lower.chop(suffix.size());
    return lower;
}

QString VeskProtocolPlugin::toFullId(const QString &id)
{
    const QString lower = id.toLower();
    // A domain is appended only when the id has no '@'.
    return lower.contains(QLatin1Char('@')) ? lower : lower + QLatin1Char('@') + VeskNetDefaults::domain();
}

QString VeskProtocolPlugin::validIdMask()
{
    return QStringLiteral("[A-Z|a-z|0-9|_|\\-|.]+(@[A-Z|a-z|0-9|_|\\-|.]+){0,1}");
}

VeskConferenceUserStatus::Status VeskProtocolPlugin::idToStatus(int id)
{
    // Network ids 1–5 map to statuses 2–6 and 7 maps to 7; 6 and every other id give status 0.
    switch (id) {
    case 1:
        return VeskConferenceUserStatus::Status(2);
    case 2:
        return VeskConferenceUserStatus::Status(3);
    case 3:
        return VeskConferenceUserStatus::Status(4);
    case 4:
        return VeskConferenceUserStatus::Status(5);
    case 5:
        return VeskConferenceUserStatus::Status(6);
    case 7:
        return VeskConferenceUserStatus::Status(7);
    default:
        return VeskConferenceUserStatus::Status(0);
    }
}

int VeskProtocolPlugin::statusToId(VeskConferenceUserStatus::Status status)
{
    // This mirrors idToStatus, so an id of 1–5 or 7 survives the round trip, and any other status
    // gives 0.
    switch (int(status)) {
    case 2:
        return 1;
    case 3:
        return 2;
    case 4:
        return 3;
    case 5:
        return 4;
    case 6:
        return 5;
    case 7:
        return 7;
    default:
        return 0;
    }
}
