/*
 * Writes fake programs as shell scripts and reads back how they were started. write stores the
 * fixed output in <name>.out and a script that appends its arguments to <name>.calls, prints the
 * .out file and may then sleep; calls turns that record into one argument list per start.
 */
#include "veskfakeprogram.h"

#include <QFile>

namespace {
// Wraps a path in single quotes for sh; a quote inside becomes '\'' (close, escaped quote,
// reopen), so a path such as a'b survives.
QByteArray quoted(const QString &path)
{
    QByteArray local = QFile::encodeName(path);
    local.replace('\'', "'\\''");
    return '\'' + local + '\'';
}
} // namespace

bool VeskFakeProgram::write(const QString &folder, const QString &name, const QByteArray &output, Ending ending)
{
    const QString base = folder + QLatin1Char('/') + name;
    QFile out(base + QStringLiteral(".out"));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(output) != output.size())
        return false;
    out.close();
    // Arguments are separated by the unit separator, starts by new lines.
    QByteArray script = "#!/bin/sh\n"
                        "for a in \"$@\"; do printf '%s\\037' \"$a\"; done >> "
        + quoted(base + QStringLiteral(".calls"))
        + "\n"
          "printf '\\n' >> "
        + quoted(base + QStringLiteral(".calls")) + "\ncat " + quoted(base + QStringLiteral(".out")) + "\n";
    // Hang replaces the shell with a long sleep, so the program stays until it is killed.
    if (ending == Hang)
        script += "exec sleep 100000\n";
    QFile file(base);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(script) != script.size())
        return false;
    file.close();
    return file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QList<QStringList> VeskFakeProgram::calls(const QString &folder, const QString &name)
{
    QList<QStringList> result;
    QFile file(folder + QLatin1Char('/') + name + QStringLiteral(".calls"));
    if (!file.open(QIODevice::ReadOnly))
        return result;
    QList<QByteArray> lines = file.readAll().split('\n');
    // The record ends with a new line, so split leaves an empty last element; for an empty file
    // that is the only element, giving no starts.
    lines.removeLast(); // after the last start's new line
    for (const QByteArray &line : qAsConst(lines)) {
        QStringList arguments;
        const QList<QByteArray> parts = line.split('\037');
        // Each argument is followed by the separator, so the last part is empty and skipped; a
        // start without arguments gives an empty list.
        for (int i = 0; i + 1 < parts.size(); ++i)
            arguments << QFile::decodeName(parts.at(i));
        result.append(arguments);
    }
    return result;
}
