#pragma once

#include <QString>

// The updater's private work folder: "<XDG cache>/vesk/vupdates/". It holds the running
// copy of the updater and the downloaded packages, so nobody else may write into it.
namespace VeskUpdaterWorkFolder {

// The folder's path, ending with "/".
QString path();

// Creates the folder (0700) when missing and checks it: not a link, owned by this user,
// closed to group and others. False, with the reason in *error, when it may not be used.
bool prepare(QString *error);

} // namespace VeskUpdaterWorkFolder
