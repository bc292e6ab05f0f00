#pragma once

#include "vesk_settings_export.h"

#include <QString>
#include <QStringList>

class VeskProfileManagerPrivate;

// The profiles of this user: the folders in the profiles folder, the default profile and
// the profile passwords kept in "profiles.ini", and the profile loaded at the moment. One
// per process, made by the first getInstance() and deleted by the application at shutdown.
// Names are compared ignoring case; folders are always reached by the name as listed.
// Nothing here reports errors: a refused request simply changes nothing.
class VESK_SETTINGS_EXPORT VeskProfileManager
{
public:
    static VeskProfileManager *getInstance();
    ~VeskProfileManager();

    VeskProfileManager(const VeskProfileManager &) = delete;
    VeskProfileManager &operator=(const VeskProfileManager &) = delete;

    QStringList getProfilesList() const;
    // Null while no profile is loaded.
    QString getCurrentProfile() const;
    // Empty when there is none.
    QString getDefaultProfile() const;

    // The one check of a name typed for a new or renamed profile, for every window that
    // asks for one: the name without surrounding white space, or a null string when it
    // cannot name a profile, with *problem (when given) a short sentence saying why.
    static QString usableProfileName(const QString &typed, QString *problem = nullptr);

    void loadProfile(const QString &name);
    void unloadCurrentProfile();
    // A name that usableProfileName would change or refuse is refused, as is a name
    // already listed.
    void addProfile(const QString &name);
    // The loaded profile cannot be removed. Its password goes with it.
    void removeProfile(const QString &name);
    // Only a profile that is not loaded, to a name that is free and allowed.
    void renameProfile(const QString &oldName, const QString &newName);
    void setProfileDefault(const QString &name, bool isDefault);
    QString getProfilePassword(const QString &name) const;
    // An empty password removes the stored one.
    void setProfilePassword(const QString &name, const QString &password);

    // Emits profileAdded, profileRemoved and profileChanged.
    VeskProfileManagerPrivate *const d;

private:
    VeskProfileManager();
};
