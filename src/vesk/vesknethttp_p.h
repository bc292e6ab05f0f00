#pragma once

#include "veskcallout.h"

#include <QByteArray>
#include <QList>
#include <QNetworkCookie>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;
class QObject;
class QUrl;
class VeskAccountConnection;

// What the home network's HTTP services (avatars, web mail) share: the network manager
// of one transfer, the login form and the rules on where credentials may go.
namespace VeskNetHttp {

// Answers are small: a larger body is not taken.
constexpr qint64 maxBodySize = 1024 * 1024;

// A manager for one transfer: a 30 s transfer time-out (scaled in tests), cookies never
// kept or added by it (the login cookie travels only where the transfer puts it),
// redirects not followed.
QNetworkAccessManager *newNetwork(QObject *parent);
// A request of that manager's kind for the link.
QNetworkRequest request(const QUrl &url);

// "username=...&password=..." in UTF-8, both values percent-encoded.
QByteArray loginForm(const QString &user, const QString &password);
// A value put into a link: percent-encoded UTF-8.
QString encodedValue(const QString &value);

// The cookies a reply sets, and the first of them with that name (a null cookie when none).
QList<QNetworkCookie> replyCookies(QNetworkReply *reply);
QNetworkCookie findCookie(const QList<QNetworkCookie> &cookies, const QByteArray &name);

// The HTTP status of a reply; 0 when it has none.
int status(QNetworkReply *reply);
// The body of a finished reply; false when it is larger than maxBodySize or was cut off.
bool readBody(QNetworkReply *reply, QByteArray *body);
// Aborts the reply once it announces or has brought more than maxBodySize.
void limitBody(QNetworkReply *reply);

// The account while it still exists and is listed (watched since the transfer began);
// null afterwards.
VeskAccountConnection *liveAccount(VeskAccountConnection *account, const VeskLifeWatch &watch);

} // namespace VeskNetHttp
