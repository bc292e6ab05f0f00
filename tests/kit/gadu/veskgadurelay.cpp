/*
 * Runs a relay on loopback that takes each connection's first 20 bytes as its request and writes
 * the reply once. readFrom() checks the fixed fields, records the request, and stores either the
 * reply or an empty marker in a socket property. writeNext(), also run on each bytesWritten,
 * drains that property piece by piece and disconnects once it is empty. The property therefore
 * marks the state: invalid means no request yet, non-empty means bytes left to write, and empty
 * means done.
 */
#include "veskgadurelay.h"

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtEndian>

namespace {

const int requestSize = 20;
const char answerProperty[] = "veskGaduRelayAnswer";

} // namespace

VeskGaduRelay::VeskGaduRelay(QObject *parent)
    : QObject(parent)
    , m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &VeskGaduRelay::accept);
}

VeskGaduRelay::~VeskGaduRelay() = default;

bool VeskGaduRelay::listen(quint16 port)
{
    return m_server->listen(QHostAddress::LocalHost, port);
}

quint16 VeskGaduRelay::port() const
{
    return m_server->serverPort();
}

QString VeskGaduRelay::hostAndPort() const
{
    return QStringLiteral("127.0.0.1:%1").arg(port());
}

QByteArray VeskGaduRelay::reply(const QList<MeetingPoint> &points)
{
    // The header is 12 bytes and each point adds 7: with two points the reply is 26 bytes, and its
    // length field says 26.
    QByteArray out(12 + 7 * points.size(), '\0');
    char *at = out.data();
    qToLittleEndian<quint32>(11, at);
    qToLittleEndian<quint32>(quint32(out.size()), at + 4);
    qToLittleEndian<quint32>(quint32(points.size()), at + 8);
    at += 12;
    for (const MeetingPoint &point : points) {
        // Written big-endian so the first octet goes first. Qt gives 0 for an address that is not
        // IPv4.
        qToBigEndian<quint32>(point.address.toIPv4Address(), at);
        qToLittleEndian<quint16>(point.port, at + 4);
        at[6] = 2;
        at += 7;
    }
    return out;
}

void VeskGaduRelay::accept()
{
    // Drains every pending connection, since one newConnection signal can cover several.
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] { writeNext(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void VeskGaduRelay::readFrom(QTcpSocket *socket)
{
    // Once a socket has an answer property, later bytes are ignored. Fewer than 20 bytes wait for
    // the next readyRead.
    if (socket->property(answerProperty).isValid() || socket->bytesAvailable() < requestSize)
        return;
    const QByteArray request = socket->read(requestSize);
    m_requests.append(request);
    const uchar *bytes = reinterpret_cast<const uchar *>(request.constData());
    if (qFromLittleEndian<quint32>(bytes) != 10 || qFromLittleEndian<quint32>(bytes + 4) != requestSize
        || qFromLittleEndian<quint16>(bytes + 16) != 1 || qFromLittleEndian<quint16>(bytes + 18) != 2) {
        // The empty but valid property stops further reads on this socket.
        socket->setProperty(answerProperty, QByteArray());
        socket->disconnectFromHost();
        return;
    }
    const quint64 id = qFromLittleEndian<quint64>(bytes + 8);
    m_ids.append(id);
    socket->setProperty(answerProperty, reply(m_points));
    // A slot connected to requestReceived may destroy the socket, so the pointer is checked before
    // writing the first piece.
    const QPointer<QTcpSocket> alive(socket);
    emit requestReceived(id);
    if (alive)
        writeNext(socket);
}

void VeskGaduRelay::writeNext(QTcpSocket *socket)
{
    // Waits until the previous piece has left the buffer. The bytesWritten signal calls back in
    // for the next one.
    if (socket->bytesToWrite() > 0 || socket->state() != QAbstractSocket::ConnectedState)
        return;
    QByteArray rest = socket->property(answerProperty).toByteArray();
    if (rest.isEmpty()) {
        // An empty but valid property means the reply is done, or was refused, so the connection
        // is closed.
        if (socket->property(answerProperty).isValid())
            socket->disconnectFromHost();
        return;
    }
    // With a trickle of 5 bytes, a 26-byte reply goes out as 5, 5, 5, 5, 5 and 1 bytes.
    const int piece = m_trickle > 0 ? qMin(m_trickle, rest.size()) : rest.size();
    socket->write(rest.left(piece));
    rest.remove(0, piece);
    socket->setProperty(answerProperty, rest);
}
