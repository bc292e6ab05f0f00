/*
 * Computes the client side of DIGEST-MD5. A decoded challenge is parsed into ordered directives,
 * offersAuth checks whether qop allows "auth", and the Credentials give both the response the
 * client sends and the rspauth the server must return. Both digests share one computation that
 * differs only in the A2 string, with nc fixed at 00000001 and qop fixed at auth.
 */
#include "veskxmppsasl.h"
#include "veskconstrange.h"

#include <QCryptographicHash>

namespace VeskXmppSasl {

namespace {

QByteArray md5(const QByteArray &data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Md5);
}

QByteArray digestHex(const Credentials &c, const QByteArray &a2)
{
    // A1 joins the raw 16-byte MD5 of "user:realm:password" with the nonce and cnonce. The digest
    // is the hex MD5 of hex(MD5(A1)), the nonce, nc, the cnonce, "auth" and hex(MD5(A2)), joined
    // by colons.
    const QByteArray a1 = md5(c.username + ':' + c.realm + ':' + c.password) + ':' + c.nonce + ':' + c.cnonce;
    return md5(md5(a1).toHex() + ':' + c.nonce + ":00000001:" + c.cnonce + ":auth:" + md5(a2).toHex()).toHex();
}

// An existing key gets the new value in its first position; a new key is dropped once 64 are held.
void store(Directives &directives, const QByteArray &key, const QByteArray &value)
{
    for (auto &pair : directives) {
        if (pair.first == key) {
            pair.second = value;
            return;
        }
    }
    if (directives.size() < MaxDirectives)
        directives.append(qMakePair(key, value));
}

} // namespace

// Parsing 'realm="a,b", qop=auth' gives ("realm", "a,b") and ("qop", "auth"). Keys are trimmed,
// empty keys are dropped, and an unterminated quote takes the rest of the text.
Directives parseChallenge(const QByteArray &decoded)
{
    Directives directives;
    int pos = 0;
    const int size = decoded.size();
    while (pos < size) {
        const int eq = decoded.indexOf('=', pos);
        const int comma = decoded.indexOf(',', pos);
        // A comma before the next '=' means this piece has no '='.
        if (eq < 0 || (comma >= 0 && comma < eq)) {
            // A piece without "=" carries nothing.
            if (comma < 0)
                break;
            pos = comma + 1;
            continue;
        }
        const QByteArray key = decoded.mid(pos, eq - pos).trimmed();
        pos = eq + 1;
        while (pos < size && (decoded.at(pos) == ' ' || decoded.at(pos) == '\t'))
            ++pos;
        QByteArray value;
        if (pos < size && decoded.at(pos) == '"') {
            ++pos;
            while (pos < size && decoded.at(pos) != '"') {
                // A backslash that is the last byte is kept as it is.
                if (decoded.at(pos) == '\\' && pos + 1 < size)
                    ++pos;
                value.append(decoded.at(pos));
                ++pos;
            }
            // Anything between the closing quote and the next comma is discarded.
            const int next = decoded.indexOf(',', pos);
            pos = next < 0 ? size : next + 1;
        } else {
            const int next = decoded.indexOf(',', pos);
            value = decoded.mid(pos, (next < 0 ? size : next) - pos).trimmed();
            pos = next < 0 ? size : next + 1;
        }
        if (!key.isEmpty())
            store(directives, key, value);
    }
    return directives;
}

QByteArray value(const Directives &directives, const QByteArray &key)
{
    for (const auto &pair : directives) {
        if (pair.first == key)
            return pair.second;
    }
    return QByteArray();
}

bool hasKey(const Directives &directives, const QByteArray &key)
{
    for (const auto &pair : directives) {
        if (pair.first == key)
            return true;
    }
    return false;
}

bool offersAuth(const Directives &challenge)
{
    if (!hasKey(challenge, "qop"))
        return true;
    // Each comma-separated option is trimmed, so "auth-int, auth" counts; an empty qop value
    // yields one empty option and gives false.
    for (const QByteArray &option : vesk_constRange(value(challenge, "qop").split(','))) {
        if (option.trimmed() == "auth")
            return true;
    }
    return false;
}

QByteArray responseValue(const Credentials &credentials)
{
    return digestHex(credentials, "AUTHENTICATE:" + credentials.digestUri);
}

QByteArray rspauthValue(const Credentials &credentials)
{
    return digestHex(credentials, ':' + credentials.digestUri);
}

QByteArray responseText(const Credentials &c)
{
    auto quoted = [](const QByteArray &text) -> QByteArray {
        QByteArray escaped = text;
        // Backslashes are doubled before quotes are escaped, so the added backslashes are not
        // doubled again: a"b becomes "a\"b".
        escaped.replace('\\', "\\\\").replace('"', "\\\"");
        return '"' + escaped + '"';
    };
    // response and qop go unquoted, and nc is fixed to match the digest.
    return "charset=utf-8,username=" + quoted(c.username) + ",realm=" + quoted(c.realm) + ",nonce=" + quoted(c.nonce)
        + ",nc=00000001,cnonce=" + quoted(c.cnonce) + ",digest-uri=" + quoted(c.digestUri)
        + ",response=" + responseValue(c) + ",qop=auth";
}

} // namespace VeskXmppSasl
