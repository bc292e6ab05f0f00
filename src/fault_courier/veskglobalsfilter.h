#pragma once

#include <QByteArray>

// The copy of a profile's globals file that may leave the machine with a crash report:
// INI text without password fields (their scrambled "@ByteArray(...)" form), without keys
// whose name speaks of a password, token, secret, session id or cookie, and with the home
// folder in values written as "~". Lines that are not sections or entries are left out.
QByteArray vesk_filterGlobals(const QByteArray &ini, const QByteArray &homeFolder);

// Whether a key (section and name, as the file spells them) names a secret.
bool vesk_isSecretKey(const QByteArray &key);
