/*
 * Provides the Orange operator plug-in. Its settings are two hidden preferences: the gateway
 * address and the application id. The engines read both back through setting(). sendSms starts one
 * VeskSMSOrangeEngine per message and keeps it in the engines list. The engine leaves the list
 * through removeEngine when its sending ends. unload handles an engine that is waiting in its
 * captcha dialog differently from all the others.
 */
#include "vesksmsorange.h"

#include "vesksmsgateway.h"
#include "vesksmsnumbers.h"
#include "vesksmsorangeengine.h"

#include <QCoreApplication>

namespace {
QString plugInText(const char *text, const char *comment)
{
    return QCoreApplication::translate("translation", text, comment);
}
} // namespace

VeskSMSOrange::VeskSMSOrange()
{
    addPluginDependency(QStringLiteral("SMS"));
    addPluginSettingsField(VeskSMSGateway::hidden(VeskField::lineEdit(
        QStringLiteral("Gateway"), QStringLiteral("gateway"), QStringLiteral("https://api.orange.example"))));
    addPluginSettingsField(VeskSMSGateway::hidden(
        VeskField::passwordEdit(QStringLiteral("Application id"), QStringLiteral("application_id"),
                                QStringLiteral("B4E07A31-5F92-4A6C-9D3E-71C85B20E6F9"))));
}

VeskSMSOrange::~VeskSMSOrange() = default;

QString VeskSMSOrange::name() const
{
    return QStringLiteral("SMSOrange");
}

QString VeskSMSOrange::friendlyName() const
{
    return plugInText("SMS Orange", "friendly plugin name");
}

QString VeskSMSOrange::icon(int size) const
{
    Q_UNUSED(size)
    return QStringLiteral(":/SMS_icon.png");
}

QString VeskSMSOrange::author() const
{
    return VeskSMSGateway::makerName();
}

QString VeskSMSOrange::description() const
{
    return plugInText("Orange SMS Operator", "plugin description");
}

int VeskSMSOrange::version() const
{
    return 0x10000;
}

QString VeskSMSOrange::web() const
{
    return VeskSMSGateway::makerWeb();
}

QString VeskSMSOrange::email() const
{
    return VeskSMSGateway::makerEmail();
}

bool VeskSMSOrange::load()
{
    return VeskSMSOperator::load();
}

void VeskSMSOrange::unload()
{
    // The list is emptied first, so an engine abandoned here finds no list entry. Such an engine
    // deletes itself once its dialog returns.
    const QList<VeskSMSOrangeEngine *> going = engines;
    engines.clear();
    for (VeskSMSOrangeEngine *engine : going) {
        // One waiting in the captcha dialog is on the stack: it goes once the dialog returns.
        if (engine->isAsking())
            engine->abandon();
        else
            delete engine;
    }
}

bool VeskSMSOrange::acceptsNumber(const QString &number)
{
    return VeskSMSNumbers::isOrange(number);
}

void VeskSMSOrange::sendSms(const QString &number, const QString &message, const QString &signature,
                            const VeskArg &context)
{
    Q_UNUSED(context)
    const QString recipient = VeskSMSNumbers::recipient(number);
    if (!acceptsNumber(number)) {
        smsError(VeskSMSGateway::tr("Invalid receiver"), recipient);
        return;
    }
    // The signature becomes the gateway's sender, and the context is not used.
    engines.append(new VeskSMSOrangeEngine(this, recipient, signature, message));
}

QString VeskSMSOrange::operatorName()
{
    return QStringLiteral("Orange");
}

unsigned int VeskSMSOrange::maximumMessageLength() const
{
    // Only an upper bound: the engine cuts the text to fields.maxLength, which is 250 unless the
    // token answer carries a maxlen from 1 to 438.
    return veskSMSOrangeLongestText;
}

void VeskSMSOrange::getOperatorInfo(VeskSMSOperatorInfo &info) const
{
    info.name = QStringLiteral("Orange");
    // Unlike the Era and Plus operators, the flag is false here.
    info.operatorFlag = false;
}

void VeskSMSOrange::removeEngine(VeskSMSOrangeEngine *engine)
{
    engines.removeAll(engine);
    engine->deleteLater();
}

QString VeskSMSOrange::setting(const char *id) const
{
    // Returns the preference's text by its id; the engine asks for "gateway" and "application_id".
    return getPluginPref(QString::fromLatin1(id)).getText();
}
