// A program on the application library that quits once with a restart: every start prints
// "start <arguments>"; the first (while the file named by $VESK_RESTART_MARKER does not
// exist) makes that file and quits at once, the restarted one prints "ready" and then
// "message <text>" for every message of a later start.
#include "veskapplication.h"

#include <QFile>
#include <QTimer>
#include <QWidget>

#include <cstdio>

int main(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    printf("start %s\n", qPrintable(arguments.join(QLatin1Char(' '))));
    fflush(stdout);
    return VeskApplication::runProgram(argc, argv, [](VeskApplication &app) {
        // Deleted by the shutdown, as the client's main window is.
        app.setMainWindow(new QWidget);
        QFile marker(QString::fromLocal8Bit(qgetenv("VESK_RESTART_MARKER")));
        if (!marker.exists()) {
            if (!marker.open(QIODevice::WriteOnly))
                return false;
            // No GUI plug-in ever exists here: the shutdown keeps the restart wish.
            QTimer::singleShot(0, &app, &QCoreApplication::quit);
            return true;
        }
        QObject::connect(&app, &VeskSingleApplication::messageReceived, [](const QString &message) {
            printf("message %s\n", message.toUtf8().constData());
            fflush(stdout);
        });
        app.holdMessages(false);
        puts("ready");
        fflush(stdout);
        return true;
    });
}
