#pragma once

#include "veskhttpstub.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <functional>

// The Gadu-Gadu network's HTTP interface as the OAuth client meets it, written from
// RFC 5849 (HMAC-SHA1) and the service's documented steps, with its own signing: the
// request and access tokens check the signatures, "/authorize" is served over TLS with
// the kit's "localhost" certificate and checks number and password, and API paths answer
// with the XML a test sets once the request carries a valid access token (GET unsigned).
// The stubs answer from a thread of their own; everything here is locked.
class VeskGaduApi
{
public:
    struct Call
    {
        QByteArray method;
        QString path;
        QByteArray body;
        // The Authorization header's pairs, decoded; empty when there was none.
        QHash<QString, QString> oauth;
        bool signatureValid = false;
        // When it arrived, in milliseconds of a steady clock.
        qint64 at = 0;
    };

    VeskGaduApi();

    bool listen();
    // Scheme, host and port: the values of "gadu_api_url" and "gadu_login_url".
    QString apiUrl() const;
    QString loginUrl() const;

    void addAccount(quint32 uin, const QString &password);
    // The "oauth_token_expires_in" text of access tokens.
    void setExpiresIn(const QString &text);
    // An API path and the XML it answers.
    void serve(const QString &path, const QByteArray &xml);
    // The next request on a path gets this answer instead, whatever it carries.
    void failNext(const QString &path, const VeskHttpStub::Answer &answer);

    // Runs in the stubs' thread as each request arrives, before it is answered.
    void setArrivalHook(const std::function<void(const QString &path)> &hook);

    // The network's directory web page ("/ngg/" on the API's host): one link per entry, each
    // an element with the id "link<i>" (from 0) for a test to click.
    void setDirectoryLinks(const QStringList &links);

    QList<Call> calls() const;
    QList<Call> calls(const QString &path) const;
    // The authorization forms received, their pairs decoded.
    QList<QHash<QString, QString>> forms() const;
    // Access tokens given out.
    int accessTokens() const;

    // RFC 5849 signature of a request, from the decoded pairs and the secrets.
    static QByteArray signature(const QByteArray &method, const QString &address, const QHash<QString, QString> &oauth,
                                const QString &consumerSecret, const QString &tokenSecret);

    VeskHttpStub api;
    VeskHttpStub login;

private:
    VeskHttpStub::Answer answer(const VeskHttpStub::Request &request, const QString &path);
    bool takeFailure(const QString &path, VeskHttpStub::Answer *answer);
    Call record(const VeskHttpStub::Request &request, const QString &tokenSecret);

    mutable QMutex m_mutex;
    QHash<quint32, QString> m_passwords;
    QString m_expiresIn = QStringLiteral("3600");
    QHash<QString, QByteArray> m_served;
    QHash<QString, QList<VeskHttpStub::Answer>> m_failures;
    // Request token to (secret, number, authorized); access token to secret.
    struct RequestToken
    {
        QString secret;
        QString uin;
        bool authorized = false;
    };
    QHash<QString, RequestToken> m_requestTokens;
    QHash<QString, QString> m_accessTokens;
    QList<Call> m_calls;
    QList<QHash<QString, QString>> m_forms;
    int m_issued = 0;
    std::function<void(const QString &path)> m_arrivalHook;
    QStringList m_directoryLinks;
};
