/*
 * Drives VeskHttpStub with hand-written HTTP/1.1 bytes over a QTcpSocket. Each test queues answers
 * or a responder per path, sends requests through exchange, and checks the raw replies and the
 * requests the stub recorded. The cases cover queued answers on one kept-alive connection, chunked
 * and length-framed request bodies, and chunked and close-delimited replies. They also cover
 * dropped connections and responder callbacks.
 */
#include "vesktest.h"

#include "veskhttpstub.h"

#include <QTcpSocket>

using Answer = VeskHttpStub::Answer;

// The test kit's HTTP/1.1 responder, spoken to with raw requests.
class TestHttpStub : public QObject
{
    Q_OBJECT

private slots:
    void queuedAnswersPerPath();
    void requestBodiesAndFraming();
    void droppedConnection();
    void responderAnswersFromTheRequest();

private:
    static QByteArray exchange(QTcpSocket *socket, const QByteArray &request, const QByteArray &until);
};

// Writes the request, then reads until the answer contains until or five seconds pass with nothing
// new; the result may be partial or empty, and callers check it.
QByteArray TestHttpStub::exchange(QTcpSocket *socket, const QByteArray &request, const QByteArray &until)
{
    socket->write(request);
    QByteArray answer;
    while (!answer.contains(until) && socket->waitForReadyRead(5000))
        answer += socket->readAll();
    return answer;
}

void TestHttpStub::queuedAnswersPerPath()
{
    VeskHttpStub stub;
    QVERIFY(stub.listen());
    // Two answers queued on one path are served in order.
    stub.queue(QStringLiteral("/a b"), Answer::ok("first"));
    stub.queue(QStringLiteral("/a b"), Answer::ok("second"));
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, stub.port());
    QVERIFY(socket.waitForConnected(5000));
    // One kept-alive connection: the last answer of a path stays, other paths get 404.
    QVERIFY(exchange(&socket, "GET /a%20b?x=1 HTTP/1.1\r\nHost: h\r\n\r\n", "first").startsWith("HTTP/1.1 200 OK"));
    QVERIFY(exchange(&socket, "GET /a%20b HTTP/1.1\r\nHost: h\r\n\r\n", "second").contains("Content-Length: 6"));
    // Only "second" is left and it is kept, so HEAD and the next GET both get it; for HEAD,
    // reading stops at the end of the headers.
    QVERIFY(exchange(&socket, "HEAD /a%20b HTTP/1.1\r\nHost: h\r\n\r\n", "\r\n\r\n").contains("Content-Length: 6"));
    QVERIFY(exchange(&socket, "GET /a%20b HTTP/1.1\r\nHost: h\r\n\r\n", "second").endsWith("second"));
    // A request without a Host header is still answered, and an unknown path gets 404.
    QVERIFY(exchange(&socket, "GET /other HTTP/1.1\r\n\r\n", "Found").startsWith("HTTP/1.1 404 Not Found"));

    const QList<VeskHttpStub::Request> requests = stub.requests();
    QCOMPARE(requests.size(), 5);
    // The recorded target keeps the raw form and query, while path holds the decoded path.
    QCOMPARE(requests.at(0).target, QByteArray("/a%20b?x=1"));
    QCOMPARE(requests.at(0).path, QStringLiteral("/a b"));
    // The header is sent as "Host" but found by "host", so the lookup ignores case.
    QCOMPARE(requests.at(0).header("host"), QByteArray("h"));
    QCOMPARE(requests.at(2).method, QByteArray("HEAD"));
    // All five requests came over the one connection.
    QCOMPARE(stub.connectionCount(), 1);
    QCOMPARE(stub.url(QStringLiteral("/p")).toString(), QStringLiteral("http://127.0.0.1:%1/p").arg(stub.port()));
}

void TestHttpStub::requestBodiesAndFraming()
{
    VeskHttpStub stub;
    QVERIFY(stub.listen());
    Answer chunked = Answer::ok("chunked body");
    chunked.framing = Answer::Chunked;
    stub.queue(QStringLiteral("/post"), chunked);
    Answer closing = Answer::ok("until close");
    closing.framing = Answer::CloseConnection;
    stub.queue(QStringLiteral("/close"), closing);
    QSignalSpy received(&stub, &VeskHttpStub::requestReceived);

    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, stub.port());
    QVERIFY(socket.waitForConnected(5000));
    // The chunk extension ";x" must be skipped, so the stored body is abc followed by de.
    const QByteArray answer =
        exchange(&socket, "POST /post HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n2;x\r\nde\r\n0\r\n\r\n",
                 "0\r\n\r\n");
    // c is the hex length of the 12-byte "chunked body".
    QVERIFY(answer.contains("Transfer-Encoding: chunked\r\n\r\nc\r\nchunked body\r\n0\r\n\r\n"));
    exchange(&socket, "PUT /close HTTP/1.1\r\nContent-Length: 4\r\n\r\nwxyz", "until close");
    // The stub may already have closed the socket by the time exchange returns.
    QVERIFY(socket.state() == QAbstractSocket::UnconnectedState || socket.waitForDisconnected(5000));
    // Waiting for two requestReceived signals makes sure the PUT is recorded before its body is
    // checked.
    QTRY_COMPARE(received.count(), 2);
    QCOMPARE(stub.requests().at(0).body, QByteArray("abcde"));
    QCOMPARE(stub.requests().at(1).body, QByteArray("wxyz"));
}

void TestHttpStub::droppedConnection()
{
    VeskHttpStub stub;
    QVERIFY(stub.listen());
    Answer drop;
    drop.drop = true;
    stub.queue(QStringLiteral("/"), drop);
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, stub.port());
    QVERIFY(socket.waitForConnected(5000));
    // A drop answer closes the connection without writing, so exchange returns nothing.
    QCOMPARE(exchange(&socket, "GET / HTTP/1.1\r\n\r\n", "HTTP"), QByteArray());
    QTRY_COMPARE(socket.state(), QAbstractSocket::UnconnectedState);
    // The dropped request is still counted.
    QCOMPARE(stub.requestCount(), 1);
}

void TestHttpStub::responderAnswersFromTheRequest()
{
    VeskHttpStub stub;
    QVERIFY(stub.listen());
    stub.queue(QStringLiteral("/echo"), Answer::ok("queued"));
    // The responder is set after a queued answer on the same path and is still used before it.
    stub.respond(QStringLiteral("/echo"), [](const VeskHttpStub::Request &request) {
        return Answer::ok(request.body.isEmpty() ? QByteArray("nothing") : "got " + request.body);
    });
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, stub.port());
    QVERIFY(socket.waitForConnected(5000));
    // The responder goes before the queue, request by request.
    QVERIFY(exchange(&socket, "POST /echo HTTP/1.1\r\nContent-Length: 2\r\n\r\nab", "got ab").endsWith("got ab"));
    QVERIFY(exchange(&socket, "GET /echo HTTP/1.1\r\n\r\n", "nothing").endsWith("nothing"));
    // clearAnswers removes the responder together with the queue, so /echo falls back to 404.
    stub.clearAnswers();
    QVERIFY(exchange(&socket, "GET /echo HTTP/1.1\r\n\r\n", "Found").startsWith("HTTP/1.1 404"));
    QCOMPARE(stub.requestCount(), 3);
}

VESK_TEST_MAIN(TestHttpStub)
#include "tst_httpstub.moc"
