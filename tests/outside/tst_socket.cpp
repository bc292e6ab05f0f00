/*
 * Tests VeskSocket against a VeskScriptedPeer on loopback, through subclasses that override the
 * socket's protected callbacks. RecordingSocket appends each callback to an event list and
 * collects every byte it reads, so each test drives a connection and then compares three things:
 * that list, the bytes the socket received and the bytes the peer received. SelfDeletingSocket
 * destroys itself inside one chosen callback, to show that the socket copes with being deleted
 * from its own notification. TrustTestCa swaps the process-wide default SSL configuration for one
 * that trusts the kit's CA. listenTls gives a peer the localhost certificate chain before it
 * starts listening.
 */
#include "veskloopbackports.h"
#include "vesktest.h"

#include "veskscriptedpeer.h"
#include "vesksocket.h"
#include "vesktestcerts.h"
#include "veskxmlnode.h"

#include <QPointer>
#include <QSslConfiguration>

namespace {
// Records every callback in order; "read:<bytes>" for what readyRead found.
class RecordingSocket : public VeskSocket
{
public:
    // Callback names in the order they arrived. Error entries carry the numeric error value after
    // "error:", which is how the tests build the strings they expect.
    QStringList events;
    // Holds the list from the most recent peerVerifyError call. Each call replaces the list rather
    // than adding to it.
    QList<VeskSocket::SslError> verifyErrors;
    // Every byte read so far, across all readyRead calls. It is not cleared when the same object
    // reconnects.
    QByteArray received;

    // Public for the tests: the callbacks themselves stay protected in the base.
    using VeskSocket::writeData;

protected:
    void connected() override { events << QStringLiteral("connected"); }
    void disconnected() override { events << QStringLiteral("disconnected"); }
    void error(VeskSocket::Error socketError) override { events << QStringLiteral("error:%1").arg(socketError); }
    void peerVerifyError(const QList<VeskSocket::SslError> &errors) override
    {
        events << QStringLiteral("verify");
        verifyErrors = errors;
    }
    void connectionEncrypted() override { events << QStringLiteral("encrypted"); }
    // The bytes are appended, so the tests compare only the total and do not depend on how many
    // readyRead calls delivered the data.
    void readyRead() override { received += readRawData(-1); }
};

// Deletes itself from inside one chosen callback.
class SelfDeletingSocket : public VeskSocket
{
public:
    // when names the callback that deletes the object. deleted points to a flag owned by the test,
    // which the destructor sets so the test can tell the object is gone without touching it.
    explicit SelfDeletingSocket(const QString &when, bool *deleted)
        : when(when)
        , deleted(deleted)
    { }
    ~SelfDeletingSocket() override { *deleted = true; }

protected:
    void connected() override { finish(QStringLiteral("connected")); }
    void disconnected() override { finish(QStringLiteral("disconnected")); }
    void error(VeskSocket::Error) override { finish(QStringLiteral("error")); }
    void peerVerifyError(const QList<VeskSocket::SslError> &) override { finish(QStringLiteral("verify")); }
    void readyRead() override { finish(QStringLiteral("readyRead")); }

private:
    // Deletes only when the callback's name equals when. An empty when, as in
    // deleteWhileConnectedClosesQuietly, matches none of the five names, so that object is deleted
    // only from outside.
    void finish(const QString &callback)
    {
        // delete this is the last thing done on the object in this call; nothing after it reads a
        // member.
        if (callback == when)
            delete this;
    }
    QString when;
    bool *deleted;
};

// Sockets made while this lives trust the test kit's CA, as if the system did.
class TrustTestCa
{
public:
    // Copies the current default, replaces only its CA list with the test CA, and installs the
    // copy. saved keeps the original for the destructor.
    TrustTestCa()
        : saved(QSslConfiguration::defaultConfiguration())
    {
        QSslConfiguration configuration = saved;
        configuration.setCaCertificates(QList<QSslCertificate>() << VeskTestCerts::caCertificate());
        QSslConfiguration::setDefaultConfiguration(configuration);
    }
    // Putting the saved configuration back confines the trust to the scope of the object. Sockets
    // created later in the same test fall back to the earlier defaults.
    ~TrustTestCa() { QSslConfiguration::setDefaultConfiguration(saved); }

private:
    QSslConfiguration saved;
};

// The peer serves the localhost certificate with the CA as an extra chain entry. This is why
// untrustedServerIsReported sees a two-element chain: leaf first, then CA. Returns what listen()
// returns.
bool listenTls(VeskScriptedPeer &peer)
{
    peer.setCertificate(VeskTestCerts::localhostCertificate(), VeskTestCerts::localhostKey(),
                        QList<QSslCertificate>() << VeskTestCerts::caCertificate());
    return peer.listen();
}
} // namespace

// Each slot builds its own peer and sockets on the stack. Between tests, only the process-wide SSL
// defaults and the trust stored by trustCertificates are shared.
class TestSocket : public QObject
{
    Q_OBJECT

private slots:
    void plainExchange();
    void writeLengthAndNodes();
    void refusedPort();
    void disconnectFromHostReportsDisconnected();
    void untrustedServerIsReported();
    void verifiedServerEncrypts();
    void startTlsAfterPlainExchange();
    void overriddenPeerNameIsVerified();
    void deleteInsideCallback_data();
    void deleteInsideCallback();
    void deleteWhileConnectedClosesQuietly();
    // Trust is process-wide: this one runs last.
    void trustedChainOnlyForItsName();
};

// A full round trip without TLS: the peer waits for "ping", answers "pong" and closes. The socket
// must report connected, then one error callback, then disconnected. After that it holds nothing
// more to read.
void TestSocket::plainExchange()
{
    VeskScriptedPeer peer;
    peer.expect("ping").send("pong").close();
    QVERIFY(peer.listen());

    RecordingSocket socket;
    // A fresh socket reports that it is not connected before any connectToHost call.
    QVERIFY(!socket.isConnectedToHost());
    socket.connectToHost(QStringLiteral("127.0.0.1"), peer.port());
    // Connecting is asynchronous, so QTRY_COMPARE spins the event loop until the list matches or
    // the macro gives up. A plain QCOMPARE here would see an empty list.
    QTRY_COMPARE(socket.events, QStringList() << "connected");
    QVERIFY(socket.isConnectedToHost());
    QCOMPARE(socket.peerAddress(), QHostAddress(QHostAddress::LocalHost));
    QCOMPARE(socket.localAddress(), QHostAddress(QHostAddress::LocalHost));
    // peerName is the host string as given to connectToHost, here an address.
    QCOMPARE(socket.peerName(), QStringLiteral("127.0.0.1"));

    // A length of -1 sends the whole array: the peer receives exactly "ping".
    socket.writeData(QByteArray("ping"), -1);
    // The peer closing at the end of its script shows up as an error callback followed by
    // disconnected, not as disconnected alone.
    QTRY_COMPARE(socket.events,
                 QStringList() << "connected"
                               << "error:1"
                               << "disconnected");
    QCOMPARE(socket.received, QByteArray("pong"));
    QCOMPARE(peer.received(), QByteArray("ping"));
    QVERIFY(!socket.isConnectedToHost());
    // Nothing is left in the read buffer: readyRead already consumed the "pong".
    QVERIFY(socket.readRawData(-1).isEmpty());
}

// Checks how the length argument limits a write. A length of 3 on "abcdef" sends "abc". A length
// of 10 on the three-byte "xyz" sends only those three bytes. An empty array with -1 adds nothing.
// The node overload sends node.toByteArray(-1). The peer must therefore hold exactly "abcxyz"
// followed by the serialized node.
void TestSocket::writeLengthAndNodes()
{
    VeskScriptedPeer peer;
    QVERIFY(peer.listen());
    RecordingSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), peer.port());
    QTRY_VERIFY(socket.isConnectedToHost());

    VeskXmlNode node(QStringLiteral("presence"));
    node.setAttribute(QStringLiteral("to"), QStringLiteral("a@b"));
    socket.writeData(QByteArray("abcdef"), 3);
    socket.writeData(QByteArray("xyz"), 10);
    socket.writeData(node);
    socket.writeData(QByteArray(), -1);
    const QByteArray expected = "abcxyz" + node.toByteArray(-1);
    QTRY_COMPARE(peer.received(), expected);
    // Checks the expectation itself: the node with its one attribute serializes as a self-closing
    // element.
    QVERIFY(expected.contains("<presence to=\"a@b\"/>"));
}

// Connecting to a port where nothing listens yields exactly one event, the ConnectionRefusedError
// callback, with neither connected nor disconnected.
void TestSocket::refusedPort()
{
    RecordingSocket socket;
    socket.writeData(QByteArray("lost"), -1); // nothing open: dropped, no crash
    socket.connectToHost(QStringLiteral("127.0.0.1"), vesk_refusingPort());
    QTRY_COMPARE(socket.events, QStringList() << QStringLiteral("error:%1").arg(VeskSocket::ConnectionRefusedError));
    QVERIFY(!socket.isConnectedToHost());
}

// disconnectFromHost right after a write: the "bye" still reaches the peer, the socket reports
// connected then disconnected with no error entry, and the peer sees the connection end.
void TestSocket::disconnectFromHostReportsDisconnected()
{
    VeskScriptedPeer peer;
    QVERIFY(peer.listen());
    RecordingSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), peer.port());
    QTRY_VERIFY(socket.isConnectedToHost());
    socket.writeData(QByteArray("bye"), -1);
    socket.disconnectFromHost();
    QTRY_COMPARE(socket.events,
                 QStringList() << "connected"
                               << "disconnected");
    QTRY_VERIFY(!peer.isConnected());
    QCOMPARE(peer.received(), QByteArray("bye"));

    // A new connection on the same object works like the first.
    socket.connectToHost(QStringLiteral("127.0.0.1"), peer.port());
    // connectionCount counts every connection the peer accepted over its life. A value of 2
    // therefore shows that the second connectToHost opened a new connection to the same listener.
    QTRY_COMPARE(peer.connectionCount(), 2);
    QTRY_VERIFY(socket.isConnectedToHost());
}

// No TrustTestCa here, so the chain ending in the test CA is not trusted. The socket connects,
// then reports verify with the single error SelfSignedCertificateInChain, then the
// handshake-failure error after it. It never reports encrypted, and the peer's "secret" never
// arrives.
void TestSocket::untrustedServerIsReported()
{
    VeskScriptedPeer peer;
    peer.startEncryption().send("secret");
    QVERIFY(listenTls(peer));

    RecordingSocket socket;
    socket.connectToHostEncrypted(QStringLiteral("localhost"), peer.port(), VeskSocket::SslV3);
    QTRY_VERIFY(socket.events.contains("disconnected"));
    // connected comes first even for an encrypted connect, before any handshake event.
    QCOMPARE(socket.events.first(), QStringLiteral("connected"));
    const int verify = socket.events.indexOf("verify");
    // The check is > 0 because connected holds index 0; indexOf returns -1 if verify never came.
    QVERIFY(verify > 0);
    QVERIFY(socket.events.indexOf(QStringLiteral("error:%1").arg(VeskSocket::SslHandshakeFailedError)) > verify);
    QVERIFY(!socket.events.contains("encrypted"));
    QCOMPARE(socket.verifyErrors, QList<VeskSocket::SslError>() << VeskSocket::SelfSignedCertificateInChain);
    QVERIFY(socket.received.isEmpty());

    // The name, the certificate and the chain can still be read after the failed handshake.
    // trustedChainOnlyForItsName relies on this to take the chain from a probe socket.
    QCOMPARE(socket.peerName(), QStringLiteral("localhost"));
    QCOMPARE(socket.peerCertificate(), VeskTestCerts::localhostCertificate());
    const QList<QSslCertificate> chain = socket.peerCertificateChain();
    QCOMPARE(chain.size(), 2);
    QCOMPARE(chain.at(0), VeskTestCerts::localhostCertificate());
    QCOMPARE(chain.at(1), VeskTestCerts::caCertificate());
}

// With the test CA trusted, the encrypted connect completes: the events are exactly connected and
// encrypted, with no verify entry. Both sides exchange hello and secret over the encrypted
// channel.
void TestSocket::verifiedServerEncrypts()
{
    VeskScriptedPeer peer;
    peer.startEncryption().expect("hello").send("secret");
    QVERIFY(listenTls(peer));

    TrustTestCa trust;
    RecordingSocket socket;
    socket.connectToHostEncrypted(QStringLiteral("localhost"), peer.port());
    // Written before the handshake: held back until the connection is encrypted.
    QTRY_VERIFY(socket.isConnectedToHost());
    socket.writeData(QByteArray("hello"), -1);
    QTRY_COMPARE(socket.received, QByteArray("secret"));
    // An exact comparison, so a verify or error entry would fail the test even though the data
    // arrived.
    QCOMPARE(socket.events,
             QStringList() << "connected"
                           << "encrypted");
    QVERIFY(peer.isEncrypted());
    QCOMPARE(peer.received(), QByteArray("hello"));
}

// A plain connect to localhost, a STARTTLS line answered by GO, then startClientEncryption
// upgrades the same connection. Bytes received before and after the upgrade build up in one
// buffer, giving "GO\nfine". The peer sees both writes as one stream.
void TestSocket::startTlsAfterPlainExchange()
{
    VeskScriptedPeer peer;
    peer.expect("STARTTLS\n").send("GO\n").startEncryption().expect("inside").send("fine");
    QVERIFY(listenTls(peer));

    TrustTestCa trust;
    RecordingSocket socket;
    socket.connectToHost(QStringLiteral("localhost"), peer.port());
    QTRY_VERIFY(socket.isConnectedToHost());
    socket.writeData(QByteArray("STARTTLS\n"), -1);
    QTRY_COMPARE(socket.received, QByteArray("GO\n"));
    // Called only after GO arrived, following the peer's script, which starts its handshake right
    // after sending GO.
    socket.startClientEncryption(VeskSocket::AnyProtocol);
    QTRY_VERIFY(socket.events.contains("encrypted"));
    // Written only once encrypted was reported, so "inside" goes over the upgraded channel.
    socket.writeData(QByteArray("inside"), -1);
    QTRY_COMPARE(socket.received, QByteArray("GO\nfine"));
    QCOMPARE(socket.events,
             QStringList() << "connected"
                           << "encrypted");
    QCOMPARE(peer.received(), QByteArray("STARTTLS\ninside"));
}

// The socket connects to "localhost" but is told to verify under another name. Although the CA is
// trusted, the localhost certificate fails with exactly HostNameMismatch, the connection ends, and
// no encrypted event arrives.
void TestSocket::overriddenPeerNameIsVerified()
{
    VeskScriptedPeer peer;
    peer.expect("STARTTLS").startEncryption();
    QVERIFY(listenTls(peer));

    TrustTestCa trust;
    RecordingSocket socket;
    socket.connectToHost(QStringLiteral("localhost"), peer.port());
    QTRY_VERIFY(socket.isConnectedToHost());
    // Overridden after connecting and before the upgrade; peerName reports the new name at once.
    socket.overridePeerName(QStringLiteral("chat.example.org"));
    QCOMPARE(socket.peerName(), QStringLiteral("chat.example.org"));
    socket.writeData(QByteArray("STARTTLS"), -1);
    QTRY_COMPARE(peer.received(), QByteArray("STARTTLS"));
    socket.startClientEncryption();
    QTRY_VERIFY(socket.events.contains("disconnected"));
    QCOMPARE(socket.verifyErrors, QList<VeskSocket::SslError>() << VeskSocket::HostNameMismatch);
    QVERIFY(!socket.events.contains("encrypted"));
}

// One row per SelfDeletingSocket callback. Only the verify row needs TLS, because peerVerifyError
// comes from a handshake, and this test trusts no CA.
void TestSocket::deleteInsideCallback_data()
{
    QTest::addColumn<QString>("callback");
    QTest::addColumn<bool>("tls");
    QTest::newRow("connected") << "connected" << false;
    QTest::newRow("readyRead") << "readyRead" << false;
    QTest::newRow("disconnected") << "disconnected" << false;
    QTest::newRow("error") << "error" << false;
    QTest::newRow("verify") << "verify" << true;
}

// In the plain rows the peer sends "data" and closes, so one connection passes through connected,
// readyRead, error and disconnected in turn. Each row deletes the socket at one of these steps.
// The test then waits for the destructor's flag and for the peer to see the connection end.
void TestSocket::deleteInsideCallback()
{
    QFETCH(QString, callback);
    QFETCH(bool, tls);
    VeskScriptedPeer peer;
    if (tls)
        peer.startEncryption();
    else
        peer.send("data").close();
    QVERIFY(listenTls(peer));

    bool deleted = false;
    // Allocated on the heap because it deletes itself; the test never deletes it.
    auto *socket = new SelfDeletingSocket(callback, &deleted);
    if (tls)
        socket->connectToHostEncrypted(QStringLiteral("localhost"), peer.port());
    else
        socket->connectToHost(QStringLiteral("127.0.0.1"), peer.port());
    QTRY_VERIFY(deleted);
    // The connection ends and the rest of the object goes with the deferred deletions.
    QTRY_VERIFY(!peer.isConnected());
    // Runs pending DeferredDelete events now, so anything scheduled for deletion goes before the
    // next data row starts.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Deleting the socket from outside while connected: the destructor runs, the flag is set at once,
// and the peer then sees the connection close.
void TestSocket::deleteWhileConnectedClosesQuietly()
{
    VeskScriptedPeer peer;
    QVERIFY(peer.listen());
    bool deleted = false;
    // An empty when matches no callback, so only the delete below removes this object.
    auto *socket = new SelfDeletingSocket(QString(), &deleted);
    socket->connectToHost(QStringLiteral("127.0.0.1"), peer.port());
    QTRY_VERIFY(peer.isConnected());
    delete socket; // no callback may reach the half-destroyed object
    QVERIFY(deleted);
    QTRY_VERIFY(!peer.isConnected());
}

// Trust granted with trustCertificates covers one name with one chain. A probe collects the chain
// under "localhost". After that chain is trusted, a new socket to localhost encrypts without a
// verify event. The later sockets show that this trust does not reach a renamed socket, the same
// server reached by address, or another certificate served under localhost.
void TestSocket::trustedChainOnlyForItsName()
{
    VeskScriptedPeer peer;
    peer.startEncryption().send("secret");
    QVERIFY(listenTls(peer));

    RecordingSocket probe;
    probe.connectToHostEncrypted(QStringLiteral("localhost"), peer.port());
    QTRY_VERIFY(probe.events.contains("verify"));
    // The probe's name and chain are read after its handshake failed. The trust stored here is
    // process-wide and is not undone, which is why the slot is declared last.
    VeskSocket::trustCertificates(probe.peerName(), probe.peerCertificateChain());

    RecordingSocket trusted;
    // Exactly connected then encrypted, with no verify entry: the stored trust settled the
    // handshake.
    trusted.connectToHostEncrypted(QStringLiteral("localhost"), peer.port());
    QTRY_COMPARE(trusted.received, QByteArray("secret"));
    QCOMPARE(trusted.events,
             QStringList() << "connected"
                           << "encrypted");

    // A socket accepted under one name and connecting again under another one is judged
    // anew, although the server's errors are the same for both names.
    RecordingSocket renamed;
    renamed.overridePeerName(QStringLiteral("first.example.org"));
    // Trust is given for the overridden name with the same chain before connecting, so this first
    // connect under first.example.org must encrypt.
    VeskSocket::trustCertificates(QStringLiteral("first.example.org"), probe.peerCertificateChain());
    renamed.connectToHostEncrypted(QStringLiteral("localhost"), peer.port());
    QTRY_VERIFY(renamed.events.contains("encrypted"));
    renamed.events.clear();
    renamed.overridePeerName(QStringLiteral("second.example.org"));
    // Same object, new name, no trust stored for that name: the handshake is verified again and
    // fails.
    renamed.connectToHostEncrypted(QStringLiteral("localhost"), peer.port());
    QTRY_VERIFY(renamed.events.contains("disconnected"));
    QVERIFY(renamed.events.contains("verify"));
    QVERIFY(!renamed.events.contains("encrypted"));

    // The same server under another name is not the server the user accepted.
    RecordingSocket otherName;
    // Connecting by address makes the address the peer name, which the localhost certificate does
    // not match.
    otherName.connectToHostEncrypted(QStringLiteral("127.0.0.1"), peer.port());
    QTRY_VERIFY(otherName.events.contains("disconnected"));
    QVERIFY(otherName.events.contains("verify"));
    QVERIFY(otherName.verifyErrors.contains(VeskSocket::HostNameMismatch));
    QVERIFY(!otherName.events.contains("encrypted"));

    // Another server certificate from the same authority, under the trusted name.
    QSslCertificate other = VeskTestCerts::caCertificate();
    VeskScriptedPeer impostor;
    // The impostor presents a different certificate and key from the chain trusted for localhost,
    // so the stored trust does not cover it and the handshake fails.
    impostor.setCertificate(other, VeskTestCerts::caKey());
    impostor.startEncryption();
    QVERIFY(impostor.listen());
    RecordingSocket fooled;
    fooled.connectToHostEncrypted(QStringLiteral("localhost"), impostor.port());
    QTRY_VERIFY(fooled.events.contains("disconnected"));
    QVERIFY(fooled.events.contains("verify"));
    QVERIFY(!fooled.events.contains("encrypted"));
}

VESK_TEST_MAIN(TestSocket)
#include "tst_socket.moc"
