#pragma once

#include "vesksocket.h"

#include <QObject>
#include <QSslSocket>

// Owns the Qt socket and turns its signals into the owner's callbacks. While a callback
// runs, the owner may be deleted: the owner then detaches itself and this object goes
// away once control is back in the event loop, never inside the Qt socket's own signal.
class VeskSocketPrivate : public QObject
{
    Q_OBJECT

public:
    explicit VeskSocketPrivate(VeskSocket *q);

    // Calls the owner's callback unless the owner is gone; true when it still exists.
    template<typename Callback> bool dispatch(Callback callback);
    void detach();
    void dropConnection();
    void verifyPeer(const QList<QSslError> &errors);
    bool isTrusted(const QList<QSslError> &errors) const;

    VeskSocket *q;
    QSslSocket *socket;
    // Kept after the connection ends, when Qt forgets it: the certificate question asks then.
    QString hostName;
    int callbackDepth = 0;
};
