/*
 * Reads and writes the XML elements through which two peers agree on a direct connection: "dc" for
 * method 1 and "dcng" for the other methods, each with a step number, an attempt number and,
 * depending on the step, keys, addresses or ports. Reading checks every attribute it uses and
 * reports the first problem as text; writing sets only the attributes that belong to the step.
 * Elements travel wrapped in an iq holding a query, and vesk_p2pQueryElement unwraps one only when
 * that envelope has exactly this shape. Keys and nonces come from OpenSSL's random generator and
 * travel base64-encoded.
 */
#include "veskp2pnegotiation.h"

#include "veskconstrange.h"
#include "veskp2pbase64.h"

#include <QStringList>

#include <openssl/rand.h>

namespace {

// Found only by code through vesk_p2pMethod; code 1 is the one direct method, which readDcng
// refuses, so it can arrive only as a dc element.
const VeskP2PMethod methods[] = {
    // code, direct, tcp, reliable, local, mode, variant
    {1, true, true, false, false, 1, 0},   {5, false, false, true, false, 1, 0},
    {6, false, false, false, false, 1, 0}, {8, false, true, false, false, 1, 1},
    {9, false, false, true, false, 0, 0},  {10, false, false, false, false, 0, 0},
    {11, false, true, false, false, 1, 2}, {12, false, false, false, true, 1, 0},
    {13, false, false, true, true, 1, 0},
};

// Longest "n" and "mi" taken from an offer; both are short names.
constexpr int MaxNameLength = 256;
// The attempt number is the decimal of a random number.
constexpr int MaxAttemptLength = 20;

QString str(const char *text)
{
    return QString::fromLatin1(text);
}

// Decimal text as a number; text that is no number reads as 0.
int number(const VeskXmlNode &element, const char *name)
{
    bool ok = false;
    // k="abc" or a missing k reads as 0, which matches no method.
    const int value = element.getAttribute(str(name)).toInt(&ok, 10);
    return ok ? value : 0;
}

QString encode(const QByteArray &bytes)
{
    // The buffer holds twice the input plus 8 bytes, more than base64's four characters for every
    // three bytes, and is zero-filled, so fromLatin1 stops where the encoded text ends.
    QByteArray out(bytes.size() * 2 + 8, '\0');
    base64Encode(out.data(), out.size(), reinterpret_cast<const unsigned char *>(bytes.constData()), bytes.size(), 0);
    return QString::fromLatin1(out.constData());
}

// Decodes into at most size bytes; empty unless exactly size came out.
QByteArray decode(const QString &text, int size)
{
    const QByteArray latin = text.toLatin1();
    QByteArray out(size, '\0');
    // written goes in as the buffer size and comes back as the number of bytes produced; text that
    // decodes to fewer bytes gives an empty result.
    int written = size;
    base64Decode(latin.constData(), latin.size(), reinterpret_cast<unsigned char *>(out.data()), written);
    return written == size ? out : QByteArray();
}

bool fail(QString *error, const QString &reason)
{
    // error may be null when the caller wants no reason; the result is always false, so readers
    // can return it directly.
    if (error)
        *error = reason;
    return false;
}

// Child elements only: text between them is no child of the envelope.
QList<VeskXmlNode> elementsOf(const VeskXmlNode &node)
{
    QList<VeskXmlNode> elements;
    for (const VeskXmlNode &child : vesk_constRange(node.getChildNodes())) {
        if (!child.isNull())
            elements.append(child);
    }
    return elements;
}

bool isAttempt(const QString &text)
{
    // Digits only, 1 to 20 characters: "0042" passes, while "-1", "1e5" and a 21-digit number do
    // not; the attempt stays as text and is never converted.
    if (text.isEmpty() || text.size() > MaxAttemptLength)
        return false;
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

bool readPort(const VeskXmlNode &element, const char *name, int &port)
{
    // A missing or non-numeric attribute reads as 0 and so fails the range check.
    port = number(element, name);
    return port >= 1 && port <= 65535;
}

bool readAddress(const VeskXmlNode &element, const char *name, QString &address)
{
    address = element.getAttribute(str(name));
    return vesk_p2pIsPeerAddress(address);
}

bool readKeys(const VeskXmlNode &element, VeskP2PStanza &out, QString *error)
{
    // Both are decoded before either is checked, so a bad nonce is reported only when the key is
    // fine.
    out.cipherKey = decode(element.getAttribute(str("ck")), VeskP2PKeySize);
    out.nonce = decode(element.getAttribute(str("iv")), VeskP2PNonceSize);
    if (out.cipherKey.isEmpty())
        return fail(error, str("the key is not 16 bytes"));
    if (out.nonce.isEmpty())
        return fail(error, str("the nonce is not 11 bytes"));
    return true;
}

bool readAddresses(const VeskXmlNode &element, VeskP2PStanza &out, QString *error)
{
    // Addresses are checked before ports, and the first failure named is the one reported.
    if (!readAddress(element, "la", out.localAddress) || !readAddress(element, "pa", out.publicAddress))
        return fail(error, str("an address is not an IPv4 host address"));
    if (!readPort(element, "lp", out.localPort) || !readPort(element, "pp", out.publicPort))
        return fail(error, str("a port is outside 1-65535"));
    return true;
}

bool readDcng(const VeskXmlNode &element, bool allowUnencrypted, VeskP2PStanza &out, QString *error)
{
    out.kind = VeskP2PStanza::Dcng;
    // dcng always reads as version 2; steps other than 1, 2 and 4 are refused.
    out.version = 2;
    out.method = number(element, "k");
    const VeskP2PMethod *method = vesk_p2pMethod(out.method);
    switch (out.step) {
    case 1:
        if (!method || method->direct)
            return fail(error, str("unknown method"));
        // Encryption stays on unless x is present and reads as 0; x="no" also reads as 0 and turns
        // it off.
        out.encrypt = !element.hasAttribute(str("x")) || number(element, "x") != 0;
        if (!out.encrypt && !allowUnencrypted)
            return fail(error, str("the peer asks for an unencrypted channel"));
        // An unencrypted offer may carry keys as the writer sends them, but they are not read.
        return !out.encrypt || readKeys(element, out, error);
    case 2:
        out.encrypt = !element.hasAttribute(str("x")) || number(element, "x") != 0;
        if (!out.encrypt && !allowUnencrypted)
            return fail(error, str("the peer asks for an unencrypted channel"));
        return readAddresses(element, out, error);
    case 4:
        return readAddresses(element, out, error);
    default:
        return fail(error, str("unknown step"));
    }
}

bool readDc(const VeskXmlNode &element, bool allowUnencrypted, VeskP2PStanza &out, QString *error)
{
    out.kind = VeskP2PStanza::Dc;
    out.method = 1;
    // v decides encryption in opposite senses: the offer encrypts only when v is above 1, step 2
    // only when v is not 1, so a missing v (read as 0) is unencrypted in the offer and encrypted
    // in step 2.
    out.version = number(element, "v");
    switch (out.step) {
    case 1:
        out.encrypt = out.version > 1;
        if (!out.encrypt && !allowUnencrypted)
            return fail(error, str("the peer asks for an unencrypted channel"));
        return !out.encrypt || readKeys(element, out, error);
    case 2:
        out.encrypt = out.version != 1;
        if (!out.encrypt && !allowUnencrypted)
            return fail(error, str("the peer asks for an unencrypted channel"));
        return true;
    case 4:
    case 5:
        // Steps 4 and 5 carry a single address and port; step 6 carries nothing to check.
        if (!readAddress(element, "a", out.address))
            return fail(error, str("the address is not an IPv4 host address"));
        if (!readPort(element, "p", out.port))
            return fail(error, str("the port is outside 1-65535"));
        return true;
    case 6:
        return true;
    default:
        return fail(error, str("unknown step"));
    }
}

} // namespace

const VeskP2PMethod *vesk_p2pMethod(int code)
{
    for (const VeskP2PMethod &method : methods) {
        if (method.code == code)
            return &method;
    }
    return nullptr;
}

bool vesk_p2pDrawKeys(QByteArray &key, QByteArray &nonce)
{
    key = QByteArray(VeskP2PKeySize, '\0');
    nonce = QByteArray(VeskP2PNonceSize, '\0');
    // RAND_bytes gives 1 only on success; on any failure both buffers are cleared, so a caller
    // never gets half-filled material.
    if (RAND_bytes(reinterpret_cast<unsigned char *>(key.data()), key.size()) != 1
        || RAND_bytes(reinterpret_cast<unsigned char *>(nonce.data()), nonce.size()) != 1) {
        key.clear();
        nonce.clear();
        return false;
    }
    return true;
}

bool vesk_p2pIsPeerAddress(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    bool any = false;
    for (const QString &part : parts) {
        if (part.isEmpty() || part.size() > 3)
            return false;
        for (QChar c : part) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
        }
        const int value = part.toInt();
        if (value > 255)
            return false;
        any = any || value != 0;
    }
    return any;
}

VeskXmlNode vesk_p2pWriteElement(const VeskP2PStanza &stanza)
{
    const bool dc = stanza.kind == VeskP2PStanza::Dc;
    VeskXmlNode element(dc ? str("dc") : str("dcng"));
    // dc writes v 2 or 1 by encryption and k 1; dcng always writes v 2 and its own method.
    element.setAttribute(str("v"), dc ? (stanza.encrypt ? 2 : 1) : 2);
    element.setAttribute(str("k"), dc ? 1 : stanza.method);
    element.setAttribute(str("s"), stanza.step);
    element.setAttribute(str("i"), stanza.attempt);
    const bool offer = stanza.step == 1;
    if (offer) {
        element.setAttribute(str("n"), stanza.service);
        element.setAttribute(str("mi"), stanza.key);
    }
    // x="0" is written only where the readers would otherwise default to encryption.
    if (!dc && !stanza.encrypt && (stanza.step == 1 || stanza.step == 2))
        element.setAttribute(str("x"), 0);
    // The UDP offer carries the keys even unencrypted; the direct one only when encrypted.
    if (offer && (!dc || stanza.encrypt)) {
        element.setAttribute(str("ck"), encode(stanza.cipherKey));
        element.setAttribute(str("iv"), encode(stanza.nonce));
        element.setAttribute(str("ks"), VeskP2PKeySize);
    }
    // t repeats the method in the offer; the readers here do not look at it.
    if (offer && !dc)
        element.setAttribute(str("t"), stanza.method);
    if (!dc && (stanza.step == 2 || stanza.step == 4)) {
        element.setAttribute(str("la"), stanza.localAddress);
        element.setAttribute(str("lp"), stanza.localPort);
        element.setAttribute(str("pa"), stanza.publicAddress);
        element.setAttribute(str("pp"), stanza.publicPort);
    }
    if (dc && (stanza.step == 4 || stanza.step == 5)) {
        element.setAttribute(str("a"), stanza.address);
        element.setAttribute(str("p"), stanza.port);
    }
    return element;
}

VeskXmlNode vesk_p2pWrapElement(const QString &to, const VeskXmlNode &element)
{
    // No type attribute is set, and vesk_p2pQueryElement requires that absence.
    VeskXmlNode iq(str("iq"));
    iq.setAttribute(str("to"), to);
    VeskXmlNode query = iq.addChild(str("query"), str("p2p"));
    query.appendChild(element);
    return iq;
}

VeskXmlNode vesk_p2pQueryElement(const VeskXmlNode &iq)
{
    // Gives a null node unless the iq has no type, holds exactly one child element named query in
    // the p2p, p2png or video namespace, and that query holds exactly one element; text between
    // elements is ignored.
    if (iq.isNull() || iq.name() != QLatin1String("iq") || iq.hasAttribute(str("type")))
        return VeskXmlNode();
    const QList<VeskXmlNode> children = elementsOf(iq);
    if (children.size() != 1 || children.first().name() != QLatin1String("query"))
        return VeskXmlNode();
    const VeskXmlNode query = children.first();
    const QString space = query.namespaceUri();
    if (space != QLatin1String("p2p") && space != QLatin1String("p2png") && space != QLatin1String("video"))
        return VeskXmlNode();
    const QList<VeskXmlNode> inner = elementsOf(query);
    if (inner.size() != 1)
        return VeskXmlNode();
    return inner.first();
}

bool vesk_p2pReadElement(const VeskXmlNode &element, bool allowUnencrypted, VeskP2PStanza &out, QString *error)
{
    // out is reset first, so a failed read never leaves fields from an earlier stanza.
    out = VeskP2PStanza();
    if (element.isNull())
        return fail(error, str("no element"));
    out.step = number(element, "s");
    out.attempt = element.getAttribute(str("i"));
    // Common attributes are checked before the element name, so an unknown element with a bad
    // attempt number reports the attempt.
    if (!isAttempt(out.attempt))
        return fail(error, str("the attempt number is not a short decimal"));
    out.service = element.getAttribute(str("n"));
    out.key = element.getAttribute(str("mi"));
    // A name of 257 or more characters is refused; 256 passes.
    if (out.service.size() > MaxNameLength || out.key.size() > MaxNameLength)
        return fail(error, str("a name is too long"));
    const QString name = element.name();
    if (name == QLatin1String("dcng"))
        return readDcng(element, allowUnencrypted, out, error);
    if (name == QLatin1String("dc"))
        return readDc(element, allowUnencrypted, out, error);
    return fail(error, str("not a negotiation element"));
}
