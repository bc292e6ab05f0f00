#include "veskxserver.h"

#include <QFile>
#include <QStandardPaths>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

VeskXServer::VeskXServer(const QSize &screen)
{
    const QByteArray program = QFile::encodeName(QStandardPaths::findExecutable(QStringLiteral("Xvfb")));
    if (program.isEmpty()) {
        std::fprintf(stderr, "Xvfb is not installed\n");
        return;
    }
    int channel[2];
    if (pipe(channel) != 0)
        return;
    // Everything the child needs is made before the fork.
    const QByteArray fd = QByteArray::number(channel[1]);
    const QByteArray geometry = QByteArray::number(screen.width()) + 'x' + QByteArray::number(screen.height()) + "x24";
    // Without -noreset the server resets whenever its last client leaves, and a client
    // connecting meanwhile (a program starting while a test's probe just left) is refused.
    const char *argv[] = {program.constData(),  "-displayfd", fd.constData(), "-screen",  "0",
                          geometry.constData(), "-nolisten",  "tcp",          "-noreset", nullptr};
    m_pid = fork();
    if (m_pid == 0) {
        // A test killed on its time-out takes its server along.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        close(channel[0]);
        const int devNull = ::open("/dev/null", O_WRONLY);
        if (devNull >= 0)
            dup2(devNull, STDERR_FILENO);
        execv(argv[0], const_cast<char *const *>(argv));
        _exit(127);
    }
    close(channel[1]);
    if (m_pid < 0) {
        close(channel[0]);
        return;
    }
    // The server writes its display number once it listens.
    QByteArray number;
    char c;
    while (read(channel[0], &c, 1) == 1 && c != '\n')
        number.append(c);
    close(channel[0]);
    if (!number.isEmpty())
        m_display = ':' + number;
}

VeskXServer::~VeskXServer()
{
    if (m_pid <= 0)
        return;
    kill(m_pid, SIGTERM);
    waitpid(m_pid, nullptr, 0);
}
