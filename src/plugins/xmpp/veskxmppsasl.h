#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

// SASL DIGEST-MD5 (RFC 2831) as the client speaks it.
namespace VeskXmppSasl {

using Directives = QList<QPair<QByteArray, QByteArray>>;

// At most this many directives are kept from one challenge.
constexpr int MaxDirectives = 64;

// The directives of a decoded challenge, in order. Quoted values keep their commas and lose
// their quotes and backslash escapes; a later key replaces an earlier one.
Directives parseChallenge(const QByteArray &decoded);
QByteArray value(const Directives &directives, const QByteArray &key);
bool hasKey(const Directives &directives, const QByteArray &key);

// True when a qop list (e.g. "auth,auth-int") offers "auth"; an absent qop means "auth".
bool offersAuth(const Directives &challenge);

struct Credentials
{
    QByteArray username;
    QByteArray realm;
    QByteArray password;
    QByteArray nonce;
    QByteArray cnonce;
    QByteArray digestUri;
};

// The "response" value (32 lower-case hex digits), qop "auth", nc 00000001, no authzid.
QByteArray responseValue(const Credentials &credentials);
// The "rspauth" value the server must send back for the same exchange.
QByteArray rspauthValue(const Credentials &credentials);
// The decoded response text, in the RFC's form.
QByteArray responseText(const Credentials &credentials);

} // namespace VeskXmppSasl
