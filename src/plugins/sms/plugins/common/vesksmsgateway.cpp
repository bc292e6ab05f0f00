/*
 * Shared helpers for the SMS gateway clients: building requests, bounding and reading answers, and
 * wording failures. The limit and reading calls delegate to VeskReplyLimit with maximumBodySize,
 * so a reply passed to readBody or transportFailure is expected to have gone through limitBody
 * first.
 */
#include "vesksmsgateway.h"

#include "veskreplylimit.h"
#include "vesktimescale.h"

#include <QCoreApplication>
#include <QNetworkReply>
#include <QNetworkRequest>

QNetworkRequest VeskSMSGateway::request(const QUrl &url)
{
    QNetworkRequest request(url);
    // The time-out passes through VeskTimeScale::interval rather than being used as written.
    request.setTransferTimeout(VeskTimeScale::interval(transferTimeoutMs));
    // The gateways answer with redirections that carry results; none is followed.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    return request;
}

void VeskSMSGateway::limitBody(QNetworkReply *reply)
{
    VeskReplyLimit::limit(reply, maximumBodySize);
}

QByteArray VeskSMSGateway::readBody(QNetworkReply *reply)
{
    QByteArray body;
    VeskReplyLimit::readBody(reply, maximumBodySize, &body);
    return body;
}

QString VeskSMSGateway::transportFailure(QNetworkReply *reply)
{
    // Size comes first, so a reply aborted for its size reports that instead of the error its
    // abort leaves.
    if (VeskReplyLimit::tooLarge(reply, maximumBodySize))
        return tr("Answer too large");
    if (reply->error() != QNetworkReply::NoError)
        return reply->errorString();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 200) {
        // Example: 404 with "Not Found" gives "HTTP 404 Not Found"; trimmed drops the trailing
        // space when the phrase is empty.
        return QStringLiteral("HTTP %1 %2")
            .arg(status)
            .arg(QString::fromLatin1(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray()))
            .trimmed();
    }
    return QString();
}

QString VeskSMSGateway::baseAddress(const QString &setting)
{
    QString base = setting.trimmed();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base;
}

QString VeskSMSGateway::failureText(const QString &detail)
{
    const QString text = tr("Error sending text message");
    return detail.isEmpty() ? text : text + QStringLiteral(": ") + detail;
}

QString VeskSMSGateway::tr(const char *text)
{
    return QCoreApplication::translate("translation", text, "nc");
}

VeskField VeskSMSGateway::hidden(VeskField field)
{
    field.setVisible(false);
    return field;
}

QString VeskSMSGateway::makerName()
{
    return QStringLiteral("VeskTeam");
}

QString VeskSMSGateway::makerWeb()
{
    return QStringLiteral("https://www.vesk.example");
}

QString VeskSMSGateway::makerEmail()
{
    return QStringLiteral("support@vesk.example");
}
