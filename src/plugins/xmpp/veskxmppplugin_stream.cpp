// The negotiation of one account's stream: STARTTLS, SASL, resource binding and session.
#include "veskxmppplugin.h"

#include "veskaccountconnection.h"
#include "veskaccountmanager.h"
#include "veskconstrange.h"
#include "veskformat.h"
#include "veskmessagebox.h"
#include "veskpluginaction.h"
#include "veskxmppsasl.h"

#include <QCoreApplication>
#include <QDebug>
#include <QPointer>
#include <QRandomGenerator>
#include <QTimer>

namespace {

// Negotiates one account's XMPP stream, from the TCP connection to a ready session. loginAccount
// resolves the host and connects, and socketConnected and accountConnectionEncrypted each open a
// stream. onFeatures answers every feature list: STARTTLS first, then SASL through chooseMechanism
// and sendDigestResponse, then resource binding. onBindResult stores the bound JID and either asks
// for a session or goes straight to onSessionEstablished, which marks the stream logged in and
// requests the roster. State per connection lives in streams and boundJids, and both are dropped
// when a new login starts; failures end through endStream, onSaslFailure or onStreamError.
const QString saslNs = QStringLiteral("urn:ietf:params:xml:ns:xmpp-sasl");
const QString tlsNs = QStringLiteral("urn:ietf:params:xml:ns:xmpp-tls");
const QString streamNs = QStringLiteral("http://etherx.jabber.org/streams");
const QString streamsNs = QStringLiteral("urn:ietf:params:xml:ns:xmpp-streams");
// Conditions are short names; a longer one is cut before it reaches a pop-up.
const int maxConditionLength = 64;

// Returns the child nodes with the null ones left out; the helpers and handlers below walk
// children through it.
QList<VeskXmlNode> childElements(const VeskXmlNode &node)
{
    QList<VeskXmlNode> elements;
    for (const VeskXmlNode &child : vesk_constRange(node.getChildNodes())) {
        if (!child.isNull())
            elements.append(child);
    }
    return elements;
}

// True when any non-null child has that element name; the namespace is not compared.
bool hasChildNamed(const VeskXmlNode &node, const QString &name)
{
    for (const VeskXmlNode &child : vesk_constRange(childElements(node))) {
        if (child.name() == name)
            return true;
    }
    return false;
}

// What each stream error condition of RFC 6120 4.9.3 means to the user, as the end of
// "the server ended the connection: ...".
struct ConditionWords
{
    const char *condition;
    // QT_TRANSLATE_NOOP3 yields only the source text and the comment, so streamErrorWords passes
    // the context to translate again.
    struct
    {
        const char *source;
        const char *comment;
    } words;
};

const ConditionWords conditionWords[] = {
    {"bad-format", QT_TRANSLATE_NOOP3("VeskXmppPlugin", "it could not process what was sent", "xmpp")},
    {"bad-namespace-prefix",
     QT_TRANSLATE_NOOP3("VeskXmppPlugin", "it does not accept the name space prefix that was sent", "xmpp")},
    {"connection-timeout", QT_TRANSLATE_NOOP3("VeskXmppPlugin", "the connection was idle for too long", "xmpp")},
    {"host-gone", QT_TRANSLATE_NOOP3("VeskXmppPlugin", "it no longer serves the account's domain", "xmpp")},
    {"host-unknown", QT_TRANSLATE_NOOP3("VeskXmppPlugin", "it does not serve the account's domain", "xmpp")},
    {"improper-addressing", QT_TRANSLATE_NOOP3("VeskXmppPlugin", "an address it needs was missing", "xmpp")},
    {"internal-server-error", QT_TRANSLATE_NOOP3("VeskXmppPlugin", "it had an internal error", "xmpp")},
    {"invalid-from", QT_TRANSLATE_NOOP3("VeskXmppPlugin", "it does not accept the sender's address", "xmpp")},
    {"invalid-namespace",
     QT_TRANSLATE_NOOP3("VeskXmppPlugin", "it does not accept the name space that was sent", "xmpp")},
    {"invalid-xml", QT_TRANSLATE_NOOP3("VeskXmppPlugin", "what was sent is not valid XML", "xmpp")},
    {"not-authorized", QT_TRANSLATE_NOOP3("VeskXmppPlugin", "data was sent before the login was accepted", "xmpp")},
    {"not-well-formed", QT_TRANSLATE_NOOP3("VeskXmppPlugin", "what was sent is not well-formed XML", "xmpp")},
    {"policy-violation", QT_TRANSLATE_NOOP3("VeskXmppPlugin", "the account broke a rule of the server", "xmpp")},
    {"remote-connection-failed", QT_TRANSLATE_NOOP3("VeskXmppPlugin", "it could not reach a server it needs", "xmpp")},
    {"reset", QT_TRANSLATE_NOOP3("VeskXmppPlugin", "it asked for the connection to start anew", "xmpp")},
    {"resource-constraint", QT_TRANSLATE_NOOP3("VeskXmppPlugin", "it is overloaded", "xmpp")},
    {"restricted-xml", QT_TRANSLATE_NOOP3("VeskXmppPlugin", "what was sent uses XML that is not allowed", "xmpp")},
    {"see-other-host", QT_TRANSLATE_NOOP3("VeskXmppPlugin", "the account is to connect to another server", "xmpp")},
    {"system-shutdown", QT_TRANSLATE_NOOP3("VeskXmppPlugin", "it is shutting down", "xmpp")},
    {"unsupported-encoding",
     QT_TRANSLATE_NOOP3("VeskXmppPlugin", "it does not support the text encoding that was sent", "xmpp")},
    {"unsupported-feature",
     QT_TRANSLATE_NOOP3("VeskXmppPlugin", "it requires a feature this program does not support", "xmpp")},
    {"unsupported-stanza-type",
     QT_TRANSLATE_NOOP3("VeskXmppPlugin", "it does not support an element that was sent", "xmpp")},
    {"unsupported-version",
     QT_TRANSLATE_NOOP3("VeskXmppPlugin", "it does not support this version of the protocol", "xmpp")},
};

// Searches the table with an exact string compare, so "system-shutdown" gives "it is shutting
// down" in the current language, and any condition not listed falls through to the generic words.
QString streamErrorWords(const QString &condition)
{
    for (const ConditionWords &entry : conditionWords) {
        if (condition == QLatin1String(entry.condition))
            return QCoreApplication::translate("VeskXmppPlugin", entry.words.source, entry.words.comment);
    }
    // "undefined-condition", or one no standard defines.
    return QCoreApplication::translate("VeskXmppPlugin", "it gave no reason known to this program", "xmpp");
}

} // namespace

// Reads a check-box account setting by id; the connection must not be null.
bool VeskXmppPlugin::setting(VeskAccountConnection *connection, const QString &id)
{
    return connection->getAccountSetting(id).isChecked();
}

void VeskXmppPlugin::loginAccount(VeskAccountConnection *connection)
{
    if (!connection)
        return;
    VeskField hostSetting = connection->getAccountSetting(QStringLiteral("host"));
    QString host = hostSetting.getText();
    if (host.isEmpty()) {
        const QStringList parts = connection->getUid().split(QLatin1Char('@'));
        if (parts.size() == 2)
            host = parts.at(1);
        hostSetting.setText(host);
        connection->setAccountSetting(QStringLiteral("host"), hostSetting);
    }
    // Nothing from an earlier stream may carry into this login, so its stream state and bound JID
    // are dropped.
    streams.remove(connection);
    boundJids.remove(connection);
    const int port = connection->getAccountSetting(QStringLiteral("port")).getIntValue();
    connection->connectToHost(host, quint16(port));
}

void VeskXmppPlugin::socketConnected(VeskAccountConnection *connection)
{
    if (!connection)
        return;
    // Every new TCP connection starts unencrypted and unauthenticated, so the stream state is
    // reset before the header goes out.
    streams.remove(connection);
    openStream(connection);
}

void VeskXmppPlugin::accountConnectionEncrypted(VeskAccountConnection *connection)
{
    if (!connection)
        return;
    // After STARTTLS the stream restarts over TLS; this flag makes onFeatures skip STARTTLS and
    // lets chooseMechanism allow PLAIN.
    streams[connection].encrypted = true;
    openStream(connection);
}

VeskXmlNode VeskXmppPlugin::makeStreamHeader(VeskAccountConnection *connection)
{
    // The header is addressed to the account's domain, not to the host connected to.
    VeskXmlNode header(QStringLiteral("stream:stream"), streamNs);
    header.setAttributeExact(QStringLiteral("xmlns"), QStringLiteral("jabber:client"));
    header.setAttributeExact(QStringLiteral("version"), QStringLiteral("1.0"));
    header.setAttributeExact(QStringLiteral("to"), serverDomain(connection));
    return header;
}

void VeskXmppPlugin::openStream(VeskAccountConnection *connection)
{
    // Answers still owed on the old stream count for nothing on the new one.
    streams[connection].issued.clear();
    // The XML declaration goes out before every stream header, including the restart after TLS.
    writeDTD(connection, "1.0", "UTF-8");
    writeRootOpen(connection, makeStreamHeader(connection));
}

void VeskXmppPlugin::endStream(VeskAccountConnection *connection, const QString &reason, bool notify)
{
    qWarning().noquote() << "xmpp:" << connection->getUid() << "-" << reason;
    writeData(connection, QByteArrayLiteral("</stream:stream>"), -1);
    // setPresence may destroy the connection, so the watch is checked before the connection is
    // touched again.
    const VeskLifeWatch watch = vesk_watch(connection);
    // Unavailable is wanted now: the connection makes no further attempt by itself. The
    // description stays for the status the user sets again.
    connection->setPresence(VeskPresence::Unavailable, connection->getDesiredPresence().getDescription());
    if (!watch.isAlive())
        return;
    if (connection->isConnectedToHost())
        connection->disconnectFromHost();
    // Only a caller that asks for it gets the pop-up, in the form "reason: uid".
    if (notify && watch.isAlive())
        postError(reason + QStringLiteral(": ") + connection->getUid());
}

void VeskXmppPlugin::postError(const QString &text)
{
    postNotification(QStringLiteral("error_notify"), tr("XMPP error", "xmpp"), text, icon(1), QString(),
                     VeskPluginAction(), {});
}

void VeskXmppPlugin::onFeatures(const VeskXmlNode &features, VeskAccountConnection *connection)
{
    // streams[] creates a default entry for a connection seen for the first time.
    const Stream &stream = streams[connection];
    const VeskXmlNode starttls = features.getChild(QStringLiteral("starttls"));
    const bool tlsRequired = setting(connection, QStringLiteral("tls_req"));
    // STARTTLS is used when the server requires it or either TLS setting is checked; if not
    // wanted, the stream goes on unencrypted with the remaining features, and on an encrypted
    // stream any offer is ignored.
    if (!starttls.isNull() && !stream.encrypted) {
        const bool wanted = !starttls.getChild(QStringLiteral("required")).isNull()
            || setting(connection, QStringLiteral("tls")) || tlsRequired;
        if (wanted) {
            // The rest of this list is not acted on; onProceed starts TLS, and the encrypted
            // stream is reopened with a new feature list.
            writeData(connection, VeskXmlNode(QStringLiteral("starttls"), starttls.namespaceUri()));
            return;
        }
    } else if (starttls.isNull() && !stream.encrypted && tlsRequired) {
        // No credentials on a stream the user asked to be encrypted.
        endStream(connection, tr("The server offers no TLS encryption, which this account requires", "xmpp"), true);
        return;
    }
    // Children are handled in document order, and reaching mechanisms ends the call, so features
    // listed after it are not looked at.
    for (const VeskXmlNode &child : vesk_constRange(childElements(features))) {
        const QString name = child.name();
        if (name == QLatin1String("bind")) {
            VeskXmlNode iq = makeIqSet(connection);
            VeskXmlNode bind = iq.addChild(QStringLiteral("bind"), QStringLiteral("urn:ietf:params:xml:ns:xmpp-bind"));
            VeskXmlNode resource = bind.addChild(QStringLiteral("resource"));
            resource.insertData(connection->getAccountSetting(QStringLiteral("resource")).getSelectedId());
            // Writing can end the connection, so the loop stops once it is gone.
            const VeskLifeWatch watch = vesk_watch(connection);
            writeData(connection, iq);
            if (!watch.isAlive())
                return;
        } else if (name == QLatin1String("session")) {
            // The SID is set to the marker "session", which onBindResult reads to know that a
            // session request is still due.
            connection->setSID(QStringLiteral("session"));
            streams[connection].sessionOptional = !child.getChild(QStringLiteral("optional")).isNull();
        } else if (name == QLatin1String("mechanisms")) {
            // Once authenticated, a repeated mechanisms list starts no second login.
            if (streams.value(connection).authenticated)
                continue;
            chooseMechanism(child, connection);
            return;
        }
    }
}

void VeskXmppPlugin::chooseMechanism(const VeskXmlNode &mechanisms, VeskAccountConnection *connection)
{
    bool digest = false;
    bool plain = false;
    for (const VeskXmlNode &child : vesk_constRange(childElements(mechanisms))) {
        const QString text = child.getData();
        digest = digest || text == QLatin1String("DIGEST-MD5");
        plain = plain || text == QLatin1String("PLAIN");
    }
    const bool plainAllowed =
        plain && (streams.value(connection).encrypted || setting(connection, QStringLiteral("allow_plain")));
    VeskXmlNode auth(QStringLiteral("auth"), mechanisms.namespaceUri());
    // DIGEST-MD5 is chosen whenever it is offered; PLAIN needs an encrypted stream or the
    // allow_plain setting.
    if (digest) {
        auth.setAttributeExact(QStringLiteral("mechanism"), QStringLiteral("DIGEST-MD5"));
    } else if (plainAllowed) {
        auth.setAttributeExact(QStringLiteral("mechanism"), QStringLiteral("PLAIN"));
        QByteArray payload;
        // The authentication identity is the simple user name (RFC 6120 6.3.8), in UTF-8.
        payload.append('\0')
            .append(connection->getUid().section(QLatin1Char('@'), 0, 0).toUtf8())
            .append('\0')
            .append(connection->getPassword().toUtf8());
        auth.insertData(QString::fromLatin1(payload.toBase64()));
    } else if (plain) {
        endStream(connection,
                  tr("The server offers only plaintext authentication without encryption, which this account does "
                     "not allow",
                     "xmpp"),
                  true);
        return;
    } else {
        // With no usable mechanism the stream is closed and the user is told through
        // askNoMechanism.
        writeData(connection, QByteArrayLiteral("</stream:stream>"), -1);
        askNoMechanism(connection);
        return;
    }
    writeData(connection, auth);
}

void VeskXmppPlugin::askNoMechanism(VeskAccountConnection *connection)
{
    // The user id is copied now because the deferred box may run after the connection is gone.
    const QString uid = connection->getUid();
    const VeskLifeWatch watch = vesk_watch(connection);
    connection->setPresence(VeskPresence::Unavailable, connection->getDesiredPresence().getDescription());
    if (watch.isAlive() && connection->isConnectedToHost())
        connection->disconnectFromHost();
    // The box waits for the end of the dispatch: a nested loop inside stanza handling would
    // run the next stanzas of this stream under our feet.
    QTimer::singleShot(0, &context, [uid]() {
        VeskMessageBox::critical(tr("XMPP authorization error"),
                                 tr("No supported authorization method found. Can't login xmpp account ") + uid,
                                 QMessageBox::Ok, QMessageBox::Ok, VeskPluginAction());
    });
}

void VeskXmppPlugin::sendDigestResponse(VeskAccountConnection *connection, const VeskXmlNode &challenge)
{
    // The challenge is base64 text; its decoded directives decide between answering and verifying.
    const QByteArray decoded = QByteArray::fromBase64(challenge.getData().toUtf8());
    const VeskXmppSasl::Directives directives = VeskXmppSasl::parseChallenge(decoded);
    VeskXmlNode response(QStringLiteral("response"), saslNs);
    // A challenge carrying rspauth is the server's proof: it must equal the value stored when the
    // response was sent, and a match is acknowledged with an empty response.
    if (VeskXmppSasl::hasKey(directives, "rspauth")) {
        const QByteArray expected = streams.value(connection).rspauth;
        if (expected.isEmpty() || VeskXmppSasl::value(directives, "rspauth") != expected) {
            endStream(connection, tr("The server did not prove that it knows the password", "xmpp"), false);
            return;
        }
        writeData(connection, response);
        return;
    }
    // If offersAuth finds no protection option this code can answer, the login ends.
    if (!VeskXmppSasl::offersAuth(directives)) {
        endStream(connection, tr("The server offers no supported protection of the authentication", "xmpp"), true);
        return;
    }
    VeskXmppSasl::Credentials credentials;
    credentials.username = connection->getUid().section(QLatin1Char('@'), 0, 0).toUtf8();
    credentials.realm = VeskXmppSasl::value(directives, "realm");
    credentials.password = connection->getPassword().toUtf8();
    credentials.nonce = VeskXmppSasl::value(directives, "nonce");
    // Sixteen bytes from the system generator become a 32-character hex cnonce.
    quint32 random[4];
    QRandomGenerator::system()->fillRange(random);
    credentials.cnonce = QByteArray(reinterpret_cast<const char *>(random), sizeof random).toHex();
    // The digest URI is "xmpp/" followed by the domain, for example "xmpp/example.org".
    credentials.digestUri = "xmpp/" + serverDomain(connection).toUtf8();
    // Stored so that the rspauth in the next challenge can be checked.
    streams[connection].rspauth = VeskXmppSasl::rspauthValue(credentials);
    response.insertData(QString::fromLatin1(VeskXmppSasl::responseText(credentials).toBase64()));
    writeData(connection, response);
}

void VeskXmppPlugin::onSaslFailure(const VeskXmlNode &failure, VeskAccountConnection *connection)
{
    // Servers answer bad credentials with either condition (prosody gives "malformed-request"
    // for an identity it cannot read); a retry would only repeat them.
    if (hasChildNamed(failure, QStringLiteral("not-authorized"))
        || hasChildNamed(failure, QStringLiteral("malformed-request")))
        accountAuthorizationError(connection);
}

void VeskXmppPlugin::onProceed(VeskAccountConnection *connection)
{
    // The certificate must name the domain the account belongs to, whatever host serves it.
    connection->overridePeerName(serverDomain(connection));
    connection->startClientEncryption(VeskSocket::AnyProtocol);
}

void VeskXmppPlugin::peerVerifyError(VeskAccountConnection *connection, const QList<VeskSocket::SslError> &)
{
    // Only a connection that is still up asks; one already dropped has nothing to confirm.
    if (!connection || !connection->isConnectedToHost())
        return;
    // The confirmation gets an action that reconnects this connection through
    // reconnectAfterCertificate, and the socket is dropped at once without waiting for the answer.
    VeskMessageBox::confirmSslCertificate(
        connection,
        VeskPluginAction(this, static_cast<VeskPluginAction::Member>(&VeskXmppPlugin::reconnectAfterCertificate),
                         {VeskArg(connection)}));
    connection->disconnectFromHost();
}

void VeskXmppPlugin::reconnectAfterCertificate(QList<VeskArg> &args)
{
    VeskAccountConnection *connection = nullptr;
    // When several Account arguments are passed, the last one wins.
    for (const VeskArg &arg : args) {
        if (arg.getType() == VeskArg::Account)
            connection = arg.toAccount();
    }
    // The window may outlive the account.
    if (!connection || !VeskAccountManager::getInstance()->getAccounts().contains(connection))
        return;
    if (connection->isConnectedToHost())
        return;
    const VeskPresence last = connection->getLastPresence();
    // An account whose last presence was offline, or that never had one, stays offline.
    if (last.getFlag() == VeskPresence::Unavailable || last.getFlag() == VeskPresence::NoFlag)
        return;
    if (connection->getDesiredPresence().getFlag() == last.getFlag()) {
        // The same presence again would change nothing: start the login here.
        loginAccount(connection);
        return;
    }
    connection->setPresence(last);
}

void VeskXmppPlugin::onBindResult(const VeskXmlNode &bind, VeskAccountConnection *connection)
{
    const VeskXmlNode jid = bind.getChild(QStringLiteral("jid"));
    if (jid.isNull())
        return;
    const QString text = jid.getData();
    const QStringList parts = text.split(QLatin1Char('/'));
    const VeskLifeWatch watch = vesk_watch(connection);
    if (parts.size() == 2) {
        boundJids.insert(connection, parts.at(0));
        accountResourceChanged(connection, parts.at(1));
        // accountResourceChanged may destroy the connection.
        if (!watch.isAlive())
            return;
    } else {
        boundJids.insert(connection, text);
    }
    // A session is requested only when the features offered one and did not mark it optional.
    if (connection->getSID() == QLatin1String("session") && !streams.value(connection).sessionOptional) {
        VeskXmlNode iq = makeIqSet(connection);
        Stream &stream = streams[connection];
        // The id that makeIqSet put on the request is taken out of issued and replaced by one made
        // for "session".
        stream.issued.remove(iq.getAttribute(QStringLiteral("id")));
        iq.setAttributeExact(QStringLiteral("id"), makeStanzaId(connection, QStringLiteral("session")));
        iq.addChild(QStringLiteral("session"), QStringLiteral("urn:ietf:params:xml:ns:xmpp-session"));
        writeData(connection, iq);
        return;
    }
    // Without a session to establish, the bound stream is ready.
    onSessionEstablished(connection->getSID(), connection);
}

void VeskXmppPlugin::onSessionEstablished(const QString &id, VeskAccountConnection *connection)
{
    Stream &stream = streams[connection];
    // A second call for the same stream returns here, so the login handling and the roster request
    // run once.
    if (stream.loggedIn)
        return;
    stream.loggedIn = true;
    connection->setSID(id);
    const VeskLifeWatch watch = vesk_watch(connection);
    // accountLoggedIn may destroy the connection, so each later step checks the watch.
    accountLoggedIn(connection);
    if (!watch.isAlive())
        return;
    // A picture changed while the account was away is published now, unless the login's
    // own read (for an account without a picture file) already does it.
    if (pendingAvatarAccounts.contains(connection) && streams.value(connection).ownReads.isEmpty())
        requestOwnVCard(connection, true);
    if (watch.isAlive())
        requestRoster(connection);
}

void VeskXmppPlugin::onStreamError(const VeskXmlNode &error, VeskAccountConnection *connection)
{
    // The defined condition is the element in the streams namespace beside the optional text
    // (RFC 6120 4.9.2); a server that names none means one it did not define.
    QString condition = QStringLiteral("undefined-condition");
    for (const VeskXmlNode &child : vesk_constRange(childElements(error))) {
        if (child.namespaceUri() == streamsNs && child.name() != QLatin1String("text")) {
            // The name is shortened by leftWhole against maxConditionLength and flattened to one
            // line before it is logged or shown.
            condition = singleLineText(leftWhole(child.name(), maxConditionLength));
            break;
        }
    }
    // Only a conflict ends the account for good; every other condition goes to
    // accountSessionRefused.
    if (condition == QLatin1String("conflict")) {
        // Logging in again would end the other session, which would do the same to this one.
        const QString resource = connection->getAccountSetting(QStringLiteral("resource")).getSelectedId();
        const QString reason =
            tr("The same account logged in elsewhere with the same resource \"%1\", so it went offline here", "xmpp")
                .arg(resource);
        const VeskLifeWatch watch = vesk_watch(connection);
        endStream(connection, reason, true);
        // The pop-up goes by; a user who was away learns why from the account's status.
        if (watch.isAlive())
            accountEndedForGood(connection, reason);
        return;
    }
    qWarning().noquote() << "xmpp:" << connection->getUid() << "- stream error" << condition;
    // The stream is closed and the socket dropped here only when accountSessionRefused returns
    // true; otherwise the connection is left as it is.
    if (!accountSessionRefused(connection, streamErrorWords(condition)))
        return;
    writeData(connection, QByteArrayLiteral("</stream:stream>"), -1);
    if (connection->isConnectedToHost())
        connection->disconnectFromHost();
}

void VeskXmppPlugin::ping(VeskAccountConnection *connection)
{
    if (!connection)
        return;
    VeskXmlNode iq(QStringLiteral("iq"));
    // An iq without an id is not a request a server has to answer (RFC 6120 8.1.3).
    iq.setAttributeExact(QStringLiteral("id"), makeStanzaId(connection, QStringLiteral("ping")));
    iq.setAttributeExact(QStringLiteral("type"), QStringLiteral("get"));
    // The request is an iq get with a single ping child in the urn:xmpp:ping namespace.
    iq.addChild(QStringLiteral("ping"), QStringLiteral("urn:xmpp:ping"));
    writeData(connection, iq);
}

unsigned int VeskXmppPlugin::pingInterval() const
{
    // A fixed value, not read from any account setting.
    return 30;
}
