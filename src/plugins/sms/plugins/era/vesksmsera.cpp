/*
 * Sends SMS through the Era gateway with the user's own account. sendSms checks the number and
 * starts one VeskSMSEraEngine per message, kept in the operator's engines list. The engine issues
 * a single GET built by requestUrl. When its manager finishes, the engine takes itself off the
 * list and reads the result code from the redirect target, not from the body. A result code
 * becomes smsSent or smsError through vesk_smsEraResult; any other answer is reported as a
 * failure. unload deletes every engine still waiting, so those sendings get no report.
 */
#include "vesksmsera.h"

#include "vesklibrarypin.h"
#include "vesksmsgateway.h"
#include "vesksmsnumbers.h"
#include "vesksmsreplies.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

using VeskSMSGateway::tr;

namespace {
QString plugInText(const char *text, const char *comment)
{
    return QCoreApplication::translate("translation", text, comment);
}

QByteArray encoded(const QString &value)
{
    // Every character outside the URL's unreserved set is percent-encoded from its UTF-8 bytes, so
    // '&', '=' and '?' inside a value stay data.
    return QUrl::toPercentEncoding(value);
}
} // namespace

VeskSMSEraEngine::VeskSMSEraEngine(VeskSMSEra *smsOperator, const QString &recipient, const QString &text)
    : smsOperator(smsOperator)
    , recipient(recipient)
    , manager(new QNetworkAccessManager(this))
    , pin(new VeskLibraryPin(&staticMetaObject))
{
    // The manager is this engine's child and dies with it, so the connection lasts exactly as long
    // as the engine.
    connect(manager, &QNetworkAccessManager::finished, this, &VeskSMSEraEngine::replyFinished);
    // The reply is not kept here: it comes back through the manager's finished signal to
    // replyFinished.
    VeskSMSGateway::limitBody(manager->get(VeskSMSGateway::request(smsOperator->requestUrl(recipient, text))));
}

VeskSMSEraEngine::~VeskSMSEraEngine()
{
    // A reply still going is aborted with the manager, unreported.
    manager->disconnect(this);
    // Deleted later rather than now, so the pin is still held while this destructor's own code
    // runs.
    pin->deleteLater();
}

void VeskSMSEraEngine::replyFinished(QNetworkReply *reply)
{
    // Only deleted later, because its error and redirect attribute are still read below.
    reply->deleteLater();
    VeskSMSEra *reporter = smsOperator;
    // Taken off the list before any report, so an unload caused by the report does not delete this
    // engine while it runs. removeEngine only schedules the deletion, so recipient stays readable
    // until this slot returns.
    reporter->removeEngine(this);

    // For example, a target ending in "X-ERA-error=0" gives code 0 and "Message sent", while a
    // target ending in "X-ERA-error=13" gives false and that code's failure text.
    const QUrl target = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
    int code = 0;
    if (reply->error() == QNetworkReply::NoError && !target.isEmpty()
        && vesk_smsEraResultCode(target.toString(QUrl::FullyEncoded), &code)) {
        QString text;
        if (vesk_smsEraResult(code, &text))
            reporter->smsSent(text);
        else
            reporter->smsError(text, recipient);
        return;
    }
    QString failure = VeskSMSGateway::transportFailure(reply);
    // The answer arrived but carried no usable redirect: an empty failure is passed, so
    // failureText gives its general text.
    if (reply->error() == QNetworkReply::NoError)
        failure.clear();
    reporter->smsError(VeskSMSGateway::failureText(failure), recipient);
}

VeskSMSEra::VeskSMSEra()
{
    addPluginDependency(QStringLiteral("SMS"));
    // The user and password fields take up to 32767 characters. Sponsored starts checked, and the
    // three hidden fields carry the gateway's default addresses.
    addPluginSettingsField(VeskField::lineEdit(plugInText("User (yyyxxxxxx)", "settings label"), QStringLiteral("user"),
                                               QString(), 32767));
    addPluginSettingsField(VeskField::passwordEdit(plugInText("Password", "settings label"), QStringLiteral("password"),
                                                   QString(), 32767));
    addPluginSettingsField(
        VeskField::checkBox(plugInText("Sponsored", "settings label"), QStringLiteral("sponsored"), true));
    addPluginSettingsField(VeskSMSGateway::hidden(VeskField::lineEdit(
        QStringLiteral("Gateway"), QStringLiteral("gateway"), QStringLiteral("https://www.era.example"))));
    addPluginSettingsField(
        VeskSMSGateway::hidden(VeskField::lineEdit(QStringLiteral("Failure page"), QStringLiteral("failure_page"),
                                                   QStringLiteral("https://www.era.example/sms/failure"))));
    addPluginSettingsField(
        VeskSMSGateway::hidden(VeskField::lineEdit(QStringLiteral("Success page"), QStringLiteral("success_page"),
                                                   QStringLiteral("https://www.era.example/sms/sent"))));
}

VeskSMSEra::~VeskSMSEra() = default;

QString VeskSMSEra::name() const
{
    return QStringLiteral("SMSEra");
}

QString VeskSMSEra::friendlyName() const
{
    return plugInText("SMS Era", "friendly plugin name");
}

QString VeskSMSEra::icon(int size) const
{
    Q_UNUSED(size)
    return QStringLiteral(":/SMS_icon.png");
}

QString VeskSMSEra::author() const
{
    return VeskSMSGateway::makerName();
}

QString VeskSMSEra::description() const
{
    return plugInText("Era SMS Operator", "plugin description");
}

int VeskSMSEra::version() const
{
    return 0x10000;
}

QString VeskSMSEra::web() const
{
    return VeskSMSGateway::makerWeb();
}

QString VeskSMSEra::email() const
{
    return VeskSMSGateway::makerEmail();
}

bool VeskSMSEra::load()
{
    return VeskSMSOperator::load();
}

void VeskSMSEra::unload()
{
    // The list is copied and cleared first. Each engine's destructor disconnects its manager, so
    // an aborted reply never reaches replyFinished.
    const QList<VeskSMSEraEngine *> going = engines;
    engines.clear();
    qDeleteAll(going);
}

bool VeskSMSEra::acceptsNumber(const QString &number)
{
    return VeskSMSNumbers::isEra(number);
}

QString VeskSMSEra::operatorName()
{
    return QStringLiteral("Era");
}

void VeskSMSEra::getOperatorInfo(VeskSMSOperatorInfo &info) const
{
    info.name = QStringLiteral("Era");
    info.operatorFlag = true;
}

QUrl VeskSMSEra::requestUrl(const QString &recipient, const QString &text) const
{
    QString login = getPluginPref(QStringLiteral("user")).getText();
    // For example, a login of "601234567" is sent as "48601234567", and one already starting with
    // "48" is sent unchanged.
    if (!login.startsWith(QLatin1String("48")))
        login.prepend(QLatin1String("48"));
    // Chooses the path segment: "sponsored" when checked, else "omnix".
    const bool sponsored = getPluginPref(QStringLiteral("sponsored")).isChecked();
    const QString base = VeskSMSGateway::baseAddress(getPluginPref(QStringLiteral("gateway")).getText());
    // Every value is encoded, so none can add parameters or end the query.
    const QByteArray address = base.toUtf8() + "/msg/api/do/tinker/" + (sponsored ? "sponsored" : "omnix")
        + "?message=" + encoded(text) + "&number=" + encoded(recipient)
        + "&password=" + encoded(getPluginPref(QStringLiteral("password")).getText()) + "&login=" + encoded(login)
        + "&failure=" + encoded(getPluginPref(QStringLiteral("failure_page")).getText())
        + "&success=" + encoded(getPluginPref(QStringLiteral("success_page")).getText()) + "&mms=false";
    // The bytes are taken as already encoded, so the percent escapes made above are not encoded a
    // second time.
    return QUrl::fromEncoded(address, QUrl::StrictMode);
}

void VeskSMSEra::sendSms(const QString &number, const QString &message, const QString &signature,
                         const VeskArg &context)
{
    Q_UNUSED(signature)
    Q_UNUSED(context)
    const QString recipient = VeskSMSNumbers::recipient(number);
    if (!acceptsNumber(number)) {
        smsError(tr("Invalid receiver"), recipient);
        return;
    }
    // The engine sends at once; the list holds it until its answer calls removeEngine or unload
    // deletes it.
    engines.append(new VeskSMSEraEngine(this, recipient, message));
}

void VeskSMSEra::removeEngine(VeskSMSEraEngine *engine)
{
    engines.removeAll(engine);
    // Only deleted later, because the engine is usually still inside its own replyFinished.
    engine->deleteLater();
}
