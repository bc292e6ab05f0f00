#pragma once

#include "vesk_crash_handler_export.h"

#include <QString>

// The main program's crash handler. install() prepares everything at start: the dump's
// name ("<program>-<pid>-<8 random hex digits>"), its path in the temporary folder, the
// dump's header and the uploader's path. On a fatal signal the handler makes only
// async-signal-safe calls: it creates the dump (0600, never through a link, never over an
// existing file) with the signal, program, version, time and the crashing thread's
// backtrace, starts the uploader with the dump's name, then lets the signal end the
// process as it would have.
namespace VeskCrashHandler {

// uploader: the full path of the crash-report uploader (the application folder's
// "fault_courier"). False when the paths do not fit or the handler cannot be installed.
VESK_CRASH_HANDLER_EXPORT bool install(const QString &program, const QString &version, const QString &uploader);

// The prepared dump name (without ".dmp") and path; empty before install().
VESK_CRASH_HANDLER_EXPORT QString dumpName();
VESK_CRASH_HANDLER_EXPORT QString dumpPath();

} // namespace VeskCrashHandler
