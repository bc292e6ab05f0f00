#pragma once

#include "vesk_message_logger_export.h"

#include <QtGlobal>

// Sends text messages as UDP datagrams to a log viewer on the local host. The most
// recently constructed logger is the current one; the forwarding message handler
// writes to it.
class VESK_MESSAGE_LOGGER_EXPORT VeskMessageLogger
{
public:
    VeskMessageLogger();
    // Restores Qt's default message handler and leaves no current logger.
    ~VeskMessageLogger();

    VeskMessageLogger(const VeskMessageLogger &) = delete;
    VeskMessageLogger &operator=(const VeskMessageLogger &) = delete;

    quint16 port() const;
    // Takes effect for the next message; 1024 until changed.
    void setPort(quint16 port);

    // Creates the sending socket; until then writeMessage sends nothing.
    bool openSocket();
    bool hasSocket() const;

    // One datagram with the bytes up to the terminating zero, to 127.0.0.1 on port().
    // Safe from any thread.
    void writeMessage(const char *message);

    static VeskMessageLogger *current();

private:
    int m_socket;
    quint16 m_port;
};
