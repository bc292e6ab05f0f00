/*
 * Turns a later start's command line into the text for the running instance. Each argument is one
 * of three things: an option skipped with its value, an existing local file resolved to an
 * absolute path, or the candidate link if it is the first argument of that kind. Files take
 * precedence over the link and are joined by ";". A link naming an extension file is refused, and
 * so is a file path holding ";", which refuses the whole line.
 */
#include "veskinstancemessage.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace {
// Each of these consumes the argument after it, so that value is never taken for a file or a link.
const char *const valueOptions[] = {"-dir", "-veskserver", "-veskport"};

bool takesValue(const QString &argument)
{
    for (const char *option : valueOptions) {
        if (argument == QLatin1String(option))
            return true;
    }
    return false;
}

// The absolute path of the existing local file the argument names, else empty.
QString localFile(const QString &argument, const QString &workingFolder)
{
    QString path = argument;
    // A file: URL becomes a local path first; any other argument is tried as a path as it stands.
    if (argument.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
        const QUrl url(argument);
        if (!url.isValid() || !url.isLocalFile())
            return QString();
        path = url.toLocalFile();
    }
    if (path.isEmpty())
        return QString();
    // A relative path resolves against workingFolder and an absolute one ignores it; a folder or a
    // missing path gives empty.
    const QFileInfo info(QDir(workingFolder), path);
    return info.isFile() ? QDir::cleanPath(info.absoluteFilePath()) : QString();
}
} // namespace

VeskInstanceMessage VeskInstanceMessage::compose(const QStringList &arguments, const QString &workingFolder)
{
    VeskInstanceMessage message;
    QStringList files;
    QString link;
    bool haveLink = false;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (takesValue(argument)) {
            // Skips the option's value too; an option given last with no value simply ends the
            // loop.
            ++i;
            continue;
        }
        const QString file = localFile(argument, workingFolder);
        if (!file.isEmpty()) {
            // The instance splits an install list at ";".
            if (file.contains(QLatin1Char(';'))) {
                message.error = QStringLiteral("vesk7: a file whose path holds \";\" cannot be passed on: ") + file;
                return message;
            }
            files << file;
        } else if (!haveLink) {
            link = argument;
            haveLink = true;
        }
    }
    if (!files.isEmpty()) {
        message.text = files.join(QLatin1Char(';'));
        return message;
    }
    // The instance reads such text as a list of files to install; a clicked link must
    // never install anything.
    if (link.contains(QLatin1String(".jve")) || link.contains(QLatin1String(".jvx"))) {
        message.error = QStringLiteral("vesk7: a link naming an extension file is not opened: ") + link;
        return message;
    }
    message.text = link;
    return message;
}
