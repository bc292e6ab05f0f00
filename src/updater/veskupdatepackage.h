#pragma once

#include "veskupdateinfo.h"

#include <QFile>
#include <QString>
#include <QStringList>
#include <QVector>

class VeskInstallJournal;

// One update's package during an installation run: staged (signature checked again,
// archive extracted into "<work>/pkg-<i>/", manifest read) before any target is touched,
// then applied step by step through the run's journal.
class UpdatePackage
{
public:
    // root: the application folder ("-root"); dataRoot: where "plugin" packages go.
    UpdatePackage(const UpdateInfo &update, int index, const QString &root, const QString &pluginRoot);

    // Extracts and reads the package. False with *error set when it cannot be installed;
    // *fatal when the updater must end (an "app" package without the application).
    bool stage(const QString &workFolder, const QByteArray &publicKeyPem, QString *error, bool *fatal);
    // Extracts an archive into stagingFolder (which ends with "/") and reads its manifest;
    // nothing is written outside that folder. The signature is not looked at here.
    bool unpack(const QString &archive, const QString &stagingFolder, QString *error);
    // Changes the targets; every change is journalled first.
    bool installPackage(VeskInstallJournal *journal, const QString &workFolder, QString *error);

    // The " - name" lines of the extracted files, sorted.
    QStringList files() const { return m_files; }
    QString name() const { return QString::fromUtf8(m_update.name); }

    // Largest archive accepted: entries and bytes once extracted.
    static constexpr int maxEntries = 10000;
    static constexpr qint64 maxExtracted = qint64(256) * 1024 * 1024;

private:
    enum Action { Add, Remove, Keep };
    struct Step
    {
        Action action;
        QString source;
        QString target;
        bool copy;
    };

    bool extract(const QString &archive, QString *error);
    bool readManifest(const QString &manifest, QString *error);
    bool targetInside(const QString &relative, QString *target) const;

    UpdateInfo m_update;
    int m_index;
    QString m_root;
    QString m_targetRoot;
    QString m_staged;
    QFile::Permissions m_permissions;
    QStringList m_files;
    QVector<Step> m_steps;
};
