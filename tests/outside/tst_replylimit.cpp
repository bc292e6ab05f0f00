/*
 * Checks VeskReplyLimit against VeskHttpStub with bodies of exactly maxBytes and of one byte more,
 * sent with a Content-Length, chunked, or up to the connection close. Each row queues its answer,
 * starts a GET and attaches limit with a context object. It then waits for the reply to finish and
 * checks the reply's error, tooLarge and readBody.
 */
#include "vesktest.h"

#include "veskhttpstub.h"
#include "veskreplylimit.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <memory>

using Answer = VeskHttpStub::Answer;

namespace {
// At-limit rows send exactly this many bytes, over-limit rows one more.
constexpr qint64 maxBytes = 1000;
}

// The bound on a reply's body, against the kit's HTTP responder.
class TestReplyLimit : public QObject
{
    Q_OBJECT

private slots:
    void bodies_data();
    void bodies();
};

void TestReplyLimit::bodies_data()
{
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<bool>("watched"); // the watch's context lives until the reply finishes
    QTest::addColumn<bool>("cutOff"); // aborted for its size
    QTest::addColumn<bool>("read"); // readBody gives the whole body

    const Answer atLimit = Answer::ok(QByteArray(maxBytes, 'a'));
    Answer atLimitChunked = atLimit;
    atLimitChunked.framing = Answer::Chunked;
    const Answer over = Answer::ok(QByteArray(maxBytes + 1, 'o'));
    Answer overChunked = over;
    overChunked.framing = Answer::Chunked;
    Answer overToClose = over;
    overToClose.framing = Answer::CloseConnection;

    QTest::newRow("at the limit, announced") << atLimit << true << false << true;
    QTest::newRow("at the limit, chunked") << atLimitChunked << true << false << true;
    QTest::newRow("over, announced") << over << true << true << false;
    QTest::newRow("over, chunked") << overChunked << true << true << false;
    QTest::newRow("over, up to the close") << overToClose << true << true << false;
    // Without its watch the reply is read whole, and still refused by its size.
    QTest::newRow("over, context gone") << over << false << false << false;
}

void TestReplyLimit::bodies()
{
    QFETCH(Answer, answer);
    QFETCH(bool, watched);
    QFETCH(bool, cutOff);
    QFETCH(bool, read);

    VeskHttpStub stub;
    QVERIFY(stub.listen());
    stub.queue(QStringLiteral("/body"), answer);
    QNetworkAccessManager network;
    QNetworkReply *reply = network.get(QNetworkRequest(stub.url(QStringLiteral("/body"))));
    auto context = std::make_unique<QObject>();
    VeskReplyLimit::limit(reply, maxBytes, context.get());
    // Destroying the context before the event loop runs leaves the reply without its watch.
    if (!watched)
        context.reset();
    QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 10000);

    QCOMPARE(reply->error(), cutOff ? QNetworkReply::OperationCanceledError : QNetworkReply::NoError);
    // tooLarge holds exactly when readBody fails, both for a cut-off reply and for a whole
    // over-limit body.
    QCOMPARE(VeskReplyLimit::tooLarge(reply, maxBytes), !read);
    // Seeded with "stale" so the check shows readBody empties the output when it fails.
    QByteArray body = "stale";
    QCOMPARE(VeskReplyLimit::readBody(reply, maxBytes, &body), read);
    QCOMPARE(body, read ? answer.body : QByteArray());
}

VESK_TEST_MAIN(TestReplyLimit)
#include "tst_replylimit.moc"
