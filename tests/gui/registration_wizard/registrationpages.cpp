/*
 * Serves canned HTTP pages from a loopback TCP server. Each connection is wired to answer(), which
 * buffers the request until its headers are complete and picks a reply by path. serve() fills
 * per-path queues that answer() drains in order; the last reply taken for a path is repeated once
 * its queue is empty. listen() must succeed first, since it records the port that url() uses.
 */
#include "registrationpages.h"

#include <QTcpSocket>

RegistrationPages::RegistrationPages()
{
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        // Drains every pending connection, because one newConnection signal can stand for several
        // sockets.
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { answer(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

bool RegistrationPages::listen()
{
    if (!m_server.listen(QHostAddress::LocalHost))
        return false;
    m_port = m_server.serverPort();
    return true;
}

void RegistrationPages::close()
{
    m_server.close();
}

QUrl RegistrationPages::url() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_port));
}

void RegistrationPages::serve(const QString &path, const QByteArray &body, int status, bool thenRefuse)
{
    // Appends, so repeated calls for one path are answered in call order: after serve("/", a) and
    // serve("/", b), requests get a, then b, then b again.
    m_queued[path].append(Answer {status, body, thenRefuse});
}

void RegistrationPages::answer(QTcpSocket *socket)
{
    // A request can arrive over several reads, so the bytes are collected on the socket until the
    // blank line that ends the headers; "answered" stops a second reply if more data follows.
    QByteArray request = socket->property("request").toByteArray() + socket->readAll();
    socket->setProperty("request", request);
    if (!request.contains("\r\n\r\n") || socket->property("answered").toBool())
        return;
    socket->setProperty("answered", true);
    // The path is the request line's second word, query string included, so "GET /done?nick=x
    // HTTP/1.1" does not match "/done"; a line with no second word gives an empty path and so a
    // 404.
    const QList<QByteArray> words = request.left(request.indexOf("\r\n")).split(' ');
    const QString path = QString::fromLatin1(words.value(1));
    requests.append(path);

    Answer reply {404, QByteArrayLiteral("<html><body>not here</body></html>"), false};
    // operator[] inserts an empty queue for an unseen path, which then falls through to m_last or
    // the 404.
    QList<Answer> &queued = m_queued[path];
    if (!queued.isEmpty()) {
        reply = queued.takeFirst();
        m_last.insert(path, reply);
    } else if (m_last.contains(path)) {
        reply = m_last.value(path);
    }
    // Only 200 and 404 get their own reason phrase; 500, for example, goes out as "HTTP/1.1 500
    // Error".
    const QByteArray reason = reply.status == 200 ? "OK" : reply.status == 404 ? "Not Found" : "Error";
    socket->write("HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reason
                  + "\r\nContent-Type: text/html; charset=utf-8\r\nCache-Control: no-store\r\nContent-Length: "
                  + QByteArray::number(reply.body.size()) + "\r\nConnection: close\r\n\r\n" + reply.body);
    socket->disconnectFromHost();
    // Closing the server refuses later connections; this socket has already been written to and
    // still gets its reply.
    if (reply.thenRefuse)
        m_server.close();
}

QByteArray RegistrationPages::page(const QByteArray &inside)
{
    return "<!DOCTYPE html><html><head><title>VeskNet registration</title></head><body><h1>VeskNet</h1>" + inside
        + "<p>Thank you.</p></body></html>";
}

QByteArray RegistrationPages::formPage()
{
    return page("<form action=\"/done\" method=\"get\"><input name=\"nick\"><input type=\"password\" name=\"pw\">"
                "<input type=\"submit\" value=\"Register\"></form>");
}

QByteArray RegistrationPages::confirmation(const QByteArray &login, const QByteArray &password)
{
    return page("<confirmation type=\"ok\"><login n=\"" + login + "\"></login><password n=\"" + password
                + "\"></password></confirmation>");
}
