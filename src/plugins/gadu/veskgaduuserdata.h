#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>

// The compressed form of the contact book on the server (zlib, RFC 1950). Each gives an
// empty array on failure; inflation also fails on a stream that ends early and on output
// past maxInflatedBytes.
QByteArray inflateBytes(const QByteArray &bytes);
QByteArray deflateBytes(const QByteArray &bytes);
constexpr int maxInflatedBytes = 16 * 1024 * 1024;

// A contact number as the plug-in takes it from outside text: decimal digits only, fitting
// 32 bits. False (and 0) for anything else.
bool veskGaduNumber(const QString &text, quint32 *uin);

// One attribute of one user of the server's user-data packet.
struct VeskGaduUserAttribute
{
    quint32 uin = 0;
    QString key;
    QString value;
};

// The attributes of a user-data payload in order. Every count and length is checked against
// the bytes left: the walk stops at the first that does not fit.
QList<VeskGaduUserAttribute> veskGaduUserData(const QByteArray &payload);

// A "birthday_data" value: year in characters 0-3, month in 4-5, day in 6-7; a part that is
// not a number reads as 0 (giving a null date).
QDate veskGaduBirthday(const QString &value);
