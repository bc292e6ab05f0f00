// The scripted Gadu-Gadu server checked on its own: raw clients speak frames built here
// byte by byte from the wire tables, so the server is tested against the protocol's
// definition and not against the plug-in that other tests run on it.
#include "vesktest.h"

#include "veskgaduserver.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QHostAddress>
#include <QTcpSocket>
#include <QtEndian>

#include <memory>

namespace {

// Encodes a value as four little-endian bytes, the byte order of every integer field in these
// frames; 0x31, for example, becomes 31 00 00 00.
QByteArray le32(quint32 value)
{
    QByteArray out(4, '\0');
    qToLittleEndian(value, out.data());
    return out;
}

// The 64-bit counterpart, used for transfer ids: 0x500 becomes 00 05 00 00 00 00 00 00.
QByteArray le64(quint64 value)
{
    QByteArray out(8, '\0');
    qToLittleEndian(value, out.data());
    return out;
}

// Reads the little-endian word starting at offset without any bound check, so callers must make
// sure four bytes exist there.
quint32 word(const QByteArray &bytes, int offset)
{
    return qFromLittleEndian<quint32>(bytes.constData() + offset);
}

// A client that frames by hand: type (4), length (4), payload.
class RawClient
{
public:
    // The readyRead hookup is made before waiting, so the welcome frame (0x01) is parsed as it
    // arrives. The client counts as open only once that frame is in, and each wait gives up after
    // five seconds.
    bool open(quint16 port)
    {
        socket.connectToHost(QHostAddress::LocalHost, port);
        QObject::connect(&socket, &QTcpSocket::readyRead, [this] { read(); });
        return socket.waitForConnected(5000) && QTest::qWaitFor([this] { return count(0x01) > 0; }, 5000);
    }

    // Takes the first word of the first welcome payload. Before any welcome has come it falls back
    // to four zero bytes, so word() never reads past the data.
    quint32 seed() const { return word(payloads(0x01).value(0, QByteArray(4, '\0')), 0); }

    // Frames are written as type, payload length and payload, without waiting for the bytes to
    // leave.
    void send(quint32 type, const QByteArray &payload)
    {
        socket.write(le32(type) + le32(quint32(payload.size())) + payload);
    }

    // The login payload of the wire table: 136 fixed bytes and an empty description.
    QByteArray loginPayload(quint32 uin, const QByteArray &password, char hashType = 0x02) const
    {
        // The SHA-1 is taken over the password followed by the seed as four little-endian bytes.
        // The 20-byte digest is then zero-padded to a 64-byte field.
        QByteArray hash = QCryptographicHash::hash(password + le32(seed()), QCryptographicHash::Sha1);
        hash.append(QByteArray(44, '\0'));
        const QByteArray client = "Gadu-Gadu Client build 10.1.1.11119";
        // Uin (4), "pl" (2), hash type (1) and hash field (64) make the first 71 bytes. The hash
        // type is a parameter so a row can offer a type the server must refuse.
        QByteArray p = le32(uin) + "pl" + QByteArray(1, hashType) + hash;
        // The first word is the status the server is expected to record for the login; the fixed
        // words and zero fields that follow bring the payload to 95 bytes.
        p += le32(0x0002) + le32(0x00800000) + le32(0x00006237) + le32(0) + QByteArray(2, '\0') + le32(0)
            + QByteArray(2, '\0');
        // The 255 is what the server reports back as the maximum image size. The 35-byte client
        // name with its length makes 136 bytes in all, and the final zero is the length of the
        // empty description.
        p += QByteArray(1, char(255)) + QByteArray(1, 0x64) + le32(quint32(client.size())) + client + le32(0);
        return p;
    }

    // Logs in and answers whether the server accepted.
    bool logIn(quint32 uin, const QByteArray &password)
    {
        send(0x31, loginPayload(uin, password));
        // Both the accept frame (0x35) and the reject frame (0x09) end the wait, so a refusal
        // returns at once instead of timing out. The answer is true only when exactly one accept
        // arrived.
        return QTest::qWaitFor([this] { return count(0x35) + count(0x09) > 0; }, 5000) && count(0x35) == 1;
    }

    int count(quint32 type) const { return payloads(type).size(); }
    // Scans all received frames each call and keeps arrival order, so constFirst() is the earliest
    // frame of that type.
    QList<QByteArray> payloads(quint32 type) const
    {
        QList<QByteArray> out;
        for (const auto &frame : frames) {
            if (frame.first == type)
                out << frame.second;
        }
        return out;
    }
    // Frames that came before the call count too. waitFor(0x30, 3), for example, returns once the
    // third reply is in, even if two were already there.
    bool waitFor(quint32 type, int count = 1)
    {
        // The parameter named count shadows the member function, hence the explicit this->count.
        return QTest::qWaitFor([&] { return this->count(type) >= count; }, 5000);
    }

    // Left public so tests can inspect every frame of any type, such as the total frame count of a
    // silent party.
    QTcpSocket socket;
    QByteArray in;
    QList<QPair<quint32, QByteArray>> frames;

private:
    void read()
    {
        in += socket.readAll();
        // Splits off every complete frame, even several from one read, and keeps a partial one in
        // the buffer until the rest arrives. The length check is unsigned, so 12 buffered bytes
        // declaring length 4 yield one frame and an empty buffer.
        while (in.size() >= 8 && quint32(in.size() - 8) >= word(in, 4)) {
            const int length = int(word(in, 4));
            frames.append({word(in, 0), in.mid(8, length)});
            in.remove(0, 8 + length);
        }
    }
};

// A one-to-one message payload: header (recipient, sequence, class 8, plain offset,
// attribute offset), HTML part, plain part, attributes.
QByteArray messagePayload(quint32 recipient, quint32 sequence, const QByteArray &html, const QByteArray &plain,
                          const QByteArray &attributes = QByteArray())
{
    // The outgoing header is five words (20 bytes), and each text part ends in a zero byte. For an
    // 11-byte HTML part, plainAt is 20 + 11 + 1 = 32.
    const quint32 plainAt = quint32(20 + html.size() + 1);
    // With a 2-byte plain part after that, attributesAt is 32 + 2 + 1 = 35.
    const quint32 attributesAt = plainAt + quint32(plain.size() + 1);
    return le32(recipient) + le32(sequence) + le32(8) + le32(plainAt) + le32(attributesAt) + html + '\0' + plain + '\0'
        + attributes;
}

} // namespace

class TestGaduServer : public QObject
{
    Q_OBJECT

private slots:
    void loginVerdicts_data();
    void loginVerdicts();
    void notifyListAndStatuses();
    void messagesAreRouted();
    void picturesAndTypingAreRouted();
    void userList();
    void transferBroker();
};

void TestGaduServer::loginVerdicts_data()
{
    QTest::addColumn<quint32>("uin");
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<char>("hashType");
    QTest::addColumn<bool>("accepted");
    // The password is given as UTF-8 bytes, so the hash covers the encoded bytes and not
    // characters. Each failing row changes exactly one thing: the password, the number or the hash
    // type.
    QTest::newRow("right password") << 10u << QByteArray("p\xc3\xb3") << char(0x02) << true;
    QTest::newRow("wrong password") << 10u << QByteArray("p") << char(0x02) << false;
    QTest::newRow("unknown number") << 11u << QByteArray("p\xc3\xb3") << char(0x02) << false;
    QTest::newRow("other hash type") << 10u << QByteArray("p\xc3\xb3") << char(0x01) << false;
}

void TestGaduServer::loginVerdicts()
{
    QFETCH(quint32, uin);
    QFETCH(QByteArray, password);
    QFETCH(char, hashType);
    QFETCH(bool, accepted);
    VeskGaduServer server;
    // A fixed seed lets the welcome payload be compared byte for byte: 0x01020304 goes out
    // little-endian as 04 03 02 01.
    server.setSeed(0x01020304);
    server.addAccount(10, "p\xc3\xb3");
    QVERIFY(server.listen());
    RawClient client;
    QVERIFY(client.open(server.port()));
    QCOMPARE(client.payloads(0x01).constFirst(), QByteArray::fromHex("04030201"));
    client.send(0x31, client.loginPayload(uin, password, hashType));
    QVERIFY(client.waitFor(accepted ? 0x35 : 0x09));
    // Rejected logins are recorded as well, with the uin, status word and image size parsed from
    // the payload.
    QCOMPARE(server.logins().size(), 1);
    QCOMPARE(server.logins().constFirst().uin, uin);
    QCOMPARE(server.logins().constFirst().statusWord, 0x0002u);
    QCOMPARE(server.logins().constFirst().maximumImageSize, 255);
    QCOMPARE(server.logins().constFirst().accepted, accepted);
}

void TestGaduServer::notifyListAndStatuses()
{
    VeskGaduServer server;
    server.addAccount(10, "a");
    QVERIFY(server.listen());
    // The status is set before the client logs in, so it must be held and reported when the list
    // arrives, not only pushed on change.
    server.setStatus(100, {VeskGaduServer::statusWord(1, true), QStringLiteral("opis \xc5\x82"), true});
    RawClient client;
    QVERIFY(client.open(server.port()));
    QVERIFY(client.logIn(10, "a"));
    // First batch (0x0f) and last batch (0x10): the reply comes after the last.
    client.send(0x0f, le32(100) + '\x03');
    client.send(0x10, le32(200) + '\x01');
    QVERIFY(client.waitFor(0x37));
    // The reply holds a single entry, for 100, since 200 has no status set on the server.
    const QByteArray entry = client.payloads(0x37).constFirst();
    const QByteArray description = QStringLiteral("opis \xc5\x82").toUtf8();
    // An entry is 28 fixed bytes followed by the UTF-8 description. The uin is at 0, the status
    // word at 4, a byte checked as 0x04 at 20, and the description length at 24.
    QCOMPARE(entry.size(), 28 + description.size());
    QCOMPARE(word(entry, 0), 100u);
    QCOMPARE(word(entry, 4), 0x4004u);
    QCOMPARE(quint8(entry.at(20)), quint8(0x04));
    QCOMPARE(word(entry, 24), quint32(description.size()));
    QCOMPARE(entry.mid(28), description);
    QCOMPARE(server.notifyList(0), (QHash<quint32, int> {{100, 3}, {200, 1}}));

    // Removal needs the type the entry was added with.
    client.send(0x0e, le32(200) + '\x03');
    // Removing 200 with type 3 when it was added with 1 leaves it in place, while 100 goes because
    // its types match. The 0x0d frame then adds 300 with type 4.
    client.send(0x0e, le32(100) + '\x03');
    client.send(0x0d, le32(300) + '\x04');
    QTRY_COMPARE(server.notifyList(0), (QHash<quint32, int> {{200, 1}, {300, 4}}));
    server.setStatus(200, {VeskGaduServer::statusWord(6, false), QString(), false});
    // Uin 999 is not on the list, so only the change for 200 may reach the client as a 0x36
    // notice.
    server.setStatus(999, {VeskGaduServer::statusWord(1, false), QString(), false});
    QVERIFY(client.waitFor(0x36));
    QCOMPARE(word(client.payloads(0x36).constFirst(), 0), 200u);
    QCOMPARE(word(client.payloads(0x36).constFirst(), 4), 0x0006u);
    client.send(0x08, QByteArray());
    // Waiting for the server to log the trailing 0x08 frame keeps the loop running long enough for
    // any extra 0x36 notice to show up before the count is checked.
    QTRY_COMPARE(server.frameTypes(0).constLast(), 0x08u);
    QCOMPARE(client.count(0x36), 1);
}

void TestGaduServer::messagesAreRouted()
{
    VeskGaduServer server;
    server.addAccount(10, "a");
    server.addAccount(20, "b");
    // This number leads every acknowledgement (0x05) the sender gets back.
    server.setAckStatus(4);
    QVERIFY(server.listen());
    // Two sessions share account 10, to check what each of them receives.
    RawClient a, otherA, b;
    QVERIFY(a.open(server.port()) && a.logIn(10, "a"));
    QVERIFY(otherA.open(server.port()) && otherA.logIn(10, "a"));
    QVERIFY(b.open(server.port()) && b.logIn(20, "b"));

    const QByteArray attributes = QByteArray(1, '\x01') + le32(1) + le32(30);
    a.send(0x2d, messagePayload(20, 0x11223344, "<b>&lt;</b>", "<\xb3", attributes));
    QVERIFY(b.waitFor(0x2e));
    const QByteArray received = b.payloads(0x2e).constFirst();
    QCOMPARE(word(received, 0), 10u);
    QCOMPARE(word(received, 4), 0x11223344u);
    QVERIFY(qAbs(qint64(word(received, 8)) - QDateTime::currentSecsSinceEpoch()) < 60);
    // The incoming header is 24 bytes, four more than the outgoing one, because a timestamp is
    // added. That timestamp only has to lie within a minute of now.
    QCOMPARE(word(received, 12), 8u);
    // The offsets keep pointing at the same parts behind the longer header.
    const quint32 plainAt = word(received, 16);
    const quint32 attributesAt = word(received, 20);
    // The expected length of 12 includes the HTML part's terminating zero. With it, plainAt comes
    // out as 24 + 12 = 36.
    QCOMPARE(received.mid(24, int(plainAt) - 24), QByteArray("<b>&lt;</b>", 12));
    QCOMPARE(received.mid(int(plainAt), int(attributesAt - plainAt)), QByteArray("<\xb3", 3));
    QCOMPARE(received.mid(int(attributesAt)), attributes);

    QVERIFY(otherA.waitFor(0x5a));
    QCOMPARE(word(otherA.payloads(0x5a).constFirst(), 0), 20u);
    // The sender's other session gets a 0x5a copy whose first word names the recipient instead of
    // the sender. Every byte after that word matches the delivered message.
    QCOMPARE(otherA.payloads(0x5a).constFirst().mid(4), received.mid(4));
    QVERIFY(a.waitFor(0x05));
    QCOMPARE(a.payloads(0x05).constFirst(), le32(4) + le32(20) + le32(0x11223344));
    // Nothing reaches the wrong party: no echo to the sending session, no copy to the recipient,
    // no acknowledgement to the other session.
    QCOMPARE(a.count(0x5a) + a.count(0x2e) + b.count(0x5a) + otherA.count(0x05), 0);
}

void TestGaduServer::picturesAndTypingAreRouted()
{
    VeskGaduServer server;
    server.addAccount(10, "a");
    server.addAccount(20, "b");
    QVERIFY(server.listen());
    RawClient a, b;
    QVERIFY(a.open(server.port()) && a.logIn(10, "a"));
    QVERIFY(b.open(server.port()) && b.logIn(20, "b"));

    // A picture request: recipient, sequence 0, class 4, empty text, option 0x04, size, CRC.
    const QByteArray request = QByteArray(1, '\x04') + le32(1234) + le32(0xdeadbeef);
    // The outgoing 0x0b form has no offset words: recipient, sequence, class, an empty text as one
    // zero byte, then the picture bytes.
    a.send(0x0b, le32(20) + le32(0) + le32(4) + '\0' + request);
    // A first picture part with its file name, then the typing notice.
    const QByteArray part = QByteArray(1, '\x05') + le32(3) + le32(0xabcdef01) + "a.png" + '\0' + "xyz";
    a.send(0x0b, le32(20) + le32(0) + le32(4) + '\0' + part);
    // Typing notice: a two-byte value and the recipient. It is delivered with the sender's number
    // in place of the recipient.
    a.send(0x59, QByteArray::fromHex("0100") + le32(20));
    QVERIFY(b.waitFor(0x59));
    QCOMPARE(b.payloads(0x59).constFirst(), QByteArray::fromHex("0100") + le32(10));
    // Frames from one client are handled in order, so once the later typing notice is in, both
    // picture frames must already have been routed.
    QCOMPARE(b.count(0x2e), 2);
    for (int i = 0; i < 2; ++i) {
        const QByteArray routed = b.payloads(0x2e).at(i);
        QCOMPARE(word(routed, 0), 10u);
        QCOMPARE(word(routed, 12), 4u);
        QCOMPARE(word(routed, 16), 24u);
        // The empty text's zero byte becomes a one-byte plain part at 24, so the empty HTML part
        // ends at 24. The picture bytes sit as attributes from 25.
        QCOMPARE(word(routed, 20), 25u);
        QCOMPARE(routed.mid(24), QByteArray(1, '\0') + (i ? part : request));
    }
    // Picture messages are not acknowledged.
    QCOMPARE(a.count(0x05), 0);
}

void TestGaduServer::userList()
{
    VeskGaduServer server;
    server.addAccount(10, "a");
    // Replies are cut into payloads of at most four bytes.
    server.setUserlistChunk(4);
    QVERIFY(server.listen());
    RawClient client;
    QVERIFY(client.open(server.port()) && client.logIn(10, "a"));
    // Three requests, with leading bytes 0x00, 0x01 and 0x02, carry "abcde", "fghij" and nothing.
    // The server joins their data into one stored list.
    client.send(0x2f, QByteArray(1, '\x00') + "abcde");
    client.send(0x2f, QByteArray(1, '\x01') + "fghij");
    client.send(0x2f, QByteArray(1, '\x02'));
    QVERIFY(client.waitFor(0x30, 3));
    QCOMPARE(server.userlist(), QByteArray("abcdefghij"));
    // Ten stored bytes at four per piece give 4, 4 and 2. Every piece but the last is led by 0x04,
    // and the last by 0x06.
    QCOMPARE(client.payloads(0x30),
             (QList<QByteArray> {"\x04"
                                 "abcd",
                                 "\x04"
                                 "efgh",
                                 "\x06"
                                 "ij"}));
}

// The broker hands out ids and passes the negotiation between the two parties only.
void TestGaduServer::transferBroker()
{
    VeskGaduServer server;
    server.addAccount(10, "a");
    server.addAccount(20, "b");
    server.addAccount(30, "c");
    // Ids are handed out from 0x500 on.
    server.setFirstTransferId(0x500);
    QVERIFY(server.listen());
    RawClient a, b, c;
    QVERIFY(a.open(server.port()) && a.logIn(10, "a"));
    QVERIFY(b.open(server.port()) && b.logIn(20, "b"));
    QVERIFY(c.open(server.port()) && c.logIn(30, "c"));

    a.send(0x23, le32(4));
    QVERIFY(a.waitFor(0x23));
    // The reply repeats the requested word 4 and appends the new id.
    QCOMPARE(a.payloads(0x23).constFirst(), le32(4) + le64(0x500));
    QByteArray name("file.txt");
    name.append(QByteArray(255 - name.size(), '\0'));
    const QByteArray offer = le64(0x500) + le32(10) + le32(20) + le32(4) + name + le64(77) + QByteArray(20, '\0');
    // 8 + 4 + 4 + 4 + 255 + 8 + 20 bytes.
    QCOMPARE(offer.size(), 303);
    // An id the server never gave out is not passed on; the real offer is.
    a.send(0x20, le64(0x999) + offer.mid(8));
    a.send(0x20, offer);
    QVERIFY(b.waitFor(0x20));
    // Exactly one offer reaches b, which shows the one with id 0x999 was dropped and not merely
    // delayed.
    QCOMPARE(b.payloads(0x20), QList<QByteArray> {offer});

    // A stranger's answer goes nowhere; the recipient's goes to the sender under its number.
    c.send(0x21, le32(10) + le64(0x500) + le32(0) + le32(0));
    // c's later notice to a serves as a marker. Frames from c are handled in order, so a forwarded
    // answer would reach a before it.
    c.send(0x59, QByteArray::fromHex("0100") + le32(10));
    QVERIFY(a.waitFor(0x59));
    b.send(0x21, le32(10) + le64(0x500) + le32(0) + le32(0));
    QVERIFY(a.waitFor(0x21));
    QCOMPARE(a.payloads(0x21), QList<QByteArray> {le32(20) + le64(0x500) + le32(0) + le32(0)});

    QByteArray info = QByteArray("127.0.0.1 1550");
    info.append(QByteArray(32 - info.size(), '\0'));
    const QByteArray check = QByteArray("12345").append(QByteArray(27, '\0'));
    // b gets the frame with the sender's number 10 in the first word; everything else is
    // unchanged.
    a.send(0x1f, le32(20) + le32(1) + le64(0x500) + info + check);
    QVERIFY(b.waitFor(0x1f));
    QCOMPARE(b.payloads(0x1f).constFirst(), le32(10) + le32(1) + le64(0x500) + info + check);
    b.send(0x22, le32(10) + le64(0x500) + le32(2));
    QVERIFY(a.waitFor(0x22));
    QCOMPARE(a.payloads(0x22).constFirst(), le32(20) + le64(0x500) + le32(2));

    // Aborting sends 0x25 with the id to both parties of the transfer.
    server.abortTransfer(0x500);
    QVERIFY(a.waitFor(0x25));
    QVERIFY(b.waitFor(0x25));
    QCOMPARE(a.payloads(0x25).constFirst(), le64(0x500));
    // The stranger saw nothing of it: a message to it now arrives first.
    b.send(0x59, QByteArray::fromHex("0100") + le32(30));
    QVERIFY(c.waitFor(0x59));
    // Three frames mean c received no 0x25 and no other transfer frame.
    QCOMPARE(c.frames.size(), 3); // welcome, login accepted, the notice
    // Only the id handed out through 0x23 is listed; the unknown 0x999 left no trace.
    QCOMPARE(server.transferIds(), QList<quint64> {0x500});
}

VESK_TEST_MAIN(TestGaduServer)
#include "tst_gaduserver.moc"
