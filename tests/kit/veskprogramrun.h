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

// The environment of a program shown on that X display through xcb.
QProcessEnvironment vesk_xcbEnvironment(const QByteArray &display);

// Whether a window of that title is mapped and viewable on the display.
bool vesk_windowViewable(const QByteArray &display, const QString &title);

// The titles of the viewable windows of a program on the display, found by the instance
// name of their X class (the program's file name, "vesk7"), as often as they occur.
QStringList vesk_viewableWindows(const QByteArray &display, const QString &instance);
