#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// A stand-in for another program: an executable script that records every start (its
// arguments) beside itself, prints a fixed output and then ends or hangs until killed.
namespace VeskFakeProgram {

enum Ending { Exit, Hang };

// Writes "<folder>/<name>"; false when it cannot be written.
bool write(const QString &folder, const QString &name, const QByteArray &output = QByteArray(), Ending ending = Exit);

// The argument lists of its starts so far, in order.
QList<QStringList> calls(const QString &folder, const QString &name);

} // namespace VeskFakeProgram
