/*
 * Serves scripted HTTP or HTTPS answers on localhost from a server thread. VeskHttpStub is the
 * front a test uses: under the Shared mutex it queues answers and responders per path and reads
 * back the recorded requests. HttpStubWorker runs on a VeskServerThread, accepts connections,
 * parses requests from each connection's buffer, picks an answer for the path, records the request
 * and writes the answer after its delay, one request at a time per connection. port() is 0 and
 * url() has no useful port until listen has run.
 */
#include "veskhttpstub.h"

#include "veskserverthread.h"
#include "vesktestcerts.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTimer>

namespace {

// Unknown status codes get the word Status as phrase; the phrase is also the body of error
// answers.
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 303:
        return "See Other";
    case 307:
        return "Temporary Redirect";
    case 308:
        return "Permanent Redirect";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

struct Shared
{
    // Guards every field of Shared, which the test's thread and the server thread both use;
    // mutable so const readers can lock it.
    mutable QMutex mutex;
    // Per path, answers go out in queue order, and the last one stays and repeats.
    QHash<QString, QList<VeskHttpStub::Answer>> answers;
    QHash<QString, VeskHttpStub::Responder> responders;
    QList<VeskHttpStub::Request> requests;
    // Connections accepted so far; also the number given to the next one.
    int connections = 0;
};

// One client connection: reads requests one after another and answers them in order.
struct Connection
{
    QPointer<QSslSocket> socket;
    QByteArray buffer;
    // Zero-based order of acceptance, copied into each request from this connection.
    int number = 0;
    // Set while an answer is pending, so data arriving meanwhile is only buffered and the next
    // request waits until the answer is written.
    bool busy = false;
};

class HttpStubWorker : public QTcpServer
{
public:
    HttpStubWorker(Shared *shared, VeskHttpStub *front, bool tls)
        : m_shared(shared)
        , m_front(front)
        , m_tls(tls)
    { }

protected:
    void incomingConnection(qintptr descriptor) override
    {
        // The socket is a child of the worker and is deleted later once it disconnects.
        auto *socket = new QSslSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        // Shared ownership keeps this state alive in the lambdas after the socket is deleted; the
        // QPointer then reads as null.
        auto connection = std::make_shared<Connection>();
        connection->socket = socket;
        {
            // Numbered under the lock, since the front reads the count from another thread.
            QMutexLocker lock(&m_shared->mutex);
            connection->number = m_shared->connections++;
        }
        connect(socket, &QSslSocket::readyRead, socket, [this, connection] {
            connection->buffer += connection->socket->readAll();
            serve(connection);
        });
        connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
        // For TLS the server handshake starts on the accepted socket with the test localhost
        // certificate and key.
        if (m_tls) {
            socket->setLocalCertificate(VeskTestCerts::localhostCertificate());
            socket->setPrivateKey(VeskTestCerts::localhostKey());
            socket->startServerEncryption();
        }
    }

private:
    // Takes one complete request off the buffer; false when it is not all there yet.
    static bool takeRequest(QByteArray *buffer, VeskHttpStub::Request *request, bool *bad)
    {
        // Without the blank line after the headers the request is incomplete, and once more than
        // 64 KiB are buffered it counts as bad.
        const int headerEnd = buffer->indexOf("\r\n\r\n");
        if (headerEnd < 0) {
            *bad = buffer->size() > 64 * 1024;
            return false;
        }
        const QList<QByteArray> lines = buffer->left(headerEnd).split('\n');
        // The request line must have three parts split by spaces, the last starting "HTTP/1.", as
        // in "GET /a?b=1 HTTP/1.1".
        const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
        if (requestLine.size() != 3 || !requestLine.at(2).startsWith("HTTP/1.")) {
            *bad = true;
            return false;
        }
        request->method = requestLine.at(0);
        request->target = requestLine.at(1);
        // path is the target up to any '?', percent-decoded: "/a%20b?x=1" gives "/a b".
        request->path = QUrl::fromPercentEncoding(request->target.left(
            request->target.indexOf('?') < 0 ? request->target.size() : request->target.indexOf('?')));
        request->headers.clear();
        for (int i = 1; i < lines.size(); ++i) {
            const int colon = lines.at(i).indexOf(':');
            // Lines without a colon or starting with one are skipped; names and values are
            // trimmed, which also drops the '\r'.
            if (colon > 0)
                request->headers.append({lines.at(i).left(colon).trimmed(), lines.at(i).mid(colon + 1).trimmed()});
        }
        int at = headerEnd + 4;
        QByteArray body;
        // Each chunk is a hex size line (anything after ';' ignored), the data and CRLF; size zero
        // ends the body. "5\r\nhello\r\n0\r\n\r\n" gives "hello" and consumes all 15 bytes.
        if (request->header("Transfer-Encoding").toLower() == "chunked") {
            forever {
                const int lineEnd = buffer->indexOf("\r\n", at);
                if (lineEnd < 0)
                    return false;
                bool ok = false;
                const int size = buffer->mid(at, lineEnd - at).split(';').first().trimmed().toInt(&ok, 16);
                if (!ok || size < 0) {
                    *bad = true;
                    return false;
                }
                if (buffer->size() < lineEnd + 2 + size + 2)
                    return false;
                body += buffer->mid(lineEnd + 2, size);
                at = lineEnd + 2 + size + 2;
                if (size == 0)
                    break;
            }
        } else {
            // Without Content-Length the value is empty and toInt gives 0, so the body is empty.
            const int length = request->header("Content-Length").toInt();
            if (buffer->size() < at + length)
                return false;
            body = buffer->mid(at, length);
            at += length;
        }
        request->body = body;
        // Only a complete request is removed, so a partial one is parsed again from its start when
        // more data comes.
        buffer->remove(0, at);
        return true;
    }

    void serve(const std::shared_ptr<Connection> &connection)
    {
        // With an answer pending or the socket gone nothing is served now; the pending answer's
        // timer calls serve again.
        if (connection->busy || !connection->socket)
            return;
        VeskHttpStub::Request request;
        bool bad = false;
        if (!takeRequest(&connection->buffer, &request, &bad)) {
            if (bad)
                connection->socket->disconnectFromHost();
            return;
        }
        request.connection = connection->number;
        // A path with neither responder nor queued answer gets 404.
        VeskHttpStub::Answer answer = VeskHttpStub::Answer::error(404);
        VeskHttpStub::Responder responder;
        int index = 0;
        {
            QMutexLocker lock(&m_shared->mutex);
            index = m_shared->requests.size();
            m_shared->requests.append(request);
            // A responder for the path wins, and its queued answers stay untouched.
            responder = m_shared->responders.value(request.path);
            // The last queued answer is copied, not taken, so it repeats: with A and B queued,
            // requests get A, B, B, and so on.
            auto found = m_shared->answers.find(request.path);
            if (!responder && found != m_shared->answers.end() && !found->isEmpty())
                answer = found->size() > 1 ? found->takeFirst() : found->first();
        }
        // Outside the lock: a responder may read the stub's records.
        if (responder)
            answer = responder(request);
        // requestReceived is invoked queued, on the front's thread, with the request's index in
        // requests().
        QMetaObject::invokeMethod(m_front, "requestReceived", Qt::QueuedConnection, Q_ARG(int, index));
        // busy is set before the silent check, so after a silent answer this connection serves no
        // further requests.
        connection->busy = true;
        if (answer.silent)
            return;
        // HEAD gets the headers, Content-Length included, without the body.
        const bool head = request.method == "HEAD";
        // The delay runs on the worker's thread; the captured connection outlives its socket if
        // the client leaves meanwhile.
        QTimer::singleShot(answer.delayMs, this, [this, connection, answer, head] {
            connection->busy = false;
            if (!connection->socket)
                return;
            // drop aborts the connection without writing anything.
            if (answer.drop) {
                connection->socket->abort();
                return;
            }
            connection->socket->write(render(answer, head));
            if (answer.framing == VeskHttpStub::Answer::CloseConnection) {
                connection->socket->disconnectFromHost();
                return;
            }
            // After answering, a request already buffered behind this one is served.
            serve(connection);
        });
    }

    static QByteArray render(const VeskHttpStub::Answer &answer, bool head)
    {
        QByteArray out = "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' + reasonPhrase(answer.status) + "\r\n";
        for (const auto &header : answer.headers)
            out += header.first + ": " + header.second + "\r\n";
        switch (answer.framing) {
        case VeskHttpStub::Answer::ContentLength:
            out += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n\r\n";
            if (!head)
                out += answer.body;
            break;
        case VeskHttpStub::Answer::Chunked:
            out += "Transfer-Encoding: chunked\r\n\r\n";
            if (!head) {
                // A non-empty body goes as one chunk headed by its hex size, 26 bytes as "1a"; an
                // empty body sends only the final zero chunk.
                if (!answer.body.isEmpty())
                    out += QByteArray::number(answer.body.size(), 16) + "\r\n" + answer.body + "\r\n";
                out += "0\r\n\r\n";
            }
            break;
        case VeskHttpStub::Answer::CloseConnection:
            // The client learns where the body ends when the connection closes, which serve does
            // right after writing.
            out += "Connection: close\r\n\r\n";
            if (!head)
                out += answer.body;
            break;
        }
        return out;
    }

    Shared *m_shared;
    VeskHttpStub *m_front;
    bool m_tls;
};

} // namespace

VeskHttpStub::Answer VeskHttpStub::Answer::ok(const QByteArray &body, const QByteArray &contentType)
{
    Answer answer;
    answer.body = body;
    answer.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray(contentType)));
    return answer;
}

VeskHttpStub::Answer VeskHttpStub::Answer::error(int status)
{
    Answer answer;
    answer.status = status;
    // Error answers carry their reason phrase as a plain-text body; 404 gives "Not Found".
    answer.body = reasonPhrase(status);
    answer.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("text/plain")));
    return answer;
}

VeskHttpStub::Answer VeskHttpStub::Answer::redirect(const QUrl &location, int status)
{
    Answer answer;
    answer.status = status;
    // No body; the status passed picks the kind of redirect.
    answer.headers.append(qMakePair(QByteArray("Location"), QByteArray(location.toEncoded())));
    return answer;
}

VeskHttpStub::Answer VeskHttpStub::Answer::none()
{
    Answer answer;
    // A silent answer records the request but writes nothing on that connection.
    answer.silent = true;
    return answer;
}

VeskHttpStub::Answer &VeskHttpStub::Answer::withHeader(const QByteArray &name, const QByteArray &value)
{
    headers.append(qMakePair(name, value));
    return *this;
}

QByteArray VeskHttpStub::Request::header(const QByteArray &name) const
{
    for (const auto &header : headers) {
        // Names match without regard to case; the first match wins, and a missing header gives an
        // empty array.
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return header.second;
    }
    return QByteArray();
}

class VeskHttpStubPrivate
{
public:
    Shared shared;
    HttpStubWorker *worker = nullptr;
    std::unique_ptr<VeskServerThread> thread;
    VeskHttpStub::Mode mode = VeskHttpStub::Plain;
    quint16 port = 0;
};

VeskHttpStub::VeskHttpStub(Mode mode, QObject *parent)
    : QObject(parent)
    , d(new VeskHttpStubPrivate)
{
    d->mode = mode;
    // The worker gets the front as target for requestReceived and is given to the server thread.
    d->worker = new HttpStubWorker(&d->shared, this, mode == Tls);
    d->thread.reset(new VeskServerThread(d->worker));
}

VeskHttpStub::~VeskHttpStub()
{
    // The server thread is ended here, in the body, ahead of every member.
    d->thread.reset();
}

bool VeskHttpStub::listen()
{
    bool ok = false;
    // The worker listens on its own thread; with no port given the system picks one, stored for
    // port() and url().
    d->thread->call([this, &ok] {
        ok = d->worker->listen(QHostAddress::LocalHost);
        d->port = d->worker->serverPort();
    });
    return ok;
}

quint16 VeskHttpStub::port() const
{
    return d->port;
}

QUrl VeskHttpStub::url(const QString &path) const
{
    QUrl url;
    url.setScheme(d->mode == Tls ? QStringLiteral("https") : QStringLiteral("http"));
    // TLS uses the name localhost, plain HTTP the address 127.0.0.1.
    url.setHost(d->mode == Tls ? QStringLiteral("localhost") : QStringLiteral("127.0.0.1"));
    url.setPort(d->port);
    url.setPath(path);
    return url;
}

void VeskHttpStub::queue(const QString &path, const Answer &answer)
{
    QMutexLocker lock(&d->shared.mutex);
    // Appends; answers queued earlier for the path go out first.
    d->shared.answers[path].append(answer);
}

void VeskHttpStub::respond(const QString &path, const Responder &responder)
{
    QMutexLocker lock(&d->shared.mutex);
    // Replaces any responder for the same path.
    d->shared.responders.insert(path, responder);
}

void VeskHttpStub::clearAnswers()
{
    QMutexLocker lock(&d->shared.mutex);
    // Recorded requests and the connection count stay.
    d->shared.answers.clear();
    d->shared.responders.clear();
}

QList<VeskHttpStub::Request> VeskHttpStub::requests() const
{
    QMutexLocker lock(&d->shared.mutex);
    // A copy taken under the lock.
    return d->shared.requests;
}

int VeskHttpStub::requestCount() const
{
    QMutexLocker lock(&d->shared.mutex);
    return d->shared.requests.size();
}

int VeskHttpStub::connectionCount() const
{
    QMutexLocker lock(&d->shared.mutex);
    return d->shared.connections;
}
