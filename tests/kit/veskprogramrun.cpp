/*
 * Starts programs under test with their home, XDG and APPDATA folders all set to one data root,
 * writes profile files into such a root, judges a finished run from its exit and error output, and
 * inspects X windows through xwininfo.
 */
#include "veskprogramrun.h"
#include "veskconstrange.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

VeskProgramRun::VeskProgramRun(const QString &program, const QString &root, const QProcessEnvironment &extra,
                               const QStringList &arguments)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Each of these variables gets the root itself, so the per-user folders they name lie inside
    // it.
    for (const char *name :
         {"APPDATA", "HOME", "XDG_RUNTIME_DIR", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        environment.insert(QString::fromLatin1(name), root);
    // A socket path that does not exist keeps the program off the real system bus.
    environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/bus"));
    // The extra entries go in last, so they can override any value set above.
    for (const QString &key : vesk_constRange(extra.keys()))
        environment.insert(key, extra.value(key));
    setProcessEnvironment(environment);
    setWorkingDirectory(root);
    start(program, arguments);
}

VeskProgramRun::~VeskProgramRun()
{
    // A program still running is killed and given up to 10 seconds to end.
    if (state() != NotRunning) {
        kill();
        waitForFinished(10000);
    }
}

bool vesk_writeProfiles(const QString &root, const QStringList &names)
{
    const QDir profiles(root + QStringLiteral("/VeskNet/vesk_profiles"));
    for (const QString &name : names) {
        // Each profile gets its own folder under vesk_profiles; the first folder that cannot be
        // made stops the rest.
        if (!profiles.mkpath(name))
            return false;
    }
    QFile list(profiles.filePath(QStringLiteral("profiles.ini")));
    // An empty list fails here before profiles.ini is opened, as there is no first name to make
    // the default.
    return !names.isEmpty() && list.open(QIODevice::WriteOnly)
        && list.write(QByteArray("[General]\ndefault=" + names.first().toUtf8() + '\n')) > 0 && list.flush();
}

QByteArray vesk_runFailure(const QProcess &program, const QByteArray &errors)
{
    // A sanitizer's words in the errors mark a failure even when the exit code is 0.
    const bool sanitizer = errors.contains("Sanitizer") || errors.contains("runtime error");
    if (program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0 && !sanitizer)
        return QByteArray();
    const int report = errors.indexOf("ERROR: ");
    // With a report, the 3000 bytes from its "ERROR: " are kept; otherwise the last 1500 bytes of
    // the errors.
    const QByteArray told = report >= 0 ? errors.mid(report, 3000) : errors.right(1500);
    // Never empty: an empty answer means the run went well.
    return told.isEmpty() ? QByteArrayLiteral("the program failed without a word") : told;
}

QProcessEnvironment vesk_xcbEnvironment(const QByteArray &display)
{
    QProcessEnvironment screen;
    screen.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(display));
    screen.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    return screen;
}

namespace {
QByteArray windowInfo(const QByteArray &display, const QStringList &arguments)
{
    QProcess info;
    info.start(QStringLiteral("xwininfo"),
               QStringList {QStringLiteral("-display"), QString::fromLatin1(display)} + arguments);
    // A timeout, crash or nonzero exit of xwininfo gives an empty answer, which the callers read
    // as no viewable window.
    if (!info.waitForFinished(10000) || info.exitStatus() != QProcess::NormalExit || info.exitCode() != 0)
        return QByteArray();
    return info.readAllStandardOutput();
}
} // namespace

bool vesk_windowViewable(const QByteArray &display, const QString &title)
{
    return windowInfo(display, {QStringLiteral("-name"), title}).contains("Map State: IsViewable");
}

QStringList vesk_viewableWindows(const QByteArray &display, const QString &instance)
{
    QStringList titles;
    // A tree line: <id> "<title>": ("<instance>" "<class>")  <geometry>
    const QRegularExpression line(QStringLiteral("^\\s*(0x[0-9a-f]+) \"(.*)\": \\(\"([^\"]*)\" \"[^\"]*\"\\)"));
    const QList<QByteArray> lines = windowInfo(display, {QStringLiteral("-root"), QStringLiteral("-tree")}).split('\n');
    for (const QByteArray &text : lines) {
        const QRegularExpressionMatch match = line.match(QString::fromUtf8(text));
        // Lines that are not window lines, or whose class instance differs, are skipped.
        if (!match.hasMatch() || match.captured(3) != instance)
            continue;
        // The map state is asked for once more per matching window, by its id.
        if (windowInfo(display, {QStringLiteral("-id"), match.captured(1)}).contains("Map State: IsViewable"))
            titles << match.captured(2);
    }
    return titles;
}
