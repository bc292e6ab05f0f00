// Installs the crash handler and crashes on purpose:
//   crash_probe <uploader> segv|abort       crashes with that signal
//   crash_probe <uploader> plant <target>   first plants a link to target where the dump goes
// Prints the dump's name before it crashes.
#include "veskcrashhandler.h"

#include <QFile>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

int main(int argc, char *argv[])
{
    if (argc < 3)
        return 2;
    // No core file from the crashes this program is for.
    const struct rlimit none = {0, 0};
    setrlimit(RLIMIT_CORE, &none);
    if (!VeskCrashHandler::install(QStringLiteral("vesk7"), QStringLiteral("7.1.20"), QFile::decodeName(argv[1])))
        return 3;
    const QByteArray name = VeskCrashHandler::dumpName().toUtf8();
    std::printf("%s\n", name.constData());
    std::fflush(stdout);
    if (std::strcmp(argv[2], "plant") == 0) {
        if (argc < 4 || symlink(argv[3], QFile::encodeName(VeskCrashHandler::dumpPath()).constData()) != 0)
            return 4;
        std::abort();
    }
    if (std::strcmp(argv[2], "abort") == 0)
        std::abort();
    // A page the program may not touch: a real fault, not one the sanitizers catch first.
    auto *page = static_cast<volatile int *>(mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    if (page == MAP_FAILED)
        return 5;
    *page = 1;
    return 0;
}
