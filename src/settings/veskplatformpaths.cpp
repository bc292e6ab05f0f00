/*
 * Locates the user's application-data folder and the desktop's link opener.
 */
#include "veskplatformpaths.h"

#include <QDir>
#include <QStandardPaths>

QString vesk_applicationDataFolder()
{
    QString folder = qEnvironmentVariable("APPDATA");
    if (folder.isEmpty())
        return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // One trailing separator is chopped unless it is the whole value: "C:\Data\" becomes
    // "C:/Data".
    if (folder.size() > 1 && (folder.endsWith(QLatin1Char('\\')) || folder.endsWith(QLatin1Char('/'))))
        folder.chop(1);
    return QDir::fromNativeSeparators(folder);
}

QString vesk_defaultOpener()
{
    return QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
}
