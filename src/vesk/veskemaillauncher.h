#pragma once

#include "vesk_protocol_plugin_export.h"

#include "veskcallout.h"

#include <QList>
#include <QNetworkCookie>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;
class VeskAccountConnection;
class VeskProtocolPlugin;

// Opens an account's mailbox on the network's web-mail service: logs in over HTTP for the
// session cookie "ssid", then opens the desktop's browser on the mailbox or hands the link
// and the cookie to the client's own mail view ("open_mail_sig"). One request at a time.
// It is also the handler of the anti-spam robot's "boorgard://" links and the receiver of
// the plug-in's resend timer.
class VESK_PROTOCOL_PLUGIN_EXPORT VeskEmailLauncher : public QObject
{
    Q_OBJECT

public:
    VeskEmailLauncher();
    ~VeskEmailLauncher() override;

    // target: empty for the mailbox, "mailto:" and an address for a new message (own view
    // only), "_logout_" to end the service's login, anything else appended to the link.
    void launch(VeskAccountConnection *account, const QString &target);
    bool isBusy() const { return busy; }

    VeskProtocolPlugin *plugin = nullptr;

public slots:
    void boorgardAction(const QUrl &url);
    // Writes again every stanza the server has not acknowledged for 5 s, and sets the
    // plug-in's resend timer for the next one that comes due.
    void checkUndeliveredMessages();

private slots:
    void requestFinished(QNetworkReply *reply);
    void logoutFinished(QNetworkReply *reply);

private:
    // Ends a request: not busy, its network manager freed.
    void finishRequest(QNetworkReply *reply);
    void showError();
    // Opens a web link in the desktop's browser; other schemes are not opened.
    static void openLink(const QString &link);

    QPointer<QNetworkAccessManager> network;
    QList<QNetworkCookie> cookies;
    bool busy = false;
    QString mailTarget;
    QString baseUrl;
    QString loginPath;
    QString composeTemplate;
    bool useBrowser = true;
    VeskAccountConnection *account = nullptr;
    VeskLifeWatch accountWatch;
};
