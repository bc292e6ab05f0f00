/*
 * Exercises VeskScriptedPeer with plain QTcpSocket and QSslSocket clients. A script is built by
 * chaining send, expect, close and startEncryption before listen. The peer plays it on each
 * accepted connection, moving past an expect only once the awaited bytes have arrived, and records
 * what each connection received. Since the peer acts on the event loop, the tests wait with QTRY
 * macros or signal spies.
 */
#include "veskloopbackports.h"
#include "vesktest.h"

#include "veskscriptedpeer.h"
#include "vesktestcerts.h"

#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpSocket>

// The test kit's scripted TCP peer, driven by plain Qt sockets.
class TestScriptedPeer : public QObject
{
    Q_OBJECT

private slots:
    void followsScript();
    void patternsMatchInOrder();
    void silentPeerOnlyRecords();
    void closesAtOnce();
    void refusingPortRefuses();
    void everyConnectionRunsTheScript();
    void tlsAtConnect();
};

void TestScriptedPeer::followsScript()
{
    VeskScriptedPeer peer;
    peer.send("HI\n").expect("HELLO").send("WELCOME\n").expect("BYE").close();
    QVERIFY(peer.listen());
    QSignalSpy finished(&peer, &VeskScriptedPeer::scriptFinished);

    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, peer.port());
    QVERIFY(client.waitForConnected(5000));
    QTRY_COMPARE(client.bytesAvailable(), qint64(3));
    QCOMPARE(client.readAll(), QByteArray("HI\n"));

    client.write("HEL");
    // A partial HELLO is recorded but does not complete the expect, so nothing more is sent yet.
    QTRY_COMPARE(peer.received(), QByteArray("HEL"));
    // The rest of HELLO completes the expect and WELCOME is sent; " there" is recorded but matched
    // by nothing.
    client.write("LO there");
    QTRY_COMPARE(client.bytesAvailable(), qint64(8));
    QCOMPARE(client.readAll(), QByteArray("WELCOME\n"));

    QSignalSpy clientClosed(&client, &QTcpSocket::disconnected);
    client.write("BYE");
    QVERIFY(clientClosed.wait(5000));
    // scriptFinished fires once, when the last step has run.
    QCOMPARE(finished.count(), 1);
    // received holds every byte the client sent, matched or not.
    QCOMPARE(peer.received(), QByteArray("HELLO thereBYE"));
    QTRY_VERIFY(!peer.isConnected());
}

void TestScriptedPeer::patternsMatchInOrder()
{
    VeskScriptedPeer peer;
    // Each expect needs its own occurrence of the pattern, in order.
    peer.expect("A").expect("A").send("two");
    QVERIFY(peer.listen());
    QSignalSpy finished(&peer, &VeskScriptedPeer::scriptFinished);
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, peer.port());
    client.write("xAx");
    // The peer runs its script as the bytes arrive: one A is not two.
    QTRY_COMPARE(peer.received(), QByteArray("xAx"));
    QCOMPARE(finished.count(), 0);
    // The second A completes the script and "two" is sent.
    client.write("A");
    QTRY_COMPARE(client.bytesAvailable(), qint64(3));
    QCOMPARE(finished.count(), 1);
}

void TestScriptedPeer::silentPeerOnlyRecords()
{
    VeskScriptedPeer peer;
    QVERIFY(peer.listen());
    QSignalSpy finished(&peer, &VeskScriptedPeer::scriptFinished);
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, peer.port());
    client.write("anyone?");
    QTRY_COMPARE(peer.received(), QByteArray("anyone?"));
    // With an empty script the peer keeps the connection open and sends nothing.
    QVERIFY(peer.isConnected());
    QCOMPARE(client.bytesAvailable(), qint64(0));
    QCOMPARE(finished.count(), 0);
}

void TestScriptedPeer::closesAtOnce()
{
    VeskScriptedPeer peer;
    // A script of close alone hangs up right after accepting, and the connection still counts.
    peer.close();
    QVERIFY(peer.listen());
    QTcpSocket client;
    QSignalSpy closed(&client, &QTcpSocket::disconnected);
    client.connectToHost(QHostAddress::LocalHost, peer.port());
    QVERIFY(closed.wait(5000));
    QCOMPARE(peer.connectionCount(), 1);
    QVERIFY(!peer.isConnected());
}

void TestScriptedPeer::refusingPortRefuses()
{
    // The port must refuse connections; 0 means none could be had.
    const quint16 port = vesk_refusingPort();
    QVERIFY(port != 0);
    QTcpSocket client;
    QSignalSpy failed(&client, &QTcpSocket::errorOccurred);
    client.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(failed.wait(5000));
    QCOMPARE(client.error(), QAbstractSocket::ConnectionRefusedError);
}

void TestScriptedPeer::everyConnectionRunsTheScript()
{
    VeskScriptedPeer peer;
    // Each connection runs its own copy of the script and has its own received buffer, indexed in
    // accept order.
    peer.expect("?").send("!");
    QVERIFY(peer.listen());
    QTcpSocket first;
    QTcpSocket second;
    first.connectToHost(QHostAddress::LocalHost, peer.port());
    // Waiting for the first accept before the second connect fixes which index each socket gets.
    QTRY_COMPARE(peer.connectionCount(), 1);
    second.connectToHost(QHostAddress::LocalHost, peer.port());
    QTRY_COMPARE(peer.connectionCount(), 2);
    second.write("b?");
    first.write("a?");
    QTRY_COMPARE(first.bytesAvailable(), qint64(1));
    QTRY_COMPARE(second.bytesAvailable(), qint64(1));
    QCOMPARE(peer.received(0), QByteArray("a?"));
    QCOMPARE(peer.received(1), QByteArray("b?"));
    // received without an index reads the latest connection.
    QCOMPARE(peer.received(), QByteArray("b?"));

    // sendNow writes to connection 0 outside the script; 5 bytes are the earlier "!" plus "push".
    peer.sendNow("push", 0);
    QTRY_COMPARE(first.bytesAvailable(), qint64(5));
    QSignalSpy closed(&second, &QTcpSocket::disconnected);
    // closeNow without an index hangs up only the latest connection, and connection 0 stays open.
    peer.closeNow();
    QVERIFY(closed.wait(5000));
    QVERIFY(peer.isConnected(0));
}

void TestScriptedPeer::tlsAtConnect()
{
    VeskScriptedPeer peer;
    // startEncryption first in the script makes the peer start TLS with this certificate and key
    // as soon as a client connects.
    peer.setCertificate(VeskTestCerts::localhostCertificate(), VeskTestCerts::localhostKey());
    peer.startEncryption().expect("q").send("secret");
    QVERIFY(peer.listen());
    QSignalSpy encrypted(&peer, &VeskScriptedPeer::encrypted);

    QSslSocket client;
    QSslConfiguration configuration = client.sslConfiguration();
    // Trusting the test CA lets the client verify the peer's certificate for the host name
    // localhost used below.
    configuration.setCaCertificates(QList<QSslCertificate>() << VeskTestCerts::caCertificate());
    client.setSslConfiguration(configuration);
    client.connectToHostEncrypted(QStringLiteral("localhost"), peer.port());
    QTRY_VERIFY(client.isEncrypted());
    client.write("q");
    QTRY_COMPARE(client.bytesAvailable(), qint64(6));
    QCOMPARE(client.readAll(), QByteArray("secret"));
    // encrypted fired once, and received holds the decrypted "q".
    QCOMPARE(encrypted.count(), 1);
    QVERIFY(peer.isEncrypted());
    QCOMPARE(peer.received(), QByteArray("q"));
}

VESK_TEST_MAIN(TestScriptedPeer)
#include "tst_scriptedpeer.moc"
