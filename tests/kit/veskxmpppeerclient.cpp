/*
 * Drives one XMPP client connection through login and then records stanzas. logIn configures TLS
 * and connects. Both the connected and the encrypted signals call openStream, which resets the
 * parse state and sends a stream header. onReadyRead feeds whole UTF-8 sequences to a
 * QXmlStreamReader and slices the raw text of each second-level element out of m_text by the
 * reader's character offsets. onElement steps through STARTTLS, SASL PLAIN, a new stream, bind, an
 * optional session and the roster request, and after the roster answer it keeps every stanza; fail
 * moves to Failed once.
 */
#include "veskxmpppeerclient.h"

#include "vesktestcerts.h"

#include <QDebug>
#include <QEventLoop>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QTimer>

namespace {

QString escaped(const QString &text)
{
    // Escapes &, <, > and double quotes, so the resource can go into element text.
    return text.toHtmlEscaped();
}

} // namespace

VeskXmppPeerClient::VeskXmppPeerClient(QObject *parent)
    : QObject(parent)
{
    // A stream is opened on the plain connection and opened again after the STARTTLS handshake,
    // since a stream does not carry over the switch to TLS.
    connect(&m_socket, &QSslSocket::connected, this, &VeskXmppPeerClient::openStream);
    connect(&m_socket, &QSslSocket::encrypted, this, &VeskXmppPeerClient::openStream);
    connect(&m_socket, &QSslSocket::readyRead, this, &VeskXmppPeerClient::onReadyRead);
    // Any certificate error ends the login. Only the first error's text is given; an empty list
    // gives the text of a default error.
    connect(&m_socket, QOverload<const QList<QSslError> &>::of(&QSslSocket::sslErrors), this,
            [this](const QList<QSslError> &errors) { fail(QStringLiteral("TLS: ") + errors.value(0).errorString()); });
}

VeskXmppPeerClient::~VeskXmppPeerClient()
{
    // abort() drops the connection at once, without sending the stream end that close() writes.
    m_socket.abort();
}

void VeskXmppPeerClient::logIn(quint16 port, const QString &user, const QString &password, const QString &resource)
{
    m_user = user;
    m_password = password;
    m_resource = resource;
    // The state and m_authenticated are reset, so a new login negotiates from the start.
    m_state = Negotiating;
    m_authenticated = false;
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    // Only the kit's authority is trusted. The certificate is checked against "localhost" even
    // though the address dialled is 127.0.0.1.
    tls.setCaCertificates({VeskTestCerts::caCertificate()});
    m_socket.setSslConfiguration(tls);
    m_socket.setPeerVerifyName(QStringLiteral("localhost"));
    m_socket.connectToHost(QStringLiteral("127.0.0.1"), port);
}

bool VeskXmppPeerClient::logInAndWait(quint16 port, const QString &user, const QString &password,
                                      const QString &resource, int timeout)
{
    QEventLoop loop;
    QTimer::singleShot(timeout, &loop, &QEventLoop::quit);
    connect(this, &VeskXmppPeerClient::loggedIn, &loop, &QEventLoop::quit);
    connect(this, &VeskXmppPeerClient::failed, &loop, &QEventLoop::quit);
    logIn(port, user, password, resource);
    // If the login is already over when logIn returns (the state is no longer Negotiating), the
    // loop is skipped; otherwise it would wait out the whole timeout.
    if (m_state == Negotiating)
        loop.exec();
    return isLoggedIn();
}

void VeskXmppPeerClient::send(const QByteArray &xml)
{
    m_socket.write(xml);
}

void VeskXmppPeerClient::close(int timeout)
{
    // With no connection there is no stream to end, so this returns without waiting.
    if (m_socket.state() == QAbstractSocket::UnconnectedState)
        return;
    QEventLoop loop;
    QTimer::singleShot(timeout, &loop, &QEventLoop::quit);
    connect(&m_socket, &QSslSocket::disconnected, &loop, &QEventLoop::quit);
    m_socket.write("</stream:stream>");
    // The loop returns on the server's disconnect or after timeout; the socket is aborted either
    // way.
    loop.exec();
    m_socket.abort();
    m_state = Idle;
}

QStringList VeskXmppPeerClient::stanzasWith(const QStringList &texts) const
{
    QStringList found;
    for (const QString &stanza : m_stanzas) {
        // all stays true for an empty list of texts, so that list matches every stanza.
        bool all = true;
        for (const QString &text : texts)
            all = all && stanza.contains(text);
        if (all)
            found << stanza;
    }
    return found;
}

bool VeskXmppPeerClient::waitFor(const QStringList &texts, int timeout)
{
    // Stanzas already received are checked first, since stanzaReceived reports only new ones.
    if (!stanzasWith(texts).isEmpty())
        return true;
    QEventLoop loop;
    QTimer::singleShot(timeout, &loop, &QEventLoop::quit);
    connect(this, &VeskXmppPeerClient::stanzaReceived, &loop, [&](const QString &stanza) {
        bool all = true;
        for (const QString &text : texts)
            all = all && stanza.contains(text);
        if (all)
            loop.quit();
    });
    loop.exec();
    // Checked again, so a time-out gives false and a match gives true.
    return !stanzasWith(texts).isEmpty();
}

void VeskXmppPeerClient::openStream()
{
    // Every new stream starts a new document (RFC 6120 4.3.3).
    m_reader.clear();
    // m_text restarts along with the reader, whose character offsets count from the start of each
    // new document. The open depth and the element start go back to none.
    m_text.clear();
    m_pending.clear();
    m_elementStart = -1;
    m_depthOpen = 0;
    m_socket.write("<?xml version='1.0'?><stream:stream xmlns='jabber:client' "
                   "xmlns:stream='http://etherx.jabber.org/streams' to='localhost' version='1.0'>");
}

void VeskXmppPeerClient::onReadyRead()
{
    QByteArray data = m_pending + m_socket.readAll();
    // Only whole UTF-8 sequences go into the text the offsets point into.
    int cut = data.size();
    // Looks back at most three bytes for a lead byte. With data ending in 0xE2 0x82 (two bytes of
    // a three-byte sequence), 0x82 is a continuation byte and 0xE2 announces 3 > 2 bytes, so both
    // wait in m_pending for the next read. A complete sequence, or an ASCII last byte, cuts
    // nothing.
    for (int back = 1; back <= 3 && back <= data.size(); ++back) {
        const uchar c = uchar(data.at(data.size() - back));
        if ((c & 0xC0) == 0xC0) {
            const int length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
            if (length > back)
                cut = data.size() - back;
            break;
        }
        if ((c & 0x80) == 0)
            break;
    }
    m_pending = data.mid(cut);
    data.truncate(cut);
    // m_text and the reader receive the same decoded characters, so the reader's offsets index
    // m_text.
    m_text += QString::fromUtf8(data);
    m_reader.addData(data);
    while (!m_reader.atEnd()) {
        const QXmlStreamReader::TokenType token = m_reader.readNext();
        if (token == QXmlStreamReader::Invalid) {
            // A premature end only means the data so far stops mid-token; reading resumes when
            // more data arrives.
            if (m_reader.error() != QXmlStreamReader::PrematureEndOfDocumentError)
                fail(QStringLiteral("XML: ") + m_reader.errorString());
            return;
        }
        // The stream element is level 1, stanzas level 2.
        if (token == QXmlStreamReader::StartElement) {
            ++m_depthOpen;
            if (m_depthOpen == 2) {
                const qint64 end = m_reader.characterOffset();
                // The offset is just past the start tag's ">". Since "<" cannot appear inside a
                // tag, the last "<" before that offset opens the stanza.
                m_elementStart = m_text.lastIndexOf(QLatin1Char('<'), int(end) - 1);
            }
        } else if (token == QXmlStreamReader::EndElement) {
            if (m_depthOpen == 2 && m_elementStart >= 0) {
                const qint64 end = m_reader.characterOffset();
                const QString name = m_reader.name().toString();
                // The element exactly as sent: with a start at 120 and an end offset of 180, the
                // text is the 60 characters between them.
                const QString text = m_text.mid(int(m_elementStart), int(end - m_elementStart));
                m_elementStart = -1;
                --m_depthOpen;
                onElement(name, text);
                // The element may have begun a new stream.
                if (m_depthOpen == 0)
                    return;
                // Skips the decrement below, which is already done for this element.
                continue;
            }
            // Deeper end tags and the stream's own end only lower the depth.
            --m_depthOpen;
        }
    }
}

void VeskXmppPeerClient::onElement(const QString &name, const QString &text)
{
    // Negotiation elements are not kept; only those that arrive after login go into m_stanzas.
    if (m_state == LoggedIn) {
        m_stanzas << text;
        emit stanzaReceived(text);
        return;
    }
    // Idle and Failed clients ignore everything.
    if (m_state != Negotiating)
        return;
    if (name == QLatin1String("features")) {
        // A features element is answered by at most one branch: TLS first, then authentication on
        // the encrypted stream, then binding after the SASL success.
        if (text.contains(QLatin1String("<starttls")) && !m_socket.isEncrypted()) {
            m_socket.write("<starttls xmlns='urn:ietf:params:xml:ns:xmpp-tls'/>");
        } else if (!m_authenticated && text.contains(QLatin1String("<mechanisms"))) {
            // The check is on the text between tags, so a mechanism element whose content is
            // exactly PLAIN is needed.
            if (!text.contains(QLatin1String(">PLAIN<"))) {
                fail(QStringLiteral("no PLAIN offered"));
                return;
            }
            // The RFC 4616 message is an empty authorization id, NUL, user, NUL, password. User
            // "a" and password "b" give the bytes 00 61 00 62, sent as "AGEAYg==".
            const QByteArray payload =
                QByteArray(1, '\0') + m_user.toUtf8() + QByteArray(1, '\0') + m_password.toUtf8();
            m_socket.write("<auth xmlns='urn:ietf:params:xml:ns:xmpp-sasl' mechanism='PLAIN'>" + payload.toBase64()
                           + "</auth>");
        } else if (m_authenticated && text.contains(QLatin1String("<bind"))) {
            // Remembered for the bind answer, which then asks for a session before the roster.
            m_sessionWanted = text.contains(QLatin1String("<session"));
            m_socket.write("<iq type='set' id='peer_bind'><bind xmlns='urn:ietf:params:xml:ns:xmpp-bind'><resource>"
                           + escaped(m_resource).toUtf8() + "</resource></bind></iq>");
        }
    } else if (name == QLatin1String("proceed")) {
        // The encrypted signal that follows the handshake opens the new stream.
        m_socket.startClientEncryption();
    } else if (name == QLatin1String("success")) {
        m_authenticated = true;
        // A new stream starts on the same socket, and m_authenticated sends its features to the
        // bind branch.
        openStream();
    } else if (name == QLatin1String("failure")) {
        fail(QStringLiteral("SASL failure: ") + text);
    } else if (name == QLatin1String("iq") && text.contains(QLatin1String("peer_bind"))) {
        static const QRegularExpression jid(QStringLiteral("<jid>([^<]*)</jid>"));
        // The JID is read before the type check; it is empty when the answer carries none.
        m_jid = jid.match(text).captured(1);
        // Both quote styles are accepted, as the server may write either.
        if (!text.contains(QLatin1String("type=\"result\"")) && !text.contains(QLatin1String("type='result'"))) {
            fail(QStringLiteral("bind refused: ") + text);
        } else if (m_sessionWanted) {
            m_socket.write("<iq type='set' id='peer_session'>"
                           "<session xmlns='urn:ietf:params:xml:ns:xmpp-session'/></iq>");
        } else {
            requestRoster();
        }
    } else if (name == QLatin1String("iq") && text.contains(QLatin1String("peer_session"))) {
        requestRoster();
    } else if (name == QLatin1String("iq") && text.contains(QLatin1String("peer_roster"))) {
        // Any iq that carries the roster id ends the login, and every stanza after it is recorded.
        m_state = LoggedIn;
        emit loggedIn();
    }
}

void VeskXmppPeerClient::requestRoster()
{
    // A resource that asked for the roster is an interested one: servers send it roster pushes
    // and the answers to its subscriptions (RFC 6121 2.1.6, 3.1.6).
    m_socket.write("<iq type='get' id='peer_roster'><query xmlns='jabber:iq:roster'/></iq>");
}

void VeskXmppPeerClient::fail(const QString &why)
{
    // Only the first failure is logged and emitted, so failed fires once until the next logIn
    // resets the state.
    if (m_state == Failed)
        return;
    m_state = Failed;
    qWarning().noquote() << "xmpp peer" << m_user << "failed:" << why;
    emit failed(why);
}
