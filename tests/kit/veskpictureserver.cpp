/*
 * Serves picture uploads and downloads over TCP, with one Session per connection. readFrom buffers
 * input and cuts it into elements at each '>', handing each one to handleElement. An upload
 * request draws three tokens and sends a notice through veskd to the sender's main connection. An
 * acknowledgement makes the following bytes the picture body. A get request with a matching pid
 * and rt is answered by serve. Options bend the replies to imitate misbehaving servers. Finished
 * pictures stay in m_pictures by pid while the server exists.
 */
#include "veskpictureserver.h"

#include "veskconstrange.h"
#include "veskd.h"

#include <QHostAddress>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QXmlStreamReader>

namespace {

// Longest request element taken before the connection is dropped.
const int maxElement = 4096;

QString token(int length)
{
    static const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    QString text;
    for (int i = 0; i < length; ++i)
        text += QLatin1Char(digits[QRandomGenerator::global()->bounded(36)]);
    return text;
}

QHash<QString, QString> attributesOf(const QByteArray &element, QString *name)
{
    QHash<QString, QString> attributes;
    // Only the first start element is read; its name goes to *name. Input with no start element
    // leaves the name empty, so handleElement ignores it.
    QXmlStreamReader reader(element);
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement) {
            *name = reader.name().toString();
            for (const QXmlStreamAttribute &attribute : vesk_constRange(reader.attributes()))
                attributes.insert(attribute.name().toString(), attribute.value().toString());
            break;
        }
    }
    return attributes;
}

} // namespace

struct VeskPictureServer::Session
{
    QByteArray buffer;
    // Upload state.
    QString st, rt, pid, idt, auth, to;
    // -1 until an upload request sets the size.
    qint64 size = -1;
    bool acknowledged = false;
    QByteArray body;
};

VeskPictureServer::VeskPictureServer(Veskd *notices, QObject *parent)
    : QObject(parent)
    , m_veskd(notices)
    , m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &VeskPictureServer::accept);
}

VeskPictureServer::~VeskPictureServer()
{
    // Sessions still open when the server goes are freed here; their sockets are children of the
    // server.
    qDeleteAll(m_sessions);
}

bool VeskPictureServer::listen()
{
    return m_server->listen(QHostAddress::LocalHost, 0);
}

quint16 VeskPictureServer::port() const
{
    return m_server->serverPort();
}

void VeskPictureServer::accept()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        ++m_connections;
        socket->setParent(this);
        m_sessions.insert(socket, new Session);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            // take removes the session before it is deleted, so later reads for the socket find
            // none.
            delete m_sessions.take(socket);
            socket->deleteLater();
        });
    }
}

void VeskPictureServer::readFrom(QTcpSocket *socket)
{
    Session *session = m_sessions.value(socket);
    if (!session)
        return;
    session->buffer += socket->readAll();
    // The loop stops once the session no longer belongs to the socket, as after the disconnected
    // handler removed it.
    while (m_sessions.value(socket) == session) {
        if (session->acknowledged) {
            // The picture's bytes follow the acknowledgement.
            const qint64 want = session->size - session->body.size();
            session->body += session->buffer.left(int(want));
            session->buffer.remove(0, int(want));
            if (session->body.size() == session->size) {
                m_pictures.insert(session->pid, {session->rt, session->auth, session->to, session->body});
                // Clearing acknowledged makes any later bytes on this connection parse as elements
                // again.
                session->acknowledged = false;
                socket->disconnectFromHost();
                emit uploaded(session->pid);
            }
            return;
        }
        const int end = session->buffer.indexOf('>');
        // With no '>' yet, more input is awaited unless the buffer has grown past maxElement,
        // which aborts the connection.
        if (end < 0) {
            if (session->buffer.size() > maxElement)
                socket->abort();
            return;
        }
        const QByteArray element = session->buffer.left(end + 1);
        session->buffer.remove(0, end + 1);
        // Every element is recorded, including those handleElement then ignores.
        m_requests << element;
        handleElement(socket, *session, element);
    }
}

void VeskPictureServer::handleElement(QTcpSocket *socket, Session &session, const QByteArray &element)
{
    QString name;
    const QHash<QString, QString> attributes = attributesOf(element, &name);
    // Non-"pic" elements are ignored, and with the silent option every element is.
    if (name != QLatin1String("pic") || m_options.silent)
        return;
    const QString kind = attributes.value(QStringLiteral("t"));
    if (kind == QLatin1String("p")) {
        bool ok = false;
        session.size = attributes.value(QStringLiteral("size")).toLongLong(&ok);
        // An unparsable size, or one outside 0 to 16 MiB, aborts the connection.
        if (!ok || session.size < 0 || session.size > 16 * 1024 * 1024) {
            socket->abort();
            return;
        }
        session.auth = attributes.value(QStringLiteral("auth"));
        session.idt = attributes.value(QStringLiteral("idt"));
        session.to = attributes.value(QStringLiteral("to"));
        session.st = token(10);
        session.rt = token(8);
        session.pid = token(12);
        // The notice reaches the sender on the main connection.
        if (m_veskd) {
            // The account is the part of auth before the first '/'; a negative connection number
            // means no notice, though the upload still goes ahead.
            const QString account = session.auth.section(QLatin1Char('/'), 0, 0);
            const int connection = m_veskd->connectionOf(account);
            if (connection >= 0) {
                // idt comes from the client and is escaped; the tokens hold only digits and
                // capital letters.
                m_veskd->inject(QStringLiteral("<message type=\"pic\" from=\"ps\" idt=\"%1\" st=\"%2\" rt=\"%3\" "
                                               "pid=\"%4\"/>")
                                    .arg(session.idt.toHtmlEscaped(), session.st, session.rt, session.pid)
                                    .toUtf8(),
                                connection);
            }
        }
        return;
    }
    if (attributes.contains(QStringLiteral("st"))) {
        // The acknowledgement must repeat the st token issued on this connection and the same idt;
        // an empty st means no upload request came first.
        if (attributes.value(QStringLiteral("st")) != session.st || session.st.isEmpty()
            || attributes.value(QStringLiteral("idt")) != session.idt)
            return;
        session.acknowledged = true;
        const QByteArray ack = m_options.acknowledgement;
        // With the split option the first half goes at once and the rest 20 ms later, so a 5-byte
        // acknowledgement arrives as 2 bytes, then 3; the QPointer skips the second write if the
        // socket is gone.
        if (m_options.splitAcknowledgement && ack.size() > 1) {
            socket->write(ack.left(ack.size() / 2));
            socket->flush();
            const QByteArray rest = ack.mid(ack.size() / 2);
            QPointer<QTcpSocket> guarded(socket);
            QTimer::singleShot(20, this, [guarded, rest] {
                if (guarded)
                    guarded->write(rest);
            });
        } else {
            socket->write(ack);
        }
        return;
    }
    if (kind == QLatin1String("g"))
        serve(socket, attributes.value(QStringLiteral("pid")), attributes.value(QStringLiteral("rt")));
}

void VeskPictureServer::serve(QTcpSocket *socket, const QString &pid, const QString &rt)
{
    const auto found = m_pictures.constFind(pid);
    // An unknown pid or a wrong rt closes the connection with nothing written.
    if (found == m_pictures.constEnd() || found->rt != rt) {
        socket->disconnectFromHost();
        return;
    }
    QByteArray body = found->bytes;
    // The header carries the true size, and the options change the body after it. A 100-byte
    // picture with bodyDelta -3 sends size="100" followed by 97 bytes.
    const QByteArray header = "<pic size=\"" + QByteArray::number(body.size()) + "\" />";
    if (m_options.otherBytes)
        body.fill('x');
    if (m_options.bodyDelta < 0)
        body.chop(-m_options.bodyDelta);
    else if (m_options.bodyDelta > 0)
        body.append(QByteArray(m_options.bodyDelta, 'x'));
    socket->write(header + body);
    socket->disconnectFromHost();
    emit served(pid);
}
