/*
 * Implements the UDP logger. An atomic process-wide pointer names the current logger; each
 * constructor sets it and every destructor clears it, even when a newer logger is current. The
 * socket is created only by openSocket. Each message then goes as one non-blocking datagram to the
 * loopback address on the configured port.
 */
#include "veskmessagelogger.h"

#include <QtGlobal>

#include <arpa/inet.h>
#include <atomic>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
std::atomic<VeskMessageLogger *> currentLogger {nullptr};
}

VeskMessageLogger::VeskMessageLogger()
    : m_socket(-1)
    , m_port(1024)
{
    currentLogger.store(this);
}

VeskMessageLogger::~VeskMessageLogger()
{
    // Qt's default handler comes back before the pointer is cleared.
    qInstallMessageHandler(nullptr);
    currentLogger.store(nullptr);
    if (m_socket >= 0)
        ::close(m_socket);
}

quint16 VeskMessageLogger::port() const
{
    return m_port;
}

void VeskMessageLogger::setPort(quint16 port)
{
    m_port = port;
}

bool VeskMessageLogger::openSocket()
{
    // Calling it again keeps the existing socket.
    if (m_socket >= 0)
        return true;
    // A plain datagram socket: messages arrive from every thread, and sendto needs no
    // event loop and no locking.
    m_socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    return m_socket >= 0;
}

bool VeskMessageLogger::hasSocket() const
{
    return m_socket >= 0;
}

void VeskMessageLogger::writeMessage(const char *message)
{
    if (m_socket < 0 || !message)
        return;
    // The destination is rebuilt on every call, which is why a port change applies to the next
    // message.
    sockaddr_in viewer {};
    viewer.sin_family = AF_INET;
    viewer.sin_port = htons(m_port);
    viewer.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::sendto(m_socket, message, std::strlen(message), MSG_DONTWAIT, reinterpret_cast<const sockaddr *>(&viewer),
             sizeof viewer);
}

VeskMessageLogger *VeskMessageLogger::current()
{
    return currentLogger.load();
}
