#pragma once

#include "vesk_archive_importer_plugin_export.h"

#include "veskoldoptions.h"
#include "veskxmlnode.h"

#include <QHash>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class VeskAccountConnection;
class VeskField;
class VeskImporterThread;
class VeskNotificationMethod;
class VeskPlugin;
struct VeskImportTarget;

// Brings the profiles of an older installation into the current data root: finds its
// settings folder, lists its profiles and reads its scrambled option files. The archive
// import runs on its own thread (VeskImporterThread), which reads the fields below and
// reports through the three signals; finish() must end it before the importer goes.
class VESK_ARCHIVE_IMPORTER_PLUGIN_EXPORT VeskArchiveImporter : public QObject
{
    Q_OBJECT

public:
    VeskArchiveImporter();
    // Neither stops nor deletes the thread: finish() first.
    ~VeskArchiveImporter() override;

    // Found from the registry layer's "Install_Dir" and the installation's "settings.ini";
    // empty when it cannot be told.
    QString getOldVeskSettingsDir();
    // Taken as it is; returns its profile names.
    QStringList setOldVeskSettingsDir(const QString &dir);
    void setProfiles(const QStringList &profiles);
    // Creates the chosen profiles and brings in what the switches ask, on the calling
    // thread; the archive goes on in the background when history is set. The running
    // profile is loaded again before it returns (with none, the last imported stays).
    // Ends with finished(), from the thread when history is set.
    void import(bool history, bool accounts, bool settings, bool contacts);
    // Disconnects every receiver, asks the thread to stop and waits for it. Nothing is
    // emitted afterwards.
    void finish();

    // One option file as the tree "vesk" holding its elements; a null node for a file that
    // cannot be read (missing, over 16 MiB, no keystream found, not well-formed).
    VeskXmlNode readOldVeskOptions(const QString &path);
    // The profile names of "profiles.dat" in the settings folder, in file order.
    QStringList readProfiles();

    // Whether a name from the older files may name a folder below the older settings
    // folder (no separators, no "..", no control characters).
    static bool isSafeProfileName(const QString &name);

    // Read by the archive thread while it runs; the GUI side leaves them alone meanwhile.
    QString oldSettingsDir;
    QStringList importProfiles;
    // Written by the archive thread under resultMutex.
    QHash<QString, int> lastImportedIds;
    QHash<QString, QString> ownerIds;
    QHash<QString, QString> gaduNumbers;
    // Per profile name, the archive file of the new profile to import into.
    QHash<QString, QString> archivePaths;
    // Per older profile name, the name of the profile made for it here (set by import): the
    // same, or trimmed of white space and numbered where that is taken; null when none can be.
    QHash<QString, QString> profileNames;
    // The main network's domain, appended to the older logins.
    QString mainDomain = QStringLiteral("vesknet.pl");
    VeskImporterThread *importThread = nullptr;
    bool stopRequested = false;
    QMutex stopMutex;
    // Guards lastImportedIds and committedProfiles, which the thread hands over.
    QMutex resultMutex;
    // The profiles whose archive import was committed by the last run, until their
    // "last_imported_id" is stored.
    QStringList committedProfiles;
    // The profiles the thread is done with, committed or not.
    QStringList doneProfiles;
    // The running profile whose open archive was let go for the thread, until it is taken
    // back.
    QString detachedProfile;

    bool isStopRequested();
    // Called on the worker thread with each status line before it is sent (tests stop
    // the thread at a chosen point with it).
    std::function<void(const QString &)> workerStatusHook;

signals:
    void setStatus(QString status);
    void setProgress(int percent);
    void finished();

private:
    friend class VeskImporterThread;

    // From the worker: handed to the GUI thread, where they are emitted unless finish()
    // came first.
    void reportStatus(const QString &status);
    void reportProgress(int percent);
    void reportFinished();
    void reportProfileDone(const QString &profile);

    // On the GUI thread, after each profile: keeps the committed ids and gives the running
    // profile its archive back once the thread is done with it.
    void settleDoneProfiles();
    // Writes "last_imported_id" of each committed profile into that profile's own globals.
    void storeLastImportedIds();
    // The keystreams of this installation's option files, found once per settings folder.
    bool resolveKeystream();
    QByteArray readBounded(const QString &path) const;

    void importMainAccount(VeskImportTarget &target, const VeskXmlNode &entry, bool accounts);
    void importGaduAccount(VeskImportTarget &target, bool accounts);
    VeskAccountConnection *loadLive(const QString &id, const QString &protocol, const QString &status);
    void importContacts(VeskImportTarget &target);
    void importSettings(const VeskImportTarget &target);
    void importSoundSets(const QString &oldSet);
    void editRule(const VeskImportTarget &target, const QString &eventId, const QString &methodId,
                  const QList<VeskField> &config, bool keep);
    void setPluginPreference(const VeskImportTarget &target, VeskPlugin *plugin, const QList<VeskField> &values);
    void prepareArchive(const VeskImportTarget &target);
    void startArchiveThread();

    // Stand-ins for the module's methods when rules files are edited directly.
    // Every built-in method: a rules file rewritten with fewer would lose the others' rules.
    std::vector<std::unique_ptr<VeskNotificationMethod>> m_methods;
    QString m_keystreamDir;
    // The keystreams that read every file of the installation read so far.
    QList<VeskOldKeystream> m_keystreams;
    bool m_finishCalled = false;
};
