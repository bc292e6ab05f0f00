#pragma once

#include <QLoggingCategory>
#include <QString>

class QSettings;

// Where the settings library keeps what belongs to one user only: folders are made
// 0700 and files 0600, and names taken from outside are made safe as file names.

Q_DECLARE_LOGGING_CATEGORY(lcVeskSettings)

// Creates the folder and its missing parents, each new one readable by the owner only.
// True when the folder exists afterwards.
bool vesk_makePrivatePath(const QString &path);

// Makes sure the file exists with owner-only permissions before it is first written, so
// the settings writer (which keeps the permissions of the file it replaces) never leaves a
// readable copy. Missing parent folders are made private too.
void vesk_preparePrivateFile(const QString &path);

// Writes what is pending in the settings file, keeping the file private to its owner.
void vesk_syncPrivate(QSettings *settings);

// A name (account id, protocol or plug-in name) as a file name that stays inside its
// folder: "%", "/", "\" and control characters become "%XX", and a name made of dots
// only has its dots encoded. Ordinary names come back unchanged.
QString vesk_safeFileName(const QString &name);
