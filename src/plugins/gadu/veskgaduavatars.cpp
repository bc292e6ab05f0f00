#include "veskgaduavatars.h"

#include "veskaccountconnection.h"
#include "veskaccountmanager.h"
#include "veskdigest.h"
#include "veskgaduhosts.h"
#include "veskgaduprotocolnew.h"
#include "veskgadutypes.h"
#include "veskreplylimit.h"
#include "vesktimescale.h"
#include "veskxmlnode.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUrl>

namespace {

const int transferTimeout = 30000;
const qint64 maxXmlSize = 1024 * 1024;
const qint64 maxPictureSize = 4 * 1024 * 1024;
const int maxRedirects = 5;

bool shortSuffix(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^[a-z0-9]{1,8}$"));
    return pattern.match(text).hasMatch();
}

VeskXmlNode avatarElement(const QByteArray &body)
{
    VeskXmlNode root;
    root.setContent(body);
    return root.getChild(QStringLiteral("users/user/avatars/avatar"));
}

} // namespace

QByteArray veskGaduAvatarUploadBody(quint32 uin, const QString &fileName, const QByteArray &picture,
                                    QString *contentType)
{
    QByteArray boundary = "---AaB03x";
    for (int counter = 0; picture.contains(boundary); ++counter)
        boundary += QByteArray::number(counter);
    QString suffix = QFileInfo(fileName).suffix().toLower();
    if (!shortSuffix(suffix))
        suffix = QStringLiteral("png");
    const QByteArray e = suffix.toLatin1();
    QByteArray body;
    body += "--" + boundary + "\r\n";
    body += "Content-Disposition: form-data; name=\"_method\"\r\n";
    body += "\r\nPUT\r\n";
    body += "--" + boundary + "\r\n";
    body +=
        "Content-Disposition: form-data; name=\"avatar\"; filename=\"" + QByteArray::number(uin) + '.' + e + "\"\r\n";
    body += "Content-Type: image/" + e + "\r\n";
    body += "\r\n" + picture + "\r\n";
    body += "--" + boundary + "--\r\n";
    if (contentType)
        *contentType = QStringLiteral("multipart/form-data; boundary=") + QString::fromLatin1(boundary);
    return body;
}

QString veskGaduAvatarExtension(const QString &origin)
{
    const int dot = origin.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return QString();
    const QString suffix = origin.mid(dot + 1).toLower();
    return shortSuffix(suffix) ? QLatin1Char('.') + suffix : QString();
}

VeskGaduAccountAvatar::VeskGaduAccountAvatar(VeskAccountConnection *account, VeskGaduProtocolNew *protocol)
    : m_network(new QNetworkAccessManager(this))
    , m_account(account)
    , m_watch(vesk_watch(account))
    , m_protocol(protocol)
{
    connect(m_network, &QNetworkAccessManager::finished, this, &VeskGaduAccountAvatar::requestFinished);
    const quint32 uin = VeskGaduUin(account->getUid(), 3, false).uin;
    if (!get(QUrl(VeskGaduHosts::apiUrl() + QStringLiteral("/avatars/%1/0.xml").arg(uin)), maxXmlSize))
        deleteLater();
}

VeskGaduAccountAvatar::~VeskGaduAccountAvatar() = default;

bool VeskGaduAccountAvatar::get(const QUrl &address, qint64 maxBytes)
{
    if (address.scheme() != QLatin1String("http") && address.scheme() != QLatin1String("https")) {
        qWarning() << "gadu: an avatar address that is not http or https is not fetched";
        return false;
    }
    QNetworkRequest request(address);
    request.setTransferTimeout(VeskTimeScale::interval(transferTimeout));
    // Redirects are followed here, each target checked like the address itself.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    VeskReplyLimit::limit(m_network->get(request), maxBytes);
    return true;
}

void VeskGaduAccountAvatar::finish(QNetworkReply *reply)
{
    reply->deleteLater();
    deleteLater();
}

void VeskGaduAccountAvatar::requestFinished(QNetworkReply *reply)
{
    const qint64 limit = m_picturePhase ? maxPictureSize : maxXmlSize;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QUrl target = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
    if (status >= 300 && status < 400 && target.isValid()) {
        reply->deleteLater();
        if (++m_redirects > maxRedirects || !get(reply->url().resolved(target), limit))
            deleteLater();
        return;
    }
    QByteArray body;
    if (reply->error() != QNetworkReply::NoError || !VeskReplyLimit::readBody(reply, limit, &body)) {
        finish(reply);
        return;
    }
    if (!m_picturePhase) {
        const VeskXmlNode avatar = avatarElement(body);
        if (avatar.isNull() || avatar.getAttribute(QStringLiteral("blank")) == QLatin1String("1")) {
            finish(reply);
            return;
        }
        m_extension = veskGaduAvatarExtension(avatar.getChild(QStringLiteral("originSmallAvatar")).getData());
        m_picturePhase = true;
        m_redirects = 0;
        reply->deleteLater();
        if (!get(QUrl(avatar.getChild(QStringLiteral("smallAvatar")).getData()), maxPictureSize))
            deleteLater();
        return;
    }
    finish(reply);
    if (status != 200 || body.isEmpty())
        return;
    const QString folder = m_protocol->getCacheDir() + QStringLiteral("avatars/");
    const QString path = folder + getArrayMd5(body) + m_extension;
    QSaveFile file(path);
    if (!QDir().mkpath(folder) || !file.open(QIODevice::WriteOnly) || file.write(body) != body.size()
        || !file.commit()) {
        qWarning() << "gadu: the own avatar could not be stored";
        return;
    }
    if (m_watch.isAlive() && VeskAccountManager::getInstance()->getAccounts().contains(m_account))
        m_protocol->accountAvatarReceived(m_account, path);
}
