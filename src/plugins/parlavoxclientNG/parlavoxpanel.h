#pragma once

#include "veskgui.h"
#include "veskguieventsreceiver.h"

#include <QList>
#include <QObject>
#include <QSslError>
#include <QString>

class Parlavox;
class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

// One request to the service's account panel, carrying the plug-in's telephony
// credentials. It emits getResults once for a reply of status 200, or failed with the
// user's words for why the panel could not be reached (no connection, a refused
// certificate, another status, an unreadable answer, the time-out, no valid address), and
// deletes itself later after any outcome.
class ParlavoxHTTPSRequester : public QObject
{
    Q_OBJECT

public:
    explicit ParlavoxHTTPSRequester(Parlavox *plugin);
    ~ParlavoxHTTPSRequester() override;

    void setRequest(int kind, const QString &email);
    void request();

signals:
    void getResults(const QString &reply);
    void failed(const QString &reason);

private slots:
    void requestFinished(QNetworkReply *reply);
    void requestSslErrors(QNetworkReply *reply, const QList<QSslError> &errors);

private:
    // Ends the request with an answer or with why there is none.
    void finish(bool answered, const QString &text);
    QString failure(QNetworkReply *reply) const;

    Parlavox *m_plugin;
    QNetworkAccessManager *m_manager = nullptr;
    QTimer *m_timeout = nullptr;
    QString m_email;
    int m_kind = 0;
    bool m_released = false;
    bool m_timedOut = false;
};

// Tells the user why a request the user made could not reach the panel.
void parlavoxTellUnreachable(const QString &reason);

// The balance in the call window: asked at once, once more a minute later and whenever
// the plug-in asks.
class AccountChecker : public QObject
{
    Q_OBJECT

public:
    explicit AccountChecker(Parlavox *plugin);

public slots:
    void make_request();
    void getResults(const QString &reply);

private:
    Parlavox *m_plugin;
};

// The service's terms: shown while the account is not activated; accepting them
// activates it.
class ParlavoxTos : public QObject, public VeskGuiEventsReceiver
{
    Q_OBJECT

public:
    explicit ParlavoxTos(Parlavox *plugin);
    ~ParlavoxTos() override;

    void show();
    bool isOpen();
    void guiValueChanged(QString guiName, QString widget, VeskArg value) override;
    void guiClosed(QString guiName) override;

    QString email;
    VeskGui window;
    QString termsText;

public slots:
    void getResults(const QString &reply);

private:
    void closeWindow();

    Parlavox *m_plugin;
};
