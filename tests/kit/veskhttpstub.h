#pragma once

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class VeskHttpStubPrivate;

// An HTTP/1.1 responder on loopback, plain or over TLS with the kit's "localhost"
// certificate. Answers are queued per path: each request takes the next answer of its
// path, and the last one stays for later requests; a path without answers gets 404. Every
// request is recorded. Connections are kept alive unless an answer closes them. It runs in
// a thread of its own, so clients that block their thread are answered too.
class VeskHttpStub : public QObject
{
    Q_OBJECT

public:
    enum Mode { Plain, Tls };

    struct Answer
    {
        // How the end of the body is marked.
        enum Framing { ContentLength, Chunked, CloseConnection };

        int status = 200;
        QByteArray body;
        QList<QPair<QByteArray, QByteArray>> headers;
        Framing framing = ContentLength;
        // A pause before the answer is written.
        int delayMs = 0;
        // Close the connection without answering at all.
        bool drop = false;
        // Keep the connection open and never answer.
        bool silent = false;

        static Answer ok(const QByteArray &body, const QByteArray &contentType = "application/octet-stream");
        static Answer error(int status);
        static Answer redirect(const QUrl &location, int status = 302);
        static Answer none();
        // The answer with one more header.
        Answer &withHeader(const QByteArray &name, const QByteArray &value);
    };

    struct Request
    {
        QByteArray method;
        QByteArray target; // as sent: the path and any query
        QString path; // decoded path, the key of the answer queues
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
        int connection = 0;

        QByteArray header(const QByteArray &name) const;
    };

    explicit VeskHttpStub(Mode mode = Plain, QObject *parent = nullptr);
    ~VeskHttpStub() override;

    bool listen();
    quint16 port() const;
    // A link to a path of this stub: "http://127.0.0.1:<port><path>" or, over TLS,
    // "https://localhost:<port><path>" (the name the certificate holds).
    QUrl url(const QString &path) const;

    void queue(const QString &path, const Answer &answer);
    // A scripted peer's answers on a path: each request there is answered by what the
    // responder makes of it, before any queued answer. It runs in the stub's thread.
    using Responder = std::function<Answer(const Request &request)>;
    void respond(const QString &path, const Responder &responder);
    // Forgets queued answers and responders.
    void clearAnswers();

    QList<Request> requests() const;
    int requestCount() const;
    int connectionCount() const;

signals:
    // A request has been recorded (before it is answered).
    void requestReceived(int index);

private:
    std::unique_ptr<VeskHttpStubPrivate> d;
};

// Answers go into test data tables.
Q_DECLARE_METATYPE(VeskHttpStub::Answer)
