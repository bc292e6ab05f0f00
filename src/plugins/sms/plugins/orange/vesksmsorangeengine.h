#pragma once

#include "vesksmsreplies.h"

#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QTemporaryFile>

class QDialog;
class QNetworkReply;
class VeskLibraryPin;
class VeskSMSOrange;

// One sending through the Orange gateway: step 0 asks for a token, step 1 fetches the
// captcha image and asks the user for its code, step 2 posts the message. Ends with one
// report, then the operator deletes it.
class VeskSMSOrangeEngine : public QObject
{
    Q_OBJECT

public:
    // Starts step 0 at once.
    VeskSMSOrangeEngine(VeskSMSOrange *smsOperator, const QString &recipient, const QString &sender,
                        const QString &text);
    ~VeskSMSOrangeEngine() override;

    // True while the captcha dialog waits for the user.
    bool isAsking() const { return asking; }
    // The operator is being unloaded during the captcha: nothing is reported or sent any more,
    // and the engine deletes itself once the dialog has returned.
    void abandon();

private slots:
    void smsRequestFinished(QNetworkReply *reply);

private:
    void get(const QString &pathAndQuery);
    void postMessage(const QString &code);
    void askForCode(const QByteArray &image);
    void writeInboxStanzas();
    void fail(const QString &text);
    void finish();

    int step = 0;
    VeskSMSOrange *smsOperator;
    QNetworkAccessManager manager;
    QTemporaryFile captchaFile;
    QString recipient;
    QString sender;
    QString text;
    VeskSMSOrangeFields fields;
    bool asking = false;
    bool abandoned = false;
    QPointer<QDialog> dialog;
    // Keeps the library's code mapped while this engine lives, though the plug-in be unloaded.
    VeskLibraryPin *pin;
};
