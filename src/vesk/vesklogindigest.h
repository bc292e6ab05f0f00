#pragma once

#include "vesk_protocol_plugin_export.h"

#include <QString>

// The digests of the home network's login and its random ids. They work on plain
// 8-bit buffers, as the wire format is defined on bytes.

// The 20-byte SHA-1 of `length` bytes at `data`.
VESK_PROTOCOL_PLUGIN_EXPORT void sha1Digest(const unsigned char *data, int length, unsigned char *digest);
// 40 lower-case hex digits and a zero into `out` (41 bytes); a null or empty text leaves
// `out` alone.
VESK_PROTOCOL_PLUGIN_EXPORT void sha1HexDigest(const char *text, char *out);
// The old 16-digit password scramble (blanks and tabs skipped, bytes read as signed)
// and a zero into `out` (17 bytes).
VESK_PROTOCOL_PLUGIN_EXPORT void legacyPasswordHash(const char *password, char *out);
// `count` characters drawn uniformly from 0-9 and A-Z; empty for 0 or less.
VESK_PROTOCOL_PLUGIN_EXPORT QString randomAlnumString(int count);

// The login digest: SHA-1 hex of the session id followed by the password's scramble,
// cut after 24 characters. Both texts are read as Latin-1 (the wire format).
VESK_PROTOCOL_PLUGIN_EXPORT QString veskLoginDigest(const QString &password, const QString &sessionId);
