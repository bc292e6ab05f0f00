#pragma once

#include <QByteArray>
#include <QSize>

#include <sys/types.h>

// A private X server (Xvfb) on the first free display, for tests of what only a real window
// system answers. It has no window manager: a test sets the properties one would. The
// server ends with the object.
class VeskXServer
{
public:
    explicit VeskXServer(const QSize &screen = QSize(1024, 768));
    ~VeskXServer();

    VeskXServer(const VeskXServer &) = delete;
    VeskXServer &operator=(const VeskXServer &) = delete;

    bool isRunning() const { return !m_display.isEmpty(); }
    // ":<number>", for $DISPLAY; empty when the server could not start.
    QByteArray display() const { return m_display; }

private:
    pid_t m_pid = -1;
    QByteArray m_display;
};
