/*
 * Reads a value once stored under a Windows registry key from an INI file in the XDG config
 * folder, mapping the key path onto a file, its groups and a key.
 */
#include "veskregistry.h"

#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>

QByteArray vesk_registryValue(const QString &key, const QString &name)
{
    QStringList parts = key.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    // The hive and "Software" parts are optional: "Software\NetPanel\Sub" and "NetPanel\Sub" both
    // name group "Sub" of NetPanel.ini.
    if (!parts.isEmpty() && parts.first().startsWith(QLatin1String("HKEY_"), Qt::CaseInsensitive))
        parts.removeFirst();
    if (!parts.isEmpty() && parts.first().compare(QLatin1String("Software"), Qt::CaseInsensitive) == 0)
        parts.removeFirst();
    if (parts.isEmpty() || name.isEmpty())
        return QByteArray();
    const QString fileName = parts.takeFirst();
    // Refusing "/" and a leading dot keeps the file name inside the config folder.
    if (fileName.contains(QLatin1Char('/')) || fileName.startsWith(QLatin1Char('.')))
        return QByteArray();

    const QString path = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1Char('/')
        + fileName + QStringLiteral(".ini");
    if (!QFileInfo(path).isFile())
        return QByteArray();
    QSettings settings(path, QSettings::IniFormat);
    for (const QString &group : qAsConst(parts))
        settings.beginGroup(group);
    const QVariant value = settings.value(name);
    // An unquoted value with commas reads back as a list.
    if (value.type() == QVariant::StringList)
        return value.toStringList().join(QLatin1Char(',')).toUtf8();
    return value.toString().toUtf8();
}
