#pragma once

#include "veskcallout.h"

#include <QObject>

class QNetworkAccessManager;
class QNetworkReply;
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
    void replyFinished(QNetworkReply *reply);

    QNetworkAccessManager *m_network;
    VeskAccountConnection *m_connection;
    VeskLifeWatch m_watch;
    VeskGaduProtocolNew *m_protocol;
};
