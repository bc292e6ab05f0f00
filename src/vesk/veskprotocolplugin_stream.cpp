// The stream of the home network: the root, the key exchange, encrypted reading and
// writing, the keep-alive and the login.
#include "veskprotocolplugin.h"

#include "veskaccountconnection.h"
#include "vesklogindigest.h"
#include "vesknetdefaults.h"
#include "veskprotocolplugin_p.h"
#include "veskxmlnode.h"

#include <QLoggingCategory>

// endStream's warnings go to this category, so they can be switched on or off by its name.
Q_LOGGING_CATEGORY(lcVeskNet, "vesk.vesknet")

void VeskProtocolPlugin::loginAccount(VeskAccountConnection *connection)
{
    // A null connection is ignored here, as in socketConnected, onRootOpen, ping and onRootClose.
    if (!connection)
        return;
    // A new stream, also on a socket still open: nothing of the old one carries over.
    dropState(connection);
    // The entry state returns is discarded: only its effect on the per-connection state that
    // dropState just removed matters here.
    state(connection);
    reset(connection);
    // The port is narrowed to 16 bits, so the configured value must already lie in 0–65535.
    connection->connectToHost(m_serverHost, static_cast<quint16>(m_serverPort));
}

void VeskProtocolPlugin::socketConnected(VeskAccountConnection *connection)
{
    if (!connection)
        return;
    state(connection);
    // The node only tells xmlNodeSent what went out; the bytes actually written are the literal
    // below, with the same three attributes.
    VeskXmlNode root(QStringLiteral("s"));
    root.setAttribute(QStringLiteral("s"), 1);
    root.setAttribute(QStringLiteral("v"), 16);
    root.setAttribute(QStringLiteral("t"), QStringLiteral("07000000"));
    // Written by hand: the server reads the attributes in this order.
    reset(connection);
    // A length of -1 means the whole buffer when a cipher is present.
    writeData(connection, QByteArray("<s s=\"1\" v=\"16\" t=\"07000000\">"), -1);
    xmlNodeSent(connection, root);
}

void VeskProtocolPlugin::socketDisconnected(VeskAccountConnection *connection)
{
    // After this, getCipher finds nothing for the connection, so a later read or write goes
    // through unencrypted.
    dropState(connection);
}

void VeskProtocolPlugin::socketError(VeskAccountConnection *, VeskSocket::Error) { }

void VeskProtocolPlugin::onError(VeskXmlProtocol::Error, VeskAccountConnection *) { }

void VeskProtocolPlugin::endStream(VeskAccountConnection *connection, const QString &reason)
{
    // The closing tag goes through writeData, so it is encrypted whenever the stream already is.
    qCWarning(lcVeskNet).noquote() << "account" << connection->getUid() << "ends its stream:" << reason;
    writeData(connection, QByteArray("</s>"), -1);
    connection->disconnectFromHost();
}

void VeskProtocolPlugin::onRootOpen(const VeskXmlNode &root, VeskAccountConnection *connection)
{
    if (!connection)
        return;
    // The session id is needed twice later: it becomes the iq's id in authorizeAccount and is
    // mixed into the login digest.
    const QString sid = root.getAttribute(QStringLiteral("i"));
    if (sid.isEmpty()) {
        endStream(connection, QStringLiteral("the server sent no session id"));
        return;
    }
    connection->setSID(sid);
    // A login in clear would let anyone on the way read the digest and the stream.
    if (root.getAttribute(QStringLiteral("s")) != QLatin1String("1")) {
        endStream(connection, QStringLiteral("the server offers no encryption"));
        return;
    }
    VeskNetConnectionState &entry = state(connection);
    // Any earlier cipher on this connection is replaced, and cipherAnswered is cleared so that
    // setupEncryption accepts exactly one answer to this key.
    entry.cipher.reset(new Cipher);
    entry.cipherAnswered = false;
    const QByteArray key = entry.cipher->init(root.getAttribute(QStringLiteral("k2")).toLatin1(),
                                              root.getAttribute(QStringLiteral("k1")).toLatin1(),
                                              root.getAttribute(QStringLiteral("k3")).toLatin1());
    // An empty key from init means the server's values were refused; errorString gives the reason
    // for the warning.
    if (key.isEmpty()) {
        endStream(connection, QStringLiteral("the server's key is refused: ") + entry.cipher->errorString());
        return;
    }
    VeskXmlNode cipher(QStringLiteral("cipher"));
    cipher.setAttribute(QStringLiteral("k1"), QString::fromLatin1(key));
    cipher.setAttribute(QStringLiteral("k2"), QString::fromLatin1(entry.cipher->localIvHex()));
    // The cipher's enabled flag is not set until the server accepts the key in setupEncryption.
    writeData(connection, cipher);
}

void VeskProtocolPlugin::setupEncryption(const VeskXmlNode &node, VeskAccountConnection *connection)
{
    VeskNetConnectionState *entry = connections.value(connection);
    // Only the answer to this stream's own key counts, and only once.
    if (!entry || !entry->cipher || !entry->cipher->isKeyed() || entry->cipherAnswered)
        return;
    // The flag is set before the type is checked, so a second answer is ignored even after a
    // refusal.
    entry->cipherAnswered = true;
    if (node.getAttribute(QStringLiteral("type")) != QLatin1String("ok")) {
        endStream(connection, QStringLiteral("the server refused the key"));
        return;
    }
    entry->cipher->enabled = true;
    // Writing can end the stream and drop the connection's state; the guard lets authorizeAccount
    // run only if the stream survived the write.
    const StreamGuard guard(this, connection);
    writeData(connection, node);
    if (guard.alive())
        authorizeAccount(connection);
}

void VeskProtocolPlugin::socketReadyRead(VeskAccountConnection *connection, const QByteArray &data)
{
    Cipher *cipher = getCipher(connection);
    if (!cipher) {
        VeskXmlProtocol::socketReadyRead(connection, data);
        return;
    }
    // Decrypted data is passed through veskStreamText before parsing, and an empty result gives
    // the parser nothing.
    const QByteArray plain = veskStreamText(cipher->decrypt(data));
    if (!plain.isEmpty())
        VeskXmlProtocol::socketReadyRead(connection, plain);
}

void VeskProtocolPlugin::writeData(VeskAccountConnection *connection, const QByteArray &data, qint64 length)
{
    Cipher *cipher = getCipher(connection);
    if (!cipher) {
        VeskProtocol::writeData(connection, data, length);
        return;
    }
    // A negative length, or one beyond the buffer, sends all of it; for example "abcd" with length
    // 2 encrypts only "ab". The encrypted size is passed on because it need not equal the input's.
    const QByteArray encrypted = cipher->encrypt(length < 0 || length > data.size() ? data : data.left(int(length)));
    VeskProtocol::writeData(connection, encrypted, encrypted.size());
}

void VeskProtocolPlugin::writeData(VeskAccountConnection *connection, const VeskXmlNode &node)
{
    Cipher *cipher = getCipher(connection);
    if (!cipher) {
        VeskProtocol::writeData(connection, node);
        return;
    }
    // The node is serialized here so that it can be encrypted; xmlNodeSent is called only after
    // the bytes are written.
    const QByteArray encrypted = cipher->encrypt(node.toByteArray(-1));
    VeskProtocol::writeData(connection, encrypted, encrypted.size());
    xmlNodeSent(connection, node);
}

void VeskProtocolPlugin::ping(VeskAccountConnection *connection)
{
    // A single space is whitespace between elements, so the server's parser skips it while the
    // connection still sees traffic.
    if (connection)
        writeData(connection, QByteArray(" "), -1);
}

void VeskProtocolPlugin::onRootClose(const VeskXmlNode &, VeskAccountConnection *connection)
{
    // An account that is already unavailable is left alone, so closing the root does not set the
    // same presence twice.
    if (!connection || connection->getPresence().getFlag() == VeskPresence::Unavailable)
        return;
    connection->setPresence(VeskPresence::Unavailable, QString());
}

void VeskProtocolPlugin::authorizeAccount(VeskAccountConnection *connection)
{
    const QString sid = connection->getSID();
    const QString uid = connection->getUid();
    VeskXmlNode iq(QStringLiteral("iq"));
    iq.setAttribute(QStringLiteral("type"), QStringLiteral("set"));
    // The iq's id is the session id the server sent in onRootOpen.
    iq.setAttribute(QStringLiteral("id"), sid);
    VeskXmlNode query = iq.addChild(QStringLiteral("query"));
    query.setAttribute(QStringLiteral("xmlns"), QStringLiteral("jabber:iq:auth"));
    query.addChild(QStringLiteral("username")).insertData(toShortId(uid));
    query.addChild(QStringLiteral("digest")).insertData(veskHash(connection->getPassword(), sid));
    query.addChild(QStringLiteral("resource"))
        .insertData(connection->getAccountSetting(QStringLiteral("resource")).getSelectedId());
    const int at = uid.lastIndexOf(QLatin1Char('@'));
    query.addChild(QStringLiteral("host")).insertData(at >= 0 ? uid.mid(at + 1) : VeskNetDefaults::domain());
    writeData(connection, iq);
}

QString VeskProtocolPlugin::veskHash(const QString &password, const QString &sessionId)
{
    return veskLoginDigest(password, sessionId);
}
