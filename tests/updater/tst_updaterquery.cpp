/*
 * Tests the update check. A fake vesk7 program prints query output, the engine runs it with
 * -updatequery and picks out the request from that output. It sends the request over TLS to a
 * local update server that trusts only the test CA, then parses the answer. Tests check the
 * updates found, the message boxes recorded by VeskUpdaterTestBoxes, the bytes the server
 * received, and that updaterRun returns 0. config() sets every timeout to 1500 ms so that failure
 * cases end quickly.
 */
#include "veskloopbackports.h"
#include "vesktest.h"

#include "veskfakeprogram.h"
#include "veskscriptedpeer.h"
#include "vesktestcerts.h"
#include "veskupdaterengine.h"
#include "veskupdatermain.h"
#include "veskupdatertestbox.h"
#include "veskupdateserver.h"

#include <QSslConfiguration>

namespace {
// Test data; no static initialiser reads it.
const QByteArray request = "<s><update><component project='vesk' name='core' type='app' version='7.0' />"  // clazy:exclude=non-pod-global-static
                           "<component name='gg' version='1' /></update></s>";
// Test data; no static initialiser reads it.
const QByteArray oneUpdate = "<?xml version='1.0'?><answer>"  // clazy:exclude=non-pod-global-static
                             "<request project='vesk' name='core' type='app'><version>7.1</version>"
                             "<link>https://localhost/core.zip</link></request>"
                             "<request name='gg'><noSuchUpdate/></request></answer>";
// Test data; no static initialiser reads it.
const QByteArray noUpdate = "<answer><request project='vesk' name='core' type='app'><latest/></request>"  // clazy:exclude=non-pod-global-static
                            "<request name='gg'><noSuchUpdate/></request></answer>";
// Shown when the connection or the TLS handshake fails.
const QString noConnection = QStringLiteral("Couldn't connect to update server. Check your internet connection.");
// Shown when the server stays silent, answers too late, stops early or sends something that is not
// XML, and also when no request could be sent.
const QString noAnswer =
    QStringLiteral("An error occured while comunicating update server. Check your internet connection.");
} // namespace

// The update check: the main program's query, the exchange with the update server over
// TLS, and the start code's verdict.
class TestUpdaterQuery : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void segmentedAnswer();
    void noUpdatesAvailable_data();
    void noUpdatesAvailable();
    void serverFailures_data();
    void serverFailures();
    void queryOutput_data();
    void queryOutput();
    void missingRoot();

private:
    // All four timeouts are 1500 ms. The "late" row answers after 4000 ms, well past them.
    VeskUpdaterConfig config(quint16 port) const;
    QStringList arguments() const;

    std::unique_ptr<QTemporaryDir> m_root;
};

void TestUpdaterQuery::init()
{
    m_root.reset(new QTemporaryDir);
    QVERIFY(m_root->isValid());
}

VeskUpdaterConfig TestUpdaterQuery::config(quint16 port) const
{
    VeskUpdaterConfig config;
    config.serverHost = QStringLiteral("localhost");
    config.serverPort = port;
    config.caCertificates = {VeskTestCerts::caCertificate()};
    config.connectTimeout = config.answerTimeout = config.queryTimeout = config.transferTimeout = 1500;
    return config;
}

QStringList TestUpdaterQuery::arguments() const
{
    return {QStringLiteral("updater"), QStringLiteral("-u"), QStringLiteral("-root"), m_root->path()};
}

// The output has a line before the request, so the engine has to find the request inside it. The
// answer arrives in three pieces (bytes 0-40, 40-100, 100 onwards) and must be joined. Only core
// is reported, because gg has noSuchUpdate. The trailing newline is not sent.
void TestUpdaterQuery::segmentedAnswer()
{
    QVERIFY(VeskFakeProgram::write(m_root->path(), QStringLiteral("vesk7"), "Loading plugins...\n" + request + "\n"));
    VeskUpdateServer server;
    QVERIFY(server.listen());
    server.answerInSegments({oneUpdate.left(40), oneUpdate.mid(40, 60), oneUpdate.mid(100)});
    VeskUpdaterTestBoxes boxes;

    VeskUpdaterEngine engine(config(server.port()), arguments());
    QVERIFY(engine.checkUpdates());
    QVERIFY(boxes.boxes.isEmpty());
    QCOMPARE(engine.updates().size(), 1);
    QCOMPARE(engine.updates().at(0).name, QByteArray("core"));
    QCOMPARE(engine.updates().at(0).version, QByteArray("7.1"));
    QCOMPARE(server.requests(), QList<QByteArray> {request});
    QCOMPARE(server.received(), request);
    QCOMPARE(VeskFakeProgram::calls(m_root->path(), QStringLiteral("vesk7")),
             QList<QStringList> {{QStringLiteral("-updatequery")}});
}

void TestUpdaterQuery::noUpdatesAvailable_data()
{
    QTest::addColumn<bool>("quiet");
    QTest::newRow("asked") << false;
    QTest::newRow("quiet") << true;
}

void TestUpdaterQuery::noUpdatesAvailable()
{
    QFETCH(bool, quiet);
    QVERIFY(VeskFakeProgram::write(m_root->path(), QStringLiteral("vesk7"), request));
    VeskUpdateServer server;
    QVERIFY(server.listen());
    server.answerWhole(noUpdate);
    VeskUpdaterTestBoxes boxes;
    QStringList args = arguments();
    if (quiet)
        args.insert(1, QStringLiteral("-q"));
    QCOMPARE(updaterRun(args, config(server.port())), 0);
    QCOMPARE(server.requests().size(), 1);
    QCOMPARE(boxes.texts(), quiet ? QStringList() : QStringList {QStringLiteral("No updates available.")});
}

void TestUpdaterQuery::serverFailures_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("message");
    QTest::newRow("no server") << "none" << noConnection;
    QTest::newRow("untrusted certificate") << "untrusted" << noConnection;
    QTest::newRow("silent") << "silent" << noAnswer;
    QTest::newRow("too late") << "late" << noAnswer;
    QTest::newRow("closes early") << "half" << noAnswer;
    QTest::newRow("not XML") << "garbage" << noAnswer;
}

void TestUpdaterQuery::serverFailures()
{
    QFETCH(QString, server);
    QFETCH(QString, message);
    QVERIFY(VeskFakeProgram::write(m_root->path(), QStringLiteral("vesk7"), request));
    VeskUpdateServer updateServer;
    QVERIFY(updateServer.listen());
    VeskUpdaterConfig settings = config(updateServer.port());
    if (server == QLatin1String("none"))
        settings.serverPort = vesk_refusingPort();
    else if (server == QLatin1String("untrusted"))
        settings.caCertificates = QSslConfiguration::systemCaCertificates();
    else if (server == QLatin1String("silent"))
        updateServer.answerNever();
    else if (server == QLatin1String("late"))
        updateServer.answerLate(oneUpdate, 4000);
    else if (server == QLatin1String("half"))
        updateServer.answerWhole(oneUpdate.left(50));
    else
        updateServer.answerWhole("HTTP/1.1 400 Bad Request\r\n\r\n");
    VeskUpdaterTestBoxes boxes;

    VeskUpdaterEngine engine(settings, arguments());
    QVERIFY(!engine.checkUpdates());
    QVERIFY(engine.updates().isEmpty());
    QCOMPARE(boxes.texts(), QStringList {message});
    QCOMPARE(boxes.boxes.first().title, QStringLiteral("Check updates"));
    QCOMPARE(boxes.boxes.first().icon, QMessageBox::Critical);
    // updaterRun still returns 0 after the failure.
    QCOMPARE(updaterRun(arguments(), settings), 0);
}

// sent is what the server must receive, and empty means no request is sent. Output without "<s>",
// or with 2 MiB before the request, sends nothing. A request followed by 2 MiB, or a program that
// never exits, still sends the request. The Latin-1 byte 0xE9 must arrive as the UTF-8 bytes C3
// A9.
void TestUpdaterQuery::queryOutput_data()
{
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<bool>("hangs");
    QTest::addColumn<QByteArray>("sent");
    QTest::newRow("no opening marker") << QByteArray("<update/></s>") << false << QByteArray();
    QTest::newRow("nothing") << QByteArray() << false << QByteArray();
    QTest::newRow("2 MiB, markers at the end") << QByteArray(2 * 1024 * 1024, 'x') + request << false << QByteArray();
    QTest::newRow("2 MiB after the request") << request + QByteArray(2 * 1024 * 1024, 'x') << false << request;
    QTest::newRow("never ends") << request << true << request;
    QTest::newRow("Latin-1 output, UTF-8 request")
        << QByteArray("<s><update><component name='\xe9' version='1' /></update></s>") << false
        << QByteArray("<s><update><component name='\xc3\xa9' version='1' /></update></s>");
}

void TestUpdaterQuery::queryOutput()
{
    QFETCH(QByteArray, output);
    QFETCH(bool, hangs);
    QFETCH(QByteArray, sent);
    QVERIFY(VeskFakeProgram::write(m_root->path(), QStringLiteral("vesk7"), output,
                                   hangs ? VeskFakeProgram::Hang : VeskFakeProgram::Exit));
    VeskUpdateServer server;
    QVERIFY(server.listen());
    server.answerWhole(noUpdate);
    VeskUpdaterTestBoxes boxes;

    VeskUpdaterEngine engine(config(server.port()), arguments());
    // The kit server answers only a request that ends with "</s>": no request, no answer.
    QCOMPARE(engine.checkUpdates(), !sent.isEmpty());
    QCOMPARE(server.received(), sent);
    // When nothing could be sent, the user sees the communication error.
    QCOMPARE(boxes.texts(), sent.isEmpty() ? QStringList {noAnswer} : QStringList());
}

// Both with -root missing and with -root given no value, checkUpdates fails and updaterRun returns
// 0. No box is shown and the server is never contacted.
void TestUpdaterQuery::missingRoot()
{
    VeskUpdateServer server;
    QVERIFY(server.listen());
    server.answerWhole(oneUpdate);
    VeskUpdaterTestBoxes boxes;
    for (const QStringList &args :
         {QStringList {QStringLiteral("updater"), QStringLiteral("-u")},
          QStringList {QStringLiteral("updater"), QStringLiteral("-u"), QStringLiteral("-root")}}) {
        VeskUpdaterEngine engine(config(server.port()), args);
        QVERIFY(!engine.checkUpdates());
        QCOMPARE(updaterRun(args, config(server.port())), 0);
    }
    QVERIFY(boxes.boxes.isEmpty());
    QCOMPARE(server.connectionCount(), 0);
}

VESK_TEST_MAIN(TestUpdaterQuery)
#include "tst_updaterquery.moc"
