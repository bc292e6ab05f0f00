/*
 * The Plus operator sends without engines; the operator itself holds the manager and a pending map
 * from each reply to its recipient. load creates the manager and connects finished, and the
 * manager exists only until unload. sendSms posts a text/plain body built by requestBody, carrying
 * two cookies, and records the reply in pending. smsRequestFinished takes the recipient back out
 * of pending and turns vesk_smsPlusOutcome into one report. unload aborts and deletes each pending
 * reply, so none is reported.
 */
#include "vesksmsplus.h"

#include "vesklibrarypin.h"
#include "vesksmsgateway.h"
#include "vesksmsnumbers.h"
#include "vesksmsreplies.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkReply>
#include <QNetworkRequest>

using VeskSMSGateway::tr;

namespace {
// Written after every token of the request body; each character is below 0x100, so toLatin1 keeps
// each one as a single byte.
const QChar separator[] = {QChar(0x00EF), QChar(0x00BF), QChar(0x00BF)};

QString plugInText(const char *text, const char *comment)
{
    return QCoreApplication::translate("translation", text, comment);
}
} // namespace

VeskSMSPlus::VeskSMSPlus()
{
    addPluginDependency(QStringLiteral("SMS"));
    addPluginSettingsField(VeskSMSGateway::hidden(VeskField::lineEdit(
        QStringLiteral("Gateway"), QStringLiteral("gateway"), QStringLiteral("https://bsm.plus.example"))));
    // The gateway's session cookie, "name=value".
    addPluginSettingsField(VeskSMSGateway::hidden(
        VeskField::passwordEdit(QStringLiteral("Session cookie"), QStringLiteral("session_cookie"),
                                QStringLiteral("A71C0E4B92D36F58E0B47C19D2A85F3E=7_9860415375902"))));
    addPluginSettingsField(
        VeskSMSGateway::hidden(VeskField::passwordEdit(QStringLiteral("Field value"), QStringLiteral("field_value"),
                                                       QStringLiteral("5d0c1a9e27b4f83e6a0d9c2b71e4f508"))));
    addPluginSettingsField(
        VeskSMSGateway::hidden(VeskField::lineEdit(QStringLiteral("Strong name"), QStringLiteral("strong_name"),
                                                   QStringLiteral("7B9695B9101438EC7C6FB4CFEB4D0F00"))));
    addPluginSettingsField(VeskSMSGateway::hidden(VeskField::lineEdit(
        QStringLiteral("Package prefix"), QStringLiteral("package_prefix"), QStringLiteral("example.plus.bsm.sms"))));
}

VeskSMSPlus::~VeskSMSPlus() = default;

QString VeskSMSPlus::name() const
{
    return QStringLiteral("SMSPlus");
}

QString VeskSMSPlus::friendlyName() const
{
    return plugInText("SMS Plus", "friendly plugin name");
}

QString VeskSMSPlus::icon(int size) const
{
    Q_UNUSED(size)
    return QStringLiteral(":/SMS_icon.png");
}

QString VeskSMSPlus::author() const
{
    return VeskSMSGateway::makerName();
}

QString VeskSMSPlus::description() const
{
    return plugInText("Plus SMS Operator", "plugin description");
}

int VeskSMSPlus::version() const
{
    return 0x10000;
}

QString VeskSMSPlus::web() const
{
    return VeskSMSGateway::makerWeb();
}

QString VeskSMSPlus::email() const
{
    return VeskSMSGateway::makerEmail();
}

bool VeskSMSPlus::load()
{
    if (!VeskSMSOperator::load())
        return false;
    // sendSms refuses to send while this is null, that is, before load or after unload.
    manager = std::make_unique<QNetworkAccessManager>();
    // The load succeeds only when the connection to smsRequestFinished is made.
    return bool(connect(manager.get(), &QNetworkAccessManager::finished, this, &VeskSMSPlus::smsRequestFinished));
}

void VeskSMSPlus::unload()
{
    if (!manager)
        return;
    // Disconnected first, so the finished signals that abort emits reach no slot and nothing is
    // reported.
    disconnect(manager.get(), nullptr, this, nullptr);
    // Keys are copied and the map cleared before the replies are deleted.
    const QList<QNetworkReply *> replies = pending.keys();
    pending.clear();
    for (QNetworkReply *reply : replies) {
        reply->abort();
        delete reply;
    }
    // A receiver of the last report may unload the plug-in while the manager is still emitting.
    manager.release()->deleteLater();
}

bool VeskSMSPlus::acceptsNumber(const QString &number)
{
    return VeskSMSNumbers::isPlus(number);
}

QString VeskSMSPlus::operatorName()
{
    return QStringLiteral("Plus");
}

unsigned int VeskSMSPlus::maximumMessageLength() const
{
    // The longest text this operator takes.
    return 728;
}

void VeskSMSPlus::getOperatorInfo(VeskSMSOperatorInfo &info) const
{
    info.name = QStringLiteral("Plus");
    info.operatorFlag = true;
}

QString VeskSMSPlus::setting(const char *id) const
{
    return getPluginPref(QString::fromLatin1(id)).getText();
}

QByteArray VeskSMSPlus::requestBody(const QString &recipient, const QString &message, const QString &sender) const
{
    const QString base = VeskSMSGateway::baseAddress(setting("gateway"));
    const QString prefix = setting("package_prefix");
    const QString messageType = prefix + QStringLiteral(".core.gwt.dto.MessageTO");
    // The first fourteen tokens are the request's strings, the last of them empty. The records
    // follow, so the body has 14 + 17 + 15 + 11 = 57 tokens.
    QStringList tokens {QStringLiteral("3"),
                        QStringLiteral("0"),
                        QStringLiteral("11"),
                        base + QStringLiteral("/bsm/"),
                        setting("strong_name"),
                        prefix + QStringLiteral(".gwt.client.service.SendSmsService"),
                        QStringLiteral("send"),
                        messageType,
                        messageType + QStringLiteral("/2025876352"),
                        setting("field_value"),
                        message,
                        recipient,
                        sender,
                        QString()};
    // The message record: references into the strings above (from 1) and its field values.
    tokens << QStringList {"1", "2", "3", "4", "1", "5", "6", "0", "0", "7", "0", "0", "8", "0", "0", "1", "2"};
    for (int i = 0; i < 15; ++i)
        tokens << QStringLiteral("0");
    tokens << QStringList {"9", "0", "0", "0", "10", "0", "0", "11", "0", "0", "0"};

    const QString sep(separator, 3);
    QString body;
    for (const QString &token : qAsConst(tokens))
        body += token + sep;
    // Each token is followed by the separator, the last one too.
    return body.toLatin1();
}

void VeskSMSPlus::sendSms(const QString &number, const QString &message, const QString &signature,
                          const VeskArg &context)
{
    Q_UNUSED(context)
    const QString recipient = VeskSMSNumbers::recipient(number);
    if (!acceptsNumber(number)) {
        smsError(tr("Invalid receiver"), recipient);
        return;
    }
    // Not loaded, so there is no manager to post with.
    if (!manager) {
        smsError(VeskSMSGateway::failureText(QString()), recipient);
        return;
    }
    const QString base = VeskSMSGateway::baseAddress(setting("gateway"));
    QNetworkRequest request = VeskSMSGateway::request(QUrl(base + QStringLiteral("/bsm/service/SendSmsService")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("text/plain"));
    const QString session = setting("session_cookie");
    // The cookie is split at the first '='. For example, "abc=1_2" gives the name "abc" and the
    // value "1_2". Without any '=', left(-1) keeps the whole text as the name and the value is
    // empty.
    const int equals = session.indexOf(QLatin1Char('='));
    const QList<QNetworkCookie> cookies {
        QNetworkCookie(session.left(equals).toLatin1(), equals < 0 ? QByteArray() : session.mid(equals + 1).toLatin1()),
        QNetworkCookie(QByteArray("IV_JCT"), QByteArray("%2Fbsm"))};
    request.setHeader(QNetworkRequest::CookieHeader, QVariant::fromValue(cookies));
    QNetworkReply *reply = manager->post(request, requestBody(recipient, message, signature));
    VeskSMSGateway::limitBody(reply);
    // Kept so the answer can be reported against its recipient.
    pending.insert(reply, recipient);
}

void VeskSMSPlus::smsRequestFinished(QNetworkReply *reply)
{
    // A receiver of the report may unload the plug-in while this code runs.
    VeskLibraryPin::holdUntilIdle(this);
    // Taken out of the map; a reply that is not in it gives an empty recipient.
    const QString recipient = pending.take(reply);
    const QString failure = VeskSMSGateway::transportFailure(reply);
    const QByteArray body = VeskSMSGateway::readBody(reply);
    // Only deleted later, because the manager is still emitting finished for it.
    reply->deleteLater();
    if (!failure.isEmpty() || body.isEmpty()) {
        smsError(VeskSMSGateway::failureText(failure), recipient);
        return;
    }
    // The NoSender and LimitReached outcomes each get their own text, and an unrecognised answer
    // gets failureText's general text.
    switch (vesk_smsPlusOutcome(body)) {
    case VeskSMSPlusOutcome::NoSender:
        smsError(tr("No sender specified"), recipient);
        break;
    case VeskSMSPlusOutcome::LimitReached:
        smsError(tr("Message limit reached"), recipient);
        break;
    case VeskSMSPlusOutcome::Sent:
        smsSent(tr("Message sent"));
        break;
    case VeskSMSPlusOutcome::Unrecognised:
        smsError(VeskSMSGateway::failureText(QString()), recipient);
        break;
    }
}
