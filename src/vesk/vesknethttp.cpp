/*
 * Shared helpers for the home network's HTTP transfers. newNetwork and request give each transfer
 * its own manager and requests with the same scaled 30 s time-out and manual redirects, so a
 * redirecting reply comes back to the caller instead of being followed. Form bodies and link
 * values go through Qt's percent-encoding. Cookies are read straight from a reply's Set-Cookie
 * header rather than from a cookie jar. Body reads and aborts share the one maxBodySize limit, and
 * liveAccount tells a transfer whether its account may still be used.
 */
#include "vesknethttp_p.h"

#include "veskaccountconnection.h"
#include "veskaccountmanager.h"
#include "veskreplylimit.h"
#include "vesktimescale.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace VeskNetHttp {

QNetworkAccessManager *newNetwork(QObject *parent)
{
    auto *network = new QNetworkAccessManager(parent);
    network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    network->setTransferTimeout(VeskTimeScale::interval(30000));
    return network;
}

QNetworkRequest request(const QUrl &url)
{
    QNetworkRequest request(url);
    // With both cookie controls Manual, the request neither takes cookies from the manager's jar
    // nor stores the reply's cookies there, so a login cookie goes only where a transfer writes
    // it. The request's redirect attribute takes precedence over the manager's policy, so
    // redirects stay unfollowed even on another manager.
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(VeskTimeScale::interval(30000));
    return request;
}

QString encodedValue(const QString &value)
{
    // toPercentEncoding works on UTF-8 and leaves only unreserved ASCII unescaped, so the Latin-1
    // read is lossless; "a b&c" becomes "a%20b%26c".
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

QByteArray loginForm(const QString &user, const QString &password)
{
    // Because "&" and "=" are escaped, a password such as "x&user=y" stays one value
    // ("x%26user%3Dy") and cannot add a field.
    return "username=" + QUrl::toPercentEncoding(user) + "&password=" + QUrl::toPercentEncoding(password);
}

QList<QNetworkCookie> replyCookies(QNetworkReply *reply)
{
    // A reply without Set-Cookie yields an invalid variant, which converts to an empty list.
    return reply->header(QNetworkRequest::SetCookieHeader).value<QList<QNetworkCookie>>();
}

QNetworkCookie findCookie(const QList<QNetworkCookie> &cookies, const QByteArray &name)
{
    for (const QNetworkCookie &cookie : cookies) {
        if (cookie.name() == name)
            return cookie;
    }
    // Reached when no name matches, including for an empty list; the result has an empty name.
    return QNetworkCookie(QByteArray(), QByteArray());
}

int status(QNetworkReply *reply)
{
    // A reply that failed before any header has no status attribute, and toInt of the invalid
    // variant gives 0.
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

bool readBody(QNetworkReply *reply, QByteArray *body)
{
    return VeskReplyLimit::readBody(reply, maxBodySize, body);
}

void limitBody(QNetworkReply *reply)
{
    VeskReplyLimit::limit(reply, maxBodySize);
}

VeskAccountConnection *liveAccount(VeskAccountConnection *account, const VeskLifeWatch &watch)
{
    // The account pointer is only compared against the manager's list, never dereferenced here. An
    // address whose account was removed therefore yields null instead of being used.
    if (!account || !watch.isAlive() || !VeskAccountManager::getInstance()->getAccounts().contains(account))
        return nullptr;
    return account;
}

} // namespace VeskNetHttp
