// The main program. A second start on the same data root hands its command line to the
// running instance and ends; the first runs the client and, when asked to, starts itself
// again in its own place.
#include "veskapplication.h"
#include "veskcrashhandler.h"
#include "veskformat.h"
#include "veskinstancemessage.h"
#include "veskupdatequery.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <unistd.h>
#include <vector>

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

    // The application object takes its own options out of argv; a new start gets them back.
    const std::vector<char *> commandLine(argv, argv + argc + 1);
    int code = 0;
    bool restart = false;
    {
        VeskApplication app(argc, argv);
        const VeskInstanceMessage message = VeskInstanceMessage::compose(app.arguments().mid(1), QDir::currentPath());
        if (app.isRunning()) {
            if (!message.error.isEmpty()) {
                fprintf(stderr, "%s\n", qPrintable(message.error));
                return 1;
            }
            if (!app.sendMessage(message.text, 5000)) {
                fputs("vesk7: the running instance did not answer\n", stderr);
                return 1;
            }
            return 0;
        }
        if (!message.error.isEmpty())
            fprintf(stderr, "%s\n", qPrintable(message.error));
        if (!app.initApp()) {
            // What the start made goes; no restart after a start that did not finish.
            app.clearApp();
            return 1;
        }
        // Our own command line is read as a second start's would be.
        if (message.error.isEmpty())
            QMetaObject::invokeMethod(&app, "showMainWindowSlot", Qt::QueuedConnection, Q_ARG(QString, message.text));
        code = app.exec();
        app.clearApp();
        restart = app.needRestart();
    }
    // The old instance is gone (socket and lock released): the new one takes its place.
    if (restart) {
        execv("/proc/self/exe", commandLine.data());
        perror("vesk7: cannot start again");
        return 1;
    }
    return code;
}
