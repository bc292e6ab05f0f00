#pragma once

#include "veskupdaterconfig.h"

#include <QStringList>

// The updater's entry: makes the application object, installs the Polish catalogue and
// runs the copy stage or the update mode. Returns the process exit code.
int updaterMain(int argc, char *argv[], const VeskUpdaterConfig &config);

// Everything after the application object exists; arguments as QCoreApplication gives them.
int updaterRun(const QStringList &arguments, const VeskUpdaterConfig &config);
