#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// A start of a built program in a data root of its own: the root is its APPDATA, HOME and
// XDG folders and its working directory, and the system bus is out of reach. It is killed
// with the object when still running.
class VeskProgramStart : public QProcess
{
public:
    VeskProgramStart(const QString &program, const QString &root,
                     const QProcessEnvironment &extra = QProcessEnvironment(),
                     const QStringList &arguments = QStringList());
    ~VeskProgramStart() override;
};
