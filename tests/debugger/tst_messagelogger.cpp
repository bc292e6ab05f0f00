/*
 * Checks the debug message logger and its helpers. A logger with an open socket is expected to
 * send each message as one UDP datagram to a local listener, and Qt's message handler forwards
 * through whichever logger is current. The tests also cover how a leading "[ Class::method" scope
 * is parsed, how the filter table decides which print handler shows a message, and what those
 * handlers write to standard error. A local UDP socket on a system-chosen port is the receiving
 * end, and stderr is redirected into a temporary file to capture printed lines. cleanup() empties
 * the filter table after each test so that added filters never leak into later rows.
 */
#include "vesktest.h"

#include "veskmessagehandlers.h"
#include "veskmessagelogger.h"

#include <QRegularExpression>
#include <QTemporaryFile>
#include <QUdpSocket>

#include <cstdio>
#include <functional>
#include <unistd.h>

class TestMessageLogger : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void datagramReachesListener();
    void forwardingFollowsCurrentLogger();
    void scope_data();
    void scope();
    void filters_data();
    void filters();
    void printedLines();

private:
    static QByteArray nextDatagram(QUdpSocket &listener);
    static QByteArray captureStandardError(const std::function<void()> &write);
};

void TestMessageLogger::cleanup()
{
    // Runs after each test function and each data row, so the filters added by filters() rows with
    // withTable never carry into rows that expect an empty table.
    clearMessageFilters();
}

// Returns the next datagram, waiting up to five seconds if none is queued; on time-out it returns
// the marker "<nothing>", so the caller's QCOMPARE fails with a readable value instead of hanging.
QByteArray TestMessageLogger::nextDatagram(QUdpSocket &listener)
{
    if (!listener.hasPendingDatagrams() && !listener.waitForReadyRead(5000))
        return QByteArray("<nothing>");
    // The buffer is sized to exactly the pending datagram, so readDatagram takes it whole and the
    // result has no padding.
    QByteArray data(int(listener.pendingDatagramSize()), '\0');
    listener.readDatagram(data.data(), data.size());
    return data;
}

// Runs write with descriptor 2 pointing at a temporary file and returns what landed there; if the
// file can't be opened it returns an empty array without calling write.
QByteArray TestMessageLogger::captureStandardError(const std::function<void()> &write)
{
    QTemporaryFile file;
    if (!file.open())
        return QByteArray();
    // Flushing first keeps earlier buffered stderr output from being written into the capture file
    // after the redirect.
    std::fflush(stderr);
    // A duplicate of the real stderr is kept so dup2 can put it back afterwards, and then it is
    // closed so no descriptor leaks.
    const int saved = ::dup(STDERR_FILENO);
    ::dup2(file.handle(), STDERR_FILENO);
    write();
    // Without this second flush, output buffered during write would reach the real stderr after
    // the restore and be missing from the capture.
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    // The writes share the descriptor's offset, which ends past the written bytes, so the file is
    // rewound before readAll.
    file.seek(0);
    return file.readAll();
}

void TestMessageLogger::datagramReachesListener()
{
    QUdpSocket listener;
    QVERIFY(listener.bind(QHostAddress::LocalHost, 0));

    VeskMessageLogger silent;
    // A fresh logger is expected to hold port 1024 and no socket until openSocket succeeds.
    QCOMPARE(silent.port(), quint16(1024));
    QVERIFY(!silent.hasSocket());
    silent.setPort(listener.localPort());
    // With no socket this message is expected to be dropped; the first datagram compared below
    // shows it never arrived.
    silent.writeMessage("never sent");

    VeskMessageLogger logger;
    logger.setPort(listener.localPort());
    QVERIFY(logger.openSocket());
    logger.writeMessage("[ VeskFoo::bar \tfirst");
    logger.writeMessage("second");

    // The socketless logger's message would have come first.
    QCOMPARE(nextDatagram(listener), QByteArray("[ VeskFoo::bar \tfirst"));
    QCOMPARE(nextDatagram(listener), QByteArray("second"));
}

void TestMessageLogger::forwardingFollowsCurrentLogger()
{
    QUdpSocket listener;
    QVERIFY(listener.bind(QHostAddress::LocalHost, 0));
    {
        VeskMessageLogger logger;
        QCOMPARE(VeskMessageLogger::current(), &logger);
        logger.setPort(listener.localPort());
        QVERIFY(logger.openSocket());
        // Once forwardMessageToLogger is installed, qDebug reaches the current logger, so the text
        // arrives as a datagram without a writeMessage call.
        qInstallMessageHandler(forwardMessageToLogger);
        qDebug("through Qt");
        QCOMPARE(nextDatagram(listener), QByteArray("through Qt"));
    }
    QCOMPARE(VeskMessageLogger::current(), nullptr);
    // The destructor put the default handler back.
    QVERIFY(qInstallMessageHandler(nullptr) != forwardMessageToLogger);
    // With no current logger this message is expected to be dropped; the next read returns
    // "after", not "lost".
    forwardMessageToLogger(QtDebugMsg, QMessageLogContext(), QStringLiteral("lost"));

    VeskMessageLogger next;
    next.setPort(listener.localPort());
    QVERIFY(next.openSocket());
    next.writeMessage("after");
    QCOMPARE(nextDatagram(listener), QByteArray("after"));
}

void TestMessageLogger::scope_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QByteArray>("className");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("excludedClass");
    // The rows fix the parse: className ends at " \t" or "::", whichever comes first; method is
    // only taken when "::" comes before " \t" and runs to " \t" or the end; excludedClass runs
    // from after "[ " to the first "::" or the end, so "[ Foo \ta::b" gives "Foo \ta".
    QTest::newRow("usual form") << QByteArray("[ VeskFoo::bar \ttext") << QByteArray("VeskFoo") << QByteArray("bar")
                                << QByteArray("VeskFoo");
    QTest::newRow("no tab") << QByteArray("[ VeskFoo::bar text") << QByteArray("VeskFoo") << QByteArray("bar text")
                            << QByteArray("VeskFoo");
    QTest::newRow("no method") << QByteArray("[ VeskFoo \ttext") << QByteArray("VeskFoo") << QByteArray()
                               << QByteArray("VeskFoo \ttext");
    QTest::newRow("colons after tab") << QByteArray("[ Foo \ta::b") << QByteArray("Foo") << QByteArray()
                                      << QByteArray("Foo \ta");
    // A "[" at the very end leaves nothing to parse, and every field is expected to be empty.
    QTest::newRow("ends after bracket") << QByteArray("text [") << QByteArray() << QByteArray() << QByteArray();
    QTest::newRow("tab right after colons")
        << QByteArray("[ A::\tx") << QByteArray("A") << QByteArray("\tx") << QByteArray("A");
}

void TestMessageLogger::scope()
{
    QFETCH(QByteArray, message);
    QFETCH(QByteArray, className);
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, excludedClass);
    const VeskMessageScope scope = includedMessageScope(message);
    QCOMPARE(scope.className, className);
    QCOMPARE(scope.method, method);
    QCOMPARE(excludedMessageClass(message), excludedClass);
}

void TestMessageLogger::filters_data()
{
    QTest::addColumn<bool>("withTable");
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<bool>("excluded");
    QTest::addColumn<bool>("included");
    // With an empty table, excluded printing shows only scoped messages and included printing only
    // unscoped ones, "ERROR" after the scope makes both print, and a scope without "::" is printed
    // by neither.
    QTest::newRow("empty table, scoped") << false << QByteArray("[ Foo::bar \tx") << true << false;
    QTest::newRow("empty table, unscoped") << false << QByteArray("plain") << false << true;
    QTest::newRow("empty table, ERROR") << false << QByteArray("[ Foo::bar \tERROR x") << true << true;
    QTest::newRow("bracket without colons") << false << QByteArray("[ Foo \tx") << false << false;
    // With the table from filters(), Foo limited to bar and Any with no method list, a listed
    // class prints on the included side only for listed methods or for any method if its set is
    // empty, while an unlisted class moves to the excluded side.
    QTest::newRow("listed method") << true << QByteArray("[ Foo::bar \tx") << false << true;
    QTest::newRow("other method") << true << QByteArray("[ Foo::baz \tx") << false << false;
    QTest::newRow("class with empty set") << true << QByteArray("[ Any::thing \tx") << false << true;
    QTest::newRow("class not listed") << true << QByteArray("[ Other::bar \tx") << true << false;
    QTest::newRow("not listed, ERROR") << true << QByteArray("[ Other::bar \tERROR") << true << true;
    QTest::newRow("ends after bracket") << true << QByteArray("x [") << false << false;
}

void TestMessageLogger::filters()
{
    QFETCH(bool, withTable);
    QFETCH(QByteArray, message);
    QFETCH(bool, excluded);
    QFETCH(bool, included);
    if (withTable) {
        addMessageFilter("Foo", "bar");
        // No method is given, so the rows expect every method of Any to pass.
        addMessageFilter("Any");
    }
    QCOMPARE(isExcludedMessagePrinted(message), excluded);
    QCOMPARE(isIncludedMessagePrinted(message), included);
}

void TestMessageLogger::printedLines()
{
    // With a default context, the expected output is just the message text plus a line feed.
    const QMessageLogContext context;
    QCOMPARE(captureStandardError([&] { printIncludedMessage(QtDebugMsg, context, QStringLiteral("plain")); }),
             QByteArray("plain\n"));
    // The two handlers are complementary with an empty table: the excluded one is silent for an
    // unscoped message, the included one for a scoped message.
    QCOMPARE(captureStandardError([&] { printExcludedMessage(QtDebugMsg, context, QStringLiteral("plain")); }),
             QByteArray());
    QCOMPARE(captureStandardError([&] { printExcludedMessage(QtDebugMsg, context, QStringLiteral("[ A::b \tx")); }),
             QByteArray("[ A::b \tx\n"));
    QCOMPARE(captureStandardError([&] { printIncludedMessage(QtDebugMsg, context, QStringLiteral("[ A::b \tx")); }),
             QByteArray());

    const QByteArray stamped =
        captureStandardError([&] { printIncludedMessageWithTime(QtDebugMsg, context, QStringLiteral("plain")); });
    // ctime's own form ends with a line feed before the blank.
    const QRegularExpression form(QStringLiteral("^\\w{3} \\w{3} [ \\d]\\d \\d\\d:\\d\\d:\\d\\d \\d{4}\\n plain\\n$"));
    // On a mismatch, the captured bytes are passed as the failure message so the actual output is
    // shown.
    QVERIFY2(form.match(QString::fromLocal8Bit(stamped)).hasMatch(), stamped.constData());
}

VESK_TEST_MAIN(TestMessageLogger)
#include "tst_messagelogger.moc"
