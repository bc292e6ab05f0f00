/*
 * Starts a program under test in a data root of its own, with the same environment as
 * VeskProgramRun builds: the root as home, XDG folders and APPDATA, no reachable system bus, and
 * extra variables applied last. The destructor kills a program still running and waits up to 10
 * seconds.
 */
#include "veskprogramstart.h"

VeskProgramStart::VeskProgramStart(const QString &program, const QString &root, const QProcessEnvironment &extra,
                                   const QStringList &arguments)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name :
         {"APPDATA", "HOME", "XDG_RUNTIME_DIR", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        environment.insert(QString::fromLatin1(name), root);
    environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/bus"));
    // Applied after the root settings, so extra can override them.
    for (const QString &key : extra.keys())
        environment.insert(key, extra.value(key));
    setProcessEnvironment(environment);
    setWorkingDirectory(root);
    start(program, arguments);
}

VeskProgramStart::~VeskProgramStart()
{
    if (state() != NotRunning) {
        kill();
        waitForFinished(10000);
    }
}
