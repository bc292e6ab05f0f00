#pragma once

#include "vesk_protocol_plugin_export.h"

#include "veskcallout.h"

#include <QObject>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;
class VeskAccountConnection;
class VeskProtocolPlugin;

// What the upload and the removal share: a login to the picture service for the session
// cookie "ssid", then the transfer's own request with that cookie. The object deletes itself
// after its last reply; errors come as "account_avatar_set_error".
class VESK_PROTOCOL_PLUGIN_EXPORT VeskAvatarSession : public QObject
{
    Q_OBJECT

public:
    ~VeskAvatarSession() override;

protected:
    VeskAvatarSession(VeskAccountConnection *account, const QString &type);

    // Whether the account and its plug-in are there and the server names the service's
    // base, login and token links and the transfer's own link under key.
    bool isConfigured(const QString &key) const;
    // Logs in at base + loginPath, unless that link may not carry the password.
    void login(const QString &base, const QString &loginPath);
    // The link with the account's token and the picture's type filled in.
    QString filledLink(QString link) const;
    void fail(const QString &text);

    // The path of the transfer's own request, below the base, once the session is open.
    virtual QString requestPath() const = 0;
    // Sends that request; it carries the session's cookies already.
    virtual void send(QNetworkRequest &request) = 0;
    // The service's answer to it, from a live account; the object is deleted after.
    virtual void answered(QNetworkReply *reply) = 0;

    VeskAccountConnection *account = nullptr;
    VeskLifeWatch accountWatch;
    VeskProtocolPlugin *protocol = nullptr;
    VeskLifeWatch protocolWatch;
    QString type;
    QNetworkAccessManager *network = nullptr;

private slots:
    void requestFinished(QNetworkReply *reply);

private:
    QString ssid;
    QString baseUrl;
};
