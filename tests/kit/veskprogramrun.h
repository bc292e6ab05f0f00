#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

// One run of a built program as a user starts it, in a data root of its own: the data root
// is its home, its XDG folders and its APPDATA, and the system bus is none. Killed when
// the object goes while it still runs.
class VeskProgramRun : public QProcess
{
public:
    VeskProgramRun(const QString &program, const QString &root,
                   const QProcessEnvironment &extra = QProcessEnvironment(),
                   const QStringList &arguments = QStringList());
    ~VeskProgramRun() override;

    VeskProgramRun(const VeskProgramRun &) = delete;
    VeskProgramRun &operator=(const VeskProgramRun &) = delete;
};

// Profiles without password and without accounts in the data root, as a first start that
// closed the first-run assistant leaves them; the first is the default. False when a file or
// folder could not be made.
bool vesk_writeProfiles(const QString &root, const QStringList &names);

// What tells that a finished run went wrong, empty when it did not: a sanitizer's report from
// its start, else the end of the errors, when the program did not exit with 0 or its errors
// hold a sanitizer's report.
QByteArray vesk_runFailure(const QProcess &program, const QByteArray &errors);

// The environment of a program shown on that X display through xcb.
QProcessEnvironment vesk_xcbEnvironment(const QByteArray &display);

// Whether a window of that title is mapped and viewable on the display.
bool vesk_windowViewable(const QByteArray &display, const QString &title);

// The titles of the viewable windows of a program on the display, found by the instance
// name of their X class (the program's file name, "vesk7"), as often as they occur.
QStringList vesk_viewableWindows(const QByteArray &display, const QString &instance);
