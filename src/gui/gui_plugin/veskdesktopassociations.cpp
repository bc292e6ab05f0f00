/*
 * Registers the program with the user's freedesktop desktop. It writes a hidden entry that opens
 * the two Vesk file types, a shared-mime-info package that defines them by suffix, a hidden entry
 * for the vesk link scheme, and defaults in mimeapps.list, then starts update-mime-database
 * without waiting. writeExtensionAssociations rewrites the entry and the package each time;
 * writeProfileAssociations writes only what is missing or stale and keeps the defaults the user
 * set. Both quote the path with execArgument first and write nothing when it cannot be quoted.
 */
#include "veskdesktopassociations.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

const char *const VeskDesktopAssociations::desktopFileName = "vesk-extensions.desktop";
const char *const VeskDesktopAssociations::extensionMimeType = "application/x-vesk-extension";
const char *const VeskDesktopAssociations::pluginMimeType = "application/x-vesk-plugin";
const char *const VeskDesktopAssociations::schemeFileName = "vesk-scheme.desktop";
const char *const VeskDesktopAssociations::schemeMimeType = "x-scheme-handler/vesk";

namespace {

// Makes the parent folder, then writes through QSaveFile, so the old file is replaced only on a
// successful commit; a short write also counts as failure. Each failure is logged and gives false.
bool writeWhole(const QString &path, const QByteArray &content)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        qWarning() << "VeskDesktopAssociations: cannot make the folder of" << path;
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit()) {
        qWarning() << "VeskDesktopAssociations: cannot write" << path << file.errorString();
        return false;
    }
    return true;
}

// The type names are spliced in from the class constants, so the package, the desktop entry and
// mimeapps.list all name the same types.
QByteArray mimeInfo()
{
    return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                             "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                             "  <mime-type type=\"")
        + VeskDesktopAssociations::extensionMimeType
        + QByteArrayLiteral("\">\n"
                            "    <comment>Vesk Extension</comment>\n"
                            "    <glob pattern=\"*.jve\"/>\n"
                            "  </mime-type>\n"
                            "  <mime-type type=\"")
        + VeskDesktopAssociations::pluginMimeType
        + QByteArrayLiteral("\">\n"
                            "    <comment>Vesk Plugin</comment>\n"
                            "    <glob pattern=\"*.jvx\"/>\n"
                            "  </mime-type>\n"
                            "</mime-info>\n");
}

// The database is rebuilt from the packages folder; the program runs on without a shell
// and reports only how it ended.
void refreshMimeDatabase(const QString &mimeFolder)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("update-mime-database"));
    // Without the tool, the package file stays written but is not merged into the database now.
    if (program.isEmpty())
        return;
    // Parented to the application so it outlives this call. It deletes itself after finished, or
    // after FailedToStart, where Qt emits no finished signal.
    auto *process = new QProcess(QCoreApplication::instance());
    process->setProgram(program);
    process->setArguments({mimeFolder});
    // Errors reach the program's own stderr; standard output is discarded.
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->setStandardOutputFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::errorOccurred, process, [process](QProcess::ProcessError error) {
        qWarning() << "VeskDesktopAssociations: update-mime-database failed:" << error << process->errorString();
        if (error == QProcess::FailedToStart)
            process->deleteLater();
    });
    QObject::connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), process,
                     [process](int code, QProcess::ExitStatus status) {
                         if (status != QProcess::NormalExit || code != 0)
                             qWarning() << "VeskDesktopAssociations: update-mime-database ended with" << code;
                         process->deleteLater();
                     });
    process->start();
}

// %F hands any number of local files to the program, and exec must already be quoted by
// execArgument. The type list ends with a semicolon, as the entry format expects for lists.
QString extensionEntry(const QString &exec)
{
    const QString mimeTypes = QLatin1String(VeskDesktopAssociations::extensionMimeType) + QLatin1Char(';')
        + QLatin1String(VeskDesktopAssociations::pluginMimeType) + QLatin1Char(';');
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Vesk Extension\n"
                          "Exec=%1 %F\n"
                          "MimeType=%2\n"
                          "NoDisplay=true\n"
                          "Terminal=false\n")
        .arg(exec, mimeTypes);
}

// The user's mimeapps.list; false when it exists and cannot be read (written over, the
// user's other choices would be lost).
bool readList(const QString &path, QByteArray *list)
{
    // A missing list counts as empty, so a new one is started.
    QFile existing(path);
    if (!existing.exists())
        return true;
    if (!existing.open(QIODevice::ReadOnly)) {
        qWarning() << "VeskDesktopAssociations: cannot read" << path << existing.errorString();
        return false;
    }
    *list = existing.readAll();
    return true;
}

} // namespace

// Quotes a path for an Exec line, or gives an empty string when the path holds control or
// line-separator characters. E.g. /opt/a b/x$ becomes "/opt/a b/x\$" after quoting and "/opt/a
// b/x\\$" once backslashes are doubled, which the entry's string escapes turn back into the quoted
// form. A % becomes %% so it is not read as a field code.
QString VeskDesktopAssociations::execArgument(const QString &programPath)
{
    QString quoted;
    for (const QChar c : programPath) {
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            return QString();
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    quoted = QLatin1Char('"') + quoted + QLatin1Char('"');
    quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
    // The string escapes of the entry format apply before the quoting is read.
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    return quoted;
}

// Edits only the first [Default Applications] section, which ends at the next line starting with
// '[' and is appended when absent. Keys are compared trimmed. With keepExisting false a matching
// line is rewritten, otherwise it is left alone, and either way that default no longer counts as
// missing. The missing defaults go after the section's last non-blank line, and the result ends
// with one newline.
QByteArray VeskDesktopAssociations::withDefaults(const QByteArray &mimeapps,
                                                 const QList<QPair<QString, QString>> &defaults, bool keepExisting)
{
    static const QString section = QStringLiteral("[Default Applications]");
    QStringList lines = QString::fromUtf8(mimeapps).split(QLatin1Char('\n'));
    // Dropping the empty piece after a final newline keeps repeated rewrites from adding a blank
    // line each time.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();

    int sectionStart = -1;
    int sectionEnd = lines.size();
    for (int i = 0; i < lines.size(); ++i) {
        const QString trimmed = lines.at(i).trimmed();
        if (sectionStart < 0 && trimmed == section) {
            sectionStart = i;
        } else if (sectionStart >= 0 && trimmed.startsWith(QLatin1Char('['))) {
            sectionEnd = i;
            break;
        }
    }
    if (sectionStart < 0) {
        // An empty file starts with the header itself; otherwise one blank line separates it from
        // what comes before.
        if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
            lines << QString();
        lines << section;
        sectionStart = lines.size() - 1;
        sectionEnd = lines.size();
    }

    QList<QPair<QString, QString>> missing = defaults;
    for (int i = sectionStart + 1; i < sectionEnd; ++i) {
        const QString key = lines.at(i).section(QLatin1Char('='), 0, 0).trimmed();
        for (int j = 0; j < defaults.size(); ++j) {
            // Lines without '=' are skipped; when a key appears on several lines, each of them is
            // handled.
            if (lines.at(i).contains(QLatin1Char('=')) && key == defaults.at(j).first) {
                if (!keepExisting)
                    lines[i] = key + QLatin1Char('=') + defaults.at(j).second;
                missing.removeAll(defaults.at(j));
            }
        }
    }
    // After the section's last entry, before the blank lines that part it from the next one.
    int insertAt = sectionEnd;
    // E.g. the lines [Default Applications], a=b, blank, [Other] give sectionEnd 3 and insertAt 2,
    // ahead of the blank.
    while (insertAt > sectionStart + 1 && lines.at(insertAt - 1).trimmed().isEmpty())
        --insertAt;
    for (const auto &entry : qAsConst(missing))
        lines.insert(insertAt++, entry.first + QLatin1Char('=') + entry.second);
    return (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
}

// Keeps going after a failed write and returns false when any write failed. An unreadable
// mimeapps.list returns false before the list is written and the database refreshed, with the
// entry and the package already written.
bool VeskDesktopAssociations::writeExtensionAssociations(const QString &programPath)
{
    const QString exec = execArgument(programPath);
    if (exec.isEmpty()) {
        qWarning() << "VeskDesktopAssociations: the program path cannot stand in a desktop entry:" << programPath;
        return false;
    }
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString configHome = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (dataHome.isEmpty() || configHome.isEmpty()) {
        qWarning() << "VeskDesktopAssociations: no data or configuration folder for the user";
        return false;
    }

    bool written = writeWhole(dataHome + QStringLiteral("/applications/") + QLatin1String(desktopFileName),
                              extensionEntry(exec).toUtf8());
    const QString mimeFolder = dataHome + QStringLiteral("/mime");
    // writeWhole stands first so it runs even when an earlier write failed.
    written = writeWhole(mimeFolder + QStringLiteral("/packages/vesk.xml"), mimeInfo()) && written;

    const QString listPath = configHome + QStringLiteral("/mimeapps.list");
    QByteArray list;
    if (!readList(listPath, &list))
        return false;
    const QString handler = QLatin1String(desktopFileName);
    written =
        writeWhole(
            listPath,
            withDefaults(list, {{QLatin1String(extensionMimeType), handler}, {QLatin1String(pluginMimeType), handler}}))
        && written;
    refreshMimeDatabase(mimeFolder);
    return written;
}

// Writes the extension entry and the package only when they are absent, and rewrites the scheme
// entry only when none of its lines equals the current Exec line. It adds only the defaults the
// list lacks, leaving the user's own choices in place.
bool VeskDesktopAssociations::writeProfileAssociations(const QString &programPath)
{
    const QString exec = execArgument(programPath);
    if (exec.isEmpty()) {
        qWarning() << "VeskDesktopAssociations: the program path cannot stand in a desktop entry:" << programPath;
        return false;
    }
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString configHome = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (dataHome.isEmpty() || configHome.isEmpty()) {
        qWarning() << "VeskDesktopAssociations: no data or configuration folder for the user";
        return false;
    }
    bool written = true;
    const QString applications = dataHome + QStringLiteral("/applications/");
    const QString fileEntry = applications + QLatin1String(desktopFileName);
    // An existing entry stays even if its Exec names another program.
    if (!QFileInfo::exists(fileEntry))
        written = writeWhole(fileEntry, extensionEntry(exec).toUtf8());

    // Links follow the program that runs now; an entry that already names it stays as the
    // user left it.
    const QString schemeEntry = applications + QLatin1String(schemeFileName);
    const QString schemeExec = QStringLiteral("Exec=") + exec + QStringLiteral(" %u");
    QFile scheme(schemeEntry);
    bool current = false;
    // A missing or unreadable entry leaves current false, so the entry is written.
    if (scheme.open(QIODevice::ReadOnly)) {
        const QStringList lines = QString::fromUtf8(scheme.readAll()).split(QLatin1Char('\n'));
        // Whole-line equality: a trailing blank or carriage return makes the line differ, and the
        // entry is rewritten.
        current = lines.contains(schemeExec);
        scheme.close();
    }
    if (!current) {
        const QString entry = QStringLiteral("[Desktop Entry]\n"
                                             "Type=Application\n"
                                             "Name=Vesk Link\n"
                                             "%1\n"
                                             "MimeType=%2;\n"
                                             "NoDisplay=true\n"
                                             "Terminal=false\n")
                                  .arg(schemeExec, QLatin1String(schemeMimeType));
        written = writeWhole(schemeEntry, entry.toUtf8()) && written;
    }

    const QString mimeFolder = dataHome + QStringLiteral("/mime");
    const QString package = mimeFolder + QStringLiteral("/packages/vesk.xml");
    if (!QFileInfo::exists(package)) {
        written = writeWhole(package, mimeInfo()) && written;
        refreshMimeDatabase(mimeFolder);
    }

    const QString listPath = configHome + QStringLiteral("/mimeapps.list");
    QByteArray list;
    if (!readList(listPath, &list))
        return false;
    const QString handler = QLatin1String(desktopFileName);
    const QByteArray updated = withDefaults(list,
                                            {{QLatin1String(extensionMimeType), handler},
                                             {QLatin1String(pluginMimeType), handler},
                                             {QLatin1String(schemeMimeType), QLatin1String(schemeFileName)}},
                                            true);
    // The list is written only when its text changed. No file at all, or a file without a final
    // newline, always differs, since withDefaults ends its output with one.
    if (updated != list)
        written = writeWhole(listPath, updated) && written;
    return written;
}
