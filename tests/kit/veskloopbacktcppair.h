#pragma once

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

// A connected pair of loopback TCP sockets, neither with a Qt parent. Whatever no one
// took over goes with the pair.
struct VeskLoopbackTcpPair
{
    VeskLoopbackTcpPair()
    {
        server.listen(QHostAddress::LocalHost);
        client = new QTcpSocket;
        client->connectToHost(QHostAddress::LocalHost, server.serverPort());
        if (server.waitForNewConnection(5000))
            accepted = server.nextPendingConnection();
        client->waitForConnected(5000);
        if (accepted)
            accepted->setParent(nullptr);
    }
    ~VeskLoopbackTcpPair()
    {
        delete client.data();
        delete accepted.data();
    }
    QTcpServer server;
    QPointer<QTcpSocket> client;
    QPointer<QTcpSocket> accepted;
};
