#pragma once

#include <QByteArray>
#include <QString>

// The stored form of a password in every settings file: the UTF-8 bytes scrambled with
// codeData, then Base64. The settings store and "profiles.ini" share it.
QByteArray vesk_encodeStoredPassword(const QString &password);
QString vesk_decodeStoredPassword(const QByteArray &stored);
