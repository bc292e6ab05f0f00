#pragma once

#include "vesksmsoperator.h"

#include <QList>
#include <QObject>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;
class VeskLibraryPin;
class VeskSMSEra;

// One sending through the Era gateway: a single GET whose answer redirects to an address
// ending in the result code.
class VeskSMSEraEngine : public QObject
{
    Q_OBJECT

public:
    // Sends the request at once.
    VeskSMSEraEngine(VeskSMSEra *smsOperator, const QString &recipient, const QString &text);
    ~VeskSMSEraEngine() override;

private slots:
    void replyFinished(QNetworkReply *reply);

private:
    VeskSMSEra *smsOperator;
    QString recipient;
    QNetworkAccessManager *manager;
    VeskLibraryPin *pin;
};

// The operator of the Era network: sends with the user's own account at the operator,
// whose login and password are its settings. The gateway's address and its two pages are
// hidden preferences.
class VeskSMSEra : public VeskSMSOperator
{
public:
    VeskSMSEra();
    ~VeskSMSEra() override;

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
    void getOperatorInfo(VeskSMSOperatorInfo &info) const override;

    // The request of one sending.
    QUrl requestUrl(const QString &recipient, const QString &text) const;
    // Called by an engine whose answer has come: it is deleted later.
    void removeEngine(VeskSMSEraEngine *engine);

private:
    QList<VeskSMSEraEngine *> engines;
};
