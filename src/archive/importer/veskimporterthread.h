#pragma once

#include "vesk_archive_importer_plugin_export.h"

#include <QThread>

class VeskArchiveImporter;

// Copies the older version's chat and SMS archives of the importer's profiles into their
// archive files. It touches only the older files, its own SQLite connection to each
// archive path it was given (the importer's archivePaths) and the importer's fields; each
// profile is one transaction, with a consistent copy of the archive beside it
// ("archive.db.backup") until the commit. Every profile ends with a status line, the run
// with "Finished" and finished(), also after failures.
class VESK_ARCHIVE_IMPORTER_PLUGIN_EXPORT VeskImporterThread : public QThread
{
public:
    explicit VeskImporterThread(VeskArchiveImporter *importer);

    // An older time stamp (days since 30 December 1899, local wall-clock time) as the
    // archive stores it: UTC, ISO 8601 without zone; empty when it is no usable time.
    static QString convertTime(double stamp);
    // Puts a left-over copy back in place of the archive (a crash during an import); true
    // when there was one. Called before the archive is opened.
    static bool restoreBackup(const QString &archivePath);

protected:
    void run() override;

private:
    VeskArchiveImporter *m_importer;
};
