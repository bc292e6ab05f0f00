/*
 * Runs the Veskd server on a local port for each test and talks to it through RawClient.
 * RawClient::login sends the stream root in clear and reads the server's root attributes. When the
 * root offers encryption, login runs the key exchange with Cipher, then sends the auth query with
 * veskLoginDigest; every later write goes through the cipher once it is enabled. init gives each
 * test function a fresh server with two accounts, and cleanup deletes it. The tests compare what
 * the client decoded with what the server recorded, logged and signalled.
 */
#include "vesktest.h"

#include "veskcipher.h"
#include "veskconstrange.h"
#include "veskd.h"
#include "vesklogindigest.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTimer>

// The kit's home-network server, driven by a bare client made of a socket, the
// stream cipher and the login digest.
class RawClient : public QObject
{
public:
    // Every arrival is kept in raw exactly as received. Before the cipher is enabled, bytes go
    // straight to plain. After that they are decrypted, with partial blocks waiting inside the
    // cipher, and control bytes other than line feed, carriage return and tab are dropped. This
    // strips PKCS#7 and zero padding, so plain can be searched as text.
    explicit RawClient(quint16 port)
    {
        connect(&socket, &QTcpSocket::readyRead, this, [this] {
            const QByteArray data = socket.readAll();
            raw += data;
            if (!cipher.enabled) {
                plain += data;
                return;
            }
            for (char c : vesk_constRange(cipher.decrypt(data))) {
                if (static_cast<unsigned char>(c) >= 0x20 || c == '\n' || c == '\r' || c == '\t')
                    plain += c;
            }
        });
        // Connecting does not block; login waits for the connection before its first write.
        socket.connectToHost(QHostAddress::LocalHost, port);
    }

    // Waits on the socket's own signal, so a server writing a byte per event-loop turn
    // is not slowed down by polling.
    bool waitFor(const QByteArray &text, int timeout = 10000)
    {
        return waitUntil([&] { return plain.contains(text); }, timeout);
    }

    // Runs a short nested event loop per turn until the predicate holds or the timeout has passed,
    // and returns true at once if the predicate already holds. Each turn ends on new data, on
    // disconnection or after 100 ms, so the expiry check is reached even when nothing arrives. The
    // loop object is rebuilt each turn, so its connections go away with it.
    template<typename Predicate> bool waitUntil(Predicate done, int timeout = 10000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!done()) {
            if (timer.hasExpired(timeout))
                return false;
            QEventLoop loop;
            connect(&socket, &QTcpSocket::readyRead, &loop, &QEventLoop::quit, Qt::QueuedConnection);
            connect(&socket, &QTcpSocket::disconnected, &loop, &QEventLoop::quit, Qt::QueuedConnection);
            QTimer::singleShot(100, &loop, &QEventLoop::quit);
            loop.exec();
        }
        return true;
    }

    // Nothing is encrypted until login sets enabled, so the key frame and the first ok travel in
    // clear.
    void write(const QByteArray &xml) { socket.write(cipher.enabled ? cipher.encrypt(xml) : xml); }

    // Reads an attribute of the server's stream root, the "<s " tag, from the decoded text. An
    // absent attribute gives an empty string, which init refuses.
    QString rootAttribute(const QString &name) const
    {
        const QRegularExpression re(QStringLiteral("<s [^>]*\\b%1=\"([^\"]*)\"").arg(name));
        return re.match(QString::fromLatin1(plain)).captured(1);
    }

    // Opens the stream, runs the key exchange when offered and logs in.
    bool login(const QString &user, const QString &password, const QString &resource = QStringLiteral("Home"))
    {
        if (!socket.waitForConnected(5000))
            return false;
        // The opening root. The server answers with its own root, which carries the session id in
        // i and, when encryption is offered, s="1" and the key parts.
        write("<s s=\"1\" v=\"16\" t=\"07000000\">");
        // Waits for the whole root tag, not just its start, so every attribute can be read.
        if (!waitUntil([&] { return plain.contains("<s ") && plain.contains('>'); }))
            return false;
        sid = rootAttribute(QStringLiteral("i"));
        if (rootAttribute(QStringLiteral("s")) == QLatin1String("1")) {
            // The root's k2 is the modulus, k1 the exponent and k3 the server's vector, in init's
            // argument order.
            const QByteArray k1 = cipher.init(rootAttribute(QStringLiteral("k2")).toLatin1(),
                                              rootAttribute(QStringLiteral("k1")).toLatin1(),
                                              rootAttribute(QStringLiteral("k3")).toLatin1());
            if (k1.isEmpty())
                return false;
            // Sends the encrypted session key and the client's own vector, still in clear.
            write("<cipher k1=\"" + k1 + "\" k2=\"" + cipher.localIvHex() + "\"/>");
            if (!waitFor("<cipher type=\"ok\"/>"))
                return false;
            // The server's ok arrives in clear. From here both directions are encrypted, and the
            // echoed ok is the first encrypted element the server reads.
            cipher.enabled = true;
            write("<cipher type=\"ok\"/>");
        }
        // The auth query uses the session id both as its id and as the digest's salt. The host is
        // always the server's domain.
        write("<iq type=\"set\" id=\"" + sid.toLatin1() + "\"><query xmlns=\"jabber:iq:auth\"><username>"
              + user.toUtf8() + "</username><digest>" + veskLoginDigest(password, sid).toLatin1()
              + "</digest><resource>" + resource.toUtf8() + "</resource><host>vesk.example</host></query></iq>");
        // Success only means that an answer with this id arrived, whether result or error;
        // wrongPasswordRefused relies on that.
        return waitFor("id=\"" + sid.toLatin1() + "\"");
    }

    QTcpSocket socket;
    Cipher cipher;
    // raw holds every byte received; plain holds the decoded text with padding stripped.
    QByteArray raw, plain;
    // The session id from the server's root; it stays empty until login reads it.
    QString sid;
};

class TestVeskd : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void loginAccepted();
    void wrongPasswordRefused();
    void noPlainXmlAfterCipher();
    void paddingAndTrickle_data();
    void paddingAndTrickle();
    void plainStreamWithoutOffer();
    void refusedCipherStaysPlain();
    void storageSetThenGet();
    void twoClientsExchangeMessageAndSubscription();
    void directoryAndConfiguration();
    void injectionAndDrop();

private:
    Veskd *server = nullptr;
};

// Qt runs init before each test function, so every test gets its own listening server with two
// accounts. One account is registered with a full id and with a password that contains a blank.
void TestVeskd::init()
{
    server = new Veskd;
    server->addAccount(QStringLiteral("alice"), QStringLiteral("secret"));
    server->addAccount(QStringLiteral("bob@vesk.example"), QStringLiteral("hunter 2"));
    QVERIFY(server->listen());
}

// Runs after each test function, so the next test starts with no server.
void TestVeskd::cleanup()
{
    delete server;
    server = nullptr;
}

void TestVeskd::loginAccepted()
{
    RawClient client(server->port());
    QSignalSpy loggedIn(server, &Veskd::loggedIn);
    QVERIFY(client.login(QStringLiteral("alice"), QStringLiteral("secret")));
    // Session ids are 8 characters long.
    QCOMPARE(client.sid.size(), 8);
    QVERIFY(client.plain.contains("<iq type=\"result\" id=\"" + client.sid.toLatin1() + "\"/>"));
    QCOMPARE(loggedIn.size(), 1);
    // The signal's second argument is the full id: the short login name gains the server's domain.
    QCOMPARE(loggedIn.at(0).at(1).toString(), QStringLiteral("alice@vesk.example"));
    QVERIFY(server->isLoggedIn());
    QVERIFY(server->isEncrypted());
    QCOMPARE(server->resource(), QStringLiteral("Home"));
    bool logged = false;
    // The log keeps a Login entry whose text starts with the outcome, the full id and the
    // resource.
    for (const VeskdLogEntry &e : vesk_constRange(server->log()))
        logged |= e.kind == VeskdLogEntry::Login && e.data.startsWith("accepted alice@vesk.example/Home");
    QVERIFY(logged);
}

void TestVeskd::wrongPasswordRefused()
{
    RawClient client(server->port());
    QSignalSpy refused(server, &Veskd::loginRefused);
    // login still returns true, because the answer carrying the session id is an error.
    QVERIFY(client.login(QStringLiteral("bob"), QStringLiteral("hunter 3")));
    QVERIFY(client.plain.contains("<iq type=\"error\" id=\"" + client.sid.toLatin1() + "\">"));
    QCOMPARE(refused.size(), 1);
    QVERIFY(!server->isLoggedIn());

    // A second connection uses the right password spelled with two blanks, and the server must
    // accept it.
    RawClient again(server->port());
    QVERIFY(again.login(QStringLiteral("bob"), QStringLiteral("hunter  2"))); // blanks are skipped
    QVERIFY(again.plain.contains("type=\"result\""));
}

void TestVeskd::noPlainXmlAfterCipher()
{
    RawClient client(server->port());
    QVERIFY(client.login(QStringLiteral("alice"), QStringLiteral("secret")));
    client.write("<iq type=\"get\" id=\"R1\"><query xmlns=\"jabber:iq:roster\"/></iq>");
    QVERIFY(client.waitFor("id=\"R1\""));

    const QByteArray received = server->rawReceived();
    // Finds the end of the first <cipher .../> element, the key frame sent in clear; everything
    // after it must be ciphertext. A missing end gives -1 + 2 = 1, which fails the next check.
    const int cipherEnd = received.indexOf("/>", received.indexOf("<cipher")) + 2;
    QVERIFY(cipherEnd > 2);
    const QByteArray after = received.mid(cipherEnd);
    // Three blocks is a low bound for the echoed ok plus two queries.
    QVERIFY(after.size() >= 48);
    for (const char *plainText : {"<iq", "<query", "jabber", "alice", "<cipher"})
        QVERIFY2(!after.contains(plainText), plainText);
    const QByteArray sent = server->rawSent();
    // 11 is the length of type="ok"/>, so the search starts just past the server's clear ok, and
    // no iq may appear in clear after it.
    QVERIFY(!sent.mid(sent.indexOf("type=\"ok\"/>") + 11).contains("<iq"));
    QCOMPARE(server->received(QStringLiteral("cipher")).size(), 2); // the key, then the encrypted echo
}

void TestVeskd::paddingAndTrickle_data()
{
    QTest::addColumn<int>("padding");
    QTest::addColumn<int>("trickle");
    QTest::newRow("pkcs7") << int(Veskd::Pkcs7) << 0;
    QTest::newRow("zeros") << int(Veskd::Zeros) << 0;
    QTest::newRow("blanks") << int(Veskd::Blanks) << 0;
    QTest::newRow("trickle 1") << int(Veskd::Pkcs7) << 1;
    QTest::newRow("trickle 7, zeros") << int(Veskd::Zeros) << 7;
}

// The server pads its blocks with each padding mode and, with trickle set, writes a little at a
// time. The client must still read the whole roster answer.
void TestVeskd::paddingAndTrickle()
{
    QFETCH(int, padding);
    QFETCH(int, trickle);
    server->options().padding = Veskd::Padding(padding);
    server->options().trickle = trickle;
    // The fourth roster field is left empty; the others give contact, name, subscription and
    // group, as the expected item shows.
    server->setRoster(
        QStringLiteral("alice"),
        {{QStringLiteral("bob"), QStringLiteral("Bob B"), QStringLiteral("both"), {}, QStringLiteral("Friends")}});
    RawClient client(server->port());
    QVERIFY(client.login(QStringLiteral("alice"), QStringLiteral("secret")));
    client.write("<iq type=\"get\" id=\"R2\"><query xmlns=\"jabber:iq:roster\"/></iq>");
    // Waiting for the closing tag means the whole answer is decoded before the exact match below.
    QVERIFY(client.waitFor("</iq>"));
    // The blank in the name comes back as '+'.
    QVERIFY(client.plain.contains("<iq type=\"result\" id=\"R2\"><query xmlns=\"jabber:iq:roster\"><item "
                                  "jid=\"bob@vesk.example\" name=\"Bob+B\" subscription=\"both\"><group>Friends</group>"
                                  "</item></query></iq>"));
}

// Without an offer, the root carries no key parts and login skips the exchange. The auth query
// then travels in clear, where rawReceived can read it.
void TestVeskd::plainStreamWithoutOffer()
{
    server->options().offerEncryption = false;
    // A fixed session id replaces the one the server would draw.
    server->options().sessionId = QStringLiteral("FIXED123");
    RawClient client(server->port());
    QVERIFY(client.login(QStringLiteral("alice"), QStringLiteral("secret")));
    QCOMPARE(client.sid, QStringLiteral("FIXED123"));
    QVERIFY(!client.plain.contains("k1="));
    QVERIFY(client.plain.contains("type=\"result\""));
    QVERIFY(!server->isEncrypted());
    QVERIFY(server->rawReceived().contains("<username>alice</username>"));
}

// The server offers a key with an empty vector and answers the client's key frame with type="no".
void TestVeskd::refusedCipherStaysPlain()
{
    server->options().cipherAnswer = QStringLiteral("no");
    server->options().k3 = QByteArray("");
    RawClient client(server->port());
    QVERIFY(client.socket.waitForConnected(5000));
    client.write("<s s=\"1\" v=\"16\" t=\"07000000\">");
    QVERIFY(client.waitFor("k3=\"\""));
    Cipher cipher;
    // init refuses an empty vector, so 32 zero digits take its place, which is enough to build a
    // key frame to send.
    const QByteArray k1 = cipher.init(client.rootAttribute(QStringLiteral("k2")).toLatin1(),
                                      client.rootAttribute(QStringLiteral("k1")).toLatin1(), QByteArray(32, '0'));
    client.write("<cipher k1=\"" + k1 + "\" k2=\"" + cipher.localIvHex() + "\"/>");
    // The refusal arrives in clear. client.cipher was never keyed, so the closing root also goes
    // out in clear.
    QVERIFY(client.waitFor("<cipher type=\"no\"/>"));
    QSignalSpy ended(server, &Veskd::streamEnded);
    QSignalSpy closed(server, &Veskd::connectionClosed);
    // When the client ends the stream, the server must report the end, close the connection and
    // record that the client ended it.
    client.write("</s>");
    QVERIFY(closed.wait());
    QCOMPARE(ended.size(), 1);
    QVERIFY(server->streamEndedByClient());
    QVERIFY(!server->isEncrypted());
}

// Stored values are kept as sent, still percent-coded, under the account's short name.
void TestVeskd::storageSetThenGet()
{
    RawClient client(server->port());
    QVERIFY(client.login(QStringLiteral("alice"), QStringLiteral("secret")));
    client.write("<iq to=\"pxs\"><store op=\"set\" store=\"Vesk\" path=\"/ContactList\" id=\"S1\">"
                 "<key name=\"Tags\">%3CContactTags%2F%3E</key></store></iq>");
    QVERIFY(client.waitFor("id=\"S1\""));
    QCOMPARE(server->storedKey(QStringLiteral("alice"), QStringLiteral("Tags")),
             QStringLiteral("%3CContactTags%2F%3E"));
    // A get answers keys in request order: a missing key gets code 404 with no text, a stored key
    // gets 200 with its value.
    client.write("<iq to=\"pxs\"><store op=\"get\" store=\"Vesk\" path=\"/ContactList\" id=\"S2\">"
                 "<key name=\"MetaGroups\"/><key name=\"Tags\"/></store></iq>");
    // Waiting for both the closing tag and the id means the exact match below sees the whole
    // answer.
    QVERIFY(client.waitFor("</iq>", 5000) && client.waitFor("id=\"S2\""));
    QVERIFY(client.waitFor("<iq from=\"pxs\"><store result=\"ok\" id=\"S2\"><key name=\"MetaGroups\" code=\"404\"/>"
                           "<key name=\"Tags\" code=\"200\">%3CContactTags%2F%3E</key></store></iq>"));
}

void TestVeskd::twoClientsExchangeMessageAndSubscription()
{
    RawClient alice(server->port());
    QVERIFY(alice.login(QStringLiteral("alice"), QStringLiteral("secret"), QStringLiteral("Home")));
    RawClient bob(server->port());
    QVERIFY(bob.login(QStringLiteral("bob"), QStringLiteral("hunter 2"), QStringLiteral("Work")));

    // A chat message reaches the other account with from set to the sender's full id and resource;
    // the to attribute is passed on as written.
    alice.write("<message to=\"bob\" type=\"chat\"><body>hi+there</body></message>");
    QVERIFY(bob.waitFor(
        "<message from=\"alice@vesk.example/Home\" to=\"bob\" type=\"chat\"><body>hi+there</body></message>"));
    // The short <m> form names the sender in f.
    bob.write("<m to=\"alice@vesk.example\" tp=\"t\"/>");
    QVERIFY(alice.waitFor("<m f=\"bob@vesk.example/Work\" tp=\"t\"/>"));

    // Both accounts set a presence first. The server has to hold each one and pass it on only once
    // a subscription allows it.
    alice.write("<presence><show>away</show></presence>");
    bob.write("<presence><show>chat</show></presence>");
    // A subscription request is forwarded with the sender's bare full id and is recorded as a
    // pending ask on the sender's roster item.
    alice.write("<presence to=\"bob@vesk.example\" type=\"subscribe\"/>");
    QVERIFY(bob.waitFor("<presence from=\"alice@vesk.example\" type=\"subscribe\"/>"));
    QCOMPARE(server->rosterItem(QStringLiteral("alice"), QStringLiteral("bob")).ask, QStringLiteral("subscribe"));
    // On approval, the requester's item becomes to and the approver's becomes from, each pushed as
    // a roster set, and the approver's current presence goes to the new subscriber.
    bob.write("<presence to=\"alice@vesk.example\" type=\"subscribed\"/>");
    QVERIFY(alice.waitFor("<presence from=\"bob@vesk.example\" type=\"subscribed\"/>"));
    QVERIFY(alice.waitFor("<iq type=\"set\"><query xmlns=\"jabber:iq:roster\"><item jid=\"bob@vesk.example\" "
                          "subscription=\"to\"/></query></iq>"));
    QVERIFY(bob.waitFor("<item jid=\"alice@vesk.example\" subscription=\"from\"/>"));
    // Alice now sees Bob's presence, Bob not yet hers.
    QVERIFY(alice.waitFor("<presence from=\"bob@vesk.example/Work\"><show>chat</show></presence>"));
    QVERIFY(!bob.plain.contains("<show>away</show>"));
    QCOMPARE(server->rosterItem(QStringLiteral("bob"), QStringLiteral("alice")).subscription, QStringLiteral("from"));

    // The reverse request uses short ids. After approval both items read both, and the other side
    // now receives the stored away presence.
    bob.write("<presence to=\"alice\" type=\"subscribe\"/>");
    QVERIFY(alice.waitFor("<presence from=\"bob@vesk.example\" type=\"subscribe\"/>"));
    alice.write("<presence to=\"bob\" type=\"subscribed\"/>");
    QVERIFY(alice.waitFor("subscription=\"both\""));
    QVERIFY(bob.waitFor("subscription=\"both\""));
    QVERIFY(bob.waitFor("<presence from=\"alice@vesk.example/Home\"><show>away</show></presence>"));

    // Alice's next presence reaches her subscriber; her leaving too.
    alice.write("<presence><show>dnd</show><status>busy</status></presence>");
    QVERIFY(bob.waitFor("<presence from=\"alice@vesk.example/Home\"><show>dnd</show><status>busy</status></presence>"));
    // Closing the socket is announced to subscribers as unavailable, with the resource.
    alice.socket.disconnectFromHost();
    QVERIFY(bob.waitFor("<presence from=\"alice@vesk.example/Home\" type=\"unavailable\"/>"));
}

void TestVeskd::directoryAndConfiguration()
{
    // The link URL is percent-coded in the answer, its blank turned into '+', inside the group and
    // name tags, with the method as an attribute.
    server->addConfigurationLink(QStringLiteral("web-mail"), QStringLiteral("inbox"), QStringLiteral("get"),
                                 QStringLiteral("http://127.0.0.1/mail?a=1 b"));
    // 25 accounts, user00 to user24, share one city, which is more than one page of search
    // results.
    for (int i = 0; i < 25; ++i) {
        const QString id = QStringLiteral("user%1").arg(i, 2, 10, QLatin1Char('0'));
        server->addAccount(id, QStringLiteral("x"));
        server->setDirectoryEntry(id, {{QStringLiteral("c"), QStringLiteral("Łódź")}});
    }
    RawClient client(server->port());
    QVERIFY(client.login(QStringLiteral("alice"), QStringLiteral("secret")));
    client.write("<iq to=\"tcfg\" type=\"get\" id=\"C1\"/>");
    QVERIFY(client.waitFor("<iq type=\"result\" from=\"tcfg\" id=\"C1\"><query><web-mail><inbox method=\"get\">"
                           "http%3A%2F%2F127.0.0.1%2Fmail%3Fa%3D1+b</inbox></web-mail></query></iq>"));

    // The search value is the city name in the stream's %XX coding.
    client.write(
        "<iq type=\"get\" id=\"D1\" to=\"tuba\"><query xmlns=\"jabber:iq:search\"><c>%A3%F3d%BC</c></query></iq>");
    QVERIFY(client.waitFor("</iq>") && client.waitFor("id=\"D1\""));
    // The first answer stops at user19, 20 entries in all, and carries no n="1" mark.
    QVERIFY(client.waitFor("user19@vesk.example"));
    QVERIFY(!client.plain.contains("user20@vesk.example"));
    QVERIFY(!client.plain.contains("id=\"D1\" n=\"1\""));
    // With f set to 21, the answer is marked n="1" and reaches user24.
    client.write("<iq type=\"get\" id=\"D2\" to=\"tuba\"><query "
                 "xmlns=\"jabber:iq:search\"><c>%A3%F3d%BC</c><f>21</f></query></iq>");
    QVERIFY(client.waitFor("id=\"D2\" n=\"1\""));
    QVERIFY(client.waitFor("user24@vesk.example"));

    // A register set stores decoded text, so '+' becomes a blank.
    client.write("<iq type=\"set\" id=\"D3\" to=\"tuba\"><query "
                 "xmlns=\"jabber:iq:register\"><first>Al+Ice</first></query></iq>");
    QVERIFY(client.waitFor("id=\"D3\""));
    QCOMPARE(server->directoryEntry(QStringLiteral("alice")).value(QStringLiteral("first")), QStringLiteral("Al Ice"));
}

void TestVeskd::injectionAndDrop()
{
    RawClient client(server->port());
    QVERIFY(client.login(QStringLiteral("alice"), QStringLiteral("secret")));
    // inject sends an element through the stream's cipher, so it shows up in the decoded text.
    server->inject(QByteArray("<n id=\"7\"/>"));
    QVERIFY(client.waitFor("<n id=\"7\"/>"));
    // injectRaw writes the bytes as they are, so the check reads raw rather than plain.
    server->injectRaw("garbage");
    QVERIFY(client.waitUntil([&] { return client.raw.endsWith("garbage"); }));
    QSignalSpy gone(&client.socket, &QTcpSocket::disconnected);
    // drop closes the connection from the server's side, and the client sees the disconnection.
    server->drop();
    QVERIFY(gone.wait());
    QVERIFY(!server->isConnected());
}

VESK_TEST_MAIN(TestVeskd)
#include "tst_veskd.moc"
