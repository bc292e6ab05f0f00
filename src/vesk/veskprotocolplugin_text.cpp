// The network's text coding and its ids.
#include "veskprotocolplugin.h"

#include "vesknetdefaults.h"

#include <QTextCodec>

namespace {

QTextCodec *latin2()
{
    return QTextCodec::codecForName("ISO 8859-2");
}

bool isPlain(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-'
        || c == '_';
}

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
    const QByteArray bytes = latin2()->fromUnicode(text);
    QString out;
    out.reserve(bytes.size() * 3);
    for (char ch : bytes) {
        const unsigned char c = static_cast<unsigned char>(ch);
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
    QByteArray bytes;
    bytes.reserve(coded.size());
    for (int i = 0; i < coded.size(); ++i) {
        const QChar c = coded.at(i);
        if (c == QLatin1Char('+')) {
            bytes += ' ';
            continue;
        }
        if (c == QLatin1Char('%') && i + 2 < coded.size()) {
            const int high = hexValue(coded.at(i + 1));
            const int low = hexValue(coded.at(i + 2));
            if (high >= 0 && low >= 0) {
                bytes += static_cast<char>(high * 16 + low);
                i += 2;
                continue;
            }
        }
        bytes += c.unicode() <= 0xFF ? static_cast<char>(c.unicode()) : '?';
    }
    return latin2()->toUnicode(bytes);
}

QString VeskProtocolPlugin::toShortId(const QString &id)
{
    QString lower = id.toLower();
    const QString suffix = QLatin1Char('@') + VeskNetDefaults::domain();
    if (lower.endsWith(suffix))
        lower.chop(suffix.size());
    return lower;
}

QString VeskProtocolPlugin::toFullId(const QString &id)
{
    const QString lower = id.toLower();
    return lower.contains(QLatin1Char('@')) ? lower : lower + QLatin1Char('@') + VeskNetDefaults::domain();
}

QString VeskProtocolPlugin::validIdMask()
{
    return QStringLiteral("[A-Z|a-z|0-9|_|\\-|.]+(@[A-Z|a-z|0-9|_|\\-|.]+){0,1}");
}

VeskConferenceUserStatus::Status VeskProtocolPlugin::idToStatus(int id)
{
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
