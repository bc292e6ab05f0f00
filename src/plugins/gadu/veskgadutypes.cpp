/*
 * Builds the plug-in's contact number and status values, plus the CRC-32 helper. A number made
 * from text that is not base-10 falls back to 0. A status becomes the word sent to the server from
 * three things: its code, whether it has a description, and its two flags.
 */
#include "veskgadutypes.h"

#include <zlib.h>

VeskGaduUin::VeskGaduUin(quint32 uin, qint32 userType, bool flag)
    : uin(uin)
    , userType(userType)
    , flag(flag)
{ }

VeskGaduUin::VeskGaduUin(const QString &text, qint32 userType, bool flag)
    : userType(userType)
    , flag(flag)
{
    bool ok = false;
    const uint value = text.toUInt(&ok, 10);
    // "123" gives 123, while "12x" or "" gives 0.
    uin = ok ? value : 0;
}

VeskGaduStatus::VeskGaduStatus(qint32 code, const QString &description, bool privateStatus, bool multilogonFlag)
    : code(code)
    , description(description)
    , privateStatus(privateStatus)
    , multilogonFlag(multilogonFlag)
{ }

quint32 VeskGaduStatus::statusWord() const
{
    // Any non-empty description switches the code to its described variant.
    const bool described = !description.isEmpty();
    quint32 word = 0;
    switch (code) {
    case NotAvailable:
        word = described ? 0x4015 : 0x0001;
        break;
    case Available:
        word = described ? 0x4004 : 0x0002;
        break;
    case Busy:
        word = described ? 0x4005 : 0x0003;
        break;
    case Invisible:
        word = described ? 0x4016 : 0x0014;
        break;
    case FreeForChat:
        word = described ? 0x4018 : 0x0017;
        break;
    case DoNotDisturb:
        word = described ? 0x4022 : 0x0021;
        break;
    // Blocked has one word whether or not a description is set.
    case Blocked:
        word = 0x0006;
        break;
    // An unknown code gives 0 before the flags are added.
    default:
        word = 0;
        break;
    }
    // The flags add to the base word: Available with a description and privateStatus gives 0x4004
    // + 0x8000 = 0xC004.
    if (privateStatus)
        word += 0x8000;
    if (multilogonFlag)
        word += 0x0400;
    return word;
}

quint32 veskGaduCrc32(const QByteArray &data)
{
    // The size is narrowed to zlib's uInt.
    return quint32(crc32(0L, reinterpret_cast<const Bytef *>(data.constData()), uInt(data.size())));
}
