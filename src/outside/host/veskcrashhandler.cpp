/*
 * Installs one handler for fatal signals. On the first crash it writes a small text dump to the
 * temporary directory, holding the signal, program and version, time and backtrace. It then starts
 * an uploader process with the dump's name and lets the default action end the process. install
 * builds every string beforehand into fixed static buffers, because the handler only copies bytes
 * and makes raw system calls. It fills the buffers before it installs the handler.
 */
#include "veskcrashhandler.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <csignal>
#include <cstring>
#include <ctime>

#include <execinfo.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int pathSize = 4096;
constexpr int maxFrames = 128;
const int fatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGSYS, SIGTRAP};

// Everything the handler reads, written once at install.
char g_dumpPath[pathSize];
char g_dumpName[256];
char g_uploader[pathSize];
char g_header[1024];
size_t g_headerSize = 0;
volatile sig_atomic_t g_crashing = 0;
// This is the alternate stack the handler runs on, 64 KiB.
alignas(16) char g_altStack[64 * 1024];

bool copyInto(char *target, size_t size, const QByteArray &text)
{
    // The text must fit with its terminator: a 4096-byte buffer takes at most 4095 bytes. Empty
    // text or text holding a NUL is rejected.
    if (text.isEmpty() || size_t(text.size()) >= size || text.contains('\0'))
        return false;
    // The copy includes the terminator that QByteArray keeps after its data.
    std::memcpy(target, text.constData(), size_t(text.size()) + 1);
    return true;
}

void writeAll(int fd, const char *data, size_t size)
{
    while (size > 0) {
        const ssize_t done = ::write(fd, data, size);
        if (done < 0 && errno == EINTR)
            continue;
        // Partial writes advance the position; an error or a zero-byte write gives up.
        if (done <= 0)
            return;
        data += done;
        size -= size_t(done);
    }
}

void writeText(int fd, const char *text)
{
    writeAll(fd, text, std::strlen(text));
}

void writeNumber(int fd, unsigned long long value)
{
    char digits[24];
    int at = sizeof digits;
    do {
        // Digits fill from the right: 407 puts 7, 0 and 4 at indexes 23, 22 and 21. Zero still
        // writes "0", and 24 places hold the 20 digits of the largest value.
        digits[--at] = char('0' + value % 10);
        value /= 10;
    } while (value > 0);
    writeAll(fd, digits + at, sizeof digits - size_t(at));
}

void writeDump(int signal)
{
    // O_EXCL and O_NOFOLLOW make this fail, with no dump and no upload, if anything already exists
    // at the path, links included.
    const int fd = ::open(g_dumpPath, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    writeText(fd, "signal: ");
    writeNumber(fd, unsigned(signal));
    writeText(fd, "\n");
    // The header has no terminator in its buffer, so it is written by its stored length.
    writeAll(fd, g_header, g_headerSize);
    struct timespec now;
    if (::clock_gettime(CLOCK_REALTIME, &now) == 0) {
        writeText(fd, "time: ");
        writeNumber(fd, (unsigned long long)now.tv_sec);
        writeText(fd, "\n");
    }
    writeText(fd, "backtrace:\n");
    void *frames[maxFrames];
    const int count = ::backtrace(frames, maxFrames);
    ::backtrace_symbols_fd(frames, count, fd);
    ::close(fd);

    // _Fork, unlike fork, runs no fork handlers and is safe in a signal handler.
    const pid_t child = ::_Fork();
    if (child == 0) {
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        // The uploader gets the dump's name, not its path.
        char *const argv[] = {g_uploader, g_dumpName, nullptr};
        ::execv(g_uploader, argv);
        ::_exit(127);
    }
}

void onFatalSignal(int signal, siginfo_t *, void *)
{
    // Only the first fatal signal writes a dump; a later one, such as a crash inside writeDump,
    // goes straight to the default action.
    if (!g_crashing) {
        g_crashing = 1;
        writeDump(signal);
    }
    // Blocked until the handler returns, then the default action ends the process.
    struct sigaction fallback;
    std::memset(&fallback, 0, sizeof fallback);
    fallback.sa_handler = SIG_DFL;
    ::sigaction(signal, &fallback, nullptr);
    ::raise(signal);
}

} // namespace

bool VeskCrashHandler::install(const QString &program, const QString &version, const QString &uploader)
{
    char name[sizeof g_dumpName];
    // Example: program "app", process 4321 and random 0x1f give "app-4321-0000001f", and the path
    // becomes the temporary directory plus "/app-4321-0000001f.dmp".
    const QByteArray dumpName = QStringLiteral("%1-%2-%3")
                                    .arg(program)
                                    .arg(::getpid())
                                    .arg(QRandomGenerator::system()->generate(), 8, 16, QLatin1Char('0'))
                                    .toUtf8();
    const QByteArray path = QFile::encodeName(QDir::tempPath() + QLatin1Char('/')) + dumpName + ".dmp";
    const QByteArray header = "program: " + program.toUtf8() + "\nversion: " + version.toUtf8() + '\n';
    char dumpPath[sizeof g_dumpPath];
    char uploaderPath[sizeof g_uploader];
    // Everything is checked in locals first, so a failure leaves the globals untouched and
    // installs no handler.
    if (!copyInto(name, sizeof name, dumpName) || !copyInto(dumpPath, sizeof dumpPath, path)
        || !copyInto(uploaderPath, sizeof uploaderPath, QFile::encodeName(uploader))
        || size_t(header.size()) > sizeof g_header)
        return false;

    // The first backtrace() loads what it needs; the handler must not be the first.
    void *frames[4];
    ::backtrace(frames, 4);

    // The buffers are filled only after every check has passed and before any handler can read
    // them.
    std::memcpy(g_dumpName, name, sizeof name);
    std::memcpy(g_dumpPath, dumpPath, sizeof dumpPath);
    std::memcpy(g_uploader, uploaderPath, sizeof uploaderPath);
    std::memcpy(g_header, header.constData(), size_t(header.size()));
    g_headerSize = size_t(header.size());

    // A stack overflow leaves no stack for the handler.
    stack_t stack;
    stack.ss_sp = g_altStack;
    stack.ss_size = sizeof g_altStack;
    stack.ss_flags = 0;
    ::sigaltstack(&stack, nullptr);

    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_sigaction = onFatalSignal;
    // SA_ONSTACK puts the handler on the stack set above.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (const int signal : fatalSignals) {
        // The signals installed before a failing one keep the handler.
        if (::sigaction(signal, &action, nullptr) != 0)
            return false;
    }
    return true;
}

QString VeskCrashHandler::dumpName()
{
    // Before a successful install the buffer is zero-filled, so this returns an empty string.
    return QString::fromUtf8(g_dumpName);
}

QString VeskCrashHandler::dumpPath()
{
    return QFile::decodeName(g_dumpPath);
}
