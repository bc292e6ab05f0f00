#pragma once

#include "vesk_gui_profiles_export.h"

#include <QObject>
#include <QPointer>
#include <QString>

class QAbstractButton;
class QDialog;
class QListWidget;

// The choice of a profile at start: the profiles listed, with new, rename, remove,
// password and default. It runs modally within its constructor, the given name
// preselected. It is the only guard of a protected profile: the choice is accepted only
// with the profile's password, and a wrong one keeps the window open.
class VESK_GUI_PROFILES_EXPORT VeskProfilesWindow : public QObject
{
    Q_OBJECT

public:
    explicit VeskProfilesWindow(const QString &profileName);
    ~VeskProfilesWindow() override;

    // Non-zero when the user accepted a profile.
    int result() const { return m_result; }
    QString getProfile() const { return m_profile; }

    // Equal texts, compared in time that does not depend on where they differ.
    static bool samePassword(const QString &given, const QString &stored);

private:
    void fill(const QString &selected);
    QString selectedProfile() const;
    // Asks for the profile's password when it has one; false when it was not given right.
    bool unlocked(const QString &profile);
    QString askText(const QString &title, const QString &label, bool password, bool *accepted);
    // The typed name as a profile gets it; null, after telling the user why, when it cannot.
    QString checkedName(const QString &typed);

    void newProfile();
    void renameProfile();
    void removeProfile();
    void changePassword();
    void toggleDefault();

    QPointer<QDialog> m_dialog;
    QListWidget *m_list = nullptr;
    int m_result = 0;
    QString m_profile;
};
