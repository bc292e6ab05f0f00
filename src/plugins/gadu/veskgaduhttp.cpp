/*
 * Runs one server look-up for an account. The constructor sends a GET to the look-up service
 * straight away, and the manager's finished signal delivers the reply to replyFinished. That slot
 * tells the protocol the look-up is over. It goes on only for an account that is still listed, not
 * logged in, and wants a valid presence other than unavailable. For such an account it either
 * reports the service unreachable or passes the host and port from the reply to the protocol's
 * connectToServer.
 */
#include "veskgaduhttp.h"

#include "veskaccountconnection.h"
#include "veskaccountmanager.h"
#include "veskgaduhosts.h"
#include "veskgaduprotocolnew.h"
#include "vesktimescale.h"

#include <QDebug>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

VeskGaduHttp::VeskGaduHttp(quint32 uin, VeskAccountConnection *connection, VeskGaduProtocolNew *protocol)
    : m_network(new QNetworkAccessManager(this))
    , m_connection(connection)
    , m_watch(vesk_watch(connection))
    , m_protocol(protocol)
{
    const QString address = VeskGaduHosts::lookupUrl()
        + QStringLiteral("/appsvc/appmsg_ver10.asp?fmnumber=%1&fmt=%2&lastmsg=%3&version=%4")
              .arg(uin)
              .arg(0)
              .arg(0)
              .arg(QStringLiteral("10.1.1.11119"));
    m_server = QUrl(address).host();
    QNetworkRequest request {QUrl(address)};
    request.setTransferTimeout(VeskTimeScale::interval(transferTimeout));
    QObject::connect(m_network, &QNetworkAccessManager::finished, this, &VeskGaduHttp::replyFinished);
    QNetworkReply *reply = m_network->get(request);
    // A look-up service that floods the reply is cut off.
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [this, reply](qint64 received, qint64) {
        // downloadProgress reports a running total, so the abort comes once more than 64 KiB have
        // arrived. The flag keeps the resulting cancel error from being reported as an unreachable
        // server.
        if (received > maxReplySize) {
            m_flooded = true;
            reply->abort();
        }
    });
}

VeskGaduHttp::~VeskGaduHttp() = default;

VeskSocket::Error VeskGaduHttp::unreachableReason(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::HostNotFoundError:
        return VeskSocket::HostNotFoundError;
    case QNetworkReply::ConnectionRefusedError:
        return VeskSocket::ConnectionRefusedError;
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError: // the transfer time-out
        return VeskSocket::SocketTimeoutError;
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
        return VeskSocket::NetworkError;
    default:
        // The service was reached: what it said is no reason to tell.
        return VeskSocket::UnknownSocketError;
    }
}

void VeskGaduHttp::replyFinished(QNetworkReply *reply)
{
    reply->deleteLater();
    // Both deletions are deferred, so the reply and this object stay usable for the rest of this
    // slot.
    deleteLater();
    m_protocol->lookupFinished(this);
    // The answer counts only for an account still listed that waits for a connection.
    VeskAccountConnection *account = m_connection;
    if (!m_watch.isAlive() || !VeskAccountManager::getInstance()->getAccounts().contains(account)
        || account->isLoggedIn() || account->getDesiredPresence().getFlag() == VeskPresence::Unavailable
        || !account->getDesiredPresence().isValid())
        return;
    if (reply->error() != QNetworkReply::NoError) {
        // Without the look-up there is no server to connect to: the attempt failed as one
        // that cannot reach its server does.
        if (!m_flooded)
            m_protocol->accountServerUnreachable(account, m_server, unreachableReason(reply->error()));
        return;
    }
    // Reading one byte past the limit separates a body that grew too large from one exactly at the
    // limit.
    const QByteArray body = reply->read(maxReplySize + 1);
    if (body.size() > maxReplySize)
        return;
    // The address is the third space-separated word; value(2) yields an empty string for shorter
    // replies, which then fails the colon check. For example, "0 0 host:8074 x" gives host "host"
    // and port 8074.
    const QString field = QString::fromUtf8(body).split(QLatin1Char(' ')).value(2);
    if (field == QLatin1String("notoperating"))
        return;
    const int colon = field.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return;
    const QString host = field.left(colon);
    bool ok = false;
    // Only the text before any further colon counts, so "host:8074:x" still gives 8074.
    const int port = field.mid(colon + 1).section(QLatin1Char(':'), 0, 0).trimmed().toInt(&ok, 10);
    if (!ok || port < 1 || port > 65535 || host.isEmpty()) {
        qWarning() << "gadu: the server look-up gave no usable address";
        return;
    }
    m_protocol->connectToServer(account, host, port);
}
