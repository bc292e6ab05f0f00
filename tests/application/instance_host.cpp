// One start of the client as far as the single instance goes: the first start prints
// "ready <socket> power on|off" and then "message <size> <text>" for every message; a later
// start sends "-message <text>" (or "-bytes <count>" letters) and ends 0 when the instance
// acknowledged it, else 1.
#include "veskapplication.h"
#include "veskpowermonitor.h"

#include <QWidget>

#include <cstdio>

int main(int argc, char *argv[])
{
    VeskApplication app(argc, argv);
    const QStringList arguments = VeskApplication::arguments();
    QString text = arguments.value(arguments.indexOf(QStringLiteral("-message")) + 1);
    if (arguments.contains(QStringLiteral("-bytes")))
        text = QString(arguments.value(arguments.indexOf(QStringLiteral("-bytes")) + 1).toInt(), QLatin1Char('a'));
    if (!arguments.contains(QStringLiteral("-message")) && !arguments.contains(QStringLiteral("-bytes")))
        text.clear();
    if (app.isRunning())
        return app.sendMessage(text, 5000) ? 0 : 1;

    QWidget window;
    app.setMainWindow(&window);
    app.holdMessages(false);
    QObject::connect(&app, &VeskSingleApplication::messageReceived, [](const QString &message) {
        printf("message %d %s\n", int(message.size()), message.left(40).toUtf8().constData());
        fflush(stdout);
    });
    printf("ready %s power %s\n", qPrintable(app.serverPath()), app.powerMonitor()->isActive() ? "on" : "off");
    fflush(stdout);
    return app.exec();
}
