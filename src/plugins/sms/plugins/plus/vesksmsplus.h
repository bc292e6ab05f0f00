#pragma once

#include "vesksmsoperator.h"

#include <QByteArray>
#include <QHash>
#include <QObject>

#include <memory>

class QNetworkAccessManager;
class QNetworkReply;

// The operator of the Plus network: one POST of a serialised service call per message.
// The gateway's address, session cookie and call identifiers are hidden preferences.
class VeskSMSPlus : public QObject, public VeskSMSOperator
{
    Q_OBJECT

public:
    VeskSMSPlus();
    ~VeskSMSPlus() override;

    QString name() const override;
    QString friendlyName() const override;
    QString icon(int size) const override;
    QString author() const override;
    QString description() const override;
    int version() const override;
    QString web() const override;
    QString email() const override;

    bool load() override;
    // Ends every sending still waiting, unreported.
    void unload() override;

    bool acceptsNumber(const QString &number) override;
    void sendSms(const QString &number, const QString &message, const QString &signature,
                 const VeskArg &context) override;
    QString operatorName() override;
    unsigned int maximumMessageLength() const override;
    void getOperatorInfo(VeskSMSOperatorInfo &info) const override;

    // The request body: the call's tokens, each followed by the separator EF BF BF, one
    // byte per character ("?" above U+00FF).
    QByteArray requestBody(const QString &recipient, const QString &message, const QString &sender) const;

private slots:
    void smsRequestFinished(QNetworkReply *reply);

private:
    QString setting(const char *id) const;

    std::unique_ptr<QNetworkAccessManager> manager;
    // The recipient of each request in flight.
    QHash<QNetworkReply *, QString> pending;
};
