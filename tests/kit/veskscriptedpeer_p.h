/*
 * The QTcpServer behind VeskScriptedPeer. It holds the shared script, the TLS credentials and one
 * Connection per accepted socket, in order of acceptance.
 */
#pragma once

#include "veskscriptedpeer.h"

#include <QPointer>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpServer>
#include <QVector>

class VeskScriptedPeerPrivate : public QTcpServer
{
    Q_OBJECT

public:
    explicit VeskScriptedPeerPrivate(VeskScriptedPeer *q);

    enum StepKind { Expect, Send, StartEncryption, Close };
    struct Step
    {
        StepKind kind;
        QByteArray data;
    };
    struct Connection
    {
        QPointer<QSslSocket> socket;
        QByteArray received;
        /* Offset in received just past the last Expect match, where the next Expect starts
           searching. */
        int matchedUpTo = 0;
        int nextStep = 0;
        /* True from startEncryption until the encrypted signal, during which runScript does
           nothing. */
        bool waitingForHandshake = false;
        /* Cleared once, by the disconnected handler. */
        bool open = true;
    };

    int index(int connection) const;
    void runScript(int connection);

    VeskScriptedPeer *q;
    QVector<Step> script;
    QVector<Connection> connections;
    QSslCertificate certificate;
    QSslKey key;
    QList<QSslCertificate> chain;

protected:
    void incomingConnection(qintptr descriptor) override;
};
