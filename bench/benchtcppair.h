#pragma once

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>

// Two connected loopback sockets, both owned here: the ends a benchmark moves data through.
struct TcpPair
{
    TcpPair()
    {
        server.listen(QHostAddress::LocalHost);
        client = std::make_unique<QTcpSocket>();
        client->connectToHost(QHostAddress::LocalHost, server.serverPort());
        if (server.waitForNewConnection(5000))
            accepted.reset(server.nextPendingConnection());
        client->waitForConnected(5000);
        if (accepted)
            accepted->setParent(nullptr);
    }
    QTcpServer server;
    std::unique_ptr<QTcpSocket> client;
    std::unique_ptr<QTcpSocket> accepted;
};
