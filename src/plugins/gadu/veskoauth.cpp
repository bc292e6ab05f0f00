/*
 * Signs and sends the plug-in's API requests with OAuth 1.0 HMAC-SHA1, after getting a token
 * through a three-step handshake: request token, authorization with the account credentials,
 * access token. sendRequest queues a request, and processQueue sends the head once m_state is
 * Authorized, starting the handshake while there is no token. Every reply, handshake or API, goes
 * to requestFinished. It accepts only the reply of the step in progress, advances m_state, and
 * removes a queued request only on its 200 answer. A single-shot timer drops the token when it
 * expires, and 401 answers restart the handshake.
 */
#include "veskoauth.h"

#include "veskcallout.h"
#include "veskgaduhosts.h"
#include "veskgaduprotocolhandler.h"
#include "veskreplylimit.h"
#include "vesktimescale.h"
#include "veskxmlnode.h"

#include <QDateTime>
#include <QDebug>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QTimer>
#include <QUrl>

#include <openssl/evp.h>
#include <openssl/hmac.h>

namespace {

// Milliseconds, scaled by VeskTimeScale for each request's transfer timeout.
const int transferTimeout = 30000;
const qint64 maxReplySize = 1024 * 1024;
// Used only after main(); no static initialiser reads it.
const QByteArray userAgent = "Gadu-Gadu Client build 8.0.0.9453";  // clazy:exclude=non-pod-global-static
// The content type of the handshake posts.
const QString formType = QStringLiteral("application/x-www-form-urlencoded");
// Where the authorization form says the user would be sent back; nobody fetches it.
const QString callbackUrl = QStringLiteral("http://www.gadu.invalid/");

} // namespace

VeskOAuth::VeskOAuth(const QString &consumerKey, const QString &consumerSecret, VeskGaduProtocolHandler *receiver)
    : m_network(new QNetworkAccessManager(this))
    , m_consumerKey(consumerKey)
    , m_consumerSecret(consumerSecret)
    , m_receiver(receiver)
    , m_expiry(new QTimer(this))
{
    // Single-shot: each access token arms it once, for that token's lifetime.
    m_expiry->setSingleShot(true);
    connect(m_expiry, &QTimer::timeout, this, &VeskOAuth::tokenExpired);
    connect(m_network, &QNetworkAccessManager::finished, this, &VeskOAuth::requestFinished);
}

VeskOAuth::~VeskOAuth() = default;

QByteArray VeskOAuth::percentEncoded(const QString &text)
{
    // Gives UTF-8 bytes with everything but letters, digits and "-._~" encoded: "a b&c" gives
    // "a%20b%26c".
    return text.toUtf8().toPercentEncoding();
}

QByteArray VeskOAuth::hmacSha1(const QByteArray &key, const QByteArray &message)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    // Empty when OpenSSL fails; otherwise the 20 bytes of a SHA-1 HMAC.
    if (!HMAC(EVP_sha1(), key.constData(), key.size(), reinterpret_cast<const unsigned char *>(message.constData()),
              size_t(message.size()), digest, &size))
        return QByteArray();
    return QByteArray(reinterpret_cast<const char *>(digest), int(size));
}

QString VeskOAuth::randomHexNonce()
{
    static const char digits[] = "0123456789abcdef";
    QString nonce;
    nonce.reserve(79);
    // 79 lowercase hex digits from the system random source, new for every signed request.
    for (int i = 0; i < 79; ++i)
        nonce.append(QLatin1Char(digits[QRandomGenerator::system()->bounded(16)]));
    return nonce;
}

QString VeskOAuth::timestamp() const
{
    // Local time corrected by m_clockOffset, which an "Expired timestamp" answer sets.
    return QString::number(quint64(QDateTime::currentSecsSinceEpoch() - m_clockOffset));
}

QByteArray VeskOAuth::signatureFor(const QString &method, const QString &address, const QByteArray &parameters) const
{
    // The base string joins the method, the encoded address and the encoded parameter string with
    // "&"; the parameters are encoded a second time here.
    const QByteArray base = method.toUtf8() + '&' + percentEncoded(address) + '&' + parameters.toPercentEncoding();
    // Before a token exists the token secret is empty, so the key ends in "&".
    const QByteArray key = percentEncoded(m_consumerSecret) + '&' + percentEncoded(m_tokenSecret);
    return hmacSha1(key, base).toBase64();
}

QByteArray VeskOAuth::authorizationHeader(const QString &method, const QString &address) const
{
    const QString nonce = randomHexNonce();
    const QString stamp = timestamp();
    // The pairs are written in name order, which OAuth 1.0 signing expects of the parameter
    // string; oauth_token appears only once a token is held.
    QString parameters = QStringLiteral("oauth_consumer_key=") + m_consumerKey + QStringLiteral("&oauth_nonce=") + nonce
        + QStringLiteral("&oauth_signature_method=HMAC-SHA1&oauth_timestamp=") + stamp;
    if (!m_token.isEmpty())
        parameters += QStringLiteral("&oauth_token=") + m_token;
    parameters += QStringLiteral("&oauth_version=1.0");
    const QByteArray signature = signatureFor(method, address, parameters.toUtf8());
    QString header = QStringLiteral("OAuth oauth_version=\"1.0\",oauth_nonce=\"%1\",oauth_timestamp=\"%2\","
                                    "oauth_consumer_key=\"%3\",")
                         .arg(nonce, stamp, m_consumerKey);
    if (!m_token.isEmpty())
        header += QStringLiteral("oauth_token=\"%1\",").arg(m_token);
    // Base64 may contain "+", "/" and "=", so the signature is percent-encoded inside the header.
    header += QStringLiteral("oauth_signature_method=\"HMAC-SHA1\",oauth_signature=\"%1\"")
                  .arg(QString::fromLatin1(signature.toPercentEncoding()));
    return header.toUtf8();
}

QNetworkRequest VeskOAuth::makeRequest(const QString &address, const QString &contentType) const
{
    QNetworkRequest request {QUrl(address)};
    request.setTransferTimeout(VeskTimeScale::interval(transferTimeout));
    request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    request.setRawHeader("User-Agent", userAgent);
    request.setRawHeader("Accept", "*/*");
    // Nothing here follows a redirect: a 302 of the authorization is an answer of its own.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    return request;
}

void VeskOAuth::sendRequest(const QString &path, int method, const QByteArray &body, const QString &contentType)
{
    // Requests are appended in order, and the head blocks the rest until its 200 reply.
    m_queue.append({path, method, body, contentType});
    processQueue();
}

void VeskOAuth::processQueue()
{
    // With no token the handshake starts instead; the queue waits and runs when the access token
    // arrives.
    if (m_state == NoToken) {
        requestToken();
        return;
    }
    // One request at a time: the head goes once and its own reply removes it.
    if (m_state != Authorized || m_queue.isEmpty() || m_inFlight)
        return;
    // Copied, since the entry stays in the queue until its reply arrives.
    const VeskOAuthRequest head = m_queue.first();
    const QString address = VeskGaduHosts::apiUrl() + head.path;
    QNetworkRequest request = makeRequest(address, head.contentType);
    QNetworkReply *reply = nullptr;
    switch (head.method) {
    // GET requests go without an Authorization header.
    case VeskOAuthRequest::Get:
        reply = m_network->get(request);
        break;
    case VeskOAuthRequest::Post:
        request.setRawHeader("Authorization", authorizationHeader(QStringLiteral("POST"), address));
        reply = m_network->post(request, head.body);
        break;
    case VeskOAuthRequest::Put:
        request.setRawHeader("Authorization", authorizationHeader(QStringLiteral("PUT"), address));
        reply = m_network->put(request, head.body);
        break;
    // Signed as PUT but sent with POST.
    case VeskOAuthRequest::PostAsPut:
        request.setRawHeader("Authorization", authorizationHeader(QStringLiteral("PUT"), address));
        reply = m_network->post(request, head.body);
        break;
    default:
        m_queue.removeFirst();
        return;
    }
    VeskReplyLimit::limit(reply, maxReplySize);
    // Marks the single request on its way; requestFinished matches replies against it.
    m_inFlight = reply;
}

void VeskOAuth::requestToken()
{
    // The state changes before sending, so the reply counts as the answer to this step.
    m_state = RequestTokenAsked;
    const QString address = VeskGaduHosts::apiUrl() + QStringLiteral("/request_token");
    QNetworkRequest request = makeRequest(address, formType);
    request.setRawHeader("Authorization", authorizationHeader(QStringLiteral("POST"), address));
    // Replaces any earlier handshake reply, whose answer will then be dropped.
    m_handshakeReply = m_network->post(request, QByteArray());
    VeskReplyLimit::limit(m_handshakeReply, maxReplySize);
}

void VeskOAuth::authorizeToken()
{
    m_state = AuthorizationSent;
    const QUrl address(VeskGaduHosts::loginUrl() + QStringLiteral("/authorize"));
    // The password travels only over TLS.
    if (address.scheme() != QLatin1String("https")) {
        qWarning() << "gadu: the authorization address is not https; nothing is sent";
        // The state returns to NoToken, and the handshake starts again only with the next
        // processQueue.
        handshakeFailed();
        return;
    }
    // Every value is percent-encoded, so that "&", "=" or "+" in a password cannot break or
    // add pairs; the leading "?" is what the service reads.
    const QByteArray body = "?callback_url=" + percentEncoded(callbackUrl) + "&request_token=" + percentEncoded(m_token)
        + "&uin=" + percentEncoded(m_consumerKey) + "&password=" + percentEncoded(m_consumerSecret);
    // Sent without an Authorization header, with the request token from the first step in the
    // body.
    m_handshakeReply = m_network->post(makeRequest(address.toString(), formType), body);
    VeskReplyLimit::limit(m_handshakeReply, maxReplySize);
}

void VeskOAuth::accessToken()
{
    m_state = AccessTokenAsked;
    const QString address = VeskGaduHosts::apiUrl() + QStringLiteral("/access_token");
    QNetworkRequest request = makeRequest(address, formType);
    request.setRawHeader("Authorization", authorizationHeader(QStringLiteral("POST"), address));
    m_handshakeReply = m_network->post(request, QByteArray());
    VeskReplyLimit::limit(m_handshakeReply, maxReplySize);
}

// Clears the token pair and the handshake slot; the queue and the expiry timer are left as they
// are.
void VeskOAuth::handshakeFailed()
{
    m_token.clear();
    m_tokenSecret.clear();
    m_state = NoToken;
    m_handshakeReply = nullptr;
}

void VeskOAuth::tokenExpired()
{
    // Nothing is sent here; the next sendRequest or processQueue starts a new handshake.
    m_state = NoToken;
    m_token.clear();
    m_tokenSecret.clear();
    // A reply still on its way is dropped; its request is sent after the next handshake.
    m_inFlight = nullptr;
}

void VeskOAuth::requestFinished(QNetworkReply *reply)
{
    // Every reply is scheduled for deletion, whether or not it is used.
    reply->deleteLater();
    const bool apiReply = reply == m_inFlight;
    if (apiReply)
        m_inFlight = nullptr;
    const bool handshakeReply = reply == m_handshakeReply;
    if (handshakeReply)
        m_handshakeReply = nullptr;
    // Only the answer to the step now on its way counts; anything older is dropped.
    const bool handshake = m_state >= RequestTokenAsked && m_state <= AccessTokenAsked;
    // During the handshake only the current handshake reply passes; otherwise only the in-flight
    // API reply passes, and only while Authorized. This relies on the handshake states lying
    // between RequestTokenAsked and AccessTokenAsked in the enum.
    if (handshake ? !handshakeReply : (m_state != Authorized || !apiReply))
        return;
    // 0 when the reply carries no HTTP status, as after a network error, which then falls to the
    // non-200 branch.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    QByteArray body;
    const bool read = VeskReplyLimit::readBody(reply, maxReplySize, &body);
    reply->close();
    VeskXmlNode root;
    if (read)
        root.setContent(body);

    // The token was refused for an API request, so a new handshake starts and the queue head is
    // sent again afterwards.
    if (status == 401 && m_state == Authorized) {
        handshakeFailed();
        requestToken();
        return;
    }
    if (status == 401 && m_state != Authorized) {
        const QString message = root.getChild(QStringLiteral("errorMsg")).getData();
        // Only an answer with status 1 in its body gets the two special treatments below; any
        // other 401 resets the handshake.
        if (root.getChild(QStringLiteral("status")).getData() == QLatin1String("1")) {
            if (message.startsWith(QLatin1String("Expired timestamp"))) {
                // The message must split at ", " into exactly three parts; the numbers are read
                // after the first six characters of the second part and the first five of the
                // third.
                const QStringList parts = message.split(QStringLiteral(", "));
                bool aRead = false;
                bool bRead = false;
                const int a = parts.value(1).mid(6).toInt(&aRead, 10);
                const int b = parts.value(2).mid(5).toInt(&bRead, 10);
                if (parts.size() == 3 && aRead && bRead) {
                    // timestamp() subtracts this difference, so the retried request carries a
                    // corrected time.
                    m_clockOffset = a - b;
                    requestToken();
                    return;
                }
            } else if (message.startsWith(QLatin1String("Nonce already used:"))) {
                handshakeFailed();
                // With the state back at NoToken, this asks for a fresh request token with a new
                // nonce.
                processQueue();
                return;
            }
        }
        handshakeFailed();
        return;
    }
    // After authorization a redirect counts as success; redirects are not followed, so it arrives
    // here as the answer.
    if (status == 302 && m_state == AuthorizationSent) {
        accessToken();
        return;
    }
    if (status != 200 || !read) {
        // The handshake starts again with the next request; an API request stays at the
        // head and goes again with the next run of the queue.
        if (handshake)
            handshakeFailed();
        return;
    }
    switch (m_state) {
    case RequestTokenAsked:
        // The request token and its secret sign the next steps.
        m_tokenSecret = root.getChild(QStringLiteral("oauth_token_secret")).getData();
        m_token = root.getChild(QStringLiteral("oauth_token")).getData();
        authorizeToken();
        break;
    case AuthorizationSent:
        accessToken();
        break;
    case AccessTokenAsked: {
        m_token = root.getChild(QStringLiteral("oauth_token")).getData();
        m_tokenSecret = root.getChild(QStringLiteral("oauth_token_secret")).getData();
        bool ok = false;
        const int seconds = root.getChild(QStringLiteral("oauth_token_expires_in")).getData().toInt(&ok, 10);
        // A missing or negative lifetime counts as a failed handshake, and a new one starts at
        // once.
        if (!ok || seconds < 0) {
            handshakeFailed();
            requestToken();
            break;
        }
        // A new token replaces the earlier one's expiry.
        m_expiry->start(VeskTimeScale::interval(int(qMin<qint64>(qint64(seconds) * 1000, INT_MAX))));
        m_state = Authorized;
        processQueue();
        break;
    }
    case Authorized:
        // The reply belongs to the head, which is removed only now.
        if (!m_queue.isEmpty())
            m_queue.removeFirst();
        // If vesk_callOut returns false, processing stops here and the queue is not run again from
        // this reply.
        if (m_receiver && !vesk_callOut(this, [&] { m_receiver->apiReplyReceived(root); }))
            return;
        // Sends the next queued request, if there is one.
        processQueue();
        break;
    default:
        break;
    }
}
