/*
 * Sends one audience-measurement hit per object and keeps the cookie the service returns between
 * runs. The constructor reads the stored cookie, builds the hit URL from the host setting, adds
 * the cookie and the user agent, and issues a single GET. The network manager's finished signal
 * hands the reply to replyFinished, which saves the first returned cookie and schedules the
 * object's deletion. Every early failure in the constructor schedules deletion without sending.
 * The static counter is raised in the constructor and lowered in the destructor.
 */
#include "veskgemius.h"

#include "veskfield.h"
#include "veskregistry.h"
#include "vesksettingsmanager.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace {

const char siteIdentifier[] = "Qm7TzkW2pLr9HsYc4NvXe1GdJ8uAqo3FbZnKyW.Ht6P.n5";
const char userAgent[] = "KOMUNIKATOR VESKNET";
// Replies that never come must not keep the object alive.
const int transferTimeout = 60000;

// Only a host and a port: a setting cannot change the scheme, path or query of the hit.
QUrl hitUrl(const QString &host, bool firstHit)
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setAuthority(host, QUrl::StrictMode);
    // With no stored cookie the hit counts as a first one and uses the other path.
    url.setPath(firstHit ? QStringLiteral("/redot.gif") : QStringLiteral("/dot.gif"));
    url.setQuery(QStringLiteral("id=") + QLatin1String(siteIdentifier));
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty())
        return QUrl();
    return url;
}

} // namespace

QAtomicInt VeskGemius::gemiusInstances;

VeskGemius::VeskGemius(QObject *parent)
    : QObject(parent)
{
    gemiusInstances.ref();
    // A child of this object, so it is destroyed with it; every reply it finishes goes to
    // replyFinished.
    auto *network = new QNetworkAccessManager(this);
    connect(network, &QNetworkAccessManager::finished, this, &VeskGemius::replyFinished);

    VeskSettingsManager *settings = VeskSettingsManager::getInstance();
    const QString profileDir = settings->getCurrentProfileDir();
    // Deletion is only scheduled: the caller still holds a live object until the event loop runs,
    // and nothing is sent.
    if (profileDir.isEmpty()) {
        deleteLater();
        return;
    }
    m_cookieFile = QDir::cleanPath(profileDir + QStringLiteral("/gemius.txt"));
    const QList<QNetworkCookie> cookies = readCookies(m_cookieFile);

    const QString host =
        settings->readGlobalSetting(VeskField::lineEdit(QString(), QStringLiteral("gemius_host"), QString()))
            .getText()
            .trimmed();
    const QUrl url = hitUrl(host, cookies.isEmpty());
    if (url.isEmpty()) {
        deleteLater();
        return;
    }

    QNetworkRequest request(url);
    // A reply that times out still finishes, with an error, so replyFinished runs and the object
    // goes away.
    request.setTransferTimeout(transferTimeout);
    QByteArray agent(userAgent);
    // The registry value is appended as " (value)" only on a hit that carries a stored cookie.
    // Without one, the agent is the bare constant.
    if (!cookies.isEmpty()) {
        const QByteArray euid =
            vesk_registryValue(QStringLiteral("HKEY_LOCAL_MACHINE\\Software\\NetPanel"), QStringLiteral("EUID"));
        if (!euid.isEmpty())
            agent += " (" + euid + ')';
        request.setHeader(QNetworkRequest::CookieHeader, QVariant::fromValue(cookies));
    }
    request.setRawHeader("User-Agent", agent);
    network->get(request);
}

VeskGemius::~VeskGemius()
{
    gemiusInstances.deref();
}

void VeskGemius::replyFinished(QNetworkReply *reply)
{
    // On error the stored cookie file is left as it was.
    if (reply->error() == QNetworkReply::NoError) {
        const auto cookies = reply->header(QNetworkRequest::SetCookieHeader).value<QList<QNetworkCookie>>();
        if (!cookies.isEmpty())
            writeCookie(cookies.first(), m_cookieFile);
    }
    reply->deleteLater();
    deleteLater();
}

QList<QNetworkCookie> VeskGemius::readCookies(QString fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return QList<QNetworkCookie>();
    // A file that cannot be opened gives no cookies, so the next hit counts as a first one.
    return QNetworkCookie::parseCookies(file.readAll());
}

void VeskGemius::writeCookie(QNetworkCookie cookie, QString fileName)
{
    QFile file(fileName);
    // WriteOnly truncates, so only this one cookie is kept; on failure the old file stays.
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(cookie.toRawForm(QNetworkCookie::Full));
}
