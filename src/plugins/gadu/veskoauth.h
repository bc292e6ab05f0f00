#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;
class QTimer;
class VeskGaduProtocolHandler;

// One request to the network's HTTP interface, waiting in the OAuth client's queue.
struct VeskOAuthRequest
{
    // 0 GET unsigned, 1 POST, 2 PUT, 3 POST signed as PUT (a form carrying "_method").
    enum Method { Get = 0, Post = 1, Put = 2, PostAsPut = 3 };

    QString path; // begins with "/", appended to the API address
    int method = Get;
    QByteArray body;
    QString contentType;
};

// An account's OAuth 1.0 client (HMAC-SHA1): a three-step handshake with the account's
// number and password as consumer key and secret, then the queued requests one at a time;
// every successful reply goes to the receiver as XML. Owned by the account session.
class VeskOAuth : public QObject
{
    Q_OBJECT

public:
    enum State { NoToken = 0, RequestTokenAsked = 1, AuthorizationSent = 2, AccessTokenAsked = 3, Authorized = 4 };

    VeskOAuth(const QString &consumerKey, const QString &consumerSecret, VeskGaduProtocolHandler *receiver);
    ~VeskOAuth() override;

    void sendRequest(const QString &path, int method, const QByteArray &body, const QString &contentType);

    // Null: replies go nowhere (the session is ending).
    void setReceiver(VeskGaduProtocolHandler *receiver) { m_receiver = receiver; }
    int state() const { return m_state; }
    int clockOffset() const { return m_clockOffset; }
    int queueSize() const { return m_queue.size(); }

    // RFC 3986 percent-encoding of the UTF-8 bytes: only A-Z, a-z, 0-9, "-", ".", "_", "~" stay.
    static QByteArray percentEncoded(const QString &text);
    static QByteArray hmacSha1(const QByteArray &key, const QByteArray &message);

protected slots:
    void requestFinished(QNetworkReply *reply);
    void tokenExpired();

private:
    void processQueue();
    void requestToken();
    void authorizeToken();
    void accessToken();
    // Any step of the handshake that fails starts it again with the next request.
    void handshakeFailed();
    QNetworkRequest makeRequest(const QString &address, const QString &contentType) const;
    QByteArray authorizationHeader(const QString &method, const QString &address) const;
    QByteArray signatureFor(const QString &method, const QString &address, const QByteArray &parameters) const;
    QString timestamp() const;
    static QString randomHexNonce();

    QNetworkAccessManager *m_network;
    QString m_consumerKey;
    QString m_consumerSecret;
    QString m_token;
    QString m_tokenSecret;
    VeskGaduProtocolHandler *m_receiver;
    int m_state = NoToken;
    int m_clockOffset = 0;
    QList<VeskOAuthRequest> m_queue;
    // The reply of the request at the head of the queue, while it is on its way.
    QNetworkReply *m_inFlight = nullptr;
    // The reply of the handshake step on its way.
    QNetworkReply *m_handshakeReply = nullptr;
    QTimer *m_expiry;
};
