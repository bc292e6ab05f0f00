#pragma once

#include "veskxmlnode.h"

#include <QByteArray>
#include <QString>

// The negotiation stanzas two clients exchange through the home network before a direct
// connection: an "iq" with a "query" holding one "dcng" (UDP and hole punching) or "dc"
// (direct TCP) element. Everything here is pure: writing an element from values and
// reading a received one into values that have been checked, so a connection object never
// acts on what a peer sent before it is known to be sane.

// What a method code asks of the connection.
struct VeskP2PMethod
{
    int code = 0;
    bool direct = false; // "dc": one side listens, the other connects
    bool tcp = false; // TCP channel (direct or hole punched)
    bool reliable = false; // UDP with the reliable transfer over the endpoint
    bool localAddress = false; // the peer's "la"/"lp" in place of "pa"/"pp"
    int endpointMode = 1; // VeskP2P::connectTo mode of the UDP methods
    int traversalVariant = 0; // 1 or 2 for TCP hole punching
};

// The method of a code, or null for a code no connection speaks (14 and unknown ones).
const VeskP2PMethod *vesk_p2pMethod(int code);

// Lengths of the AES-128 key and of the counter block's nonce.
constexpr int VeskP2PKeySize = 16;
constexpr int VeskP2PNonceSize = 11;

// Draws a fresh key and nonce from the system's random source; false when it failed (the
// caller then fails the attempt rather than run with a weak key).
bool vesk_p2pDrawKeys(QByteArray &key, QByteArray &nonce);

// One negotiation element, as written or as read. Fields a step does not carry stay at
// their defaults.
struct VeskP2PStanza
{
    enum Kind { Dcng, Dc };

    Kind kind = Dcng;
    int step = 0;
    int method = 0;
    QString attempt; // "i"
    QString service; // "n", offers only
    QString key; // "mi", offers only
    bool encrypt = true; // off: "x" = "0" ("dcng") or "v" = "1" ("dc")
    QByteArray cipherKey; // "ck", decoded
    QByteArray nonce; // "iv", decoded
    int version = 2; // "v" of "dc"
    QString localAddress; // "la"
    int localPort = 0; // "lp"
    QString publicAddress; // "pa"
    int publicPort = 0; // "pp"
    QString address; // "a" of "dc"
    int port = 0; // "p" of "dc"
};

// The element of a stanza for its kind and step (the keys are written only on an offer,
// and on a "dc" offer only with encryption on).
VeskXmlNode vesk_p2pWriteElement(const VeskP2PStanza &stanza);

// The whole stanza to the peer's full id around an element.
VeskXmlNode vesk_p2pWrapElement(const QString &to, const VeskXmlNode &element);

// The connection element of a received "iq", or a null node when the envelope is not a
// negotiation one (an "iq" with a "type", a query in another namespace, a query without
// exactly one child).
VeskXmlNode vesk_p2pQueryElement(const VeskXmlNode &iq);

// Reads a "dc" or "dcng" element into out. False with a reason when it is of neither kind,
// a step it does not know, an attempt number that is not a short decimal, an address that
// is not a dotted IPv4 host address, a port outside 1-65535, a key or nonce of the wrong
// length, or (unless allowUnencrypted) a stanza that turns encryption off: a peer, or
// anyone rewriting the stanzas on the way, could otherwise have the channel run in clear
// without the user knowing.
bool vesk_p2pReadElement(const VeskXmlNode &element, bool allowUnencrypted, VeskP2PStanza &out,
                         QString *error = nullptr);

// A dotted IPv4 address other than 0.0.0.0, as a peer may name itself.
bool vesk_p2pIsPeerAddress(const QString &text);
