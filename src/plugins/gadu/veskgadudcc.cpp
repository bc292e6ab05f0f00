/*
 * Runs one direct file transfer between two peers over TCP, either straight between them or
 * through a relay. VeskGaduDcc holds a single transfer. Direction 0 reads and sends its file;
 * direction 1 writes into a part file that replaces the target only after the last byte. The
 * caller opens the file, listens and connects; each side then writes the transfer id (prefixed by
 * a relay value through the relay) and checks the peer's id before any data moves. The sender is
 * driven by bytesWritten and keeps a few blocks queued, while the receiver writes whatever
 * readyRead brings. Status and progress go to the protocol's transfer signals. abandon tears down
 * the sockets and files, and fail and finish report the end and remove the transfer from the
 * protocol. VeskGaduDccRelay asks the relay for peer addresses and hands the first one to its
 * VeskGaduDcc.
 */
#include "veskgadudcc.h"

#include "veskcallout.h"
#include "veskgaduhosts.h"
#include "veskgaduprotocolnew.h"
#include "vesktimescale.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtEndian>

namespace {

// No data connection this long after the addresses were exchanged ends the transfer.
const int connectTimeout = 120000;
// Used when the relay address carries no valid port of its own.
const int relayPort = 80;

} // namespace

// Only the last path component of an offered name is kept, and control characters are dropped. For
// example "C:\\dir\\a.txt" gives "a.txt", and "dir/" gives an empty name, which becomes "file".
QString veskGaduOfferedFileName(const QString &name)
{
    QString last = name;
    last.replace(QLatin1Char('\\'), QLatin1Char('/'));
    last = last.mid(last.lastIndexOf(QLatin1Char('/')) + 1);
    QString clean;
    for (const QChar c : qAsConst(last)) {
        if (c.category() != QChar::Other_Control)
            clean.append(c);
    }
    // The name is cut to 255 UTF-8 bytes. A trailing low surrogate goes together with its high
    // one, so no half character is left.
    while (clean.toUtf8().size() > 255)
        clean.chop(clean.size() >= 2 && clean.at(clean.size() - 1).isLowSurrogate() ? 2 : 1);
    if (clean.isEmpty() || clean == QLatin1String(".") || clean == QLatin1String(".."))
        clean = QStringLiteral("file");
    return clean;
}

// The block buffer is allocated once and reused for every read and write. The id text is the id as
// a signed 64-bit decimal.
VeskGaduDcc::VeskGaduDcc(const VeskGaduTransfer &transfer, VeskGaduProtocolNew *protocol)
    : m_peer(transfer.peer)
    , m_id(transfer.id)
    , m_path(transfer.path)
    , m_size(transfer.size)
    , m_direction(transfer.direction)
    , m_block(blockSize, Qt::Uninitialized)
    , m_protocol(protocol)
    , m_idText(QString::number(qint64(transfer.id)))
{ }

VeskGaduDcc::~VeskGaduDcc()
{
    // Only an unfinished download leaves something to clean up: its part file. A sent file is
    // never removed.
    if (m_file && m_direction == 1 && !m_completed) {
        m_file->close();
        QFile::remove(partPath());
    }
}

bool VeskGaduDcc::openFile()
{
    // The sending side only reads the given file, unbuffered, since whole blocks are read at a
    // time.
    if (m_direction == 0) {
        m_file = new QFile(m_path, this);
        if (!m_file->open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
            delete m_file;
            m_file = nullptr;
        }
        return m_file;
    }
    // Only the download folder itself is created; the name never holds folders. Without a
    // download folder there is no place for the file.
    if (!QFileInfo(m_path).isAbsolute())
        return false;
    const QString folder = QFileInfo(m_path).absolutePath();
    if (!QDir().mkpath(folder))
        return false;
    m_file = new QFile(partPath(), this);
    // NewOnly makes an existing part file a failure instead of overwriting it. The final path is
    // not touched until complete.
    if (!m_file->open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
        delete m_file;
        m_file = nullptr;
    }
    return m_file;
}

int VeskGaduDcc::listen(const QString &address, int port)
{
    // Returns 0 when already listening, connected or ended, or when the listen fails.
    if (m_listener || m_socket || m_ended)
        return 0;
    m_listener = new QTcpServer(this);
    // Only one pending connection is accepted, since one peer is expected.
    m_listener->setMaxPendingConnections(1);
    connect(m_listener, &QTcpServer::newConnection, this, &VeskGaduDcc::newConnection);
    if (!m_listener->listen(QHostAddress(address), quint16(port))) {
        delete m_listener;
        m_listener = nullptr;
        return 0;
    }
    // Port 0 lets the system pick a free port, and that chosen port is returned.
    return port ? port : m_listener->serverPort();
}

void VeskGaduDcc::connectTo(const QString &address, int port)
{
    if (m_established || m_ended)
        return;
    // Both sides listen and both learn the other's address; the receiving side connects and
    // the sending side waits for it, so that the two never settle on different connections.
    // Through the relay both connect.
    if (m_direction == 0 && m_listener && !m_viaRelay)
        return;
    // A socket already connecting or connected is left alone; one that is unconnected is reused
    // for the new attempt.
    if (m_socket && m_socket->state() != QAbstractSocket::UnconnectedState)
        return;
    if (!m_socket) {
        m_socket = new QTcpSocket(this);
        wire(m_socket);
    }
    m_socket->connectToHost(address, quint16(port), QIODevice::ReadWrite);
}

void VeskGaduDcc::stop()
{
    if (m_ended)
        return;
    // Stopped by the user: the window already knows; the peer sees the connection close.
    fail();
}

void VeskGaduDcc::startTimeout()
{
    // At most one timer is started, and none once connected or ended.
    if (m_timeout || m_established || m_ended)
        return;
    m_timeout = new QTimer(this);
    m_timeout->setSingleShot(true);
    connect(m_timeout, &QTimer::timeout, this, &VeskGaduDcc::timedOut);
    m_timeout->start(VeskTimeScale::interval(connectTimeout));
}

void VeskGaduDcc::abandon()
{
    if (m_ended)
        return;
    // Setting the flag first makes any later fail, finish or abandon do nothing.
    m_ended = true;
    if (m_socket) {
        // This may run inside one of the socket's own signals (a receiver of a report made in
        // readyRead may end the transfer, or unload the plug-in): the socket, which needs
        // nothing of this library any more, goes with the loop.
        m_socket->disconnect(this);
        m_socket->abort();
        m_socket->setParent(nullptr);
        m_socket->deleteLater();
        m_socket = nullptr;
    }
    delete m_listener;
    m_listener = nullptr;
    delete m_timeout;
    m_timeout = nullptr;
    // A part file left by an unfinished download is removed here. The final file, once renamed, is
    // never touched.
    if (m_file) {
        m_file->close();
        if (m_direction == 1 && !m_completed)
            QFile::remove(partPath());
    }
}

void VeskGaduDcc::wire(QTcpSocket *socket)
{
    // A full read buffer makes Qt stop reading from the network, so a fast peer cannot grow memory
    // without bound.
    socket->setReadBufferSize(readBufferLimit);
    connect(socket, &QTcpSocket::connected, this, &VeskGaduDcc::connected);
    connect(socket, &QTcpSocket::disconnected, this, &VeskGaduDcc::disconnected);
    connect(socket, &QAbstractSocket::errorOccurred, this, &VeskGaduDcc::error);
    connect(socket, &QTcpSocket::readyRead, this, &VeskGaduDcc::readyRead);
    connect(socket, &QTcpSocket::bytesWritten, this, &VeskGaduDcc::sentData);
}

void VeskGaduDcc::newConnection()
{
    QTcpSocket *accepted = m_listener ? m_listener->nextPendingConnection() : nullptr;
    if (!accepted)
        return;
    // One peer: the listener goes with its first connection, later ones are refused.
    m_listener->close();
    m_listener->deleteLater();
    m_listener = nullptr;
    // A connection that arrives after this side has connected out, or after the end, is dropped.
    if (m_socket || m_ended) {
        accepted->abort();
        accepted->deleteLater();
        return;
    }
    accepted->setParent(this);
    m_socket = accepted;
    wire(m_socket);
    // The accepting side sends its id at once, just as the connecting side does in connected.
    writeHandshake();
}

void VeskGaduDcc::connected()
{
    // Once an outgoing connection is up, a still-open listener is closed so that no second peer
    // can attach.
    if (m_listener) {
        m_listener->close();
        m_listener->deleteLater();
        m_listener = nullptr;
    }
    writeHandshake();
}

void VeskGaduDcc::writeHandshake()
{
    QByteArray handshake;
    // Through the relay, a 4-byte relay value precedes the id. Both numbers are written
    // little-endian.
    if (m_viaRelay) {
        char magic[4];
        qToLittleEndian<quint32>(relayMagic, magic);
        handshake.append(magic, 4);
    }
    char id[8];
    qToLittleEndian<quint64>(m_id, id);
    handshake.append(id, 8);
    m_socket->write(handshake);
}

void VeskGaduDcc::disconnected()
{
    if (m_ended)
        return;
    // A close after complete is the normal end and reports nothing more. Any earlier close fails
    // the transfer.
    if (m_completed)
        finish();
    else
        fail();
}

void VeskGaduDcc::error(QAbstractSocket::SocketError)
{
    // A connection that never comes up leaves the transfer to its time-out.
}

void VeskGaduDcc::sentData(qint64)
{
    // Each acknowledged write tops the socket's queue up again, which keeps the sender going.
    if (m_direction == 0 && m_established && !m_ended && !m_completed)
        sendBlocks();
}

void VeskGaduDcc::sendBlocks()
{
    // A few blocks wait in the socket, so that the kernel always has the next one at hand;
    // every block is still read, written and reported on its own.
    while (!m_ended && !m_completed && m_socket->bytesToWrite() < sendAhead) {
        if (!sendBlock())
            return;
    }
}

void VeskGaduDcc::readyRead()
{
    if (m_ended || !m_socket)
        return;
    if (!m_established) {
        // Through the relay, the peer's 4-byte relay value is skipped once. The flag keeps it from
        // being skipped again when the 8-byte id is still incomplete on a later call.
        if (m_viaRelay && !m_relayValueSkipped) {
            if (m_socket->bytesAvailable() < 4)
                return;
            m_socket->skip(4);
            m_relayValueSkipped = true;
        }
        if (m_socket->bytesAvailable() < 8)
            return;
        char id[8];
        m_socket->read(id, 8);
        // Both sides carry the same transfer id, so any other id means a wrong peer.
        if (qFromLittleEndian<quint64>(id) != m_id) {
            qInfo() << "gadu: a direct connection with a foreign transfer id was closed";
            fail();
            return;
        }
        // The connection counts as established only now, and the time-out is cancelled.
        m_established = true;
        delete m_timeout;
        m_timeout = nullptr;
        if (m_direction == 0) {
            // The sender reports the established status, drains anything the receiver sent along,
            // and completes at once for a zero-byte file.
            if (!emitStatus(2) || m_ended || !dropStray())
                return;
            if (m_size == 0) {
                complete();
                return;
            }
            sendBlocks();
            return;
        }
        // For a zero-byte file, the receiver completes without waiting for data. Otherwise, data
        // already buffered behind the id is read below.
        if (m_size == 0) {
            complete();
            return;
        }
    }
    // The sending side expects nothing from the peer, so incoming bytes are only counted and
    // dropped.
    if (m_direction == 1)
        receive();
    else
        dropStray();
}

// Returns false once the transfer has ended, including when the dropped bytes pass maxStrayBytes
// and the transfer fails.
bool VeskGaduDcc::dropStray()
{
    char scrap[1024];
    while (!m_ended && m_socket->bytesAvailable() > 0) {
        const qint64 got = m_socket->read(scrap, sizeof scrap);
        if (got <= 0)
            break;
        m_strayBytes += got;
        if (m_strayBytes > maxStrayBytes) {
            qInfo() << "gadu: a receiver flooded a direct connection, which was closed";
            fail();
            return false;
        }
    }
    return !m_ended;
}

void VeskGaduDcc::receive()
{
    while (!m_ended && !m_completed && m_socket->bytesAvailable() > 0) {
        // No more than the file still needs is read. With 100 bytes left, at most 100 are taken,
        // so any extra stays in the socket and is caught below.
        const qint64 wanted = qint64(qMin<quint64>(blockSize, m_size - m_done));
        const qint64 got = m_socket->read(m_block.data(), wanted);
        if (got <= 0)
            return;
        if (m_file->write(m_block.constData(), got) != got) {
            fail(QCoreApplication::translate("translation", "Can't save file", "nc"));
            return;
        }
        m_done += quint64(got);
        // Progress is reported as the bytes just written, not as a running total. Ending inside a
        // receiver stops the loop.
        if (!emitProgress(quint64(got)) || m_ended)
            return;
        if (m_done == m_size) {
            if (m_socket->bytesAvailable() > 0) {
                qInfo() << "gadu: a peer sent more than the file it announced";
                fail();
                return;
            }
            complete();
            return;
        }
    }
}

bool VeskGaduDcc::sendBlock()
{
    // Returns false only when a call-out reports false, which stops sendBlocks. Without a file, or
    // after the end, there is nothing to send.
    if (!m_file || m_ended)
        return true;
    const qint64 got = m_file->read(m_block.data(), qint64(qMin<quint64>(blockSize, m_size - m_done)));
    if (got <= 0) {
        // The file shrank or could not be read: the receiver never sees it complete.
        return vesk_callOut(this,
                            [this] { fail(QCoreApplication::translate("translation", "Can't open file", "nc")); });
    }
    const qint64 written = m_socket->write(m_block.constData(), got);
    // A short write to the socket fails the transfer.
    if (written != got)
        return vesk_callOut(this, [this] { fail(); });
    m_done += quint64(written);
    if (!emitProgress(quint64(written)))
        return false;
    // After the last block the transfer completes. disconnectFromHost then waits for the queued
    // bytes to be written before closing.
    if (!m_ended && m_done == m_size)
        return vesk_callOut(this, [this] { complete(); });
    return true;
}

void VeskGaduDcc::complete()
{
    if (m_direction == 1) {
        // The file is closed before the rename. The old file of that name is removed first, since
        // a rename does not replace an existing file.
        m_file->close();
        // The finished file replaces an older one of that name only now.
        QFile::remove(m_path);
        if (!QFile::rename(partPath(), m_path)) {
            fail(QCoreApplication::translate("translation", "Can't save file", "nc"));
            return;
        }
    }
    // Completion is marked before the status report, so the close that follows disconnectFromHost
    // leads to finish rather than fail.
    m_completed = true;
    if (!emitStatus(5) || m_ended)
        return;
    m_socket->disconnectFromHost();
}

void VeskGaduDcc::fail(const QString &text)
{
    if (m_ended)
        return;
    // Everything is torn down before the failure is reported. The transfer is removed from the
    // protocol only when the report's call-out returns true.
    abandon();
    if (emitStatus(4, text))
        m_protocol->removeTransfer(m_id, this);
}

void VeskGaduDcc::finish()
{
    if (m_ended)
        return;
    abandon();
    // No status is sent here, because complete has already reported it.
    m_protocol->removeTransfer(m_id, this);
}

void VeskGaduDcc::timedOut()
{
    // Once connected, the transfer ends only through the connection.
    if (!m_established)
        fail();
}

bool VeskGaduDcc::emitStatus(int status, const QString &text)
{
    return vesk_callOut(this, [&] {
        // The arguments are the id text, the status number and an optional text.
        m_protocol->transferSignal(QStringLiteral("transfer_manager_set_status"), {m_idText, status, text});
    });
}

bool VeskGaduDcc::emitProgress(quint64 bytes)
{
    return vesk_callOut(this, [&] {
        m_protocol->transferSignal(QStringLiteral("transfer_manager_set_current_size"), {m_idText, bytes});
    });
}

VeskGaduDccRelay::VeskGaduDccRelay(quint64 transferId, VeskGaduDcc *dcc)
    : QObject(dcc)
    , m_id(transferId)
    , m_socket(new QTcpSocket(this))
    , m_dcc(dcc)
{
    connect(m_socket, &QTcpSocket::connected, this, &VeskGaduDccRelay::connected);
    connect(m_socket, &QTcpSocket::disconnected, this, &VeskGaduDccRelay::disconnected);
    connect(m_socket, &QAbstractSocket::errorOccurred, this, &VeskGaduDccRelay::error);
    connect(m_socket, &QTcpSocket::readyRead, this, &VeskGaduDccRelay::readyRead);
    QString host = VeskGaduHosts::relayAddress();
    int port = relayPort;
    // "host:port" is split at the last colon, and the port is used only when it lies between 1 and
    // 65535. "relay:8080" gives port 8080, while "relay:x" keeps port 80 but still drops ":x". A
    // colon at the very start is not split.
    const int colon = host.lastIndexOf(QLatin1Char(':'));
    if (colon > 0) {
        bool ok = false;
        const int given = host.mid(colon + 1).toInt(&ok);
        if (ok && given > 0 && given < 65536)
            port = given;
        host.truncate(colon);
    }
    m_socket->connectToHost(host, quint16(port), QIODevice::ReadWrite);
}

QByteArray VeskGaduDccRelay::request(quint64 transferId)
{
    // Two 32-bit words, the 64-bit transfer id and two 16-bit words, all little-endian: 20 bytes
    // in all.
    char bytes[20];
    qToLittleEndian<quint32>(10, bytes);
    qToLittleEndian<quint32>(20, bytes + 4);
    qToLittleEndian<quint64>(transferId, bytes + 8);
    qToLittleEndian<quint16>(1, bytes + 16);
    qToLittleEndian<quint16>(2, bytes + 18);
    return QByteArray(bytes, 20);
}

void VeskGaduDccRelay::connected()
{
    m_socket->write(request(m_id));
}

void VeskGaduDccRelay::readyRead()
{
    if (!m_headerRead) {
        // A 12-byte header comes first and is skipped once.
        if (m_socket->bytesAvailable() < 12)
            return;
        m_socket->skip(12);
        m_headerRead = true;
    }
    // Entries beyond the first are never used: a flood is read and dropped.
    while (m_socket->bytesAvailable() > 6) {
        uchar entry[7];
        m_socket->read(reinterpret_cast<char *>(entry), 7);
        if (m_addresses.size() >= 16)
            continue;
        m_addresses.append(QStringLiteral("%1.%2.%3.%4").arg(entry[0]).arg(entry[1]).arg(entry[2]).arg(entry[3]));
        m_ports.append(qFromLittleEndian<quint16>(entry + 4));
    }
}

void VeskGaduDccRelay::disconnected()
{
    // Entries that arrived together with the close are read first. With no address at all, nothing
    // happens, and the transfer is left to its time-out.
    readyRead();
    if (m_addresses.isEmpty())
        return;
    // The transfer switches to relay mode before connecting, so its handshake carries the relay
    // value.
    m_dcc->useRelay();
    m_dcc->connectTo(m_addresses.first(), m_ports.first());
    deleteLater();
}

void VeskGaduDccRelay::error(QAbstractSocket::SocketError)
{
    // An unreachable relay leaves the transfer to its time-out.
}
