#pragma once

#include <QHostAddress>

#include <atomic>

// Native TCP sockets for the NAT discovery and the hole punching, which bind several
// sockets to one local port and connect them from a thread of their own: non-blocking,
// with address reuse, waiting in short slices so that a stop request is heard.
namespace VeskNativeTcp {

// A new socket bound to the address (null: any) and port; -1 on failure, logged "bind".
// Ports are shared (SO_REUSEPORT as well as SO_REUSEADDR): a connection that was just
// closed keeps its port until the other end closes too.
int openBound(const QHostAddress &address, quint16 port);
// The same, listening for one connection at a time.
int listenBound(const QHostAddress &address, quint16 port);
// Connects and waits at most timeoutMsec; 0 when connected, else the error (ECANCELED when
// stopping was set). The socket stays open either way.
int connectWithin(int fd, const QHostAddress &address, quint16 port, int timeoutMsec,
                  const std::atomic<bool> &stopping);
// Starts a connect on fd (-1: none) and waits timeoutMsec for it, or for the listener (-1:
// none) to take a connection from exactly that address and port; connections from anyone
// else are closed. A refused connect leaves the listener waiting out the time. Returns the
// connected descriptor (fd itself or an accepted one), -1 when none; fd stays open either way.
int connectOrAccept(int fd, int listener, const QHostAddress &address, quint16 port, int timeoutMsec,
                    const std::atomic<bool> &stopping);
QHostAddress localAddress(int fd);
void close(int fd);

} // namespace VeskNativeTcp
