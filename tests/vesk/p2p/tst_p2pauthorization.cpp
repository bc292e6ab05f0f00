/*
 * Tests VeskP2PAuthorization and its stream reader VeskP2PDataProcessor over an in-memory pipe.
 * Each End owns a recording sender, optional AES-CTR ciphers built from the same fixed key and IV
 * bytes, and an authorization object. link cross-wires two Ends, so each packet one sends is fed
 * synchronously to the other's processData. Packets are a little-endian 32-bit type, a 32-bit body
 * length and the body, as packet builds them. The tests pin the request and answer layouts,
 * refused requests, how data is held until the client takes over, the encrypted layout, reassembly
 * and the close rules.
 */
#include "veskp2paes.h"
#include "veskp2pauthorization.h"
#include "veskp2pdataprocessor.h"
#include "veskp2psender.h"
#include "vesktest.h"

#include <QtEndian>

#include <functional>
#include <memory>

namespace {

QByteArray le32(quint32 value)
{
    QByteArray out(4, '\0');
    qToLittleEndian(value, out.data());
    return out;
}

// For example, packet(2, le32(1234)) is 8 header bytes followed by 4 body bytes, 12 in all.
QByteArray packet(quint32 type, const QByteArray &body)
{
    return le32(type) + le32(quint32(body.size())) + body;
}

// One end of an in-memory channel: what is sent is kept and, when a peer is set, fed to
// the peer's stream reader.
class PipeSender : public VeskP2PSender
{
public:
    // The peer receives a copy because processData takes a non-const reference, so nothing it does
    // to its argument can alter what was recorded.
    void sendPacket(QByteArray &bytes) override
    {
        sent << bytes;
        if (peer) {
            QByteArray copy = bytes;
            peer->processData(copy);
        }
    }
    // Counts the closes, so tests can tell a single close from a repeated one.
    void closeChannel() override
    {
        ++closes;
        if (onClose)
            onClose();
    }

    // While null, sends are only recorded.
    VeskP2PAuthorization *peer = nullptr;
    QList<QByteArray> sent;
    int closes = 0;
    std::function<void()> onClose;
};

// Test data; no static initialiser reads it.
const QByteArray keyBytes = QByteArray::fromHex("000102030405060708090a0b0c0d0e0f");  // clazy:exclude=non-pod-global-static
// Test data; no static initialiser reads it.
const QByteArray ivBytes = QByteArray::fromHex("a0a1a2a3a4a5a6a7a8a9aa");  // clazy:exclude=non-pod-global-static

struct End
{
    End(const QString &number, const QString &id, bool ciphered)
    {
        // Both ciphers start from the same key and IV, so one End's encryptor stays in step with
        // the other End's decryptor; without ciphering both pointers passed on are null.
        if (ciphered) {
            const auto *key = reinterpret_cast<const unsigned char *>(keyBytes.constData());
            const auto *iv = reinterpret_cast<const unsigned char *>(ivBytes.constData());
            decryptor = std::make_unique<AesCtrCipher>(key, 16, iv);
            encryptor = std::make_unique<AesCtrCipher>(key, 16, iv);
        }
        // auth is declared last, so it is destroyed before the sender and the ciphers it points
        // to.
        auth = std::make_unique<VeskP2PAuthorization>(&sender, number, id, decryptor.get(), encryptor.get());
        QObject::connect(auth.get(), &VeskP2PAuthorization::receiveData,
                         [this](QByteArray &payload) { received << payload; });
        QObject::connect(auth.get(), &VeskP2PAuthorization::authenticated, [this] { ++authenticatedCount; });
    }

    PipeSender sender;
    std::unique_ptr<AesCtrCipher> decryptor;
    std::unique_ptr<AesCtrCipher> encryptor;
    std::unique_ptr<VeskP2PAuthorization> auth;
    QList<QByteArray> received;
    int authenticatedCount = 0;
};

void link(End &a, End &b)
{
    a.sender.peer = b.auth.get();
    b.sender.peer = a.auth.get();
}

// The 8 zero bytes reserve the header space that sendPacket fills with type and length (see
// encryptedDataLayout).
QByteArray data(const QByteArray &payload)
{
    QByteArray out(8, '\0');
    return out + payload;
}

} // namespace

class TestP2PAuthorization : public QObject
{
    Q_OBJECT

private slots:
    void exchange_data();
    void exchange();
    void requestLayout();
    void rejectedRequests_data();
    void rejectedRequests();
    void answerOfAnotherNumber();
    void dataBeforeAuthenticationDropped();
    void encryptedDataLayout();
    void heldDataBounded();
    void closePacket();
    void streamReassembly();
    void oversizedHeaderClosesOnce();
    void receiverDeletesAuthorization();
};

void TestP2PAuthorization::exchange_data()
{
    QTest::addColumn<bool>("ciphered");
    QTest::newRow("plain") << false;
    QTest::newRow("encrypted") << true;
}

void TestP2PAuthorization::exchange()
{
    QFETCH(bool, ciphered);
    End caller("1234", "bob", ciphered);
    End callee("1234", "bob", ciphered);
    link(caller, callee);
    // Everything runs synchronously through the linked senders, so both sides are authenticated
    // before this call returns.
    caller.auth->requestAuthorization();
    QCOMPARE(callee.authenticatedCount, 1);
    QCOMPARE(caller.authenticatedCount, 1);
    QVERIFY(caller.auth->isAuthenticated() && callee.auth->isAuthenticated());
    // The answer: type 2, length 4, the own number; never encrypted.
    QCOMPARE(callee.sender.sent, QList<QByteArray> {packet(2, le32(1234))});

    // Data is held until the client takes over, then delivered as it comes.
    QByteArray first = data("first");
    caller.auth->sendPacket(first);
    // Until the client calls takePendingPackets, data is held instead of emitted.
    QCOMPARE(callee.received.size(), 0);
    QCOMPARE(callee.auth->takePendingPackets(), QList<QByteArray> {"first"});
    QByteArray second = data("second");
    caller.auth->sendPacket(second);
    QByteArray empty = data(QByteArray());
    caller.auth->sendPacket(empty);
    // After the take, each packet is emitted at once, an empty one included.
    QCOMPARE(callee.received, (QList<QByteArray> {"second", QByteArray()}));
    QCOMPARE(callee.auth->takePendingPackets(), QList<QByteArray> {});

    // A repeated valid request is answered and reported again.
    caller.auth->requestAuthorization();
    QCOMPARE(callee.authenticatedCount, 2);
}

void TestP2PAuthorization::requestLayout()
{
    End caller("1234", "bob", true);
    caller.auth->requestAuthorization();
    QCOMPARE(caller.sender.sent.size(), 1);
    const QByteArray request = caller.sender.sent.first();
    // 36 = 8-byte header + 28-byte body; the body is the field 1, the number 1234 and a 20-byte
    // digest.
    QCOMPARE(request.size(), 36);
    // Although this End has ciphers, the request goes out readable.
    QCOMPARE(request.left(16), le32(1) + le32(28) + le32(1) + le32(1234));
    QCOMPARE(request.mid(16), veskP2PAuthorizationDigest(1234, "bob", "1234"));

    // The full id of the peer is accepted by a side that knows the short one.
    End full("77", "bob" + veskP2PMainIdSuffix(), false);
    End shortId("77", "bob", false);
    link(full, shortId);
    full.auth->requestAuthorization();
    QCOMPARE(shortId.authenticatedCount, 1);
    QCOMPARE(full.authenticatedCount, 1);
}

void TestP2PAuthorization::rejectedRequests_data()
{
    // Each row must be refused by the callee: no answer is sent and neither side is authenticated.
    QTest::addColumn<QString>("callerNumber");
    QTest::addColumn<QString>("callerId");
    QTest::addColumn<QString>("calleeNumber");
    QTest::addColumn<QString>("calleeId");
    QTest::newRow("another id") << "1234"
                                << "eve"
                                << "1234"
                                << "bob";
    QTest::newRow("another number, digest of its own") << "999"
                                                       << "bob"
                                                       << "1234"
                                                       << "bob";
    QTest::newRow("number not in plain decimal form") << "01234"
                                                      << "bob"
                                                      << "1234"
                                                      << "bob";
    QTest::newRow("suffix on the wrong side") << "5"
                                              << "bob"
                                              << "5"
                                              << "bob" + veskP2PMainIdSuffix();
}

void TestP2PAuthorization::rejectedRequests()
{
    QFETCH(QString, callerNumber);
    QFETCH(QString, callerId);
    QFETCH(QString, calleeNumber);
    QFETCH(QString, calleeId);
    End caller(callerNumber, callerId, false);
    End callee(calleeNumber, calleeId, false);
    link(caller, callee);
    caller.auth->requestAuthorization();
    QCOMPARE(callee.authenticatedCount, 0);
    QVERIFY(!callee.auth->isAuthenticated());
    QVERIFY(callee.sender.sent.isEmpty());
    QCOMPARE(caller.authenticatedCount, 0);

    // A request body of another size is ignored too.
    QByteArray longer = packet(1, le32(1) + le32(1234) + veskP2PAuthorizationDigest(1234, "bob", "1234") + "x");
    callee.auth->processData(longer);
    QVERIFY(!callee.auth->isAuthenticated());
}

void TestP2PAuthorization::answerOfAnotherNumber()
{
    End caller("1234", "bob", false);
    QByteArray wrong = packet(2, le32(1235));
    caller.auth->processData(wrong);
    // Neither the wrong number nor a 3-byte answer counts; only the exact 4-byte own number
    // authenticates.
    QByteArray shortAnswer = packet(2, le32(1234).left(3));
    caller.auth->processData(shortAnswer);
    QVERIFY(!caller.auth->isAuthenticated());
    QCOMPARE(caller.authenticatedCount, 0);
    QByteArray right = packet(2, le32(1234));
    caller.auth->processData(right);
    QCOMPARE(caller.authenticatedCount, 1);
}

void TestP2PAuthorization::dataBeforeAuthenticationDropped()
{
    End callee("1234", "bob", false);
    // Taking packets early does not open delivery: types 240 and 241 are still dropped, and 241
    // does not close the channel.
    callee.auth->takePendingPackets();
    QByteArray early = packet(240, "early") + packet(241, QByteArray());
    callee.auth->processData(early);
    QVERIFY(callee.received.isEmpty());
    QCOMPARE(callee.sender.closes, 0);
}

void TestP2PAuthorization::encryptedDataLayout()
{
    End caller("1", "bob", true);
    End callee("1", "bob", true);
    link(caller, callee);
    caller.auth->requestAuthorization();
    callee.auth->takePendingPackets();
    caller.sender.sent.clear();

    QByteArray payload(100, '\0');
    for (int i = 0; i < payload.size(); ++i)
        payload[i] = char(i);
    QByteArray outgoing = data(payload);
    caller.auth->sendPacket(outgoing);
    QByteArray again = data(payload);
    caller.auth->sendPacket(again);
    QCOMPARE(caller.sender.sent.size(), 2);
    const QByteArray first = caller.sender.sent.at(0);
    // 113 = 8-byte header + 5-byte counter + 100 ciphertext bytes; the length field is 105 = 5 +
    // 100.
    QCOMPARE(first.size(), 113);
    QCOMPARE(first.left(8), le32(240) + le32(105));
    QCOMPARE(first.mid(8, 5), QByteArray::fromHex("0000000000"));
    // The body after the counter must not equal the plaintext.
    QVERIFY(first.mid(13) != payload);
    // 100 bytes take 7 blocks; the next packet starts at counter 7.
    QCOMPARE(caller.sender.sent.at(1).mid(8, 5), QByteArray::fromHex("0000000007"));
    QCOMPARE(callee.received, (QList<QByteArray> {payload, payload}));

    // A body shorter than its counter is dropped.
    QByteArray stub = packet(240, "abcd");
    // "abcd" is 4 bytes, one short of the 5-byte counter.
    callee.auth->processData(stub);
    QCOMPARE(callee.received.size(), 2);

    // Without an encryptor the reserved header is filled in place.
    End plain("1", "bob", false);
    QByteArray raw = data("xyz");
    plain.auth->sendPacket(raw);
    // Only the header changes; the body goes out as it is.
    QCOMPARE(plain.sender.sent, QList<QByteArray> {packet(240, "xyz")});
}

void TestP2PAuthorization::heldDataBounded()
{
    End caller("3", "bob", false);
    End callee("3", "bob", false);
    link(caller, callee);
    caller.auth->requestAuthorization();
    // Sending maxHeldPackets + 5 keeps the first maxHeldPackets, from "0" to maxHeldPackets - 1,
    // and drops the rest.
    for (int i = 0; i < VeskP2PAuthorization::maxHeldPackets + 5; ++i) {
        QByteArray small = data(QByteArray::number(i));
        caller.auth->sendPacket(small);
    }
    QList<QByteArray> held = callee.auth->takePendingPackets();
    QCOMPARE(held.size(), VeskP2PAuthorization::maxHeldPackets);
    QCOMPARE(held.first(), QByteArray("0"));
    QCOMPARE(held.last(), QByteArray::number(VeskP2PAuthorization::maxHeldPackets - 1));

    // A fresh callee receives five 1 MiB payloads; only four, 'a' to 'd', are held, so held data
    // is limited by bytes as well as by count.
    End bytesCallee("3", "bob", false);
    link(caller, bytesCallee);
    caller.auth->requestAuthorization();
    for (int i = 0; i < 5; ++i) {
        QByteArray big = data(QByteArray(1024 * 1024, char('a' + i)));
        caller.auth->sendPacket(big);
    }
    held = bytesCallee.auth->takePendingPackets();
    QCOMPARE(held.size(), 4);
    QCOMPARE(held.last().at(0), 'd');
}

void TestP2PAuthorization::closePacket()
{
    End caller("8", "bob", true);
    End callee("8", "bob", true);
    link(caller, callee);
    caller.auth->requestAuthorization();
    caller.auth->sendClose();
    // The close packet has an empty body and a plain header even on a ciphered link; the peer
    // closes its channel exactly once.
    QCOMPARE(caller.sender.sent.last(), packet(241, QByteArray()));
    QCOMPARE(callee.sender.closes, 1);
    QCOMPARE(caller.auth->headerSize(), 8);
}

void TestP2PAuthorization::streamReassembly()
{
    VeskP2PDataProcessor processor;
    QList<QPair<uint, QByteArray>> packets;
    connect(&processor, &VeskP2PDataProcessor::processPacket, [&](uint type, QByteArray &body) {
        packets.append({type, body});
    });
    const QByteArray stream = packet(240, QByteArray(20, 'a')) + packet(7, QByteArray()) + packet(241, "bc");
    // The first byte alone gives nothing. After 31 bytes, only the first packet (8 + 20 = 28
    // bytes) is complete, since just 3 of the next 8-byte header have arrived.
    const QList<int> pieces {1, 30};
    int pos = 0;
    for (int size : pieces) {
        QByteArray piece = stream.mid(pos, size);
        processor.processData(piece);
        pos += size;
        if (pos == 1)
            QVERIFY(packets.isEmpty());
    }
    QCOMPARE(packets.size(), 1);
    QByteArray rest = stream.mid(pos);
    // The remainder completes the type-7 and type-241 packets in order.
    processor.processData(rest);
    QCOMPARE(packets, (QList<QPair<uint, QByteArray>> {{240, QByteArray(20, 'a')}, {7, QByteArray()}, {241, "bc"}}));

    // Byte by byte: the same packets.
    packets.clear();
    // The same processor is reused; its buffer is empty after the rest above.
    for (char c : stream) {
        QByteArray one(1, c);
        processor.processData(one);
    }
    QCOMPARE(packets.size(), 3);
    QCOMPARE(packets.at(2).second, QByteArray("bc"));
}

void TestP2PAuthorization::oversizedHeaderClosesOnce()
{
    End caller("4", "bob", false);
    End callee("4", "bob", false);
    link(caller, callee);
    caller.auth->requestAuthorization();
    callee.auth->takePendingPackets();

    // The largest allowed body still passes.
    QByteArray largest = packet(240, QByteArray(int(VeskP2PDataProcessor::maxLength), 'm'));
    callee.auth->processData(largest);
    QCOMPARE(callee.received.size(), 1);

    // "ok" is delivered, the maxLength + 1 header closes the channel, and "lost" after it is never
    // delivered.
    QByteArray bad = packet(240, "ok") + le32(240) + le32(VeskP2PDataProcessor::maxLength + 1) + packet(240, "lost");
    callee.auth->processData(bad);
    QCOMPARE(callee.sender.closes, 1);
    // After the close, further data is ignored, and another oversized header causes no second
    // close.
    QByteArray later = packet(240, "later") + le32(240) + le32(0xffffffff);
    callee.auth->processData(later);
    QCOMPARE(callee.sender.closes, 1);
    QCOMPARE(callee.received.size(), 2);
    QCOMPARE(callee.received.last(), QByteArray("ok"));
}

void TestP2PAuthorization::receiverDeletesAuthorization()
{
    End caller("6", "bob", false);
    End callee("6", "bob", false);
    link(caller, callee);
    caller.auth->requestAuthorization();
    callee.auth->takePendingPackets();
    int delivered = 0;
    // The handler destroys the authorization inside its own processData; exactly one delivery is
    // expected, so processing has to stop after the first packet.
    QObject::connect(callee.auth.get(), &VeskP2PAuthorization::receiveData, [&](QByteArray &) {
        ++delivered;
        callee.auth.reset(); // the transmission closes on the first packet
    });
    QByteArray two = packet(240, "one") + packet(240, "two");
    callee.auth->processData(two);
    QCOMPARE(delivered, 1);
    QVERIFY(!callee.auth);
}

VESK_TEST_MAIN(TestP2PAuthorization)
#include "tst_p2pauthorization.moc"
