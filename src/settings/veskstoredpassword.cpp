/*
 * Converts a password to and from its stored form: UTF-8 bytes passed through codeData, then
 * Base64. Decoding undoes the steps in reverse order.
 */
#include "veskstoredpassword.h"

#include "veskscrambler.h"

QByteArray vesk_encodeStoredPassword(const QString &password)
{
    QByteArray bytes = password.toUtf8();
    codeData(bytes);
    return bytes.toBase64();
}

QString vesk_decodeStoredPassword(const QByteArray &stored)
{
    QByteArray bytes = QByteArray::fromBase64(stored);
    codeData(bytes);
    return QString::fromUtf8(bytes);
}
