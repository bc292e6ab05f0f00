/*
 * Lets one process per user and data root act as the instance. The constructor hashes the user id
 * and canonical data root into a socket path and tries a lock file beside it. It then either
 * becomes the instance, removing a stale socket and listening, or records that another process
 * holds the lock. A later start's sendMessage writes a length-prefixed UTF-8 frame and waits for a
 * one-byte acknowledgement. readMessage acknowledges each frame and delivers it at once or queues
 * it while holdMessages is set; delivery emits messageReceived and may raise the activation
 * window.
 */
#include "vesksingleapplication.h"

#include "vesksettingsmanager.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QtEndian>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace {
// Sent back once a whole message has arrived.
const char acknowledgement = '\x06';
// A connection that has not delivered its message by then is dropped.
const int connectionLifetime = 5000;

// The folder of the socket and the lock: $XDG_RUNTIME_DIR, else a folder of our own in
// the temporary folder that nobody else can have made or opened. Empty when neither is
// usable.
QString instanceFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir())
        return runtime;
    // For user id 1000 this is the temporary folder plus "/vesk7-1000".
    const QString folder = QDir::tempPath() + QStringLiteral("/vesk7-") + QString::number(::geteuid());
    const QByteArray local = QFile::encodeName(folder);
    // An existing entry is accepted here only to be checked below.
    if (::mkdir(local.constData(), 0700) != 0 && errno != EEXIST)
        return QString();
    struct stat info;
    // lstat does not follow links, so a symbolic link fails S_ISDIR; mode 0700 passes, while 0750
    // fails since 0750 & 077 is 050.
    if (::lstat(local.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()
        || (info.st_mode & 077) != 0) {
        qWarning("vesk7: %s is not a private folder; no single instance", local.constData());
        return QString();
    }
    return folder;
}

QString canonicalRoot(const QString &root)
{
    const QFileInfo info(root);
    const QString canonical = info.canonicalFilePath();
    // A root that does not exist yet has no canonical path, so its cleaned absolute path stands
    // in.
    return QDir::cleanPath(canonical.isEmpty() ? info.absoluteFilePath() : canonical);
}
} // namespace

VeskSingleApplication::VeskSingleApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
    const QString folder = instanceFolder();
    if (folder.isEmpty())
        return;
    const QByteArray identity = QByteArray::number(::geteuid()) + '\n'
        + canonicalRoot(VeskSettingsManager::resolveDataDir(arguments())).toUtf8();
    // 24 hex digits are the first 12 bytes of the hash; the lock is this path plus ".lock".
    const QByteArray digest = QCryptographicHash::hash(identity, QCryptographicHash::Sha256).toHex().left(24);
    m_serverPath = folder + QStringLiteral("/vesk7-") + QString::fromLatin1(digest);

    m_lock = new QLockFile(m_serverPath + QStringLiteral(".lock"));
    // Only a dead holder makes the lock stale, never its age.
    m_lock->setStaleLockTime(0);
    // tryLock(0) does not wait; only LockFailedError means another process holds it, and other
    // errors leave this start running alone with no server.
    if (m_lock->tryLock(0))
        becomeInstance();
    else
        m_running = m_lock->error() == QLockFile::LockFailedError;
}

VeskSingleApplication::~VeskSingleApplication()
{
    if (m_server)
        m_server->close();
    delete m_server;
    delete m_lock;
}

void VeskSingleApplication::becomeInstance()
{
    // Holding the lock, whatever socket is there was left by a dead instance.
    QLocalServer::removeServer(m_serverPath);
    m_server = new QLocalServer;
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_serverPath)) {
        qWarning("vesk7: cannot listen on %s: %s", qPrintable(m_serverPath), qPrintable(m_server->errorString()));
        return;
    }
    connect(m_server, &QLocalServer::newConnection, this, &VeskSingleApplication::newConnection);
}

bool VeskSingleApplication::isRunning() const
{
    return m_running;
}

bool VeskSingleApplication::sendMessage(const QString &text, int timeout)
{
    const QByteArray body = text.toUtf8();
    // An empty m_serverPath means no instance folder was found, so there is nothing to reach.
    if (body.size() > maxMessageSize || m_serverPath.isEmpty())
        return false;
    const QDeadlineTimer deadline(timeout);
    QLocalSocket socket;
    // The instance may hold the lock and not listen yet.
    for (;;) {
        socket.connectToServer(m_serverPath);
        // qMax keeps every wait at least 1 ms, so an expired deadline never passes 0 or less to
        // the wait.
        if (socket.waitForConnected(int(qMax<qint64>(1, deadline.remainingTime()))))
            break;
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
        if (deadline.hasExpired())
            return false;
    }
    QByteArray frame(4, '\0');
    // A 4-byte big-endian length precedes the UTF-8 bytes, so a 2-byte text is sent as 6 bytes.
    qToBigEndian<quint32>(quint32(body.size()), frame.data());
    frame += body;
    socket.write(frame);
    while (socket.bytesToWrite() > 0) {
        if (deadline.hasExpired() || !socket.waitForBytesWritten(int(qMax<qint64>(1, deadline.remainingTime()))))
            return false;
    }
    while (socket.bytesAvailable() < 1) {
        if (deadline.hasExpired() || !socket.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
            return false;
    }
    char answer = 0;
    // Only the acknowledgement byte counts as success; any other byte gives false.
    return socket.getChar(&answer) && answer == acknowledgement;
}

void VeskSingleApplication::newConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readMessage(socket); });
        // Tied to the socket as context, so the abort is skipped if the socket is already deleted.
        QTimer::singleShot(connectionLifetime, socket, [socket] { socket->abort(); });
        // Bytes may already be buffered before readyRead was connected, so they are read at once.
        readMessage(socket);
    }
}

void VeskSingleApplication::readMessage(QLocalSocket *socket)
{
    // vesk_done stops anything after the first frame, or after a refusal, from being read.
    if (socket->property("vesk_done").toBool() || socket->bytesAvailable() < 4)
        return;
    char header[4];
    // peek leaves the header buffered until the whole frame has arrived, so a partial frame waits
    // for the next readyRead.
    socket->peek(header, 4);
    const quint32 size = qFromBigEndian<quint32>(header);
    // The length is checked before any body is awaited, so an oversize frame is refused without
    // buffering it.
    if (size > quint32(maxMessageSize)) {
        qWarning("vesk7: a message of %u bytes from another start was refused", size);
        socket->setProperty("vesk_done", true);
        socket->abort();
        return;
    }
    if (socket->bytesAvailable() < qint64(4 + size))
        return;
    socket->read(4);
    const QString message = QString::fromUtf8(socket->read(size));
    socket->setProperty("vesk_done", true);
    socket->write(&acknowledgement, 1);
    socket->flush();
    socket->disconnectFromServer();

    // The sender is acknowledged even when the message is only held.
    if (m_holding)
        m_held << message;
    else
        deliver(message);
}

void VeskSingleApplication::deliver(const QString &message)
{
    emit messageReceived(message);
    if (m_activateOnMessage)
        activateWindow();
}

void VeskSingleApplication::holdMessages(bool hold)
{
    m_holding = hold;
    // A receiver may hold them again.
    while (!m_holding && !m_held.isEmpty())
        deliver(m_held.takeFirst());
}

void VeskSingleApplication::setActivationWindow(QWidget *window, bool activate)
{
    m_activationWindow = window;
    m_activateOnMessage = activate;
}

void VeskSingleApplication::activateWindow()
{
    if (!m_activationWindow)
        return;
    // Only the minimised bit is cleared, so a maximised or full-screen state is kept.
    m_activationWindow->setWindowState(m_activationWindow->windowState() & ~Qt::WindowMinimized);
    m_activationWindow->show();
    m_activationWindow->raise();
    m_activationWindow->activateWindow();
}
