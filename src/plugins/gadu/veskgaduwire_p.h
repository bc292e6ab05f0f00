/*
 * Writers append to the end of a QByteArray. Readers take a raw pointer and read with no bounds
 * check, so callers must know enough bytes remain.
 */
#pragma once

#include <QByteArray>
#include <QtEndian>

// Little-endian field helpers: every Gadu-Gadu integer is little-endian whatever the host.
namespace VeskGaduWire {

inline void put8(QByteArray &out, quint8 value)
{
    out.append(char(value));
}

inline void put16(QByteArray &out, quint16 value)
{
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}

inline void put32(QByteArray &out, quint32 value)
{
    // put32(0x01020304) appends the bytes 04 03 02 01; put16 and put64 work the same way on 2 and
    // 8 bytes.
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

inline void put64(QByteArray &out, quint64 value)
{
    char bytes[8];
    qToLittleEndian(value, bytes);
    out.append(bytes, 8);
}

inline quint16 get16(const char *at)
{
    return qFromLittleEndian<quint16>(at);
}

// The caller guarantees four readable bytes at the pointer, as veskGaduUserData checks before each
// read.
inline quint32 get32(const char *at)
{
    return qFromLittleEndian<quint32>(at);
}

inline quint64 get64(const char *at)
{
    return qFromLittleEndian<quint64>(at);
}

} // namespace VeskGaduWire
