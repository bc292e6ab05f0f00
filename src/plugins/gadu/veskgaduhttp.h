#pragma once

#include "veskcallout.h"
#include "vesksocket.h"

#include <QNetworkReply>
#include <QObject>

class QNetworkAccessManager;
class VeskAccountConnection;
class VeskGaduProtocolNew;

// One server look-up for an account: asks the look-up service which server to use and
// connects the account there. Deletes itself once the reply has been handled.
class VeskGaduHttp : public QObject
{
    Q_OBJECT

public:
    static constexpr int transferTimeout = 30000;
    static constexpr qint64 maxReplySize = 64 * 1024;

    VeskGaduHttp(quint32 uin, VeskAccountConnection *connection, VeskGaduProtocolNew *protocol);
    ~VeskGaduHttp() override;

    VeskAccountConnection *connection() const { return m_connection; }

private:
    // Why a failed look-up did not reach the service, as an account's connection says it.
    static VeskSocket::Error unreachableReason(QNetworkReply::NetworkError error);
    void replyFinished(QNetworkReply *reply);

    QNetworkAccessManager *m_network;
    VeskAccountConnection *m_connection;
    VeskLifeWatch m_watch;
    VeskGaduProtocolNew *m_protocol;
    // The host of the look-up service, and whether its reply was cut off for its size.
    QString m_server;
    bool m_flooded = false;
};
