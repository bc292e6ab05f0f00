#pragma once

#include "veskplugin.h"

// What an operator tells the SMS plug-in about itself.
struct VeskSMSOperatorInfo
{
    QString name;
    // Passed on to the SMS plug-in as it is.
    bool operatorFlag = false;
};

// The base of the SMS-gateway plug-ins: each sends text messages to the phones of one
// operator's network. Operators are found by their service "sms"; the outcome of a
// sending comes later on their bus signals "sms_success" and "sms_error".
class VESK_PLUGIN_EXPORT VeskSMSOperator : public VeskPlugin
{
public:
    VeskSMSOperator();
    ~VeskSMSOperator() override;

    QList<VeskService> getProvidedServices() const override;
    // Registers the two signals; an operator's own load() runs this one.
    bool load() override;

    // True when the phone number belongs to this operator's network.
    virtual bool acceptsNumber(const QString &number) = 0;
    // Sends one message and returns at once; the outcome follows through smsSent or
    // smsError. signature is the sender's text to add, context whatever the caller passes
    // along for the operator.
    virtual void sendSms(const QString &number, const QString &message, const QString &signature,
                         const VeskArg &context) = 0;
    virtual QString operatorName() = 0;
    // In characters; 0 for no limit.
    virtual unsigned int maximumMessageLength() const;
    // Fills in the operator's display name and flag.
    virtual void getOperatorInfo(VeskSMSOperatorInfo &info) const = 0;

    // Emits "sms_success" with the text to show.
    void smsSent(const QString &message);
    // Emits "sms_error" with the error text to show and the operator's detail, in that order.
    void smsError(const QString &message, const QString &detail);
};
