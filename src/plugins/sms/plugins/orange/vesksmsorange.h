#pragma once

#include "vesksmsoperator.h"

#include <QList>

class VeskSMSOrangeEngine;

// The operator of the Orange network: a token, a captcha the user reads and a form post
// per message, each sending one VeskSMSOrangeEngine. The gateway's address and the
// application id are hidden preferences.
class VeskSMSOrange : public VeskSMSOperator
{
public:
    VeskSMSOrange();
    ~VeskSMSOrange() override;

    QString name() const override;
    QString friendlyName() const override;
    QString icon(int size) const override;
    QString author() const override;
    QString description() const override;
    int version() const override;
    QString web() const override;
    QString email() const override;

    bool load() override;
    // Ends every sending still going, unreported.
    void unload() override;

    bool acceptsNumber(const QString &number) override;
    void sendSms(const QString &number, const QString &message, const QString &signature,
                 const VeskArg &context) override;
    QString operatorName() override;
    unsigned int maximumMessageLength() const override;
    void getOperatorInfo(VeskSMSOperatorInfo &info) const override;

    // Called by an engine whose sending has ended: it is deleted later.
    void removeEngine(VeskSMSOrangeEngine *engine);
    QString setting(const char *id) const;

private:
    QList<VeskSMSOrangeEngine *> engines;
};
