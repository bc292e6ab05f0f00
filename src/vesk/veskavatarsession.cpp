/*
 * Carries the two-step exchange shared by the avatar upload and removal. login posts the account's
 * id and password, and requestFinished receives both replies, telling them apart by whether ssid
 * is set yet. The first reply yields the "ssid" cookie and leads to the subclass's send; the
 * second goes to answered. The account and plug-in watches make any reply that arrives after
 * either is deleted end the session silently, and fail reports only while both still live.
 */
#include "veskavatarsession.h"

#include "veskaccountconnection.h"
#include "veskavatarlinks_p.h"
#include "vesknethttp_p.h"
#include "veskprotocolplugin.h"
#include "veskweblink.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

using namespace VeskAvatarLinks;

namespace {

QString notSentText()
{
    return QCoreApplication::translate("translation", "The avatar service's link is not secure: nothing was sent.",
                                       "avatar service link not secure");
}

// The login of the upload and the removal: the account's id and password as a form.
QNetworkReply *postLogin(QNetworkAccessManager *network, const QUrl &url, VeskAccountConnection *account)
{
    QNetworkRequest request = VeskNetHttp::request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    return network->post(request, VeskNetHttp::loginForm(account->getUid(), account->getPassword()));
}

} // namespace

VeskAvatarSession::VeskAvatarSession(VeskAccountConnection *account, const QString &type)
    : account(account)
    , accountWatch(vesk_watch(account))
    , protocol(pluginOf(account))
    , protocolWatch(vesk_watch(protocol))
    , type(type)
{ }

VeskAvatarSession::~VeskAvatarSession() = default;

bool VeskAvatarSession::isConfigured(const QString &key) const
{
    return account && protocol && protocol->hasConfiguration(account, {baseKey, loginKey, tokenKey, key});
}

void VeskAvatarSession::login(const QString &base, const QString &loginPath)
{
    baseUrl = base;
    const QUrl url(baseUrl + loginPath);
    // Checked before the network manager is made, so a refused link leaves network null and
    // nothing is posted.
    if (!VeskWebLink::mayCarrySecrets(url)) {
        fail(notSentText());
        return;
    }
    network = VeskNetHttp::newNetwork(this);
    // This one connection serves the login reply and the transfer's reply alike.
    connect(network, &QNetworkAccessManager::finished, this, &VeskAvatarSession::requestFinished);
    postLogin(network, url, account);
}

QString VeskAvatarSession::filledLink(QString link) const
{
    link.replace(QLatin1String("^token^"), protocol->configurationUrl(account, tokenKey));
    link.replace(QLatin1String("^type^"), VeskNetHttp::encodedValue(type));
    return link;
}

void VeskAvatarSession::fail(const QString &text)
{
    // deleteLater only defers deletion, so the members read below are still valid.
    deleteLater();
    if (VeskNetHttp::liveAccount(account, accountWatch) && protocolWatch.isAlive())
        protocol->accountAvatarSetError(account, text);
}

void VeskAvatarSession::requestFinished(QNetworkReply *reply)
{
    reply->deleteLater();
    if (!VeskNetHttp::liveAccount(account, accountWatch) || !protocolWatch.isAlive()) {
        deleteLater();
        return;
    }
    if (!ssid.isEmpty()) {
        deleteLater();
        answered(reply);
        return;
    }
    // Status 0 with an error means no HTTP answer came at all; a login answered with an error
    // status still goes on to look for the cookie.
    if (reply->error() != QNetworkReply::NoError && VeskNetHttp::status(reply) == 0) {
        fail(reply->errorString());
        return;
    }
    const QList<QNetworkCookie> cookies = VeskNetHttp::replyCookies(reply);
    const QNetworkCookie cookie = VeskNetHttp::findCookie(cookies, "ssid");
    // Without a session cookie the session ends and no error is reported.
    if (cookie.name().isEmpty() || cookie.value().isEmpty()) {
        deleteLater();
        return;
    }
    ssid = QString::fromLatin1(cookie.value());
    const QUrl link(baseUrl + requestPath());
    if (!VeskWebLink::mayCarrySecrets(link)) {
        fail(notSentText());
        return;
    }
    QNetworkRequest request = VeskNetHttp::request(link);
    request.setHeader(QNetworkRequest::CookieHeader, QVariant::fromValue(cookies));
    send(request);
}
