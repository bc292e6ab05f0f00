/*
 * Drives the XMPP plugin against a scripted peer that plays the server. Each test has the account
 * connect, reads what the client wrote from the peer's received buffer, and pushes hand-built
 * stream, SASL and iq stanzas back with sendNow. Free helpers build features and mechanisms
 * blocks, recompute DIGEST-MD5 digests, split a response into directives, and sort attributes so
 * that serialised replies can be compared. init builds a fresh modals, peer and world for every
 * test function and data row, and cleanup tears them down with the world first. waitFor polls the
 * peer's buffer, optionally from a byte offset that marks where a later step begins, and outcomes
 * are read back from the world's event counters and recorded bus calls.
 */
#include "veskloopbackports.h"
#include "vesktest.h"

#include "veskcataloguewatch.h"

#include "veskscriptedmodals.h"
#include "veskscriptedpeer.h"
#include "vesktimescale.h"
#include "xmppworld.h"

#include <QCryptographicHash>
#include <QRegularExpression>

namespace {

// Test data; no static initialiser reads it.
const QByteArray header = "<?xml version='1.0'?><stream:stream xmlns='jabber:client' "  // clazy:exclude=non-pod-global-static
                          "xmlns:stream='http://etherx.jabber.org/streams' id='s1' from='example.org' version='1.0'>";
// Test data; no static initialiser reads it.
const QByteArray saslNs = "urn:ietf:params:xml:ns:xmpp-sasl";  // clazy:exclude=non-pod-global-static

// Prefixes the fixed stream header, so each call opens a new stream as the client sees it. It is
// used both for the first stream and for the one restarted after success.
QByteArray features(const QByteArray &inner)
{
    return header + "<stream:features>" + inner + "</stream:features>";
}

QByteArray mechanisms(const QList<QByteArray> &names)
{
    // Mechanisms are written in the given order, which lets digestLogin list PLAIN before
    // DIGEST-MD5. An empty list yields an empty mechanisms element.
    QByteArray text = "<mechanisms xmlns='" + saslNs + "'>";
    for (const QByteArray &name : names)
        text += "<mechanism>" + name + "</mechanism>";
    return text + "</mechanisms>";
}

QByteArray md5(const QByteArray &data)
{
    // Returns the raw 16-byte digest, not hex; callers apply toHex only where the hex form is
    // wanted.
    return QCryptographicHash::hash(data, QCryptographicHash::Md5);
}

// RFC 2831 2.1.2.1 with qop "auth" and no authzid; a2Prefix is "AUTHENTICATE" for the
// response and empty for rspauth.
QByteArray rfc2831(const QByteArray &user, const QByteArray &realm, const QByteArray &password, const QByteArray &nonce,
                   const QByteArray &cnonce, const QByteArray &uri, const QByteArray &a2Prefix)
{
    // The hash of user, realm and password stays as raw bytes before nonce and cnonce are
    // appended; hex at this point would give a different final digest.
    const QByteArray a1 = md5(user + ':' + realm + ':' + password) + ':' + nonce + ':' + cnonce;
    const QByteArray a2 = a2Prefix + ':' + uri;
    // The nonce count is fixed at 00000001 because each test answers a single challenge. The
    // result is the 32-character lowercase hex of the outer hash, the same form the client sends.
    return md5(md5(a1).toHex() + ':' + nonce + ":00000001:" + cnonce + ":auth:" + md5(a2).toHex()).toHex();
}

// The directives of a decoded response, quotes removed (values hold no quotes here).
QMap<QByteArray, QByteArray> directives(const QByteArray &text)
{
    // Splits on commas outside quotes, so nonce="n,o=nce" stays one value. Only the first '=' of a
    // directive ends the key, so later ones stay in the value. For example, a="x,y",b=1 gives a →
    // x,y and b → 1. A repeated key keeps its last value.
    QMap<QByteArray, QByteArray> found;
    QByteArray key;
    QByteArray value;
    bool inKey = true;
    bool quoted = false;
    // The appended comma flushes the last pair through the same branch as the others. An empty
    // text returns an empty map, because that comma lands in the key and no '=' follows.
    const QByteArray terminated = text + ',';
    for (char c : terminated) {
        if (inKey) {
            if (c == '=')
                inKey = false;
            else
                key += c;
        } else if (c == '"') {
            // Quotes only toggle the flag and are dropped from the value.
            quoted = !quoted;
        } else if (c == ',' && !quoted) {
            found.insert(key, value);
            key.clear();
            value.clear();
            inKey = true;
        } else {
            value += c;
        }
    }
    return found;
}

// The text of the last element named tag the client sent.
QByteArray lastElementText(const QByteArray &received, const QByteArray &tag)
{
    // Searching from the end takes the latest of several same-named elements, for example the
    // second response in digestLogin.
    const int open = received.lastIndexOf("<" + tag);
    // The text starts after the first '>' following the opening name, which skips the element's
    // attributes.
    const int start = received.indexOf('>', open) + 1;
    return received.mid(start, received.indexOf("</" + tag, start) - start);
}

// The element with its attributes in a fixed order: the serialiser keeps none.
QString canonical(QString xml)
{
    // Matches start and empty-element tags only. A first character of '/', '!' or '?' excludes end
    // tags, comments and declarations, which are copied through unchanged with the text between
    // tags. Group 1 is the name, group 2 the attribute text, group 3 an optional closing slash.
    static const QRegularExpression tag(QStringLiteral("<([^/!?][^ />]*)([^>]*?)(/?)>"));
    // Only double-quoted attributes are picked up; the expected answers in replies_data are
    // written with double quotes for this reason.
    static const QRegularExpression attribute(QStringLiteral("\\S+=\"[^\"]*\""));
    QString out;
    int last = 0;
    for (auto it = tag.globalMatch(xml); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        QStringList attributes;
        for (auto a = attribute.globalMatch(match.captured(2)); a.hasNext();)
            attributes << a.next().captured(0);
        // Sorting whole attribute strings orders them by name. For example, xmlns="jabber:client"
        // type="result" id="p1" becomes id="p1" type="result" xmlns="jabber:client".
        attributes.sort();
        // The tag is rebuilt with one space after the name even when it has no attributes, so
        // <error/> becomes <error />. Both sides of a comparison get the same spacing.
        out += xml.mid(last, match.capturedStart() - last) + QLatin1Char('<') + match.captured(1) + QLatin1Char(' ')
            + attributes.join(QLatin1Char(' ')) + match.captured(3) + QLatin1Char('>');
        last = match.capturedEnd();
    }
    // Any text after the last matched tag is appended unchanged.
    return out + xml.mid(last);
}

} // namespace

// The corners of the negotiation and the dispatcher, against a peer that plays the server.
class TestXmppScripted : public QObject
{
    Q_OBJECT

private slots:
    // Unscaled: the login time-out must not cut a scripted exchange short.
    void initTestCase() { VeskTimeScale::setFactor(1.0); }
    void init();
    void cleanup();

    void rfcExample();
    void digestLogin();
    void digestEnds_data();
    void digestEnds();
    void noSupportedMechanism();
    void saslFailure_data();
    void saslFailure();
    void unreachableServerIsTold_data();
    void unreachableServerIsTold();
    void streamErrorIsToldInWords_data();
    void streamErrorIsToldInWords();
    void bind_data();
    void bind();
    void replies_data();
    void replies();

private:
    // from is a byte offset into the peer's received buffer; only text at or after it can satisfy
    // the pattern.
    bool waitFor(const QByteArray &pattern, int from = 0);
    // Logs in with PLAIN and binding; features after authentication are given.
    void loginPlain(const QByteArray &afterAuth);

    // cleanup resets the world before the peer, so the account is gone before its server end
    // closes.
    std::unique_ptr<XmppWorld> m_world;
    std::unique_ptr<VeskScriptedPeer> m_peer;
    std::unique_ptr<VeskScriptedModals> m_modals;
    // Returned by the world and never deleted here; it is valid only between init and cleanup.
    VeskAccountConnection *m_account = nullptr;
};

void TestXmppScripted::init()
{
    // Modals come first so that any dialog raised during setup already has a queue to answer it.
    m_modals = std::make_unique<VeskScriptedModals>();
    m_peer = std::make_unique<VeskScriptedPeer>();
    QVERIFY(m_peer->listen());
    m_world = std::make_unique<XmppWorld>();
    // The account needs the peer's port, so it is added only after listen succeeds. The options
    // turn allow_plain on and tls_req off, which the PLAIN exchanges below depend on.
    m_account = m_world->addAccount(QStringLiteral("me@example.org"), QStringLiteral("secret"), m_peer->port(),
                                    {{QStringLiteral("allow_plain"), true}, {QStringLiteral("tls_req"), false}});
    QVERIFY(m_account);
}

void TestXmppScripted::cleanup()
{
    m_world.reset();
    m_peer.reset();
    m_modals.reset();
}

bool TestXmppScripted::waitFor(const QByteArray &pattern, int from)
{
    // Requires at least one accepted connection before searching. It gives up after ten seconds
    // and returns false, so the caller's QVERIFY fails.
    return QTest::qWaitFor(
        [&] { return m_peer->connectionCount() > 0 && m_peer->received().indexOf(pattern, from) >= 0; }, 10000);
}

void TestXmppScripted::rfcExample()
{
    // Checks the digest helper on its own against fixed expected hex, first with the AUTHENTICATE
    // prefix for a response and then empty for rspauth. The later digest comparisons depend on
    // this helper.
    QCOMPARE(rfc2831("chris", "elwood.innosoft.com", "secret", "OA6MG9tEQGm2hh", "OA6MHXh6VqTrRk",
                     "imap/elwood.innosoft.com", "AUTHENTICATE"),
             QByteArray("d388dad90d4bbd760a152321f2143af7"));
    QCOMPARE(rfc2831("chris", "elwood.innosoft.com", "secret", "OA6MG9tEQGm2hh", "OA6MHXh6VqTrRk",
                     "imap/elwood.innosoft.com", ""),
             QByteArray("ea40f60335c427b5527b84dbabcdfffd"));
}

void TestXmppScripted::digestLogin()
{
    // Asking for Available is what makes the account open its connection to the peer.
    m_account->setPresence(VeskPresence::Available, QString());
    QVERIFY(waitFor("<stream:stream"));
    // PLAIN named first: DIGEST-MD5 is still preferred.
    m_peer->sendNow(features(mechanisms({"PLAIN", "DIGEST-MD5"})));
    QVERIFY(waitFor("mechanism=\"DIGEST-MD5\""));
    // The client must not also have started PLAIN.
    QVERIFY(!m_peer->received().contains("mechanism=\"PLAIN\""));
    // The nonce holds a comma and an '=' to check that quoted values travel whole. qop offers both
    // auth and auth-int, and the client must pick auth.
    const QByteArray challenge = "realm=\"example.org\",nonce=\"n,o=nce\",qop=\"auth,auth-int\",charset=utf-8,"
                                 "algorithm=md5-sess";
    m_peer->sendNow("<challenge xmlns='" + saslNs + "'>" + challenge.toBase64() + "</challenge>");
    // Waiting for the closing tag ensures the whole base64 payload has arrived before decoding.
    QVERIFY(waitFor("</response>"));
    const QMap<QByteArray, QByteArray> response =
        directives(QByteArray::fromBase64(lastElementText(m_peer->received(), "response")));
    QCOMPARE(response.value("username"), QByteArray("me"));
    QCOMPARE(response.value("realm"), QByteArray("example.org"));
    QCOMPARE(response.value("nonce"), QByteArray("n,o=nce"));
    QCOMPARE(response.value("qop"), QByteArray("auth"));
    QCOMPARE(response.value("nc"), QByteArray("00000001"));
    QCOMPARE(response.value("digest-uri"), QByteArray("xmpp/example.org"));
    QCOMPARE(response.value("charset"), QByteArray("utf-8"));
    const QByteArray cnonce = response.value("cnonce");
    // The cnonce is chosen by the client, so only its length can be checked; it is then fed back
    // into the expected digest.
    QCOMPARE(cnonce.size(), 32);
    QCOMPARE(response.value("response"),
             rfc2831("me", "example.org", "secret", "n,o=nce", cnonce, "xmpp/example.org", "AUTHENTICATE"));

    // Later waits search only past this offset, so the first response and the first stream header
    // cannot satisfy them.
    const int mark = m_peer->received().size();
    const QByteArray rspauth =
        "rspauth=" + rfc2831("me", "example.org", "secret", "n,o=nce", cnonce, "xmpp/example.org", "");
    m_peer->sendNow("<challenge xmlns='" + saslNs + "'>" + rspauth.toBase64() + "</challenge>");
    // A correct rspauth must be acknowledged with another response before the server sends
    // success.
    QVERIFY(waitFor("<response", mark));
    m_peer->sendNow("<success xmlns='" + saslNs + "'/>");
    // After success the client opens a fresh stream, whose header appears after the mark.
    QVERIFY(waitFor("<stream:stream", mark));
    m_peer->sendNow(features("<bind xmlns='urn:ietf:params:xml:ns:xmpp-bind'/>"
                             "<session xmlns='urn:ietf:params:xml:ns:xmpp-session'/>"));
    QVERIFY2(waitFor("</bind>", mark), m_peer->received().mid(mark).constData());
    const QByteArray sent = m_peer->received();
    // The bind request is the last iq the client wrote. Its id lies between id=" and the next
    // quote and is echoed back in the result.
    const int iq = sent.lastIndexOf("<iq");
    const int idStart = sent.indexOf("id=\"", iq) + 4;
    const QByteArray id = sent.mid(idStart, sent.indexOf('"', idStart) - idStart);
    m_peer->sendNow("<iq type='result' id='" + id
                    + "'><bind xmlns='urn:ietf:params:xml:ns:xmpp-bind'>"
                      "<jid>me@example.org/Vesk</jid></bind></iq>");
    // Because a session was offered, binding is followed by a session iq whose id carries the
    // session prefix.
    QVERIFY2(waitFor("xmpp-session", mark), m_peer->received().mid(mark).constData());
    const QByteArray all = m_peer->received();
    const int sessionIq = all.lastIndexOf("<iq");
    const int sStart = all.indexOf("id=\"", sessionIq) + 4;
    const QByteArray sessionId = all.mid(sStart, all.indexOf('"', sStart) - sStart);
    QVERIFY(sessionId.startsWith("session"));
    // Logged in is not yet reported: when a session is offered, the session result, not the bind,
    // completes the login.
    QCOMPARE(m_world->count(QStringLiteral("account_logged_in")), 0);
    m_peer->sendNow("<iq type='result' id='" + sessionId + "'/>");
    QTRY_COMPARE(m_world->count(QStringLiteral("account_logged_in")), 1);
    // Argument 1 of the first resource change is the resource taken from the bound jid.
    QCOMPARE(m_world->listeners->calls(QStringLiteral("account_resource_changed")).value(0).args.value(1).toString(),
             QStringLiteral("Vesk"));
}

void TestXmppScripted::digestEnds_data()
{
    // challenge is the first challenge sent. firstAnswered says whether the client answers it
    // before ending the stream. Without auth in qop it ends at once; with auth it answers, and a
    // wrong rspauth then ends it.
    QTest::addColumn<QByteArray>("challenge");
    QTest::addColumn<bool>("firstAnswered");
    QTest::newRow("qop without auth") << QByteArray("nonce=\"abc\",qop=\"auth-int\"") << false;
    QTest::newRow("wrong rspauth") << QByteArray("nonce=\"abc\",qop=\"auth\"") << true;
}

void TestXmppScripted::digestEnds()
{
    QFETCH(QByteArray, challenge);
    QFETCH(bool, firstAnswered);
    m_account->setPresence(VeskPresence::Available, QString());
    QVERIFY(waitFor("<stream:stream"));
    m_peer->sendNow(features(mechanisms({"DIGEST-MD5"})));
    QVERIFY(waitFor("DIGEST-MD5"));
    m_peer->sendNow("<challenge xmlns='" + saslNs + "'>" + challenge.toBase64() + "</challenge>");
    if (firstAnswered) {
        QVERIFY(waitFor("</response>"));
        const int mark = m_peer->received().size();
        // This rspauth cannot match the digest the client expects for its own cnonce.
        m_peer->sendNow("<challenge xmlns='" + saslNs + "'>" + QByteArray("rspauth=00ff").toBase64() + "</challenge>");
        QVERIFY(waitFor("</stream:stream>", mark));
        // Once the rspauth is rejected, no further response may follow.
        QVERIFY(!m_peer->received().mid(mark).contains("<response"));
    } else {
        QVERIFY(waitFor("</stream:stream>"));
        QVERIFY(!m_peer->received().contains("<response"));
    }
    // Ending the login this way drops the wanted presence to Unavailable.
    QTRY_COMPARE(m_account->getDesiredPresence().getFlag(), VeskPresence::Unavailable);
    QTRY_VERIFY(!m_account->isConnectedToHost());
    // Still a single connection: no reconnect had been made by the time the link was down.
    QCOMPARE(m_peer->connectionCount(), 1);
    QCOMPARE(m_world->count(QStringLiteral("account_logged_in")), 0);
}

void TestXmppScripted::noSupportedMechanism()
{
    // The Ok press is queued before connecting so that the dialog raised for the offered
    // mechanisms is answered. unexpected stays 0 only if no other dialog appears.
    m_modals->enqueue(VeskScriptedModals::press(QMessageBox::Ok));
    m_account->setPresence(VeskPresence::Available, QString());
    QVERIFY(waitFor("<stream:stream"));
    m_peer->sendNow(features(mechanisms({"SCRAM-SHA-1", "X-OAUTH2"})));
    QVERIFY(waitFor("</stream:stream>"));
    QTRY_COMPARE(m_modals->seen.size(), 1);
    QCOMPARE(m_modals->seen.first().title, QStringLiteral("XMPP authorization error"));
    // The dialog text ends with the account's address.
    QVERIFY(m_modals->seen.first().text.endsWith(QLatin1String("me@example.org")));
    QTRY_VERIFY(!m_account->isConnectedToHost());
    QCOMPARE(m_account->getDesiredPresence().getFlag(), VeskPresence::Unavailable);
    QCOMPARE(m_peer->connectionCount(), 1);
    QCOMPARE(m_modals->unexpected, 0);
}

void TestXmppScripted::saslFailure_data()
{
    // errors is how many account_authorization_error events are expected. It is one for a definite
    // condition, even when that condition is repeated, and none for a temporary failure or a
    // failure with no condition.
    QTest::addColumn<QByteArray>("conditions");
    QTest::addColumn<int>("errors");
    QTest::newRow("not-authorized") << QByteArray("<not-authorized/>") << 1;
    QTest::newRow("malformed-request") << QByteArray("<malformed-request/>") << 1;
    QTest::newRow("two conditions, one failure") << QByteArray("<not-authorized/><not-authorized/>") << 1;
    QTest::newRow("temporary") << QByteArray("<temporary-auth-failure/>") << 0;
    QTest::newRow("empty") << QByteArray() << 0;
}

void TestXmppScripted::saslFailure()
{
    QFETCH(QByteArray, conditions);
    QFETCH(int, errors);
    m_account->setPresence(VeskPresence::Available, QString());
    QVERIFY(waitFor("<stream:stream"));
    m_peer->sendNow(features(mechanisms({"PLAIN"})));
    QVERIFY(waitFor("mechanism=\"PLAIN\""));
    m_peer->sendNow("<failure xmlns='" + saslNs + "'>" + conditions + "</failure>");
    // A marker after it: its answer shows the failure was handled.
    m_peer->sendNow("<iq type='get' id='last' from='example.org'><ping xmlns='urn:xmpp:ping'/></iq>");
    // The client writes the pong's id with double quotes, unlike the single quotes the peer sends.
    QVERIFY(waitFor("id=\"last\""));
    QCOMPARE(m_world->count(QStringLiteral("account_authorization_error")), errors);
}

void TestXmppScripted::unreachableServerIsTold_data()
{
    // The refused row keeps the host as the loopback address so that the refusing port answers.
    // The other row uses a name that lookup cannot resolve.
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("reason");
    QTest::newRow("refused") << "127.0.0.1"
                             << "the server refused the connection";
    QTest::newRow("no such name") << "nonexistent.invalid"
                                  << "no server has this name";
}

// Like a refused password, a server out of reach is told, with the protocol's icon; the
// account keeps trying.
void TestXmppScripted::unreachableServerIsTold()
{
    QFETCH(QString, host);
    QFETCH(QString, reason);
    // A local port that refuses connections; zero means none was found, and the check below fails.
    const quint16 refusing = vesk_refusingPort();
    QVERIFY(refusing);
    // Listens on the core bus, where notifications are posted, rather than on the world's own
    // listeners.
    VeskBusListeners core(QStringLiteral("__VeskPluginCore"));
    core.listen({QStringLiteral("post_notification")});
    VeskAccountConnection *account = m_world->addAccount(QStringLiteral("you@example.org"), QStringLiteral("pw"),
                                                         refusing, {{QStringLiteral("tls_req"), false}});
    QVERIFY(account);
    // Made wanting to be available: it may be trying already.
    account->setPresence(VeskPresence::Unavailable, QString());
    // The host setting is replaced before the account is asked to connect, so the attempt goes to
    // the chosen host.
    VeskField server = account->getAccountSetting(QStringLiteral("host"));
    server.setText(host);
    account->setAccountSetting(QStringLiteral("host"), server);
    // Counted after setup, so only a notification from the next attempt is taken into account.
    const int before = core.calls(QStringLiteral("post_notification")).size();

    account->setPresence(VeskPresence::Available, QString());
    // A longer time-out leaves room for a failing name lookup.
    QTRY_COMPARE_WITH_TIMEOUT(core.calls(QStringLiteral("post_notification")).size(), before + 1, 15000);
    const QList<VeskArg> args = core.calls(QStringLiteral("post_notification")).constLast().args;
    // Argument 0 is the notification kind, 2 the text and 3 the icon.
    QCOMPARE(args.value(0).toString(), QStringLiteral("error_notify"));
    const QString text = args.value(2).toString();
    QVERIFY2(text.contains(QStringLiteral("you@example.org")) && text.contains(host) && text.contains(reason),
             qPrintable(text));
    QCOMPARE(args.value(3).toString(), m_world->protocol()->icon(1));
    // Being out of reach is not an authorisation failure: the account still wants to be available,
    // and no authorisation error is counted.
    QCOMPARE(account->getDesiredPresence().getFlag(), VeskPresence::Available);
    QCOMPARE(m_world->count(QStringLiteral("account_authorization_error")), 0);
}

void TestXmppScripted::streamErrorIsToldInWords_data()
{
    // words is the catalogue's wording expected for each condition. An unknown condition and a
    // missing one expect the same fallback. The shutdown row puts a text element first, so the
    // condition and not the server's text must be what gets worded.
    QTest::addColumn<QByteArray>("inner");
    QTest::addColumn<QString>("words");
    const QByteArray streams = "xmlns='urn:ietf:params:xml:ns:xmpp-streams'";
    QTest::newRow("policy violation") << "<policy-violation " + streams + "/>"
                                      << "konto naruszyło zasady serwera";
    QTest::newRow("shutdown, with the server's text") << "<text " + streams + ">bye</text><system-shutdown " + streams + "/>"
                                                      << "jest wyłączany";
    QTest::newRow("not well-formed") << "<not-well-formed " + streams + "/>"
                                     << "wysłane dane nie są poprawnie zbudowanym XML-em";
    QTest::newRow("a condition no standard defines") << "<x-made-up " + streams + "/>"
                                                     << "nie podał powodu znanego temu programowi";
    QTest::newRow("no condition") << QByteArray() << "nie podał powodu znanego temu programowi";
}

// The server ends the stream with an error: the pop-up names its condition in the user's words,
// never by the protocol's name for it.
void TestXmppScripted::streamErrorIsToldInWords()
{
    QFETCH(QByteArray, inner);
    QFETCH(QString, words);
    // The catalogue is loaded for the lifetime of this test, so the pop-up is checked in that
    // language.
    const VeskPolishCatalogue polish;
    QVERIFY(polish.isLoaded());
    VeskBusListeners core(QStringLiteral("__VeskPluginCore"));
    core.listen({QStringLiteral("post_notification")});
    m_account->setPresence(VeskPresence::Available, QString());
    QVERIFY(waitFor("<stream:stream"));
    // The error follows a fresh stream header with no features in between.
    m_peer->sendNow(header + "<stream:error>" + inner + "</stream:error>");
    QTRY_COMPARE_WITH_TIMEOUT(core.calls(QStringLiteral("post_notification")).size(), 1, 10000);
    const QString text = core.calls(QStringLiteral("post_notification")).constFirst().args.value(2).toString();
    // The text is the account address, a fixed lead-in, the condition's wording and a final full
    // stop.
    QVERIFY2(text.startsWith(QStringLiteral("me@example.org: serwer "))
                 && text.endsWith(QStringLiteral(" zakończył połączenie: ") + words + QLatin1Char('.')),
             qPrintable(text));
    // Unlike a failed login, a stream error leaves the account wanting to be available.
    QCOMPARE(m_account->getDesiredPresence().getFlag(), VeskPresence::Available);
}

void TestXmppScripted::loginPlain(const QByteArray &afterAuth)
{
    m_account->setPresence(VeskPresence::Available, QString());
    QVERIFY(waitFor("<stream:stream"));
    m_peer->sendNow(features(mechanisms({"PLAIN"})));
    QVERIFY(waitFor("mechanism=\"PLAIN\""));
    // The PLAIN payload is an empty authzid, NUL, user, NUL, password. That makes 10 bytes, so the
    // length is passed explicitly, because the char* constructor would stop at the first NUL.
    QCOMPARE(QByteArray::fromBase64(lastElementText(m_peer->received(), "auth")), QByteArray("\0me\0secret", 10));
    // Marks the buffer so that the wait below only sees the stream opened after success.
    const int mark = m_peer->received().size();
    m_peer->sendNow("<success xmlns='" + saslNs + "'/>");
    QVERIFY(waitFor("<stream:stream", mark));
    m_peer->sendNow(features(afterAuth));
}

void TestXmppScripted::bind_data()
{
    // A jid without a slash carries no resource, so no resource change is expected.
    QTest::addColumn<QByteArray>("jid");
    QTest::addColumn<QString>("resource");
    QTest::newRow("with resource") << QByteArray("me@example.org/Work") << QStringLiteral("Work");
    QTest::newRow("without slash") << QByteArray("me@example.org") << QString();
}

void TestXmppScripted::bind()
{
    QFETCH(QByteArray, jid);
    QFETCH(QString, resource);
    // No session offered: the bind result is the login.
    loginPlain("<bind xmlns='urn:ietf:params:xml:ns:xmpp-bind'/>");
    // The bind request is complete once its closing tag has arrived.
    QVERIFY(waitFor("</bind>"));
    const QByteArray sent = m_peer->received();
    const int iq = sent.lastIndexOf("<iq");
    const int idStart = sent.indexOf("id=\"", iq) + 4;
    const QByteArray id = sent.mid(idStart, sent.indexOf('"', idStart) - idStart);
    // %1 is a placeholder for a from attribute, filled in differently for each sending.
    const QByteArray result = "<iq type='result' id='" + id
        + "' %1><bind xmlns='urn:ietf:params:xml:ns:xmpp-bind'><jid>" + jid + "</jid></bind></iq>";
    // From a contact: not the server's answer.
    m_peer->sendNow(QByteArray(result).replace("%1", "from='eve@example.org'"));
    // A result for an id the client never used; it must not be taken as the login.
    m_peer->sendNow("<iq type='result' id='unknown1'/>");
    // From the server's own domain, this one is the real answer.
    m_peer->sendNow(QByteArray(result).replace("%1", "from='example.org'"));
    QTRY_COMPARE(m_world->count(QStringLiteral("account_logged_in")), 1);
    const QList<VeskBusRecorder::Call> changes = m_world->listeners->calls(QStringLiteral("account_resource_changed"));
    // A resource change is reported only when the bound jid has one.
    QCOMPARE(changes.size(), resource.isEmpty() ? 0 : 1);
    if (!resource.isEmpty())
        QCOMPARE(changes.first().args.value(1).toString(), resource);
    // The same answer again is no answer.
    m_peer->sendNow(QByteArray(result).replace("%1", ""));
    QCOMPARE(m_world->count(QStringLiteral("account_logged_in")), 1);
}

void TestXmppScripted::replies_data()
{
    // answer is the expected reply as the serialiser writes it; empty means no reply is expected.
    // Result and error iqs get none. A roster push without a sender is acknowledged, while one
    // from a contact is refused.
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("answer");
    QTest::newRow("ping") << QByteArray("<iq type='get' id='p1' from='example.org'><ping xmlns='urn:xmpp:ping'/></iq>")
                          << QByteArray("<iq xmlns=\"jabber:client\" type=\"result\" id=\"p1\" to=\"example.org\" "
                                        "from=\"me@example.org\"/>");
    QTest::newRow("disco info")
        << QByteArray("<iq type='get' id='d7' from='a@b/c'><query xmlns='http://jabber.org/protocol/disco#info'/></iq>")
        << QByteArray("<iq xmlns=\"jabber:client\" type=\"result\" id=\"d7\" to=\"a@b/c\" from=\"me@example.org\">"
                      "<query xmlns=\"http://jabber.org/protocol/disco#info\">"
                      "<identity category=\"client\" type=\"pc\" name=\"Vesk\"/>"
                      "<feature var=\"urn:xmpp:attention:0\"/><feature var=\"http://jabber.org/protocol/chatstates\"/>"
                      "<feature var=\"vcard-temp\"/><feature var=\"urn:xmpp:ping\"/></query></iq>");
    QTest::newRow("roster push from the server")
        << QByteArray("<iq type='set' id='r1'><query xmlns='jabber:iq:roster'><item jid='x@y'/></query></iq>")
        << QByteArray("<iq xmlns=\"jabber:client\" type=\"result\" id=\"r1\" from=\"me@example.org\"/>");
    QTest::newRow("roster push from a contact")
        << QByteArray("<iq type='set' id='r2' from='eve@example.org'><query xmlns='jabber:iq:roster'/></iq>")
        << QByteArray("<iq xmlns=\"jabber:client\" type=\"error\" id=\"r2\" to=\"eve@example.org\" "
                      "from=\"me@example.org\"><error type=\"cancel\"><service-unavailable "
                      "xmlns=\"urn:ietf:params:xml:ns:xmpp-stanzas\"/></error></iq>");
    QTest::newRow("version")
        << QByteArray("<iq type='get' id='v1' from='a@b'><query xmlns='jabber:iq:version'/></iq>")
        << QByteArray("<iq xmlns=\"jabber:client\" type=\"error\" id=\"v1\" to=\"a@b\" from=\"me@example.org\">"
                      "<error type=\"cancel\"><service-unavailable xmlns=\"urn:ietf:params:xml:ns:xmpp-stanzas\"/>"
                      "</error></iq>");
    QTest::newRow("result") << QByteArray("<iq type='result' id='z1' from='a@b'/>") << QByteArray();
    QTest::newRow("error") << QByteArray("<iq type='error' id='z2' from='a@b'><error/></iq>") << QByteArray();
}

void TestXmppScripted::replies()
{
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, answer);
    loginPlain("<bind xmlns='urn:ietf:params:xml:ns:xmpp-bind'/>");
    QVERIFY(waitFor("</bind>"));
    const QByteArray sent = m_peer->received();
    const int iq = sent.lastIndexOf("<iq");
    const int idStart = sent.indexOf("id=\"", iq) + 4;
    const QByteArray id = sent.mid(idStart, sent.indexOf('"', idStart) - idStart);
    m_peer->sendNow("<iq type='result' id='" + id
                    + "'><bind xmlns='urn:ietf:params:xml:ns:xmpp-bind'>"
                      "<jid>me@example.org/Vesk</jid></bind></iq>");
    QTRY_COMPARE(m_world->count(QStringLiteral("account_logged_in")), 1);
    // Counts the nodes already sent, so that only those caused by the request and the marker are
    // examined.
    const int before = m_world->nodes(QStringLiteral("xml_protocol_node_sent")).size();
    m_peer->sendNow(request);
    // A marker request after it: its answer shows the first was handled.
    m_peer->sendNow("<iq type='get' id='last' from='example.org'><ping xmlns='urn:xmpp:ping'/></iq>");
    QTRY_VERIFY(m_peer->received().contains("id=\"last\""));
    const QStringList replies = m_world->nodes(QStringLiteral("xml_protocol_node_sent")).mid(before);
    // The marker's pong is always among the new nodes. One node therefore means the request got no
    // reply, and two mean exactly one reply, which comes first.
    QCOMPARE(replies.size(), answer.isEmpty() ? 1 : 2);
    if (!answer.isEmpty()) {
        // Both sides are made canonical because the serialiser's attribute order is not fixed.
        QCOMPARE(canonical(replies.first()), canonical(QString::fromUtf8(answer)));
    }
}

VESK_TEST_MAIN(TestXmppScripted)
#include "tst_xmppscripted.moc"
