#pragma once

#include "veskhttpstub.h"

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QString>
#include <QStringList>

// The three SMS gateways as scripted peers on one TLS VeskHttpStub, each written from the
// gateway's own rules:
// - Plus, "/bsm/service/SendSmsService": a POST of "text/plain" carrying the session
//   cookies, whose body is the serialised call (tokens each ended by EF BF BF: version 3,
//   flags, 11 strings, 43 payload tokens) gets plusAnswer; anything else a 500 "//EX".
// - Orange: "/dev_getads.aspx?applid=" with the right id gives a token (and maxlen when
//   set); "/rotate_token.aspx?token=" with that token a PNG captcha; the form posted to
//   "/dev_sendsms.aspx" with that token and the captcha's code a "root" with code "OK" and
//   the inbox id, a wrong code a "root" with code "CAPTCHA". Each step's answer can be
//   replaced by a scripted one.
// - Era, "/msg/api/do/tinker/<kind>": redirects to the failure page with "X-ERA-error=2"
//   for a wrong login or password, else to the success page with "X-ERA-error=" and
//   eraCode; eraAnswer, when set, replaces that.
class VeskSMSGateways
{
public:
    VeskSMSGateways();
    ~VeskSMSGateways();

    bool listen();
    VeskHttpStub &stub() { return m_stub; }
    // The base address of the gateways, "https://localhost:<port>".
    QString baseAddress() const;

    static QByteArray separator() { return QByteArrayLiteral("\xEF\xBF\xBF"); }
    // The session cookies the Plus gateway wants, in the Cookie header's form.
    static QByteArray plusCookies();
    static QString orangeApplicationId() { return QStringLiteral("B4E07A31-5F92-4A6C-9D3E-71C85B20E6F9"); }
    static QString orangeToken() { return QStringLiteral("tok+en/1="); }
    static QString captchaCode() { return QStringLiteral("K7Q2"); }
    static QString inboxGuid() { return QStringLiteral("5f1c2e0a-77b3-4d2e-9a61-0c3be4f1d2aa"); }
    // The captcha the gateway sends: a PNG picture.
    static QByteArray captchaPng();

    // Scenario settings; set them before the requests they concern.
    void setPlusAnswer(const VeskHttpStub::Answer &answer);
    void setOrangeMaxLength(int maxLength); // 0: no "maxlen" element
    void setOrangeInboxGuid(const QString &guid);
    // step 0, 1 or 2
    void setOrangeAnswer(int step, const VeskHttpStub::Answer &answer);
    void setEraAccount(const QString &login, const QString &password);
    void setEraCode(int code);
    void setEraAnswer(const VeskHttpStub::Answer &answer);

    // The requests a gateway received, in order.
    QList<VeskHttpStub::Request> plusRequests() const;
    QList<VeskHttpStub::Request> orangeRequests() const;
    QList<VeskHttpStub::Request> eraRequests() const;

    // A query or form value, percent-decoded as UTF-8.
    static QString formValue(const QByteArray &form, const QByteArray &key);
    static QByteArray rawFormValue(const QByteArray &form, const QByteArray &key);

private:
    VeskHttpStub::Answer plus(const VeskHttpStub::Request &request);
    VeskHttpStub::Answer orange(int step, const VeskHttpStub::Request &request);
    VeskHttpStub::Answer era(const VeskHttpStub::Request &request);
    QList<VeskHttpStub::Request> requestsUnder(const QStringList &paths) const;

    VeskHttpStub m_stub;
    mutable QMutex m_mutex;
    VeskHttpStub::Answer m_plusAnswer;
    int m_orangeMaxLength = 0;
    QString m_inboxGuid;
    QHash<int, VeskHttpStub::Answer> m_orangeAnswers;
    QString m_eraLogin;
    QString m_eraPassword;
    int m_eraCode = 0;
    bool m_eraScripted = false;
    VeskHttpStub::Answer m_eraAnswer;
};
