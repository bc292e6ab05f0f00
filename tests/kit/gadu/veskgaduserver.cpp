/*
 * Runs a scripted Gadu-Gadu server for tests. VeskGaduServerPrivate accepts sockets in plain form,
 * with direct TLS, or after an HTTP CONNECT followed by TLS, and hands each one to accept().
 * accept() gives the socket the next index in m_connections and sends the welcome frame carrying
 * the seed. readFrom() cuts the stream into little-endian frames of type, length and payload,
 * records each one, and passes it to handle(). handle() checks logins, keeps notify lists, routes
 * messages, typing notices and transfer frames between logged-in sessions by number, and stores or
 * returns the user list. All output goes through write(), which drops frames for closed
 * connections and can trickle bytes out. Indices are only ever appended, so a test's index keeps
 * naming the same connection after disconnects.
 */
#include "veskgaduserver.h"

#include "veskconstrange.h"
#include "vesktestcerts.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QHostAddress>
#include <QSslSocket>
#include <QTcpServer>
#include <QTimer>

#include <memory>

#include <QtEndian>

namespace {

void put32(QByteArray &out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

void put64(QByteArray &out, quint64 value)
{
    char bytes[8];
    qToLittleEndian(value, bytes);
    out.append(bytes, 8);
}

quint32 get32(const QByteArray &in, int offset)
{
    // Reads past the end give 0, so a short payload yields zero fields instead of reading out of
    // bounds.
    if (offset < 0 || offset + 4 > in.size())
        return 0;
    return qFromLittleEndian<quint32>(in.constData() + offset);
}

// Every frame is an 8-byte header (type, then payload length, both little-endian) followed by the
// payload.
QByteArray frame(quint32 type, const QByteArray &payload)
{
    QByteArray out;
    put32(out, type);
    put32(out, quint32(payload.size()));
    return out + payload;
}

} // namespace

class VeskGaduServerPrivate : public QTcpServer
{
public:
    VeskGaduServerPrivate(VeskGaduServer *owner)
        : q(owner)
    { }

protected:
    void incomingConnection(qintptr descriptor) override
    {
        if (q->m_mode == VeskGaduServer::Plain) {
            // Sockets are parented to the server object, so they outlive this listener's
            // bookkeeping until the destructor or deleteLater.
            auto *socket = new QTcpSocket(q);
            socket->setSocketDescriptor(descriptor);
            q->accept(socket);
            return;
        }
        auto *socket = new QSslSocket(q);
        socket->setSocketDescriptor(descriptor);
        socket->setLocalCertificate(VeskTestCerts::localhostCertificate());
        socket->setPrivateKey(VeskTestCerts::localhostKey());
        // With direct TLS, the welcome is sent only after the handshake finishes, and m_encrypted
        // counts the handshakes.
        if (q->m_mode == VeskGaduServer::TlsDirect) {
            QObject::connect(socket, &QSslSocket::encrypted, q, [this, socket] {
                ++q->m_encrypted;
                q->accept(socket);
            });
            socket->startServerEncryption();
            return;
        }
        // First the proxy's CONNECT, then TLS; the welcome follows the handshake.
        auto *request = new QByteArray;
        QObject::connect(socket, &QObject::destroyed, socket, [request] { delete request; });
        // The connection handle is shared with the lambda so it can disconnect itself once the
        // headers are complete, leaving later bytes to the TLS layer.
        auto tunnel = std::make_shared<QMetaObject::Connection>();
        *tunnel = QObject::connect(socket, &QSslSocket::readyRead, q, [this, socket, request, tunnel] {
            request->append(socket->readAll());
            const int end = request->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            QObject::disconnect(*tunnel);
            // The first request line "CONNECT host:5 HTTP/1.1" records the target "host:5". Any
            // other method aborts the socket.
            const QList<QByteArray> words = request->left(request->indexOf("\r\n")).split(' ');
            if (words.value(0) != "CONNECT") {
                socket->abort();
                return;
            }
            q->m_targets.append(QString::fromLatin1(words.value(1)));
            emit q->tunnelRequested(q->m_targets.last());
            socket->write("HTTP/1.1 200 Connection established\r\n\r\n");
            QObject::connect(socket, &QSslSocket::encrypted, q, [this, socket] {
                ++q->m_encrypted;
                q->accept(socket);
            });
            socket->startServerEncryption();
        });
    }

private:
    VeskGaduServer *q;
};

// Holds per-socket state: unparsed input, trickle output, every frame received, the notify list
// (number to type byte), and the number from the last login.
struct VeskGaduServer::Connection
{
    QTcpSocket *socket = nullptr;
    QByteArray in;
    QByteArray out;
    QTimer *trickleTimer = nullptr;
    QList<Frame> frames;
    QHash<quint32, int> notify;
    bool open = true;
    bool loggedIn = false;
    quint32 uin = 0;
};

VeskGaduServer::VeskGaduServer(Mode mode, QObject *parent)
    : QObject(parent)
    , m_mode(mode)
    , d(std::make_unique<VeskGaduServerPrivate>(this))
{ }

VeskGaduServer::~VeskGaduServer()
{
    for (Connection *connection : qAsConst(m_connections)) {
        if (connection->socket) {
            // Signals are disconnected first so that deleting a socket cannot run the lambdas that
            // read m_connections while it is being torn down.
            connection->socket->disconnect(this);
            delete connection->socket;
        }
        delete connection;
    }
}

bool VeskGaduServer::listen()
{
    return d->listen(QHostAddress::LocalHost, 0);
}

bool VeskGaduServer::listen(const QHostAddress &address, quint16 port)
{
    return d->listen(address, port);
}

quint16 VeskGaduServer::port() const
{
    return d->serverPort();
}

void VeskGaduServer::addAccount(quint32 uin, const QByteArray &password)
{
    m_passwords.insert(uin, password);
}

QByteArray VeskGaduServer::loginHash(const QByteArray &password, quint32 seed)
{
    // The hash is SHA-1 over the password followed by the seed as four little-endian bytes, padded
    // with 44 zero bytes to the 64 bytes a login carries.
    QByteArray input = password;
    put32(input, seed);
    QByteArray hash = QCryptographicHash::hash(input, QCryptographicHash::Sha1);
    hash.append(QByteArray(64 - hash.size(), '\0'));
    return hash;
}

quint32 VeskGaduServer::statusWord(int code, bool withDescription)
{
    static const quint32 plain[] = {0x0001, 0x0002, 0x0003, 0x0014, 0x0017, 0x0021, 0x0006};
    static const quint32 described[] = {0x4015, 0x4004, 0x4005, 0x4016, 0x4018, 0x4022, 0x0006};
    // Codes 0 to 6 index the tables, and any other code gives 0. For example, statusWord(1, true)
    // returns 0x4004, and code 6 is the same in both tables.
    if (code < 0 || code > 6)
        return 0;
    return withDescription ? described[code] : plain[code];
}

void VeskGaduServer::accept(QTcpSocket *socket)
{
    const int index = m_connections.size();
    auto *connection = new Connection;
    connection->socket = socket;
    m_connections.append(connection);
    ++m_accepted;
    // The index is captured because connections are never removed, so it stays bound to this
    // socket.
    QObject::connect(socket, &QTcpSocket::readyRead, this, [this, index] { readFrom(index); });
    QObject::connect(socket, &QTcpSocket::disconnected, this, [this, index] {
        Connection *c = m_connections.at(index);
        // Emits connectionClosed only once per connection, whether it closes through this signal
        // or through drop().
        if (!c->open)
            return;
        c->open = false;
        emit connectionClosed(index);
    });
    // With m_silent set, no welcome is sent and the client is left waiting.
    if (!m_silent) {
        QByteArray seed;
        put32(seed, m_seed);
        write(index, frame(0x01, seed));
    }
}

int VeskGaduServer::connectionCount() const
{
    int open = 0;
    for (const Connection *connection : m_connections)
        open += connection->open ? 1 : 0;
    return open;
}

bool VeskGaduServer::isOpen(int connection) const
{
    return connection >= 0 && connection < m_connections.size() && m_connections.at(connection)->open;
}

QList<VeskGaduServer::Frame> VeskGaduServer::frames(int connection) const
{
    return connection >= 0 && connection < m_connections.size() ? m_connections.at(connection)->frames : QList<Frame>();
}

QList<quint32> VeskGaduServer::frameTypes(int connection) const
{
    QList<quint32> types;
    for (const Frame &f : vesk_constRange(frames(connection)))
        types.append(f.type);
    return types;
}

QHash<quint32, int> VeskGaduServer::notifyList(int connection) const
{
    return connection >= 0 && connection < m_connections.size() ? m_connections.at(connection)->notify
                                                                : QHash<quint32, int>();
}

QList<VeskGaduServer::Frame> VeskGaduServer::notifyFrames(int connection) const
{
    QList<Frame> out;
    for (const Frame &f : vesk_constRange(frames(connection))) {
        if (f.type == 0x0d || f.type == 0x0e || f.type == 0x0f || f.type == 0x10 || f.type == 0x12)
            out.append(f);
    }
    return out;
}

void VeskGaduServer::readFrom(int index)
{
    Connection *connection = m_connections.at(index);
    connection->in.append(connection->socket->readAll());
    while (connection->in.size() >= 8) {
        const quint32 type = get32(connection->in, 0);
        const quint32 length = get32(connection->in, 4);
        // The comparison is unsigned, so a huge length field just waits. With length 10 and 15
        // bytes buffered, 7 bytes of payload are present and nothing is cut yet.
        if (quint32(connection->in.size() - 8) < length)
            return;
        Frame f;
        f.type = type;
        f.payload = connection->in.mid(8, int(length));
        connection->in.remove(0, 8 + int(length));
        connection->frames.append(f);
        handle(index, f);
        emit frameReceived(index, type);
        if (!connection->socket)
            return;
    }
}

// Builds the fixed 28-byte part (number, status, four zero fields, the flag word, the description
// length) followed by the description's UTF-8 bytes.
QByteArray VeskGaduServer::statusEntry(quint32 uin, const Status &status) const
{
    const QByteArray description = status.description.toUtf8();
    QByteArray entry;
    put32(entry, uin);
    put32(entry, status.word);
    put32(entry, 0); // features
    put32(entry, 0); // remote address
    entry.append(QByteArray(2, '\0')); // remote port
    entry.append('\0'); // image size
    entry.append('\0'); // reserved
    put32(entry, status.ciphered ? 0x04 : 0);
    put32(entry, quint32(description.size()));
    entry.append(description);
    return entry;
}

void VeskGaduServer::handle(int index, const Frame &f)
{
    Connection *connection = m_connections.at(index);
    const QByteArray &p = f.payload;
    switch (f.type) {
    case 0x31: { // login
        Login login;
        login.connection = index;
        login.uin = get32(p, 0);
        // The login layout is number at 0, a byte at 6 that must be 0x02, the 64-byte hash at 7,
        // status at 71, flags at 75, and the image size byte at 95.
        login.hash = p.mid(7, 64);
        login.statusWord = get32(p, 71);
        login.flags = get32(p, 75);
        login.maximumImageSize = p.size() > 95 ? quint8(p.at(95)) : 0;
        const quint32 clientLength = get32(p, 97);
        // The client-name and description lengths are capped at 1024 and 4096, so a huge length
        // cannot push the offsets past anything mid() can clamp.
        const int descriptionAt = 101 + int(qMin<quint32>(clientLength, 1024));
        const quint32 descriptionLength = get32(p, descriptionAt);
        login.description = QString::fromUtf8(p.mid(descriptionAt + 4, int(qMin<quint32>(descriptionLength, 4096))));
        const bool known = m_passwords.contains(login.uin);
        login.accepted =
            !m_refuseAll && known && p.at(6) == 0x02 && login.hash == loginHash(m_passwords.value(login.uin), m_seed);
        m_logins.append(login);
        // Each login overwrites the state, so a failed second login on the same connection logs it
        // out.
        connection->loggedIn = login.accepted;
        connection->uin = login.uin;
        write(index, frame(login.accepted ? 0x35 : 0x09, QByteArray()));
        emit loginChecked(index, login.accepted);
        break;
    }
    case 0x0d:
    case 0x0f:
    case 0x10:
        // Entries are five bytes each (number, then type byte). A trailing partial entry is
        // ignored: a 12-byte payload adds two entries.
        for (int at = 0; at + 5 <= p.size(); at += 5)
            connection->notify.insert(get32(p, at), quint8(p.at(at + 4)));
        // Only 0x10 gets a reply: one 0x37 frame listing the watched numbers that have a status
        // set, or no frame at all if none do.
        if (f.type == 0x10) {
            QByteArray reply;
            for (auto it = connection->notify.cbegin(); it != connection->notify.cend(); ++it) {
                if (m_statuses.contains(it.key()))
                    reply.append(statusEntry(it.key(), m_statuses.value(it.key())));
            }
            if (!reply.isEmpty())
                write(index, frame(0x37, reply));
        }
        break;
    case 0x2d: { // message: header of 20 bytes, the offsets count from the payload start
        if (!connection->loggedIn || p.size() < 20)
            break;
        const quint32 recipient = get32(p, 0);
        const quint32 sequence = get32(p, 4);
        const quint32 plainAt = get32(p, 12);
        const quint32 attributesAt = get32(p, 16);
        // Offsets must lie after the 20-byte header, be in order, and not pass the end of the
        // payload. Otherwise the message is dropped with no acknowledgement.
        if (plainAt < 20 || attributesAt < plainAt || attributesAt > quint32(p.size()))
            break;
        QByteArray routed;
        put32(routed, 0); // sender, filled per target
        put32(routed, sequence);
        put32(routed, quint32(QDateTime::currentSecsSinceEpoch()));
        put32(routed, get32(p, 8));
        // The routed header is 24 bytes, four more than the client's, so both offsets grow by 4: a
        // plain text at 20 becomes 24.
        put32(routed, plainAt + 4);
        put32(routed, attributesAt + 4);
        routed.append(p.mid(20));
        routeMessage(index, recipient, routed);
        QByteArray ack;
        put32(ack, m_ackStatus);
        put32(ack, recipient);
        put32(ack, sequence);
        // With m_holdAcks set, acknowledgements wait for releaseAcks(), which lets a test check
        // the client before the ack arrives.
        if (m_holdAcks)
            m_heldAcks.append({index, frame(0x05, ack)});
        else
            write(index, frame(0x05, ack));
        break;
    }
    case 0x0b: { // picture message: recipient, sequence, class, text ending in zero, attributes
        if (!connection->loggedIn || p.size() < 13)
            break;
        // The text runs from offset 12 to the first zero byte. A payload without one is dropped.
        const int textEnd = p.indexOf('\0', 12);
        if (textEnd < 0)
            break;
        const QByteArray text = p.mid(12, textEnd - 12);
        QByteArray routed;
        put32(routed, 0);
        put32(routed, get32(p, 4));
        put32(routed, quint32(QDateTime::currentSecsSinceEpoch()));
        put32(routed, get32(p, 8));
        put32(routed, 24); // no HTML part
        // Attributes follow the text and its zero byte: the text "hi" puts them at 24 + 2 + 1 =
        // 27. This frame type gets no acknowledgement.
        put32(routed, quint32(24 + text.size() + 1));
        routed.append(text).append('\0').append(p.mid(textEnd + 1));
        routeMessage(index, get32(p, 0), routed);
        break;
    }
    case 0x59: { // typing notice: value (2), peer
        if (!connection->loggedIn || p.size() < 6)
            break;
        QByteArray routed = p.left(6);
        // Bytes 2 to 5 name the peer on the way in and are replaced with the sender's number
        // before the notice goes to the peer.
        qToLittleEndian(connection->uin, routed.data() + 2);
        route(get32(p, 2), 0x59, routed);
        break;
    }
    case 0x1f:
    case 0x20:
    case 0x21:
    case 0x22:
    case 0x23:
        // Transfer frames from a connection that is not logged in are ignored.
        if (connection->loggedIn)
            broker(index, f);
        break;
    case 0x2f: // user list: 0x00 put, 0x01 put more, 0x02 get
        if (p.isEmpty())
            break;
        // Marker 0x00 replaces the stored list and 0x01 appends to it. 0x02 sends the list back in
        // chunks, each marked 0x04 except the last, which is marked 0x06.
        if (p.at(0) == 0x00) {
            m_userlist = p.mid(1);
        } else if (p.at(0) == 0x01) {
            m_userlist.append(p.mid(1));
        } else if (p.at(0) == 0x02) {
            int at = 0;
            // The do-while sends at least one frame, so an empty list comes back as a single 0x06
            // frame. Ten bytes in chunks of 4 go out as 4, 4 and 2 bytes.
            do {
                const QByteArray part = m_userlist.mid(at, m_userlistChunk);
                at += part.size();
                const bool last = at >= m_userlist.size();
                write(index, frame(0x30, QByteArray(1, last ? '\x06' : '\x04') + part));
            } while (at < m_userlist.size());
        }
        break;
    case 0x0e:
        // An entry is removed only when the type byte matches too. The default of -1 never equals
        // a byte, so an unwatched number changes nothing.
        if (p.size() >= 5 && connection->notify.value(get32(p, 0), -1) == quint8(p.at(4)))
            connection->notify.remove(get32(p, 0));
        break;
    default:
        break;
    }
}

void VeskGaduServer::route(quint32 uin, quint32 type, const QByteArray &payload, int except)
{
    for (int other = 0; other < m_connections.size(); ++other) {
        const Connection *target = m_connections.at(other);
        // Every open, logged-in session of that number gets the frame, except the connection
        // passed as except.
        if (other != except && target->open && target->loggedIn && target->uin == uin)
            write(other, frame(type, payload));
    }
}

// A routed message starts with the sender: the recipient's sessions get 0x2e from the
// sender, the sender's other sessions 0x5a naming the recipient.
void VeskGaduServer::routeMessage(int index, quint32 recipient, QByteArray routed)
{
    const quint32 sender = m_connections.at(index)->uin;
    // The buffer is passed by value, so rewriting its first four bytes here leaves the caller's
    // copy alone.
    qToLittleEndian(sender, routed.data());
    route(recipient, 0x2e, routed, index);
    qToLittleEndian(recipient, routed.data());
    // A message to oneself is not echoed back as 0x5a.
    if (recipient != sender)
        route(sender, 0x5a, routed, index);
}

void VeskGaduServer::broker(int index, const Frame &f)
{
    const quint32 self = m_connections.at(index)->uin;
    const QByteArray &p = f.payload;
    switch (f.type) {
    case 0x23: { // id request: kind
        if (p.size() < 4)
            return;
        // Ids are handed out in increasing order from m_nextTransferId. The reply echoes the
        // four-byte kind followed by the eight-byte id.
        const quint64 id = m_nextTransferId++;
        m_transferIds.append(id);
        m_transfers.insert(id, Transfer {self, 0, false});
        QByteArray reply;
        put32(reply, get32(p, 0));
        put64(reply, id);
        write(index, frame(0x23, reply));
        return;
    }
    case 0x20: { // offer: id, sender, recipient, kind, name, size, reserved
        if (p.size() < 303)
            return;
        const quint64 id = qFromLittleEndian<quint64>(p.constData());
        auto transfer = m_transfers.find(id);
        // Only the connection that asked for the id may offer it, and the offer must name that
        // connection as sender. The recipient is read from offset 12.
        if (transfer == m_transfers.end() || transfer->sender != self || get32(p, 8) != self)
            return;
        transfer->recipient = get32(p, 12);
        transfer->offered = true;
        route(transfer->recipient, 0x20, p.left(303));
        return;
    }
    default: { // 0x21, 0x22: peer, id, ...; 0x1f: peer, kind, id, ...
        const int idAt = f.type == 0x1f ? 8 : 4;
        const int size = f.type == 0x1f ? 80 : f.type == 0x21 ? 20 : 16;
        if (p.size() < size)
            return;
        const quint32 peer = get32(p, 0);
        const quint64 id = qFromLittleEndian<quint64>(p.constData() + idAt);
        const Transfer transfer = m_transfers.value(id);
        // The frame's peer and the current connection must be the transfer's two parties, in
        // either direction, and the transfer must already be offered.
        const bool parties = transfer.offered
            && ((transfer.sender == self && transfer.recipient == peer)
                || (transfer.recipient == self && transfer.sender == peer));
        // Only the recipient answers an offer.
        if (!parties || (f.type != 0x1f && self != transfer.recipient))
            return;
        QByteArray routed = p.left(size);
        // The peer field is overwritten with the sender's number, so the receiving side sees who
        // the frame came from.
        qToLittleEndian(self, routed.data());
        route(peer, f.type, routed);
        return;
    }
    }
}

void VeskGaduServer::releaseAcks()
{
    // Held acks go out in arrival order. Acks for connections closed in the meantime are dropped
    // by write().
    const QList<QPair<int, QByteArray>> held = m_heldAcks;
    m_heldAcks.clear();
    for (const auto &ack : held)
        write(ack.first, ack.second);
}

void VeskGaduServer::abortTransfer(quint64 id)
{
    const Transfer transfer = m_transfers.value(id);
    QByteArray payload;
    put64(payload, id);
    // A zero number is skipped. Each party gets an 0x25 frame carrying the eight-byte id on every
    // one of its sessions.
    if (transfer.sender)
        route(transfer.sender, 0x25, payload);
    if (transfer.recipient)
        route(transfer.recipient, 0x25, payload);
}

void VeskGaduServer::setStatus(quint32 uin, const Status &status)
{
    // The status is stored so later 0x10 notify lists include it, and it is pushed now as 0x36 to
    // the sessions already watching.
    m_statuses.insert(uin, status);
    for (int index = 0; index < m_connections.size(); ++index) {
        Connection *connection = m_connections.at(index);
        if (connection->open && connection->loggedIn && connection->notify.contains(uin))
            write(index, frame(0x36, statusEntry(uin, status)));
    }
}

void VeskGaduServer::inject(int connection, quint32 type, const QByteArray &payload)
{
    write(connection, frame(type, payload));
}

void VeskGaduServer::injectRaw(int connection, const QByteArray &bytes)
{
    // Sends bytes without a frame header, for feeding the client malformed or split input.
    write(connection, bytes);
}

void VeskGaduServer::sendMultilogon(int connection, const QList<OtherSession> &sessions)
{
    QByteArray payload;
    put32(payload, quint32(sessions.size()));
    for (const OtherSession &session : sessions) {
        QByteArray address;
        // fill() resizes the buffer to four bytes before the address is written big-endian into
        // them. The other fields stay little-endian.
        qToBigEndian(session.address, reinterpret_cast<uchar *>(address.fill('\0', 4).data()));
        payload.append(address);
        put32(payload, 0); // flags
        put32(payload, 0); // features
        put32(payload, 0); // logon time
        put64(payload, session.id);
        put32(payload, 0); // reserved
        put32(payload, quint32(session.name.size()));
        payload.append(session.name);
    }
    inject(connection, 0x5b, payload);
}

void VeskGaduServer::drop(int connection)
{
    // Closed or unknown indices are ignored, so dropping twice is harmless.
    if (!isOpen(connection))
        return;
    m_connections.at(connection)->socket->abort();
    m_connections.at(connection)->open = false;
    emit connectionClosed(connection);
}

void VeskGaduServer::write(int index, const QByteArray &bytes)
{
    if (!isOpen(index))
        return;
    Connection *connection = m_connections.at(index);
    // Without trickling, bytes go straight to the socket.
    if (m_trickle <= 0) {
        connection->socket->write(bytes);
        return;
    }
    connection->out.append(bytes);
    if (!connection->trickleTimer) {
        // The timer is parented to the socket, so it goes away with it. Every 1 ms it writes at
        // most m_trickle bytes: with m_trickle 3, an 8-byte frame goes out as 3, 3 and 2 bytes.
        connection->trickleTimer = new QTimer(connection->socket);
        connection->trickleTimer->setInterval(1);
        QObject::connect(connection->trickleTimer, &QTimer::timeout, this, [this, connection] {
            // The timer stops once the queue is empty or the connection is closed. The start() at
            // the end of write() restarts it for new bytes.
            if (connection->out.isEmpty() || !connection->open) {
                connection->trickleTimer->stop();
                return;
            }
            connection->socket->write(connection->out.left(m_trickle));
            connection->socket->flush();
            connection->out.remove(0, qMin(m_trickle, connection->out.size()));
        });
    }
    connection->trickleTimer->start();
}
