/*
 * Provides POSIX IPv4 stream sockets that several connections can bind to one local port: each
 * socket is non-blocking, close-on-exec and marked for address and port reuse. Connect waits poll
 * in slices of at most 100 ms, so that a caller's stop flag is seen between slices.
 * connectOrAccept races an outgoing connect against a listener that takes a connection only from
 * the same peer address and port.
 */
#include "veskp2pnativetcp.h"

#include <QDeadlineTimer>

#include <cerrno>
#include <cstring>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace VeskNativeTcp {

int openBound(const QHostAddress &address, quint16 port)
{
    // Non-blocking, so connect returns EINPROGRESS instead of blocking, and both waits below
    // depend on that.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        qWarning("bind: %s", strerror(errno));
        return -1;
    }
    // Both options have to be set before bind for a second socket to take a port that another one
    // still holds.
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on);
    sockaddr_in local = {};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    // A null address binds every interface; the value is turned from host into network order.
    local.sin_addr.s_addr = htonl(address.isNull() ? INADDR_ANY : address.toIPv4Address());
    if (::bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0) {
        qWarning("bind: %s", strerror(errno));
        ::close(fd);
        return -1;
    }
    return fd;
}

int listenBound(const QHostAddress &address, quint16 port)
{
    const int fd = openBound(address, port);
    // A backlog of one, since a single peer connection is expected.
    if (fd >= 0 && ::listen(fd, 1) != 0) {
        qWarning("bind: %s", strerror(errno));
        ::close(fd);
        return -1;
    }
    return fd;
}

namespace {

sockaddr_in ipv4(const QHostAddress &address, quint16 port)
{
    sockaddr_in out = {};
    out.sin_family = AF_INET;
    out.sin_port = htons(port);
    out.sin_addr.s_addr = htonl(address.toIPv4Address());
    return out;
}

} // namespace

int connectWithin(int fd, const QHostAddress &address, quint16 port, int timeoutMsec, const std::atomic<bool> &stopping)
{
    sockaddr_in peer = ipv4(address, port);
    // An immediate success gives 0, and an error other than EINPROGRESS comes back at once.
    if (::connect(fd, reinterpret_cast<sockaddr *>(&peer), sizeof peer) == 0)
        return 0;
    if (errno != EINPROGRESS)
        return errno;
    QDeadlineTimer deadline(timeoutMsec);
    while (!stopping && !deadline.hasExpired()) {
        pollfd waiting = {fd, POLLOUT, 0};
        // Writability marks the end of the connect either way; SO_ERROR then gives 0 or the reason
        // it failed.
        if (::poll(&waiting, 1, int(qMin<qint64>(100, deadline.remainingTime()))) > 0) {
            int error = 0;
            socklen_t length = sizeof error;
            ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
            return error;
        }
    }
    // With 10000 ms and no reply this is about 100 polls before ETIMEDOUT.
    return stopping ? ECANCELED : ETIMEDOUT;
}

int connectOrAccept(int fd, int listener, const QHostAddress &address, quint16 port, int timeoutMsec,
                    const std::atomic<bool> &stopping)
{
    sockaddr_in peer = ipv4(address, port);
    bool connecting = false;
    if (fd >= 0) {
        if (::connect(fd, reinterpret_cast<sockaddr *>(&peer), sizeof peer) == 0)
            return fd;
        // A connect that fails at once is never polled, but the listener keeps waiting out the
        // full time.
        connecting = errno == EINPROGRESS;
    }
    QDeadlineTimer deadline(timeoutMsec);
    while (!stopping && !deadline.hasExpired()) {
        pollfd waiting[2];
        nfds_t count = 0;
        if (connecting)
            waiting[count++] = {fd, POLLOUT, 0};
        if (listener >= 0)
            waiting[count++] = {listener, POLLIN, 0};
        // With nothing to wait for this only paces the tries.
        if (::poll(waiting, count, int(qMin<qint64>(100, deadline.remainingTime()))) <= 0)
            continue;
        for (nfds_t i = 0; i < count; ++i) {
            if (!waiting[i].revents)
                continue;
            if (waiting[i].fd == fd) {
                int error = 0;
                socklen_t length = sizeof error;
                ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
                if (error == 0)
                    return fd;
                // A connect that fails later is dropped from the poll set while the listener goes
                // on.
                connecting = false;
                continue;
            }
            sockaddr_in from = {};
            socklen_t length = sizeof from;
            const int accepted =
                ::accept4(listener, reinterpret_cast<sockaddr *>(&from), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (accepted < 0)
                continue;
            // Both sides are in network order, so they are compared without conversion.
            if (from.sin_addr.s_addr == peer.sin_addr.s_addr && from.sin_port == peer.sin_port)
                return accepted;
            ::close(accepted);
        }
    }
    return -1;
}

QHostAddress localAddress(int fd)
{
    sockaddr_in bound = {};
    socklen_t length = sizeof bound;
    // An unbound or invalid descriptor gives a null address.
    if (::getsockname(fd, reinterpret_cast<sockaddr *>(&bound), &length) != 0)
        return QHostAddress();
    return QHostAddress(ntohl(bound.sin_addr.s_addr));
}

void close(int fd)
{
    if (fd >= 0)
        ::close(fd);
}

} // namespace VeskNativeTcp
