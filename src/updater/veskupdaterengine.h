#pragma once

#include "veskupdateinfo.h"
#include "veskupdaterconfig.h"

#include <QFile>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVector>

class QNetworkAccessManager;
class QNetworkReply;
class QSslSocket;

// The working object of the update mode: asks the update server which of the installed
// components have updates, then downloads and checks their packages.
class VeskUpdaterEngine : public QObject
{
    Q_OBJECT

public:
    // arguments: the updater's command line (the program first), read for "-root".
    VeskUpdaterEngine(const VeskUpdaterConfig &config, const QStringList &arguments, QObject *parent = nullptr);
    ~VeskUpdaterEngine() override;

    // Runs the main program's query, sends it to the update server and reads the answer.
    // False after a failure (shown to the user, unless "-root" is missing).
    bool checkUpdates();

    const QVector<UpdateInfo> &updates() const { return m_updates; }
    QString summary() const { return m_summary; }
    bool success() const { return m_success; }
    const VeskUpdaterConfig &config() const { return m_config; }
    const QStringList &arguments() const { return m_arguments; }
    QString workFolder() const { return m_workFolder; }
    // The folder after the first "-root", or empty.
    QString root() const;
    // Where update i's package and its signature are stored once downloaded.
    QString packagePath(int index) const;
    QString signaturePath(int index) const;
    // Where packages of type "plugin" go: "$APPDATA" (else the XDG data folder), then
    // "/VeskNet/plugins/".
    static QString pluginRoot();
    // Undoes an installation run that ended without finishing; false when it could not.
    bool rollbackInterruptedRun();

signals:
    void downloadProgress(int percent);
    void downloadFile(const QString &name);
    void downloadFinished();
    void installProgress(int percent);
    void installFile(const QString &name);
    void installFinished();
    void error(const QString &text);

public slots:
    void beginDownload();
    void abortDownload();
    // Installs the downloaded packages; on a failure everything of the run is rolled back.
    void installUpdates();

private:
    enum State { Idle, Sizes, Downloading, Aborted };
    enum Stage { Head, Package, Signature };

    void startRequest(Stage stage);
    void onReadyRead();
    void onFinished();
    void fail(const QString &text);
    void finishPackage();
    void reportProgress();
    QString updateName() const;
    void failInstallation(const QString &name, const QString &text);

    VeskUpdaterConfig m_config;
    QStringList m_arguments;
    QNetworkAccessManager *m_network;
    QPointer<QNetworkReply> m_reply;
    QString m_summary;
    QFile m_downloadFile;
    QVector<UpdateInfo> m_updates;
    QVector<qint64> m_announced;
    QByteArray m_signature;
    QString m_workFolder;
    QString m_workFolderError;
    QString m_failure;
    int m_current = 0;
    Stage m_stage = Head;
    qint64 m_received = 0;
    qint64 m_limit = 0;
    qint64 m_downloaded = 0;
    qint64 m_total = 0;
    int m_lastPercent = -1;
    State m_state = Idle;
    bool m_success = false;
};
