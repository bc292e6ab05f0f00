/*
 * Fakes the Gadu-Gadu OAuth 1.0 service for tests with two HTTP stubs: a plain one for the token
 * and API paths, and a TLS one for "/authorize". Each request goes through answer(), which records
 * it with a signature check, then returns a queued failure if there is one, then applies that
 * path's rules. A client gets a request token from "/request_token" and authorizes it by posting
 * number and password to "/authorize". It then trades the token at "/access_token" for an access
 * token, which must sign every API request except an unsigned GET. All state sits under m_mutex,
 * which answer() and every public accessor take.
 */
#include "veskgaduapi.h"
#include "veskconstrange.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QMutexLocker>
#include <QRandomGenerator>

#include <algorithm>
#include <chrono>

namespace {

// Percent-encodes the UTF-8 bytes, leaving only letters, digits and "-._~" as they are, which is
// the encoding RFC 5849 signs. For example, "a b" becomes "a%20b".
QByteArray enc(const QString &text)
{
    return text.toUtf8().toPercentEncoding();
}

QString token(const char *kind)
{
    // Appends a random 64-bit number in base 36 (up to 13 characters) to the prefix, so request
    // and access tokens and their secrets can be told apart by their first two letters.
    return QString::fromLatin1(kind) + QString::number(QRandomGenerator::global()->generate64(), 36);
}

// Element names go in as given and only the values are HTML-escaped. For example, {"status","1"}
// yields <result><status>1</status></result>.
VeskHttpStub::Answer xml(const QList<QPair<QString, QString>> &children)
{
    QByteArray body = "<?xml version=\"1.0\"?><result>";
    for (const auto &child : children)
        body += '<' + child.first.toUtf8() + '>' + child.second.toHtmlEscaped().toUtf8() + "</" + child.first.toUtf8()
            + '>';
    return VeskHttpStub::Answer::ok(body + "</result>", "text/xml");
}

VeskHttpStub::Answer refused(const QString &message)
{
    VeskHttpStub::Answer answer =
        xml({{QStringLiteral("status"), QStringLiteral("1")}, {QStringLiteral("errorMsg"), message}});
    // Keeps the XML error body but turns the status into 401, so a client sees both the HTTP
    // failure and the service's message.
    answer.status = 401;
    return answer;
}

// The pairs of an "OAuth a="b",c="d"" header.
QHash<QString, QString> oauthPairs(const QByteArray &header)
{
    QHash<QString, QString> pairs;
    // Anything without this exact scheme prefix yields an empty hash, which record() and answer()
    // treat as an unsigned request.
    if (!header.startsWith("OAuth "))
        return pairs;
    for (const QByteArray &item : vesk_constRange(header.mid(6).split(','))) {
        const int equals = item.indexOf('=');
        if (equals < 0)
            continue;
        QByteArray value = item.mid(equals + 1).trimmed();
        // Quotes are stripped only when both ends have one, and the value is percent-decoded
        // afterwards: ` oauth_nonce="a%2Bb"` gives "oauth_nonce" → "a+b". A repeated name keeps
        // its last value.
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        pairs.insert(QString::fromUtf8(item.left(equals).trimmed()),
                     QString::fromUtf8(QByteArray::fromPercentEncoding(value)));
    }
    return pairs;
}

} // namespace

// The plain stub backs apiUrl()'s http address and the TLS stub backs loginUrl()'s https one.
VeskGaduApi::VeskGaduApi()
    : api(VeskHttpStub::Plain)
    , login(VeskHttpStub::Tls)
{ }

bool VeskGaduApi::listen()
{
    // If either stub fails to listen, no handlers are registered, and the login stub is not
    // started when the API stub fails.
    if (!api.listen() || !login.listen())
        return false;
    // The path is captured by value so each lambda passes its own path to answer().
    for (const QString &path : {QStringLiteral("/request_token"), QStringLiteral("/access_token")})
        api.respond(path, [this, path](const VeskHttpStub::Request &request) { return answer(request, path); });
    login.respond(QStringLiteral("/authorize"), [this](const VeskHttpStub::Request &request) {
        return answer(request, QStringLiteral("/authorize"));
    });
    // The directory page reads m_directoryLinks under the lock because setDirectoryLinks() may
    // change it meanwhile. A link "a&b" becomes <li><a id="link0" href="a&amp;b">a&amp;b</a></li>.
    api.respond(QStringLiteral("/ngg/"), [this](const VeskHttpStub::Request &) {
        QMutexLocker lock(&m_mutex);
        QByteArray page = "<html><head><title>Katalog</title></head><body><ul>";
        for (int i = 0; i < m_directoryLinks.size(); ++i)
            page += QStringLiteral("<li><a id=\"link%1\" href=\"%2\">%3</a></li>")
                        .arg(i)
                        .arg(m_directoryLinks.at(i).toHtmlEscaped(), m_directoryLinks.at(i).toHtmlEscaped())
                        .toUtf8();
        return VeskHttpStub::Answer::ok(page + "</ul></body></html>", "text/html; charset=utf-8");
    });
    return true;
}

void VeskGaduApi::setArrivalHook(const std::function<void(const QString &)> &hook)
{
    QMutexLocker lock(&m_mutex);
    m_arrivalHook = hook;
}

void VeskGaduApi::setDirectoryLinks(const QStringList &links)
{
    QMutexLocker lock(&m_mutex);
    m_directoryLinks = links;
}

QString VeskGaduApi::apiUrl() const
{
    // This prefix and loginUrl()'s are what record() puts before the request target to rebuild the
    // signed address, so the client has to sign with the same host spelling.
    return QStringLiteral("http://127.0.0.1:%1").arg(api.port());
}

QString VeskGaduApi::loginUrl() const
{
    return QStringLiteral("https://localhost:%1").arg(login.port());
}

void VeskGaduApi::addAccount(quint32 uin, const QString &password)
{
    QMutexLocker lock(&m_mutex);
    m_passwords.insert(uin, password);
}

void VeskGaduApi::setExpiresIn(const QString &text)
{
    QMutexLocker lock(&m_mutex);
    m_expiresIn = text;
}

void VeskGaduApi::serve(const QString &path, const QByteArray &body)
{
    {
        QMutexLocker lock(&m_mutex);
        // The lock is released before the handler is registered. The path uses the same answer()
        // route as the token paths, so its requests get recorded and checked.
        m_served.insert(path, body);
    }
    api.respond(path, [this, path](const VeskHttpStub::Request &request) { return answer(request, path); });
}

void VeskGaduApi::failNext(const QString &path, const VeskHttpStub::Answer &answer)
{
    QMutexLocker lock(&m_mutex);
    // Failures queue per path and are handed out first-in first-out by takeFailure(), one per
    // request.
    m_failures[path].append(answer);
}

QList<VeskGaduApi::Call> VeskGaduApi::calls() const
{
    QMutexLocker lock(&m_mutex);
    return m_calls;
}

QList<VeskGaduApi::Call> VeskGaduApi::calls(const QString &path) const
{
    QList<Call> out;
    // The list is copied under the lock by calls() and filtered afterwards without it.
    for (const Call &call : vesk_constRange(calls())) {
        if (call.path == path)
            out.append(call);
    }
    return out;
}

QList<QHash<QString, QString>> VeskGaduApi::forms() const
{
    QMutexLocker lock(&m_mutex);
    return m_forms;
}

int VeskGaduApi::accessTokens() const
{
    QMutexLocker lock(&m_mutex);
    return m_issued;
}

QByteArray VeskGaduApi::signature(const QByteArray &method, const QString &address,
                                  const QHash<QString, QString> &oauth, const QString &consumerSecret,
                                  const QString &tokenSecret)
{
    // RFC 5849 3.4.1: every protocol parameter but the signature, encoded, sorted, joined.
    QList<QPair<QByteArray, QByteArray>> parameters;
    for (auto it = oauth.cbegin(); it != oauth.cend(); ++it) {
        // The signature itself and "realm" are left out of the base string. Every other header
        // pair is included, each name and value encoded.
        if (it.key() != QLatin1String("oauth_signature") && it.key() != QLatin1String("realm"))
            parameters.append({enc(it.key()), enc(it.value())});
    }
    // Pairs sort by encoded name, then by encoded value, in byte order, as the parameter string
    // requires.
    std::sort(parameters.begin(), parameters.end());
    QByteArrayList joined;
    for (const auto &parameter : parameters)
        joined.append(parameter.first + '=' + parameter.second);
    // Method, encoded address and the encoded, '&'-joined parameter string are joined with '&'.
    // The parameter string is encoded a second time here, so "a=b" appears as "a%3Db".
    const QByteArray base = method + '&' + enc(address) + '&' + joined.join('&').toPercentEncoding();
    // With an empty token secret, as at "/request_token", the key is the encoded consumer secret
    // followed by a lone "&".
    const QByteArray key = enc(consumerSecret) + '&' + enc(tokenSecret);
    return QMessageAuthenticationCode::hash(base, key, QCryptographicHash::Sha1).toBase64();
}

bool VeskGaduApi::takeFailure(const QString &path, VeskHttpStub::Answer *answer)
{
    // Runs with m_mutex held by answer(). operator[] creates an empty queue for a path that never
    // had one, which simply yields false.
    QList<VeskHttpStub::Answer> &failures = m_failures[path];
    if (failures.isEmpty())
        return false;
    *answer = failures.takeFirst();
    return true;
}

VeskGaduApi::Call VeskGaduApi::record(const VeskHttpStub::Request &request, const QString &tokenSecret)
{
    Call call;
    call.method = request.method;
    call.path = request.path;
    call.body = request.body;
    call.oauth = oauthPairs(request.header("Authorization"));
    if (!call.oauth.isEmpty()) {
        // The consumer key is read as an account number, and that account's password serves as the
        // consumer secret. An unknown or non-numeric key gives an empty password, and so an
        // invalid signature.
        const QString password = m_passwords.value(call.oauth.value(QStringLiteral("oauth_consumer_key")).toUInt());
        // A form carrying "_method=PUT" is signed as PUT.
        QByteArray method = request.method;
        // Matches a multipart field named "_method", so such a POST is verified against the base
        // string of a PUT.
        if (method == "POST" && request.body.contains("name=\"_method\""))
            method = "PUT";
        // "/authorize" lives on the TLS stub, so its address is rebuilt from loginUrl(), and all
        // other paths from apiUrl().
        const QString base =
            (request.path == QLatin1String("/authorize") ? loginUrl() : apiUrl()) + QString::fromUtf8(request.target);
        // A signature counts only with a known password, HMAC-SHA1 as the method, version "1.0"
        // present, and the header's Base64 value equal byte for byte to the recomputed one.
        call.signatureValid = !password.isEmpty()
            && call.oauth.value(QStringLiteral("oauth_signature_method")) == QLatin1String("HMAC-SHA1")
            && call.oauth.value(QStringLiteral("oauth_version")) == QLatin1String("1.0")
            && call.oauth.value(QStringLiteral("oauth_signature")).toUtf8()
                == signature(method, base, call.oauth, password, tokenSecret);
    }
    call.at = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
                  .count();
    // The hook runs while m_mutex is held, so it must not call this object's locking methods, or
    // the non-recursive mutex deadlocks.
    if (m_arrivalHook)
        m_arrivalHook(call.path);
    // Every request is recorded, including those later refused or answered from the failure queue.
    m_calls.append(call);
    return call;
}

VeskHttpStub::Answer VeskGaduApi::answer(const VeskHttpStub::Request &request, const QString &path)
{
    QMutexLocker lock(&m_mutex);
    const QHash<QString, QString> pairs = oauthPairs(request.header("Authorization"));
    const QString tokenName = pairs.value(QStringLiteral("oauth_token"));
    QString tokenSecret;
    // The token secret comes from the request token at "/access_token", from nowhere at
    // "/request_token", and from the access token everywhere else. An unknown token name gives an
    // empty secret.
    if (path == QLatin1String("/access_token"))
        tokenSecret = m_requestTokens.value(tokenName).secret;
    else if (path != QLatin1String("/request_token"))
        tokenSecret = m_accessTokens.value(tokenName);
    // Recording comes before the failure check so that a forced failure still appears in calls().
    const Call call = record(request, tokenSecret);
    VeskHttpStub::Answer failure;
    // A queued failure returns before any token state changes, so after a failed "/access_token"
    // the request token can still be exchanged.
    if (takeFailure(path, &failure))
        return failure;

    if (path == QLatin1String("/request_token")) {
        // A request-token call must be a signed POST that does not already carry a token.
        if (request.method != "POST" || pairs.contains(QStringLiteral("oauth_token")) || !call.signatureValid)
            return refused(QStringLiteral("Invalid signature"));
        const QString name = token("rt");
        const QString secret = token("rs");
        // The consumer key is stored as the token's number, and "/authorize" must later post the
        // same number.
        m_requestTokens.insert(name, {secret, pairs.value(QStringLiteral("oauth_consumer_key")), false});
        return xml({{QStringLiteral("oauth_token"), name}, {QStringLiteral("oauth_token_secret"), secret}});
    }
    if (path == QLatin1String("/authorize")) {
        // A form after a leading "?": its values percent-encoded, "+" taken as it stands.
        QHash<QString, QString> form;
        QByteArray body = request.body;
        // A body beginning with '?' is parsed as if the '?' were absent. "+" is not turned into a
        // space.
        if (body.startsWith('?'))
            body.remove(0, 1);
        for (const QByteArray &pair : vesk_constRange(body.split('&'))) {
            const int equals = pair.indexOf('=');
            // Pairs with no '=' or with an empty name are dropped. A repeated name keeps its last
            // value.
            if (equals > 0)
                form.insert(QString::fromUtf8(pair.left(equals)),
                            QString::fromUtf8(QByteArray::fromPercentEncoding(pair.mid(equals + 1))));
        }
        // Every form is kept for forms(), including those refused below.
        m_forms.append(form);
        auto found = m_requestTokens.find(form.value(QStringLiteral("request_token")));
        const QString uin = form.value(QStringLiteral("uin"));
        // The form needs exactly four pairs, a known request token, the number that requested it,
        // and that account's password. Anything else, or a method other than POST, gets 403.
        if (request.method != "POST" || found == m_requestTokens.end() || found->uin != uin
            || m_passwords.value(uin.toUInt()) != form.value(QStringLiteral("password")) || form.size() != 4)
            return VeskHttpStub::Answer::error(403);
        // The flag is set on the stored entry through the iterator, so the following
        // "/access_token" call sees it.
        found->authorized = true;
        return VeskHttpStub::Answer::redirect(QUrl(QStringLiteral("http://www.gadu.invalid/")));
    }
    if (path == QLatin1String("/access_token")) {
        // An unknown token name yields a default entry that is not authorized, so it is refused.
        const RequestToken requestToken = m_requestTokens.value(tokenName);
        if (request.method != "POST" || !call.signatureValid || !requestToken.authorized)
            return refused(QStringLiteral("Invalid token"));
        // The request token is consumed, so a second exchange with it gets "Invalid token".
        m_requestTokens.remove(tokenName);
        const QString name = token("at");
        const QString secret = token("as");
        m_accessTokens.insert(name, secret);
        // Counts only successful exchanges. accessTokens() returns this number.
        ++m_issued;
        return xml({{QStringLiteral("oauth_token"), name},
                    {QStringLiteral("oauth_token_secret"), secret},
                    {QStringLiteral("oauth_token_expires_in"), m_expiresIn}});
    }
    // An API path: unsigned GET, or signed with a current access token.
    if (!(request.method == "GET" && pairs.isEmpty()) && (!call.signatureValid || !m_accessTokens.contains(tokenName)))
        return VeskHttpStub::Answer::error(401);
    return VeskHttpStub::Answer::ok(m_served.value(path), "text/xml");
}
