#pragma once

#include <QByteArray>
#include <QString>

// A Gadu-Gadu number with the user type the contact list keeps for it.
struct VeskGaduUin
{
    VeskGaduUin() = default;
    explicit VeskGaduUin(quint32 uin, qint32 userType = 1, bool flag = false);
    // Base-10 text; anything that is not such a number gives uin 0.
    VeskGaduUin(const QString &text, qint32 userType, bool flag);

    // The flag only comes from incoming status entries and is not compared.
    bool operator==(const VeskGaduUin &other) const { return uin == other.uin && userType == other.userType; }
    bool operator!=(const VeskGaduUin &other) const { return !(*this == other); }

    quint32 uin = 0;
    qint32 userType = 1;
    bool flag = false;
};

// The plug-in's presence codes as the server learns them from the status word.
struct VeskGaduStatus
{
    enum Code {
        NotAvailable = 0,
        Available = 1,
        Busy = 2,
        Invisible = 3,
        FreeForChat = 4,
        DoNotDisturb = 5,
        Blocked = 6
    };

    VeskGaduStatus() = default;
    VeskGaduStatus(qint32 code, const QString &description, bool privateStatus = false, bool multilogonFlag = false);

    quint32 statusWord() const;

    qint32 code = NotAvailable;
    QString description;
    bool privateStatus = false;
    bool multilogonFlag = false;
};

// The standard CRC-32 (the value zlib's crc32 gives when started from 0).
quint32 veskGaduCrc32(const QByteArray &data);
