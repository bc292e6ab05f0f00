// The main program. A second start on the same data root hands its command line to the
// running instance and ends; the first runs the client and, when asked to, starts itself
// again in its own place.
#include "veskapplication.h"
#include "veskcrashhandler.h"
#include "veskformat.h"
#include "veskupdatequery.h"

#include <QFileInfo>

namespace {
// The program's own folder, known before any application object exists.
QString programFolder()
{
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).absolutePath();
}
} // namespace

int main(int argc, char *argv[])
{
    if (vesk_isUpdateQuery(argc, argv))
        return vesk_runUpdateQuery(argc, argv);
    VeskCrashHandler::install(QStringLiteral("vesk7"), versionString(),
                              programFolder() + QStringLiteral("/fault_courier"));
    return VeskApplication::runProgram(argc, argv);
}
