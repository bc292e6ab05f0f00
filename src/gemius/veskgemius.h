#pragma once

#include "vesk_gemius_export.h"

#include <QAtomicInt>
#include <QList>
#include <QNetworkCookie>
#include <QObject>
#include <QString>

class QNetworkReply;

// One audience-measurement hit per object. The object sends it on construction to the
// host named by the global setting "gemius_host" ("name" or "name:port"; empty sends
// nothing), stores the cookie the service returns in the profile's "gemius.txt" and
// deletes itself. Without a loaded profile nothing is sent.
class VESK_GEMIUS_EXPORT VeskGemius : public QObject
{
    Q_OBJECT

public:
    explicit VeskGemius(QObject *parent = nullptr);
    ~VeskGemius() override;

    // Live objects: a reply slower than the next hit leaves several alive.
    static QAtomicInt gemiusInstances;

public slots:
    void replyFinished(QNetworkReply *reply);

private:
    QList<QNetworkCookie> readCookies(QString fileName);
    void writeCookie(QNetworkCookie cookie, QString fileName);

    QString m_cookieFile;
};
