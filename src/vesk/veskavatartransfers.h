#pragma once

#include "vesk_protocol_plugin_export.h"

#include "veskavatarsession.h"
#include "veskbuddycontact.h"
#include "veskcallout.h"

#include <QList>
#include <QObject>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;
class QTimer;
class VeskAccountConnection;
class VeskProtocolPlugin;

// The home network keeps users' pictures on an HTTP service beside the IM server. Each
// transfer is an object of its own, on its own network manager, that deletes itself after
// its last reply; the service's links come from the account's server configuration, and
// without them a transfer ends at once, sending nothing.

// Fetches a contact's picture (or the account's own) into the avatar cache. Requests of
// downloads scheduled together are spaced 2 s apart, and answers 500, 400 and 403 are asked
// again up to three times.
class VESK_PROTOCOL_PLUGIN_EXPORT VeskAvatarDownload : public QObject
{
    Q_OBJECT

public:
    VeskAvatarDownload();
    ~VeskAvatarDownload() override;

    // The plug-in's getAvatar enters the object in its table under the digest first.
    void startForContact(const VeskBuddyContact &contact, const QString &type, const QString &digest);
    void startForAccount(VeskAccountConnection *account, const QString &type);
    // Another contact that waits for the same picture.
    void addContact(const VeskBuddyContact &contact);
    // A contact that now waits for another picture; a contact's download that nobody waits
    // for any more ends. True when the contact was waiting here.
    bool dropContact(const VeskBuddyContact &contact);
    bool waitsFor(const VeskBuddyContact &contact) const;
    VeskAccountConnection *accountConnection() const { return account; }

    // The timer of the next request; inactive while a request is out.
    QTimer *requestTimer() const { return timer; }
    int requestsSent() const { return requests; }
    // Downloads scheduled and not ended, in the whole process.
    static int activeDownloads();

public slots:
    void requestAvatar();
    void requestFinished(QNetworkReply *reply);

private:
    void start(VeskAccountConnection *connection, const QString &type, const QString &login);
    bool checkConfiguration();
    void schedule(int msec);
    void store(const QByteArray &body);
    // Ends the download once: it leaves the count and the plug-in's table.
    void end();
    void leave();

    QList<VeskBuddyContact> contacts;
    VeskAccountConnection *account = nullptr;
    VeskProtocolPlugin *plugin = nullptr;
    VeskLifeWatch pluginWatch;
    VeskLifeWatch accountWatch;
    QString expectedDigest;
    QNetworkAccessManager *network = nullptr;
    QString url;
    quint16 retries = 0;
    int queuePosition = 0;
    QTimer *timer = nullptr;
    int requests = 0;
    bool counted = false;
    bool ended = false;
};

// Uploads a picture file as the account's avatar: a login for the session cookie "ssid",
// then the file as a form upload. A login the service refuses once ("errno" 401) is tried
// again with a fresh login; the outcome comes as "account_avatar_set" or
// "account_avatar_set_error".
class VESK_PROTOCOL_PLUGIN_EXPORT VeskAvatarPut : public VeskAvatarSession
{
    Q_OBJECT

public:
    VeskAvatarPut(VeskAccountConnection *account, const QString &type, const QString &path);
    ~VeskAvatarPut() override;

    // The body of the upload for the picture's bytes.
    static QByteArray formBody(const QByteArray &picture);

private:
    VeskAvatarPut(VeskAccountConnection *account, const QString &type, const QString &path, int attempt);
    void start();
    QString requestPath() const override;
    void send(QNetworkRequest &request) override;
    void answered(QNetworkReply *reply) override;

    QString path;
    QByteArray picture;
    int attempt = 0;
};

// Deletes the account's avatar on the service: a login for the session cookie, then the
// removal link; the outcome comes as "account_avatar_removed" or "account_avatar_set_error".
class VESK_PROTOCOL_PLUGIN_EXPORT VeskAvatarRemove : public VeskAvatarSession
{
    Q_OBJECT

public:
    VeskAvatarRemove(VeskAccountConnection *account, const QString &type);
    ~VeskAvatarRemove() override;

private:
    QString requestPath() const override;
    void send(QNetworkRequest &request) override;
    void answered(QNetworkReply *reply) override;
};
