#pragma once

// Loopback ports for tests: one to connect to and be refused, one for a listener started later.
#include <QHostAddress>
#include <QTcpServer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// A loopback port that nothing listens on: connecting to it is refused. It stays taken
// (bound, never listening) until the process ends, so that no listener of a test running
// beside can get it meanwhile, as it can a port merely found free. 0 when none is left.
inline quint16 vesk_refusingPort()
{
    const int descriptor = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (descriptor < 0)
        return 0;
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(descriptor, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::getsockname(descriptor, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        ::close(descriptor);
        return 0;
    }
    // The descriptor stays open on purpose.
    return ntohs(address.sin_port);
}

// A loopback port free now, for a listener the test starts later; 0 when none is.
inline quint16 vesk_freePort()
{
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost))
        return 0;
    return server.serverPort();
}
