/*
 * Checks the packets of the network's binary protocol byte for byte: each test builds a packet,
 * renders it with payload() or wireBytes(), and compares the result with hex written out by hand
 * or reads single fields out of it with le32. wireBytes() is the payload behind an eight-byte
 * header of little-endian type and length, which frames() reads back, so output spread over
 * several frames, such as a long notify list or a requested picture, is cut apart and checked
 * frame by frame. A few tests cover helpers of the packet code instead: status words, uin parsing,
 * the clock sequence, Windows-1250 text and the CRC.
 */
#include "veskgadumessagepackets.h"
#include "veskgadupacket.h"
#include "veskgadutext.h"
#include "vesktest.h"

#include <QCryptographicHash>
#include <QTemporaryDir>
#include <QtEndian>

namespace {

quint32 le32(const QByteArray &bytes, int at)
{
    // Reads four bytes at the offset as a little-endian unsigned word, without a bounds check, so
    // the caller must keep at + 4 within the array; hex("44332211") read at 0 gives 0x11223344.
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

QByteArray hex(const char *text)
{
    // Spaces are dropped so the expected bytes can be grouped by field, for example "0d000000
    // 05000000" for a type and a length.
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// One frame as frames() cuts it: the type is the header's first word and the payload excludes the
// eight header bytes.
struct Frame
{
    quint32 type;
    QByteArray payload;
};

// Cuts rendered bytes back into frames; fails the test on a frame that runs past the end.
QList<Frame> frames(const QByteArray &bytes)
{
    QList<Frame> out;
    int pos = 0;
    while (pos < bytes.size()) {
        // A tail shorter than a header cannot be a frame; the empty list returned then makes the
        // callers' frame-count comparisons fail, since every expected count is at least one.
        if (bytes.size() - pos < 8)
            return {};
        const quint32 length = le32(bytes, pos + 4);
        // The comparison is unsigned, so a huge length word cannot turn negative and slip through;
        // with 10 bytes left a length of 5 fails, because only 2 follow the header.
        if (quint32(bytes.size() - pos - 8) < length)
            return {};
        out.append({le32(bytes, pos), bytes.mid(pos + 8, int(length))});
        // Steps over header and payload together, so well-formed output ends the loop exactly at
        // the end of the array.
        pos += 8 + int(length);
    }
    return out;
}

// User types cycle 0, 1, 2 so that neighbouring entries differ in their type byte; count 4 gives
// (1000,0), (1001,1), (1002,2), (1003,0).
QList<VeskGaduUin> uins(int count)
{
    QList<VeskGaduUin> list;
    for (int i = 0; i < count; ++i)
        list.append(VeskGaduUin(quint32(1000 + i), i % 3));
    return list;
}

} // namespace

class TestGaduPackets : public QObject
{
    Q_OBJECT

private slots:
    void statusWord_data();
    void statusWord();
    void statusChangePayload();
    void loginPayload();
    void uinFromText();
    void notifyList_data();
    void notifyList();
    void smallSessionPackets();
    void userlistRequest_data();
    void userlistRequest();
    void chatMessage();
    void conferenceFanOut();
    void pictureMessage();
    void requestedPicture_data();
    void requestedPicture();
    void fileOffer();
    void transferInfo();
    void crc32();
};

// Each row is a status code, a description, the private and multilogon switches, and the 32-bit
// word expected for them.
void TestGaduPackets::statusWord_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("description");
    QTest::addColumn<bool>("privateStatus");
    QTest::addColumn<bool>("multilogon");
    QTest::addColumn<quint32>("word");
    QTest::newRow("available") << 1 << QString() << false << false << 0x00000002u;
    QTest::newRow("available, described") << 1 << "x" << false << false << 0x00004004u;
    QTest::newRow("invisible, private, described") << 3 << "x" << true << false << 0x0000C016u;
    QTest::newRow("blocked, private, multilogon") << 6 << QString() << true << true << 0x00008406u;
    // Unlike code 1, a description leaves the word for code 6 as it is: 0x6 here and 0x8406 with
    // both switches on.
    QTest::newRow("blocked, described") << 6 << "x" << false << false << 0x00000006u;
    QTest::newRow("not available, described") << 0 << "x" << false << false << 0x00004015u;
    QTest::newRow("do not disturb") << 5 << QString() << false << false << 0x00000021u;
    QTest::newRow("unknown code keeps both additions") << 9 << "x" << true << true << 0x00008400u;
}

void TestGaduPackets::statusWord()
{
    QFETCH(int, code);
    QFETCH(QString, description);
    QFETCH(bool, privateStatus);
    QFETCH(bool, multilogon);
    QFETCH(quint32, word);
    // The word depends only on the four constructor arguments; nothing else is set between
    // construction and the call.
    QCOMPARE(VeskGaduStatus(code, description, privateStatus, multilogon).statusWord(), word);
}

void TestGaduPackets::statusChangePayload()
{
    // Link censure off: the flags word 0x00800000.
    QCOMPARE(VeskGaduStatusSetPacket(1, "x", false, false).wireBytes(),
             hex("38000000 0d000000 04400000 00008000 01000000 78"));
    // Link censure on, no description, private.
    QCOMPARE(VeskGaduStatusSetPacket(2, QString(), true, true).wireBytes(),
             hex("38000000 0c000000 03800000 00000000 00000000"));
    // The description is counted in UTF-8 bytes.
    const QByteArray bytes = VeskGaduStatusSetPacket(1, QString::fromUtf8("żó"), false, true).payload();
    // The length word sits at payload offset 8 and the text follows at 12 with no terminating
    // zero, as the 13-byte payload of the first packet shows with its single "x".
    QCOMPARE(le32(bytes, 8), 4u);
    QCOMPARE(bytes.mid(12), QString::fromUtf8("żó").toUtf8());
}

void TestGaduPackets::loginPayload()
{
    // "hasło" is six bytes in UTF-8, and these bytes, not the characters, go into the hash.
    const QByteArray password = QString::fromUtf8("hasło").toUtf8();
    const quint32 seed = 0x11223344;
    const VeskGaduLoginPacket login(123456, password, seed, VeskGaduStatus(1, QString(), false, true), 0x1ff, false);
    const QByteArray wire = login.wireBytes();
    QCOMPARE(le32(wire, 0), 0x31u);
    // 140 is the length with an empty description; the described login below grows by exactly the
    // description's three bytes.
    QCOMPARE(le32(wire, 4), 140u);
    const QByteArray p = wire.mid(8);
    QCOMPARE(p.size(), 140);

    // The expected digest is SHA-1 over the password followed by the seed in little-endian order,
    // 0x11223344 becoming 44 33 22 11; the packet holds its 20 bytes at offset 7.
    QByteArray seeded = password;
    seeded.append(hex("44332211"));
    const QByteArray digest = QCryptographicHash::hash(seeded, QCryptographicHash::Sha1);

    QCOMPARE(le32(p, 0), 123456u);
    QCOMPARE(p.mid(4, 2), QByteArray("pl"));
    QCOMPARE(quint8(p.at(6)), quint8(0x02));
    QCOMPARE(p.mid(7, 20), digest);
    QCOMPARE(p.mid(27, 44), QByteArray(44, '\0'));
    QCOMPARE(le32(p, 71), 0x0402u);
    // The last constructor argument selects the flags word: false gives 0x00800000 here, true
    // gives zero below, matching the status change packet.
    QCOMPARE(le32(p, 75), 0x00800000u);
    QCOMPARE(le32(p, 79), 0x00006237u);
    QCOMPARE(p.mid(83, 12), QByteArray(12, '\0'));
    QCOMPARE(quint8(p.at(95)), quint8(0xff));
    QCOMPARE(quint8(p.at(96)), quint8(0x64));
    // The client string's length word at 97 is followed by its 35 bytes, which end at 136 where
    // the description length starts.
    QCOMPARE(le32(p, 97), 35u);
    QCOMPARE(p.mid(101, 35), QByteArray("Gadu-Gadu Client build 10.1.1.11119"));
    QCOMPARE(le32(p, 136), 0u);

    const QByteArray described = VeskGaduLoginPacket(1, password, seed, VeskGaduStatus(1, "abc"), 0, true).payload();
    QCOMPARE(described.size(), 143);
    QCOMPARE(le32(described, 71), 0x4004u);
    QCOMPARE(le32(described, 75), 0u);
    QCOMPARE(le32(described, 136), 3u);
    QCOMPARE(described.mid(140), QByteArray("abc"));
}

void TestGaduPackets::uinFromText()
{
    // Only text made entirely of digits parses; letters anywhere or a sign give uin 0 rather than
    // a partial number.
    QCOMPARE(VeskGaduUin("4321", 1, false).uin, 4321u);
    QCOMPARE(VeskGaduUin("abc", 1, false).uin, 0u);
    QCOMPARE(VeskGaduUin("12ab", 1, false).uin, 0u);
    QCOMPARE(VeskGaduUin("-5", 1, false).uin, 0u);
    // An unparsable uin still goes out as a zero word followed by the user type.
    QCOMPARE(VeskGaduNotifyAddPacket(VeskGaduUin("letters", 2, false)).payload(), hex("00000000 02"));
    const VeskGaduUin byDefault;
    QCOMPARE(byDefault.uin, 0u);
    QCOMPARE(byDefault.userType, 1);
    QVERIFY(!byDefault.flag);
    // Equality ignores the flag but not the user type.
    QVERIFY(VeskGaduUin(5, 3, true) == VeskGaduUin(5, 3, false));
    QVERIFY(VeskGaduUin(5, 3) != VeskGaduUin(5, 1));
}

void TestGaduPackets::notifyList_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<quint32>>("types");
    QTest::addColumn<QList<int>>("lengths");
    // An empty list still sends one frame, type 0x12 with no payload.
    QTest::newRow("0") << 0 << QList<quint32> {0x12} << QList<int> {0};
    QTest::newRow("1") << 1 << QList<quint32> {0x10} << QList<int> {5};
    // At five bytes an entry, 400 entries fill one 2000-byte frame; every frame but the last is
    // type 0x0f and the last is 0x10, so 401 gives 2000 + 5.
    QTest::newRow("400") << 400 << QList<quint32> {0x10} << QList<int> {2000};
    QTest::newRow("401") << 401 << QList<quint32> {0x0f, 0x10} << QList<int> {2000, 5};
    QTest::newRow("800") << 800 << QList<quint32> {0x0f, 0x10} << QList<int> {2000, 2000};
    QTest::newRow("801") << 801 << QList<quint32> {0x0f, 0x0f, 0x10} << QList<int> {2000, 2000, 5};
}

void TestGaduPackets::notifyList()
{
    QFETCH(int, count);
    QFETCH(QList<quint32>, types);
    QFETCH(QList<int>, lengths);
    const QList<VeskGaduUin> list = uins(count);
    // frames() returns an empty list on malformed output, so the size comparison also catches a
    // broken frame.
    const QList<Frame> out = frames(notifyListBytes(list));
    QCOMPARE(out.size(), types.size());
    QByteArray entries;
    for (int i = 0; i < out.size(); ++i) {
        QCOMPARE(out.at(i).type, types.at(i));
        QCOMPARE(out.at(i).payload.size(), lengths.at(i));
        entries.append(out.at(i).payload);
    }
    // Entries run from the list's last element to its first.
    for (int i = 0; i < count; ++i) {
        // Entry i comes from element count - 1 - i; with count 2, entry 0 holds uin 1001 and entry
        // 1 holds uin 1000.
        const VeskGaduUin &uin = list.at(count - 1 - i);
        QCOMPARE(le32(entries, i * 5), uin.uin);
        QCOMPARE(int(quint8(entries.at(i * 5 + 4))), uin.userType);
    }
}

void TestGaduPackets::smallSessionPackets()
{
    // The user type 0x1ff is wider than a byte; only its low byte 0xff appears in the notify
    // packets.
    const VeskGaduUin peer(0x01020304, 0x1ff);
    QCOMPARE(VeskGaduPingPacket().wireBytes(), hex("08000000 00000000"));
    QCOMPARE(VeskGaduNotifyAddPacket(peer).wireBytes(), hex("0d000000 05000000 04030201 ff"));
    QCOMPARE(VeskGaduNotifyRemovePacket(peer).wireBytes(), hex("0e000000 05000000 04030201 ff"));
    // Typing value 0 is written as 0x0001 and value 2 as 0x0000.
    QCOMPARE(VeskGaduTypingNotifyPacket(peer, 0).wireBytes(), hex("59000000 06000000 0100 04030201"));
    QCOMPARE(VeskGaduTypingNotifyPacket(peer, 2).wireBytes(), hex("59000000 06000000 0000 04030201"));
    QCOMPARE(MultiLogonDisconnectPacket(0x0102030405060708ull).wireBytes(), hex("62000000 08000000 0807060504030201"));
    QCOMPARE(VeskGaduDccRequestIdPacket().wireBytes(), hex("23000000 04000000 04000000"));
    QCOMPARE(VeskGaduDccAcceptPacket(0x1122334455667788ull, peer, 0).wireBytes(),
             hex("21000000 14000000 04030201 8877665544332211 00000000 00000000"));
    QCOMPARE(VeskGaduDccRejectPacket(0x1122334455667788ull, peer).wireBytes(),
             hex("22000000 10000000 04030201 8877665544332211 02000000"));
    QCOMPARE(VeskGaduMessageRequestPicturePacket(peer, 0x100, 0xaabbccdd).wireBytes(),
             hex("0b000000 16000000 04030201 00000000 04000000 00 04 00010000 ddccbbaa"));
}

void TestGaduPackets::userlistRequest_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("payload");
    // Kind 0 sends only its own byte and drops the data; kinds 1 and 2 put a byte before the data,
    // and an unknown kind yields an empty payload, while the type stays 0x2f for every kind.
    QTest::newRow("get ignores data") << 0 << hex("02");
    QTest::newRow("put") << 1 << hex("00 616263");
    QTest::newRow("put more") << 2 << hex("01 616263");
    QTest::newRow("unknown") << 3 << QByteArray();
}

void TestGaduPackets::userlistRequest()
{
    QFETCH(int, kind);
    QFETCH(QByteArray, payload);
    const VeskGaduUserlistRequestPacket packet(kind, "abc");
    QCOMPARE(packet.payload(), payload);
    QCOMPARE(packet.type(), 0x2fu);
}

void TestGaduPackets::chatMessage()
{
    const VeskGaduMessageSendPacket packet(VeskGaduUin(0x10), "a<b", 0x55);
    const QByteArray p = packet.payload();
    // After recipient, sequence and 8, the fourth word is the plain part's offset, 27 = 20 + 6
    // bytes of "a&lt;b" + terminator, and the fifth is the payload's end, 31 = 27 + 4.
    QCOMPARE(p, hex("10000000 55000000 08000000 1b000000 1f000000") + "a&lt;b" + '\0' + "a<b" + '\0');
    QCOMPARE(p.size(), 31);
    QCOMPARE(packet.type(), 0x2du);
    QCOMPARE(packet.sequence(), 0x55u);

    // Without a sequence number the clock gives it, fixed at construction and kept by copies.
    const quint32 before = veskGaduClockSequence();
    const VeskGaduMessageSendPacket clocked(VeskGaduUin(1), "x");
    // The sequence is taken between two readings of the clock, so it can only lie within them.
    QVERIFY(clocked.sequence() >= before && clocked.sequence() <= veskGaduClockSequence());
    const VeskGaduMessageSendPacket copy = clocked;
    QCOMPARE(copy.sequence(), clocked.sequence());
    QCOMPARE(copy.payload(), clocked.payload());

    // Polish letters: UTF-8 in the HTML part, Windows-1250 in the plain part.
    const QString polish = QString::fromUtf8("ż'\"");
    const QByteArray pp = VeskGaduMessageSendPacket(VeskGaduUin(1), polish, 1).payload();
    const QByteArray html = QString::fromUtf8("ż&apos;\"").toUtf8();
    // The offset again points just past the HTML part and its terminator; in HTML the apostrophe
    // is escaped while the double quote stays raw.
    QCOMPARE(le32(pp, 12), quint32(20 + html.size() + 1));
    QCOMPARE(pp.mid(20, html.size() + 1), html + '\0');
    QCOMPARE(pp.mid(20 + html.size() + 1), hex("bf 27 22 00"));
}

void TestGaduPackets::conferenceFanOut()
{
    const QList<VeskGaduUin> all {VeskGaduUin(1), VeskGaduUin(2), VeskGaduUin(3)};
    const QList<VeskGaduMessageSendPacket> packets = conferencePackets(all, "hi", 7);
    QCOMPARE(packets.size(), 3);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(packets.at(i).recipient().uin, quint32(i + 1));
    const QByteArray second = packets.at(1).payload();
    QCOMPARE(le32(second, 0), 2u);
    // The word at 16 points at the trailing 13-byte block: one byte, the count of other
    // recipients, then their uins, here 1 and 3 for recipient 2.
    QCOMPARE(le32(second, 16), quint32(second.size() - 13));
    QCOMPARE(second.right(13), hex("01 02000000 01000000 03000000"));

    // Every copy of the recipient goes; the same uin of another user type stays.
    const QList<VeskGaduUin> twice {VeskGaduUin(4), VeskGaduUin(5), VeskGaduUin(4), VeskGaduUin(4, 2)};
    const QList<VeskGaduMessageSendPacket> fan = conferencePackets(twice, "x", 7);
    QCOMPARE(fan.size(), 4);
    // Both copies of uin 4 leave the first packet's list while (4, 2) stays; the block itself
    // carries uins only, not user types.
    QCOMPARE(fan.at(0).otherRecipients(), (QList<VeskGaduUin> {VeskGaduUin(5), VeskGaduUin(4, 2)}));
    QCOMPARE(fan.at(0).payload().right(13), hex("01 02000000 05000000 04000000"));
    // The fourth recipient, (4, 2), keeps both plain uin 4 entries, since they compare unequal to
    // it.
    QCOMPARE(fan.at(3).otherRecipients(), (QList<VeskGaduUin> {VeskGaduUin(4), VeskGaduUin(5), VeskGaduUin(4)}));
}

void TestGaduPackets::pictureMessage()
{
    const VeskGaduMessageSendPicturePacket packet(VeskGaduUin(9), 0x1234, 0xdeadbeef, 3);
    const QByteArray p = packet.payload();
    // The image name is the third argument in eight hex digits followed by the second, zero-padded
    // to eight.
    const QByteArray html = "<img name=\"deadbeef00001234\">";
    QCOMPARE(html.size(), 29);
    QCOMPARE(p.left(20), hex("09000000 03000000 08000000 32000000 34000000"));
    QCOMPARE(p.mid(20, 30), html + '\0');
    QCOMPARE(p.mid(50, 2), hex("a0 00"));
    // The trailing 16 bytes carry the size 0x1234 and the checksum 0xdeadbeef again, this time
    // little-endian.
    QCOMPARE(p.mid(52), hex("02 0d00 0000 80 0901 34120000 efbeadde"));
    QCOMPARE(p.size(), 52 + 16);
    QCOMPARE(packet.type(), 0x2du);
}

void TestGaduPackets::requestedPicture_data()
{
    QTest::addColumn<int>("imageSize");
    QTest::addColumn<QList<int>>("dataPerPart");
    // An empty image still takes one frame; each frame carries at most 1900 data bytes, and the
    // name in the first frame does not count against that.
    QTest::newRow("empty") << 0 << QList<int> {0};
    QTest::newRow("1900") << 1900 << QList<int> {1900};
    QTest::newRow("1901") << 1901 << QList<int> {1900, 1};
    QTest::newRow("4000") << 4000 << QList<int> {1900, 1900, 200};
}

void TestGaduPackets::requestedPicture()
{
    QFETCH(int, imageSize);
    QFETCH(QList<int>, dataPerPart);
    QByteArray image(imageSize, '\0');
    for (int i = 0; i < imageSize; ++i)
        image[i] = char(i * 7);
    const QString name = QString::fromUtf8("ść.png");
    // The name goes out in Windows-1250 with a terminating zero, and only in the first frame.
    const QByteArray encodedName = hex("9ce6") + ".png" + '\0';
    const VeskGaduMessageSendRequestedPicturePacket packet(name, image, VeskGaduUin(3), quint32(imageSize), 0x42);
    QVERIFY(packet.isMultiPart());
    const QList<Frame> out = frames(packet.wireBytes());
    QCOMPARE(out.size(), dataPerPart.size());
    QByteArray joined;
    for (int i = 0; i < out.size(); ++i) {
        const QByteArray &part = out.at(i).payload;
        QCOMPARE(out.at(i).type, 0x0bu);
        QCOMPARE(part.left(13), hex("03000000 00000000 04000000 00"));
        // Each part has a 22-byte header: 13 fixed bytes, a marker that is 0x05 in the first frame
        // and 0x06 after, the whole image size, then the checksum argument.
        QCOMPARE(quint8(part.at(13)), quint8(i == 0 ? 0x05 : 0x06));
        QCOMPARE(le32(part, 14), quint32(imageSize));
        QCOMPARE(le32(part, 18), 0x42u);
        int dataStart = 22;
        if (i == 0) {
            QCOMPARE(part.mid(22, encodedName.size()), encodedName);
            dataStart += encodedName.size();
        }
        QCOMPARE(part.size() - dataStart, dataPerPart.at(i));
        joined.append(part.mid(dataStart));
    }
    QCOMPARE(joined, image);
}

void TestGaduPackets::fileOffer()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // 200 Polish letters: 200 bytes in Windows-1250, 400 in UTF-8; the cut is in bytes.
    QString name;
    for (int i = 0; i < 100; ++i)
        name += QString::fromUtf8("żł");
    name += ".txt";
    // Too long a name for a real file: it only shows the cut, its size reads as 0.
    const QString longName = name + name;
    const QString path = dir.filePath("ść.txt");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(1234, 'x'));
    file.close();

    const QByteArray sized = VeskGaduDccNewPacket(0x99, path, VeskGaduUin(1), VeskGaduUin(2)).payload();
    // Layout: 20 header bytes, the name field from 20 to 274 padded with zeros, the 64-bit file
    // size at 275, and 20 zero bytes up to 303.
    QCOMPARE(sized.size(), 303);
    QCOMPARE(sized.left(20), hex("9900000000000000 01000000 02000000 04000000"));
    QCOMPARE(sized.mid(20, 7), hex("9ce6") + ".txt" + '\0');
    QCOMPARE(sized.mid(27, 248), QByteArray(248, '\0'));
    QCOMPARE(qFromLittleEndian<quint64>(sized.constData() + 275), 1234ull);
    QCOMPARE(sized.mid(283), QByteArray(20, '\0'));

    const QByteArray cut = VeskGaduDccNewPacket(1, dir.filePath(longName), VeskGaduUin(1), VeskGaduUin(2)).payload();
    QCOMPARE(cut.size(), 303);
    // The name is cut to 254 bytes so byte 274 always stays zero; the file does not exist, hence
    // its size reads as 0.
    QCOMPARE(cut.mid(20, 254), veskGaduToWindows1250(longName).left(254));
    QCOMPARE(cut.at(274), '\0');
    QCOMPARE(qFromLittleEndian<quint64>(cut.constData() + 275), 0ull);
}

void TestGaduPackets::transferInfo()
{
    const QByteArray relay = VeskGaduDccInfoPacket(5, VeskGaduUin(7), false).wireBytes();
    QCOMPARE(relay.left(24), hex("1f000000 50000000 07000000 02000000 0500000000000000"));
    QCOMPARE(relay.mid(24, 32), QByteArray("GG5CH6962") + QByteArray(23, '\0'));
    QCOMPARE(relay.mid(56), QByteArray(32, '\0'));
    // The transfer id is printed signed, so quint64(-2) appears as "-2" in the text.
    QCOMPARE(VeskGaduDccInfoPacket(quint64(-2), VeskGaduUin(7), true).payload().mid(16, 10), QByteArray("GG-2CH9358"));

    // Direct: r x port + address, 32-bit wrapping, printed signed. With port 4096 the low
    // twelve bits of (check - address) are zero whatever r was drawn.
    const QByteArray direct = VeskGaduDccInfoPacket(5, VeskGaduUin(7), "10.0.0.3", 4096).payload();
    QCOMPARE(direct.size(), 80);
    QCOMPARE(le32(direct, 4), 1u);
    QCOMPARE(direct.mid(16, 32), QByteArray("10.0.0.3 4096") + QByteArray(19, '\0'));
    const QByteArray check = direct.mid(48, 32);
    bool ok = false;
    // The check is parsed as a signed decimal and read back as unsigned, so the 32-bit wrap-around
    // compares correctly.
    const qint32 value = QString::fromLatin1(check.left(check.indexOf('\0'))).toInt(&ok);
    QVERIFY(ok);
    QCOMPARE((quint32(value) - 0x0a000003u) & 0xfffu, 0u);
}

void TestGaduPackets::crc32()
{
    // 0xCBF43926 is the standard CRC-32 check value for "123456789"; empty input gives 0.
    QCOMPARE(veskGaduCrc32("123456789"), 0xCBF43926u);
    QCOMPARE(veskGaduCrc32(QByteArray()), 0u);
}

VESK_TEST_MAIN(TestGaduPackets)
#include "tst_gadupackets.moc"
