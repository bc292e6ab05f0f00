/*
 * Gives each SMS operator plug-in the service "sms" and two bus signals: load registers
 * "sms_success" with one string and "sms_error" with two, and smsSent and smsError emit them with
 * matching argument lists.
 */
#include "vesksmsoperator.h"

#include <QCoreApplication>

VeskSMSOperator::VeskSMSOperator() = default;

VeskSMSOperator::~VeskSMSOperator() = default;

QList<VeskService> VeskSMSOperator::getProvidedServices() const
{
    // The name is translated in the context "translation"; the other texts stay empty and no
    // action is attached.
    return {VeskService(QStringLiteral("sms"),
                        QCoreApplication::translate("translation", "sms", "sms sending service name"), QString(),
                        QString(), VeskPluginAction())};
}

bool VeskSMSOperator::load()
{
    signalRegister(QStringLiteral("sms_success"), {VeskArg::String});
    signalRegister(QStringLiteral("sms_error"), {VeskArg::String, VeskArg::String});
    return true;
}

unsigned int VeskSMSOperator::maximumMessageLength() const
{
    return 0;
}

void VeskSMSOperator::smsSent(const QString &message)
{
    signalEmit(QStringLiteral("sms_success"), {VeskArg(message)});
}

void VeskSMSOperator::smsError(const QString &message, const QString &detail)
{
    signalEmit(QStringLiteral("sms_error"), {VeskArg(message), VeskArg(detail)});
}
