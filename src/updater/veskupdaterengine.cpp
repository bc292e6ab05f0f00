/*
 * Finds, downloads, verifies and installs updates for the main program. checkUpdates runs the main
 * program's query, sends the request part of its output to the update server over TLS and stores
 * the records that come back. beginDownload then starts a chain of requests driven by onFinished:
 * a HEAD for each update to add up the announced sizes, then, for each update in turn, a GET of
 * the package into the work folder and a GET of its ".sig" file, which is verified before the next
 * package starts. These steps share m_reply, m_stage, m_current and m_failure, and fail() deletes
 * the current update's files and emits error. installUpdates stages every package before changing
 * anything, installs them under a journal and rolls everything back through failInstallation when
 * a package fails.
 */
#include "veskupdaterengine.h"

#include "veskfileops.h"
#include "veskinstalljournal.h"
#include "veskupdateanswer.h"
#include "veskupdatepackage.h"
#include "veskupdatermodals.h"
#include "veskupdaterworkfolder.h"
#include "veskupdatesignature.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QStandardPaths>
#include <QUrl>

namespace {

QString translated(const char *text)
{
    // Every string is looked up in the "translation" context with the disambiguation "nc".
    return QCoreApplication::translate("translation", text, "nc");
}

// The main program's query output, cut off after the time-out or the size limit.
QByteArray runQuery(const QString &program, int timeout)
{
    QProcess process;
    // With merged channels, stderr output is part of the answer and counts toward the size limit.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, {QStringLiteral("-updatequery")}, QIODevice::ReadOnly);
    QByteArray output;
    QElapsedTimer clock;
    clock.start();
    if (!process.waitForStarted(timeout))
        return output;
    // Each read takes only what is left of maxSize. The loop ends at the size limit, when the
    // process exits or when the time-out is used up; with a 5000 ms time-out and 4200 ms gone, the
    // next wait lasts at most 800 ms.
    forever {
        output += process.read(VeskUpdateAnswer::maxSize - output.size());
        if (output.size() >= VeskUpdateAnswer::maxSize || process.state() == QProcess::NotRunning)
            break;
        const qint64 left = timeout - clock.elapsed();
        if (left <= 0)
            break;
        if (!process.waitForReadyRead(int(left)) && process.state() != QProcess::NotRunning
            && clock.elapsed() >= timeout)
            break;
    }
    // A query still running after the limit or the time-out is killed, so it does not outlive the
    // updater.
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(timeout);
    }
    // Output buffered before the process ended is collected here, still within the size limit.
    if (output.size() < VeskUpdateAnswer::maxSize)
        output += process.read(VeskUpdateAnswer::maxSize - output.size());
    return output;
}

} // namespace

VeskUpdaterEngine::VeskUpdaterEngine(const VeskUpdaterConfig &config, const QStringList &arguments, QObject *parent)
    : QObject(parent)
    , m_config(config)
    , m_arguments(arguments)
    , m_network(new QNetworkAccessManager(this))
    , m_workFolder(VeskUpdaterWorkFolder::path())
{
    // A failed preparation with no message still leaves a non-empty m_workFolderError (the folder
    // path), because beginDownload only checks whether that string is empty.
    if (!VeskUpdaterWorkFolder::prepare(&m_workFolderError) && m_workFolderError.isEmpty())
        m_workFolderError = m_workFolder;
}

VeskUpdaterEngine::~VeskUpdaterEngine()
{
    // m_reply is a QPointer, so it is null once the reply has been deleted, and only a pending
    // reply is aborted.
    if (m_reply)
        m_reply->abort();
}

QString VeskUpdaterEngine::root() const
{
    const int at = m_arguments.indexOf(QStringLiteral("-root"));
    // For {"updater", "-u", "-root", "/opt/app"} this returns "/opt/app"; when "-root" is the last
    // argument, the result is empty.
    return at < 0 || at + 1 >= m_arguments.size() ? QString() : m_arguments.at(at + 1);
}

QString VeskUpdaterEngine::packagePath(int index) const
{
    // The work folder path is joined directly, so index 2 gives the work folder followed by
    // "pkg-2.zip".
    return m_workFolder + QStringLiteral("pkg-%1.zip").arg(index);
}

QString VeskUpdaterEngine::signaturePath(int index) const
{
    return m_workFolder + QStringLiteral("pkg-%1.sig").arg(index);
}

bool VeskUpdaterEngine::checkUpdates()
{
    const QString folder = root();
    // With no root there is no program to query, so the check fails without a message.
    if (folder.isEmpty())
        return false;
    const QByteArray output = runQuery(folder + QStringLiteral("/vesk7"), m_config.queryTimeout);
    // The request is decoded as Latin-1 and encoded as UTF-8, so any byte above 0x7F is sent as
    // two bytes.
    const QByteArray request = QString::fromLatin1(VeskUpdateAnswer::cutRequest(output)).toUtf8();
    // The list is cleared before connecting, so a failed check leaves no updates behind.
    m_updates.clear();

    QSslSocket socket;
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    // Only the configured CA certificates are trusted, and the server's certificate must verify
    // against them.
    tls.setCaCertificates(m_config.caCertificates);
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    tls.setProtocol(QSsl::SecureProtocols);
    socket.setSslConfiguration(tls);
    socket.connectToHostEncrypted(m_config.serverHost, m_config.serverPort);
    if (!socket.waitForEncrypted(m_config.connectTimeout)) {
        VeskUpdaterModals::show(QMessageBox::Critical, translated("Check updates"),
                                translated("Couldn't connect to update server. Check your internet connection."));
        return false;
    }
    // With an empty request nothing is written, but the server's answer is still read.
    if (!request.isEmpty()) {
        socket.write(request);
        socket.waitForBytesWritten(m_config.answerTimeout);
    }

    VeskUpdateAnswerReader reader;
    VeskUpdateAnswer::Status status = reader.append(socket.readAll());
    // The reader keeps collecting until the answer is complete or no data arrives within
    // answerTimeout. A status other than Complete, including a timed-out Incomplete, counts as a
    // failure.
    while (status == VeskUpdateAnswer::Incomplete && socket.waitForReadyRead(m_config.answerTimeout))
        status = reader.append(socket.readAll());
    if (status != VeskUpdateAnswer::Complete) {
        VeskUpdaterModals::show(
            QMessageBox::Critical, translated("Check updates"),
            translated("An error occured while comunicating update server. Check your internet connection."));
        return false;
    }
    m_updates = reader.records();
    return true;
}

QString VeskUpdaterEngine::updateName() const
{
    // Once m_current has moved past the last update, the name is empty.
    return m_current < m_updates.size() ? QString::fromUtf8(m_updates.at(m_current).name) : QString();
}

void VeskUpdaterEngine::beginDownload()
{
    // A call in any state other than Idle is ignored, so a running chain of requests is never
    // started twice.
    if (m_state != Idle)
        return;
    if (!m_workFolderError.isEmpty()) {
        emit error(m_workFolderError);
        return;
    }
    // A value of -1 in m_announced means the server gave no Content-Length for that update.
    m_announced.fill(-1, m_updates.size());
    m_total = 0;
    m_downloaded = 0;
    m_lastPercent = -1;
    m_current = 0;
    // With no updates there is nothing to fetch, so completion is signalled at once.
    if (m_updates.isEmpty()) {
        emit downloadFinished();
        return;
    }
    // The size stage sends one HEAD per update, in list order, starting with update 0.
    m_state = Sizes;
    startRequest(Head);
}

void VeskUpdaterEngine::abortDownload()
{
    m_state = Aborted;
    if (m_reply)
        m_reply->abort();
    if (m_downloadFile.isOpen())
        m_downloadFile.close();
}

void VeskUpdaterEngine::startRequest(Stage stage)
{
    m_stage = stage;
    m_failure.clear();
    m_received = 0;
    // StrictMode rejects a link with invalid characters instead of repairing it.
    QUrl url(QString::fromUtf8(m_updates.at(m_current).link), QUrl::StrictMode);
    if (stage == Signature)
        url.setPath(url.path() + QStringLiteral(".sig"));
    QNetworkRequest request(url);
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setCaCertificates(m_config.caCertificates);
    request.setSslConfiguration(tls);
    // Under this policy each redirect waits for redirectAllowed, which the handler below emits
    // only for targets that pass linkAllowed. At most five redirects are followed.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    request.setTransferTimeout(m_config.transferTimeout);

    if (stage == Head) {
        m_reply = m_network->head(request);
    } else {
        if (stage == Package) {
            emit downloadFile(updateName());
            const qint64 announced = m_announced.at(m_current);
            // The body may not exceed the announced size, capped at maxPackageSize. An announced 3
            // MB gives a 3 MB limit, and an unknown size gives maxPackageSize.
            m_limit = announced >= 0 ? qMin(announced, VeskUpdateSignature::maxPackageSize)
                                     : VeskUpdateSignature::maxPackageSize;
            m_downloadFile.setFileName(packagePath(m_current));
            if (!m_downloadFile.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                fail(m_downloadFile.errorString());
                return;
            }
            // The current percentage is emitted for the new file name, but only if it changed
            // since the last report.
            reportProgress();
        } else {
            m_signature.clear();
            // The signature body may be at most VeskUpdateSignature::size bytes.
            m_limit = VeskUpdateSignature::size;
        }
        m_reply = m_network->get(request);
        // readyRead is connected only for GET requests; a HEAD reply has no body to read.
        connect(m_reply, &QNetworkReply::readyRead, this, &VeskUpdaterEngine::onReadyRead);
    }
    // The lambda captures this reply itself, so it still refers to the right reply after m_reply
    // moves on to the next request.
    QNetworkReply *reply = m_reply;
    connect(reply, &QNetworkReply::redirected, this, [this, reply](const QUrl &target) {
        if (VeskUpdateAnswer::linkAllowed(target)) {
            emit reply->redirectAllowed();
            return;
        }
        m_failure = translated("Update package %1 was redirected to a link that may not be used.").arg(updateName());
        reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, &VeskUpdaterEngine::onFinished);
}

void VeskUpdaterEngine::onReadyRead()
{
    QNetworkReply *reply = m_reply;
    // Data is dropped once a failure is recorded, and whenever the engine is not in the
    // Downloading state, for example after an abort.
    if (!reply || m_state != Downloading || !m_failure.isEmpty())
        return;
    if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
        return; // the status is reported once the reply ends; its body is not kept
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    const QByteArray chunk = reply->readAll();
    // With a limit of 1000, 900 bytes received and a 200-byte chunk, the total of 1100 exceeds the
    // limit and the reply is aborted. An oversized signature is reported as a bad signature.
    if (m_received + chunk.size() > m_limit || (length.isValid() && m_received + chunk.size() > length.toLongLong())) {
        m_failure = m_stage == Signature ? translated("Update package %1 is not signed correctly.").arg(updateName())
                                         : translated("Update package %1 is larger than announced.").arg(updateName());
        reply->abort();
        return;
    }
    m_received += chunk.size();
    if (m_stage == Signature) {
        m_signature += chunk;
        return;
    }
    // A short write means the package on disk is incomplete, so the transfer stops.
    if (m_downloadFile.write(chunk) != chunk.size()) {
        m_failure = m_downloadFile.errorString();
        reply->abort();
        return;
    }
    // m_downloaded counts package bytes over all packages; signature bytes are not counted.
    m_downloaded += chunk.size();
    reportProgress();
}

void VeskUpdaterEngine::reportProgress()
{
    // With 250 of 1000 bytes downloaded this gives 25. The value is capped at 100 because packages
    // without a Content-Length add nothing to m_total but still add to m_downloaded.
    const int percent = m_total > 0 ? int(qMin<qint64>(100, m_downloaded * 100 / m_total)) : 0;
    if (percent == m_lastPercent)
        return;
    m_lastPercent = percent;
    emit downloadProgress(percent);
}

void VeskUpdaterEngine::onFinished()
{
    // sender() identifies the reply, since each reply connects its own finished signal.
    QNetworkReply *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply)
        return;
    // Every reply is scheduled for deletion, including replies that were replaced or belong to an
    // aborted run; only the current reply is handled further.
    reply->deleteLater();
    if (reply != m_reply || m_state == Aborted)
        return;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (m_stage != Head && reply->error() == QNetworkReply::NoError && status == 200)
        onReadyRead(); // what arrived with the end
    if (reply != m_reply)
        return; // handled while reading
    m_reply = nullptr;
    // Any problem while fetching the signature, including an HTTP error, is reported as an
    // incorrect signature.
    if (m_stage == Signature && (!m_failure.isEmpty() || reply->error() != QNetworkReply::NoError || status != 200)) {
        fail(translated("Update package %1 is not signed correctly.").arg(updateName()));
        return;
    }
    if (!m_failure.isEmpty()) {
        fail(m_failure);
        return;
    }
    // A status of 0 together with a network error means no HTTP answer arrived, so that case falls
    // through to the error text below. A 404, by contrast, is reported as "HTTP status 404".
    if (status != 200 && (status != 0 || reply->error() == QNetworkReply::NoError)) {
        fail(translated("Update package %1 could not be downloaded (HTTP status %2).").arg(updateName()).arg(status));
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        fail(reply->errorString());
        return;
    }

    switch (m_stage) {
    case Head: {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        const qint64 announced = length.isValid() ? length.toLongLong() : -1;
        // A package announced as larger than maxPackageSize is rejected before any of it is
        // downloaded.
        if (announced > VeskUpdateSignature::maxPackageSize) {
            fail(translated("Update package %1 is larger than announced.").arg(updateName()));
            return;
        }
        m_announced[m_current] = announced;
        // An unknown size adds nothing to the total used for progress.
        m_total += qMax<qint64>(0, announced);
        // After the last HEAD, m_current goes back to 0 and the download of the first package
        // begins.
        if (++m_current < m_updates.size()) {
            startRequest(Head);
        } else {
            m_current = 0;
            m_state = Downloading;
            startRequest(Package);
        }
        break;
    }
    case Package:
        // The file is closed to flush it, and the close is checked, before the signature is
        // fetched.
        m_downloadFile.close();
        if (m_downloadFile.error() != QFileDevice::NoError) {
            fail(m_downloadFile.errorString());
            return;
        }
        startRequest(Signature);
        break;
    case Signature:
        finishPackage();
        break;
    }
}

void VeskUpdaterEngine::finishPackage()
{
    // The signature is stored beside its package because verifyFile reads both from disk.
    QFile signatureFile(signaturePath(m_current));
    const bool stored = signatureFile.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && signatureFile.write(m_signature) == m_signature.size() && signatureFile.flush();
    signatureFile.close();
    if (!stored) {
        fail(signatureFile.errorString());
        return;
    }
    if (!VeskUpdateSignature::verifyFile(packagePath(m_current), signaturePath(m_current), m_config.publicKeyPem)) {
        fail(translated("Update package %1 is not signed correctly.").arg(updateName()));
        return;
    }
    // Each verified package leads to the next one; after the last, the engine returns to Idle.
    if (++m_current < m_updates.size()) {
        startRequest(Package);
        return;
    }
    m_state = Idle;
    emit downloadFinished();
}

void VeskUpdaterEngine::fail(const QString &text)
{
    if (m_downloadFile.isOpen())
        m_downloadFile.close();
    // Nothing of a failed download may be installed later.
    if (m_stage != Head && m_current < m_updates.size()) {
        // Only the current update's files are removed; packages verified earlier stay. During the
        // Head stage nothing has been written, so nothing is removed.
        QFile::remove(packagePath(m_current));
        QFile::remove(signaturePath(m_current));
    }
    emit error(text);
}

QString VeskUpdaterEngine::pluginRoot()
{
    // APPDATA takes priority; the generic data folder is used only when it is unset or empty.
    QString base = qEnvironmentVariable("APPDATA");
    if (base.isEmpty())
        base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return base + QStringLiteral("/VeskNet/plugins/");
}

bool VeskUpdaterEngine::rollbackInterruptedRun()
{
    // Any journal left in the work folder by an earlier run is undone before new work begins.
    return VeskInstallJournal::rollback(m_workFolder);
}

void VeskUpdaterEngine::installUpdates()
{
    const int count = m_updates.size();
    std::vector<std::unique_ptr<UpdatePackage>> packages;
    // Everything is extracted and read before the first target changes.
    for (int i = 0; i < count; ++i) {
        packages.emplace_back(new UpdatePackage(m_updates.at(i), i, root(), pluginRoot()));
        QString text;
        bool fatal = false;
        // Each package is staged with the public key before any target changes.
        if (!packages.back()->stage(m_workFolder, m_config.publicKeyPem, &text, &fatal)) {
            // A fatal staging error ends the updater without a rollback, since no package has been
            // installed yet at this point.
            if (fatal) {
                VeskUpdaterModals::show(QMessageBox::Critical,
                                        QCoreApplication::translate("translation", "Update", "program update"), text);
                VeskFileOps::removeFolderTree(m_workFolder);
                QCoreApplication::quit();
                return;
            }
            failInstallation(packages.back()->name(), text);
            return;
        }
    }
    // The journal records each change in the work folder so that failInstallation can undo it.
    VeskInstallJournal journal(m_workFolder);
    for (int i = 0; i < count; ++i) {
        UpdatePackage &package = *packages.at(size_t(i));
        emit installFile(package.name());
        m_summary += QCoreApplication::translate("translation", "Installing package %1:",
                                                 "status information about currently installed package")
                         .arg(package.name())
            + QLatin1Char('\n');
        QString text;
        if (!package.installPackage(&journal, m_workFolder, &text)) {
            failInstallation(package.name(), text);
            return;
        }
        m_summary += package.files().join(QLatin1Char('\n')) + QStringLiteral("\n\n");
        // With 3 packages the progress runs 33, 66, 100.
        emit installProgress(100 * (i + 1) / count);
    }
    // m_success is set before installFinished, so receivers of the signal can read the result.
    m_success = true;
    emit installFinished();
    VeskFileOps::removeFolderTree(m_workFolder);
}

void VeskUpdaterEngine::failInstallation(const QString &name, const QString &text)
{
    QString warning = translated("Failed installing package ") + name;
    if (!text.isEmpty())
        warning += QLatin1Char('\n') + text;
    // The user chooses between Abort and Retry before the rollback starts; Retry is the default.
    const QMessageBox::StandardButton choice =
        VeskUpdaterModals::show(QMessageBox::Warning, translated("Update"), warning,
                                QMessageBox::Abort | QMessageBox::Retry, QMessageBox::Retry);
    emit installFile(QCoreApplication::translate("translation", "Rollback update",
                                                 "restoring application to state before installing update"));
    emit installProgress(0);
    // At least 1, so the progress division never divides by zero.
    const int count = qMax(1, m_updates.size());
    const bool restored = VeskInstallJournal::rollback(
        m_workFolder, [this, count](int package) { emit installProgress(100 * (count - package) / count); });
    if (!restored) {
        VeskUpdaterModals::show(QMessageBox::Critical, translated("Update"),
                                translated("An error occured while rolling back update progress. Software may not "
                                           "work properly. Try reinstalling whole application"));
    }
    // The summary is replaced, so the per-package lines collected so far are dropped.
    m_summary = QStringLiteral("An error occured while installing updates");
    emit installFinished();
    // The work folder is removed whatever the outcome of the rollback.
    VeskFileOps::removeFolderTree(m_workFolder);
    if (choice == QMessageBox::Retry) {
        // The application folder's updater: the copy in the work folder is gone now.
        QStringList arguments;
        if (m_arguments.contains(QStringLiteral("-q")))
            arguments << QStringLiteral("-q");
        const QString program =
            root() + QLatin1Char('/') + QFileInfo(QCoreApplication::applicationFilePath()).fileName();
        // "-u" is not passed, so the restarted updater begins again at the copy stage.
        QProcess::startDetached(program, arguments);
        QCoreApplication::quit();
    } else if (!restored) {
        QCoreApplication::quit();
    }
}
