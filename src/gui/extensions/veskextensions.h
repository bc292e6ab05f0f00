#pragma once

#include "vesk_gui_extensions_export.h"

#include <QObject>
#include <QString>
#include <QStringList>

class QFileSystemWatcher;

// Installs what a user brings to the client: plug-in libraries (".jvx" in the path) are
// copied into the data root's plug-ins folder, after the user agreed, and loaded at once;
// every other file is taken for an extension package and unpacked into the themes folder
// under the kind its manifest names. New entries that appear in the plug-ins folder are
// only noted: the loader finds them at the next start.
class VESK_GUI_EXTENSIONS_EXPORT VeskExtensions : public QObject
{
    Q_OBJECT

public:
    static VeskExtensions *getInstance();
    ~VeskExtensions() override;

    // Each file in order. With noQuestions false (what every caller passes), a plug-in is
    // installed only after the user agreed, and an existing one replaced only then.
    void installExtensions(const QStringList &files, bool noQuestions);

    static VeskExtensions *instance;

signals:
    void installedExtension(QString type, QString name);
    void installedPlugin();

protected slots:
    void pluginAdded(QString path);

private:
    VeskExtensions();

    // Gives the VeskExtensionResult of unpacking the package at path.
    int installExtension(const QString &path);
    // False when the rest of the list is not to be installed.
    bool installPlugin(const QString &path, bool noQuestions);

    QFileSystemWatcher *m_watcher;
    QStringList m_knownEntries;
};
