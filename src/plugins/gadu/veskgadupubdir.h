#pragma once

#include "veskcallout.h"

#include <QList>
#include <QObject>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;
class VeskAccountConnection;
class VeskField;
class VeskGaduProtocolNew;

// One search of the public directory, or the look-up of one number: a plain GET whose
// reply becomes result rows; the object deletes itself when the reply has been handled.
class VeskGaduPubdir : public QObject
{
    Q_OBJECT

public:
    explicit VeskGaduPubdir(VeskGaduProtocolNew *protocol);
    ~VeskGaduPubdir() override;

    void searchUsers(VeskAccountConnection *account, const QList<VeskField> &fields, int page);
    void fetchUser(VeskAccountConnection *account, const QString &id);

    // The query of a search: "offset=" and the pairs of the fields, values percent-encoded.
    static QString searchQuery(const QList<VeskField> &fields, int page);

protected slots:
    void requestFinished(QNetworkReply *reply);

private:
    void get(VeskAccountConnection *account, const QString &address);

    QNetworkAccessManager *m_network;
    VeskGaduProtocolNew *m_protocol;
    VeskAccountConnection *m_account = nullptr;
    VeskLifeWatch m_watch;
};
