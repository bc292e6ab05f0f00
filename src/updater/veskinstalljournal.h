#pragma once

#include <QString>

#include <functional>

// The record of one installation run, "<work>/install.journal". Each change to a target is
// written (and flushed) before it is made, so an interrupted run can be undone later.
class VeskInstallJournal
{
public:
    explicit VeskInstallJournal(const QString &workFolder);

    static QString path(const QString &workFolder);

    // The backup of target is about to be made at backup.
    bool backup(int package, const QString &target, const QString &backup);
    // target is about to be written where no file was.
    bool added(int package, const QString &target);
    // folder is about to be made; a rollback removes it again when it is empty.
    bool folder(int package, const QString &folder);

    // Undoes the journal in reverse: backups return, added files go. package reports each
    // package whose steps are all undone. False when something could not be restored.
    static bool rollback(const QString &workFolder, const std::function<void(int package)> &packageDone = {});

private:
    bool append(const QByteArray &line);

    QString m_path;
};
