// The SASL DIGEST-MD5 challenge parser and the response built from what it parsed, on
// hostile bytes, both raw and as the Base64 text of a challenge element.
#include "veskxmppsasl.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

namespace {

void negotiate(const QByteArray &decoded)
{
    const VeskXmppSasl::Directives directives = VeskXmppSasl::parseChallenge(decoded);
    if (directives.size() > VeskXmppSasl::MaxDirectives)
        __builtin_trap();
    VeskXmppSasl::offersAuth(directives);
    VeskXmppSasl::Credentials credentials;
    credentials.username = VeskXmppSasl::value(directives, "username");
    credentials.realm = VeskXmppSasl::value(directives, "realm");
    credentials.nonce = VeskXmppSasl::value(directives, "nonce");
    credentials.cnonce = "00112233445566778899aabbccddeeff";
    credentials.digestUri = "xmpp/example.org";
    VeskXmppSasl::responseText(credentials);
    VeskXmppSasl::rspauthValue(credentials);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    negotiate(bytes);
    negotiate(QByteArray::fromBase64(bytes));
    return 0;
}
