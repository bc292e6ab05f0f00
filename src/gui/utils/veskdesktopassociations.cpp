/*
 * Keeps the program's per-user desktop integration: desktop entries under the data folder, a MIME
 * package for the extension and plug-in files, an autostart entry, and the defaults in
 * mimeapps.list under the configuration folder. Pure text functions (withDefaults, withoutDefault,
 * withSchemeType, execArgument) rewrite a file's contents and keep the lines they do not own. The
 * public writers read the current file with readExisting, apply those functions and write the
 * result through writeWhole. A file that exists but cannot be read makes them stop before that
 * file is overwritten.
 */
#include "veskdesktopassociations.h"
#include "veskconstrange.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>

const char *const VeskDesktopAssociations::desktopFileName = "vesk-extensions.desktop";
const char *const VeskDesktopAssociations::extensionMimeType = "application/x-vesk-extension";
const char *const VeskDesktopAssociations::pluginMimeType = "application/x-vesk-plugin";
const char *const VeskDesktopAssociations::autostartFileName = "vesknet.desktop";
const char *const VeskDesktopAssociations::schemeEntryFileName = "vesk.desktop";

namespace {

bool writeWhole(const QString &path, const QByteArray &content)
{
    // The folder is created first, since the applications, autostart or mime folder may not exist
    // yet.
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        qWarning() << "VeskDesktopAssociations: cannot make the folder of" << path;
        return false;
    }
    // QSaveFile replaces the target only on commit, so a failed or short write leaves the old file
    // as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit()) {
        qWarning() << "VeskDesktopAssociations: cannot write" << path << file.errorString();
        return false;
    }
    return true;
}

QString configHome()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

QString mimeappsPath()
{
    const QString home = configHome();
    // An empty home means there is no writable configuration location; the empty path this gives
    // is refused by callers.
    return home.isEmpty() ? QString() : home + QStringLiteral("/mimeapps.list");
}

// The whole file into `content`; a missing file reads as empty. False, and logged, when it
// exists but cannot be read: written over, what it held would be lost.
bool readExisting(const QString &path, QByteArray *content)
{
    content->clear();
    QFile file(path);
    // A missing file counts as success with empty content, so it cannot be told apart from an
    // empty file.
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning() << "VeskDesktopAssociations: cannot read" << path << file.errorString();
        return false;
    }
    *content = file.readAll();
    return true;
}

QString schemeType(const QString &scheme)
{
    // Lower-cased, so "IRC" and "irc" map to the same x-scheme-handler/irc type.
    return QStringLiteral("x-scheme-handler/") + scheme.toLower();
}

QString programOrDefault(const QString &programPath)
{
    return programPath.isEmpty() ? QCoreApplication::applicationFilePath() : programPath;
}

// The MimeType list of the scheme entry's "[Desktop Entry]" group with the type added or
// taken out; the program's own scheme always stays. Every other line is kept.
QByteArray withSchemeType(const QByteArray &entry, const QString &type, bool add)
{
    static const QString ownType = schemeType(QStringLiteral("vesk"));
    QStringList lines = QString::fromUtf8(entry).split(QLatin1Char('\n'));
    // The trailing break is dropped here and exactly one is added at the end, so repeated rewrites
    // do not grow the file.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    int group = -1;
    int groupEnd = lines.size();
    int mimeLine = -1;
    // Only the first [Desktop Entry] group is searched, up to the next header. A MimeType key in
    // another group is neither read nor changed, and if the group has several MimeType lines, the
    // last one is used.
    for (int i = 0; i < lines.size(); ++i) {
        const QString trimmed = lines.at(i).trimmed();
        if (group < 0) {
            if (trimmed == QLatin1String("[Desktop Entry]"))
                group = i;
        } else if (trimmed.startsWith(QLatin1Char('['))) {
            groupEnd = i;
            break;
        } else if (trimmed.section(QLatin1Char('='), 0, 0).trimmed() == QLatin1String("MimeType")) {
            mimeLine = i;
        }
    }
    if (group < 0) {
        lines.prepend(QStringLiteral("[Desktop Entry]"));
        group = 0;
        ++groupEnd;
        if (mimeLine >= 0)
            ++mimeLine;
    }
    QStringList types;
    if (mimeLine >= 0) {
        const QString value = lines.at(mimeLine).section(QLatin1Char('='), 1);
        for (const QString &part : vesk_constRange(value.split(QLatin1Char(';'), Qt::SkipEmptyParts)))
            types << part.trimmed();
    }
    // Example: MimeType=x-scheme-handler/vesk; with irc added becomes
    // MimeType=x-scheme-handler/vesk;x-scheme-handler/irc;
    if (!add)
        types.removeAll(type);
    else if (!types.contains(type))
        types << type;
    if (!types.contains(ownType))
        types.prepend(ownType);
    const QString line = QStringLiteral("MimeType=") + types.join(QLatin1Char(';')) + QLatin1Char(';');
    // Without an existing key, the line goes at the end of the group, before the next header.
    if (mimeLine >= 0)
        lines[mimeLine] = line;
    else
        lines.insert(groupEnd, line);
    return (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
}

QByteArray mimeInfo()
{
    // This package declares the two types by file extension; it takes effect only once the MIME
    // database has been rebuilt.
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
    if (program.isEmpty())
        return;
    // The process is parented to the application and deleted on every way out. A process that
    // fails to start never emits finished, so the error handler deletes it; one that started is
    // deleted when it finishes.
    auto *process = new QProcess(QCoreApplication::instance());
    process->setProgram(program);
    process->setArguments({mimeFolder});
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Output is discarded, while errors go to the program's own error stream.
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
    // The process starts in the background, so the callers' return values do not show whether the
    // rebuild worked.
    process->start();
}

QString extensionEntry(const QString &exec)
{
    const QString mimeTypes = QLatin1String(VeskDesktopAssociations::extensionMimeType) + QLatin1Char(';')
        + QLatin1String(VeskDesktopAssociations::pluginMimeType) + QLatin1Char(';');
    // %F lets the launcher pass any number of local files, and NoDisplay keeps the entry out of
    // menus.
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Vesk Extension\n"
                          "Exec=%1 %F\n"
                          "MimeType=%2\n"
                          "NoDisplay=true\n"
                          "Terminal=false\n")
        .arg(exec, mimeTypes);
}

QByteArray schemeEntry(const QString &exec)
{
    // %u passes one URL. This entry lists no MimeType; withSchemeType adds it.
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=VeskNet\n"
                          "Exec=%1 %u\n"
                          "NoDisplay=true\n"
                          "Terminal=false\n")
        .arg(exec)
        .toUtf8();
}

// The types of an entry's MimeType key.
QStringList mimeTypesOf(const QByteArray &entry)
{
    QStringList types;
    // Every MimeType line in the text is read, not only the one in [Desktop Entry]. An empty entry
    // gives no types.
    for (const QString &line : vesk_constRange(QString::fromUtf8(entry).split(QLatin1Char('\n')))) {
        if (line.section(QLatin1Char('='), 0, 0).trimmed() != QLatin1String("MimeType"))
            continue;
        for (const QString &part :
             vesk_constRange(line.section(QLatin1Char('='), 1).split(QLatin1Char(';'), Qt::SkipEmptyParts)))
            types << part.trimmed();
    }
    return types;
}

} // namespace

QString VeskDesktopAssociations::execArgument(const QString &programPath)
{
    QString quoted;
    for (const QChar c : programPath) {
        // A control character or line separator cannot stand in an Exec value; the empty result is
        // the refusal callers test for.
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            return QString();
        // Inside double quotes, these four characters must be preceded by a backslash.
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    quoted = QLatin1Char('"') + quoted + QLatin1Char('"');
    // % starts a field code in Exec, so a literal one is doubled.
    quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
    // The string escapes of the entry format apply before the quoting is read.
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    return quoted;
}

QByteArray VeskDesktopAssociations::withDefaults(const QByteArray &mimeapps,
                                                 const QList<QPair<QString, QString>> &defaults, bool keepExisting)
{
    static const QString section = QStringLiteral("[Default Applications]");
    QStringList lines = QString::fromUtf8(mimeapps).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();

    int sectionStart = -1;
    int sectionEnd = lines.size();
    for (int i = 0; i < lines.size(); ++i) {
        const QString trimmed = lines.at(i).trimmed();
        // Only the first [Default Applications] section is edited. A file without one gets the
        // section appended after a blank separator line.
        if (sectionStart < 0 && trimmed == section) {
            sectionStart = i;
        } else if (sectionStart >= 0 && trimmed.startsWith(QLatin1Char('['))) {
            sectionEnd = i;
            break;
        }
    }
    if (sectionStart < 0) {
        if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
            lines << QString();
        lines << section;
        sectionStart = lines.size() - 1;
        sectionEnd = lines.size();
    }

    // Holds the pairs still to be added. Each one found in the section is taken out, whether its
    // value was replaced or kept.
    QList<QPair<QString, QString>> missing = defaults;
    for (int i = sectionStart + 1; i < sectionEnd; ++i) {
        const QString key = lines.at(i).section(QLatin1Char('='), 0, 0).trimmed();
        for (int j = 0; j < defaults.size(); ++j) {
            // Lines without = never match, even if their text equals a key.
            if (lines.at(i).contains(QLatin1Char('=')) && key == defaults.at(j).first) {
                // Without keepExisting, the whole line is replaced, which drops any other handlers
                // it listed.
                if (!keepExisting)
                    lines[i] = key + QLatin1Char('=') + defaults.at(j).second;
                missing.removeAll(defaults.at(j));
            }
        }
    }
    // After the section's last entry, before the blank lines that part it from the next one.
    int insertAt = sectionEnd;
    // Example: if the section ends with an entry and two blank lines, the new keys go right after
    // that entry and the blanks stay before the next header.
    while (insertAt > sectionStart + 1 && lines.at(insertAt - 1).trimmed().isEmpty())
        --insertAt;
    for (const auto &entry : qAsConst(missing))
        lines.insert(insertAt++, entry.first + QLatin1Char('=') + entry.second);
    return (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
}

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

    // Each write runs before `&& written` is tested, so a failure does not skip the later writes,
    // and the result is false if any write failed.
    bool written = writeWhole(dataHome + QStringLiteral("/applications/") + QLatin1String(desktopFileName),
                              extensionEntry(exec).toUtf8());
    const QString mimeFolder = dataHome + QStringLiteral("/mime");
    written = writeWhole(mimeFolder + QStringLiteral("/packages/vesk.xml"), mimeInfo()) && written;

    const QString listPath = configHome + QStringLiteral("/mimeapps.list");
    QByteArray list;
    // An unreadable list stops the function here. The entry and package are already written, but
    // the database is not refreshed.
    if (!readExisting(listPath, &list))
        return false;
    const QString handler = QLatin1String(desktopFileName);
    written =
        writeWhole(
            listPath,
            withDefaults(list, {{QLatin1String(extensionMimeType), handler}, {QLatin1String(pluginMimeType), handler}}))
        && written;
    // The refresh runs whatever the writes returned.
    refreshMimeDatabase(mimeFolder);
    return written;
}

QByteArray VeskDesktopAssociations::withoutDefault(const QByteArray &mimeapps, const QStringList &keys,
                                                   const QString &handler)
{
    QStringList lines = QString::fromUtf8(mimeapps).split(QLatin1Char('\n'));
    // Unlike withDefaults, the original trailing break is kept or left out as it was.
    const bool endsWithBreak = !lines.isEmpty() && lines.last().isEmpty();
    if (endsWithBreak)
        lines.removeLast();
    bool inSection = false;
    for (int i = 0; i < lines.size(); ++i) {
        const QString trimmed = lines.at(i).trimmed();
        // Every header resets the state, so all [Default Applications] sections are scanned, not
        // only the first.
        if (trimmed.startsWith(QLatin1Char('['))) {
            inSection = trimmed == QLatin1String("[Default Applications]");
            continue;
        }
        if (!inSection || !lines.at(i).contains(QLatin1Char('=')))
            continue;
        const QString key = lines.at(i).section(QLatin1Char('='), 0, 0).trimmed();
        if (!keys.contains(key))
            continue;
        QStringList handlers;
        for (const QString &part :
             vesk_constRange(lines.at(i).section(QLatin1Char('='), 1).split(QLatin1Char(';'), Qt::SkipEmptyParts)))
            handlers << part.trimmed();
        // A line whose list does not name the handler is left exactly as it was.
        if (!handlers.contains(handler))
            continue;
        handlers.removeAll(handler);
        if (handlers.isEmpty()) {
            // Stepping i back keeps the loop on the line that moved into this slot. Example:
            // x-scheme-handler/irc=vesk.desktop;other.desktop; becomes
            // x-scheme-handler/irc=other.desktop, without its trailing semicolon.
            lines.removeAt(i--);
        } else {
            lines[i] = key + QLatin1Char('=') + handlers.join(QLatin1Char(';'));
        }
    }
    QString text = lines.join(QLatin1Char('\n'));
    if (endsWithBreak)
        text += QLatin1Char('\n');
    return text.toUtf8();
}

QString VeskDesktopAssociations::autostartPath()
{
    const QString home = configHome();
    return home.isEmpty() ? QString() : home + QStringLiteral("/autostart/") + QLatin1String(autostartFileName);
}

bool VeskDesktopAssociations::autostartEnabled()
{
    const QString path = autostartPath();
    return !path.isEmpty() && QFileInfo::exists(path);
}

bool VeskDesktopAssociations::setAutostart(bool on, const QString &programPath)
{
    const QString path = autostartPath();
    if (path.isEmpty()) {
        qWarning() << "VeskDesktopAssociations: no configuration folder for the user";
        return false;
    }
    if (!on) {
        // QFileInfo::exists follows links, so a link to a missing target reads as absent. The
        // isSymLink test makes sure such a link is still removed.
        if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
            return true;
        if (!QFile::remove(path)) {
            qWarning() << "VeskDesktopAssociations: cannot remove" << path;
            return false;
        }
        return true;
    }
    const QString program = programOrDefault(programPath);
    const QString exec = execArgument(program);
    if (exec.isEmpty()) {
        qWarning() << "VeskDesktopAssociations: the program path cannot stand in a desktop entry:" << program;
        return false;
    }
    // The Exec line has no field code, so autostart launches the program without arguments.
    const QString entry = QStringLiteral("[Desktop Entry]\n"
                                         "Type=Application\n"
                                         "Name=VeskNet\n"
                                         "Exec=%1\n"
                                         "Terminal=false\n")
                              .arg(exec);
    // An existing autostart file is overwritten, so turning autostart on again updates the program
    // path.
    return writeWhole(path, entry.toUtf8());
}

bool VeskDesktopAssociations::validScheme(const QString &scheme)
{
    // \A and \z anchor the whole string, so a trailing newline is refused. The scheme must be a
    // letter followed by letters, digits, +, . or -: "web+x" passes, while "1x" and "a b" do not.
    static const QRegularExpression pattern(QStringLiteral("\\A[A-Za-z][A-Za-z0-9+.-]*\\z"));
    return pattern.match(scheme).hasMatch();
}

QString VeskDesktopAssociations::schemeEntryPath()
{
    const QString home = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return home.isEmpty() ? QString() : home + QStringLiteral("/applications/") + QLatin1String(schemeEntryFileName);
}

bool VeskDesktopAssociations::addSchemeHandler(const QString &scheme, const QString &programPath)
{
    if (!validScheme(scheme)) {
        qWarning() << "VeskDesktopAssociations: refused to handle the scheme" << scheme;
        return false;
    }
    const QString entryPath = schemeEntryPath();
    const QString listPath = mimeappsPath();
    if (entryPath.isEmpty() || listPath.isEmpty()) {
        qWarning() << "VeskDesktopAssociations: no data or configuration folder for the user";
        return false;
    }
    QByteArray entry;
    if (!readExisting(entryPath, &entry))
        return false;
    // An existing entry is kept with its own Exec line; only a missing or empty one is made from
    // the given or running program.
    if (entry.isEmpty()) {
        const QString program = programOrDefault(programPath);
        const QString exec = execArgument(program);
        if (exec.isEmpty()) {
            qWarning() << "VeskDesktopAssociations: the program path cannot stand in a desktop entry:" << program;
            return false;
        }
        entry = schemeEntry(exec);
    }
    const QString type = schemeType(scheme);
    const QByteArray newEntry = withSchemeType(entry, type, true);
    // Nothing is written when the type is already listed. If this write fails, the function
    // returns before the list is touched, so the default never names an entry that lacks the type.
    if (newEntry != entry && !writeWhole(entryPath, newEntry))
        return false;
    QByteArray list;
    if (!readExisting(listPath, &list))
        return false;
    const QByteArray newList = withDefaults(list, {{type, QLatin1String(schemeEntryFileName)}});
    // An unchanged list is not rewritten.
    return newList == list || writeWhole(listPath, newList);
}

bool VeskDesktopAssociations::removeSchemeHandler(const QString &scheme)
{
    if (!validScheme(scheme)) {
        qWarning() << "VeskDesktopAssociations: refused to handle the scheme" << scheme;
        return false;
    }
    const QString entryPath = schemeEntryPath();
    const QString listPath = mimeappsPath();
    if (entryPath.isEmpty() || listPath.isEmpty()) {
        qWarning() << "VeskDesktopAssociations: no data or configuration folder for the user";
        return false;
    }
    const QString type = schemeType(scheme);
    bool done = true;
    QByteArray entry;
    // An unreadable entry does not stop the list cleanup; the failure is carried in done to the
    // end.
    if (!readExisting(entryPath, &entry)) {
        done = false;
    } else if (!entry.isEmpty()) {
        const QByteArray newEntry = withSchemeType(entry, type, false);
        if (newEntry != entry)
            done = writeWhole(entryPath, newEntry);
    }
    QByteArray list;
    if (!readExisting(listPath, &list))
        return false;
    // An empty or missing list has no default to remove.
    if (list.isEmpty())
        return done;
    // Only vesk.desktop is taken out of the type's handlers; other programs listed for it stay.
    const QByteArray newList = withoutDefault(list, {type}, QLatin1String(schemeEntryFileName));
    return (newList == list || writeWhole(listPath, newList)) && done;
}

bool VeskDesktopAssociations::writeProfileAssociations(const QString &programPath)
{
    const QString exec = execArgument(programPath);
    if (exec.isEmpty()) {
        qWarning() << "VeskDesktopAssociations: the program path cannot stand in a desktop entry:" << programPath;
        return false;
    }
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString listPath = mimeappsPath();
    if (dataHome.isEmpty() || listPath.isEmpty()) {
        qWarning() << "VeskDesktopAssociations: no data or configuration folder for the user";
        return false;
    }
    bool written = true;
    const QString fileEntry = dataHome + QStringLiteral("/applications/") + QLatin1String(desktopFileName);
    // An existing extension entry is not rewritten, even if its Exec line names another program.
    if (!QFileInfo::exists(fileEntry))
        written = writeWhole(fileEntry, extensionEntry(exec).toUtf8());

    // Links follow the program that runs now; an entry that already names it stays as the
    // user left it. The schemes it handles are kept.
    const QString entryPath = schemeEntryPath();
    QByteArray entry;
    if (!readExisting(entryPath, &entry))
        return false;
    const QString execLine = QStringLiteral("Exec=") + exec + QStringLiteral(" %u");
    // The exact line, quoting included, is looked for. Any difference rebuilds the entry from
    // scratch with the old types carried over, so other keys added to it are lost.
    if (!QString::fromUtf8(entry).split(QLatin1Char('\n')).contains(execLine)) {
        QByteArray fresh = schemeEntry(exec);
        for (const QString &type : vesk_constRange(mimeTypesOf(entry)))
            fresh = withSchemeType(fresh, type, true);
        // When the old entry was empty or missing, only the vesk type ends up listed.
        written = writeWhole(entryPath, withSchemeType(fresh, schemeType(QStringLiteral("vesk")), true)) && written;
    }

    const QString mimeFolder = dataHome + QStringLiteral("/mime");
    const QString package = mimeFolder + QStringLiteral("/packages/vesk.xml");
    // The package is written and the database rebuilt only when the package file is absent, so
    // later runs start no process.
    if (!QFileInfo::exists(package)) {
        written = writeWhole(package, mimeInfo()) && written;
        refreshMimeDatabase(mimeFolder);
    }

    QByteArray list;
    if (!readExisting(listPath, &list))
        return false;
    const QString handler = QLatin1String(desktopFileName);
    const QByteArray updated = withDefaults(list,
                                            {{QLatin1String(extensionMimeType), handler},
                                             {QLatin1String(pluginMimeType), handler},
                                             {schemeType(QStringLiteral("vesk")), QLatin1String(schemeEntryFileName)}},
                                            true);
    // With keepExisting set, defaults already pointing elsewhere stay as they are. Only missing
    // keys are added, and the list is written only when one was added.
    if (updated != list)
        written = writeWhole(listPath, updated) && written;
    return written;
}
