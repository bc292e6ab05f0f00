#pragma once

#include "vesk_core_export.h"

#include <QByteArray>
#include <QString>

#include <memory>

// Replaces files whole on a thread of its own, so that a window rewriting a small state file
// at every change never waits for the disk. What waits is coalesced per file: a newer text
// takes the place of one not written yet, so a burst of changes costs a few writes. Each
// file is written as vesk_writeWholeFile writes it; a failure is logged.
class VESK_CORE_EXPORT VeskBackgroundWriter
{
public:
    VeskBackgroundWriter();
    // Writes what still waits, then ends the thread.
    ~VeskBackgroundWriter();
    VeskBackgroundWriter(const VeskBackgroundWriter &) = delete;
    VeskBackgroundWriter &operator=(const VeskBackgroundWriter &) = delete;

    void replace(const QString &path, const QByteArray &bytes);
    // The file goes (a missing file is no failure).
    void remove(const QString &path);
    // Returns once everything handed over stands on disk.
    void waitForDone();

private:
    struct Private;
    std::unique_ptr<Private> d;
};
