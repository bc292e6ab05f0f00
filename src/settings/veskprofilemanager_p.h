#pragma once

#include "vesk_settings_export.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

class QSettings;
class VeskProfileManager;

class VESK_SETTINGS_EXPORT VeskProfileManagerPrivate : public QObject
{
    Q_OBJECT

public:
    VeskProfileManagerPrivate();
    ~VeskProfileManagerPrivate() override;

    static VeskProfileManager *instance;

    // Whether a name may become a profile folder inside the profiles folder.
    static bool isValidProfileName(const QString &name);

    // Re-reads the profile list from the folders and the passwords from "profiles.ini".
    void readProfiles();

    // The listed spelling of a name compared ignoring case; null when it is not listed.
    QString listedName(const QString &name) const;

    QStringList profiles;
    QString defaultProfile;
    QString currentProfile;
    QSettings *profilesFile = nullptr;
    QHash<QString, QString> passwords;

signals:
    void profileAdded(QString name);
    void profileRemoved(QString name);
    void profileChanged(QString name);
};
