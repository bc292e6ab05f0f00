/*
 * Checks that VeskGaduPacketReader turns a byte stream of little-endian frames (32-bit type,
 * 32-bit payload length, payload) into the right handler calls. Helpers build frames and payloads
 * by hand, and RecordingHandler turns each callback into one text line. Each test feeds bytes to
 * its own reader and compares the lines it gets. The data-driven stream test replays the rows()
 * table whole, byte by byte and in random pieces. Further tests cut payloads short, push the frame
 * and user-list limits, and re-enter or tear down the reader from inside a callback.
 */
#include "veskconstrange.h"
#include "veskgadupacket.h"
#include "veskgadupacketreader.h"
#include "veskgadutext.h"
#include "vesktest.h"

#include <QEventLoop>
#include <QRandomGenerator>
#include <QTimer>
#include <QtEndian>

#include <functional>

namespace {

QByteArray le32(quint32 value)
{
    QByteArray out(4, '\0');
    // qToLittleEndian writes the least significant byte first on any host, so le32(0x12345678)
    // yields the bytes 78 56 34 12.
    qToLittleEndian(value, out.data());
    return out;
}

QByteArray le16(quint16 value)
{
    QByteArray out(2, '\0');
    qToLittleEndian(value, out.data());
    return out;
}

// Eight bytes, used for transfer and session ids and sizes such as le64(1ull << 33).
QByteArray le64(quint64 value)
{
    QByteArray out(8, '\0');
    qToLittleEndian(value, out.data());
    return out;
}

QString uinText(const VeskGaduUin &uin)
{
    // Renders a uin as number/userType, with a trailing "!" when flag is set, e.g. "11/3!" in the
    // status rows.
    return QStringLiteral("%1/%2%3").arg(uin.uin).arg(uin.userType).arg(uin.flag ? "!" : "");
}

// Writes every call as one line, so that streams can be compared call for call.
class RecordingHandler : public VeskGaduProtocolHandler
{
public:
    // The seed is printed in hex, so a frame carrying le32(0x12345678) logs "welcome 12345678".
    void welcomeReceived(quint32 seed) override { add(QStringLiteral("welcome %1").arg(seed, 0, 16)); }
    void loginSucceeded() override { add("login ok"); }
    void loginFailed() override { add("login failed"); }
    void apiReplyReceived(const VeskXmlNode &) override { add("api"); }
    void contactStatusReceived(const VeskGaduUin &c, const VeskGaduStatus &s) override
    {
        // This QVERIFY fails the running test if any status arrives with either flag set; no row
        // expects one.
        QVERIFY(!s.privateStatus && !s.multilogonFlag);
        add(QStringLiteral("status %1 %2 [%3]").arg(uinText(c)).arg(s.code).arg(s.description));
    }
    void messageReceived(const VeskGaduUin &s, const QString &text, quint32 time, quint32 type) override
    {
        // The type is printed in hex, so message packets show their frame type, such as 2e or 5a.
        add(QStringLiteral("message %1 [%2] %3 %4").arg(uinText(s), text).arg(time).arg(type, 0, 16));
    }
    void conferenceMessageReceived(const VeskGaduUin &s, const QList<VeskGaduUin> &others, const QString &text,
                                   quint32 time) override
    {
        QStringList names;
        for (const VeskGaduUin &u : others)
            names << uinText(u);
        add(QStringLiteral("conference %1 (%2) [%3] %4").arg(uinText(s), names.join(','), text).arg(time));
    }
    void userlistReplyReceived(const QByteArray &data) override { add("userlist " + QString::fromLatin1(data)); }
    void imageReferenceReceived(const VeskGaduUin &s, quint32 size, quint32 crc) override
    {
        add(QStringLiteral("image ref %1 %2 %3").arg(uinText(s)).arg(size).arg(crc, 0, 16));
    }
    void imageRequestReceived(const VeskGaduUin &s, quint32 size, quint32 crc) override
    {
        add(QStringLiteral("image request %1 %2 %3").arg(uinText(s)).arg(size).arg(crc, 0, 16));
    }
    void imageDataReceived(const VeskGaduUin &s, const QString &name, const QByteArray &data) override
    {
        add(QStringLiteral("image data %1 [%2] %3").arg(uinText(s), name, QString::fromLatin1(data.toHex())));
    }
    void messageAckReceived(const VeskGaduUin &r, quint32 status, quint32 sequence) override
    {
        add(QStringLiteral("ack %1 %2 %3").arg(uinText(r)).arg(status).arg(sequence));
    }
    void dccIdReceived(quint64 id, quint32 kind) override { add(QStringLiteral("dcc id %1 %2").arg(id).arg(kind)); }
    void dccOfferReceived(quint64 id, const VeskGaduUin &s, const QString &name, quint64 size) override
    {
        add(QStringLiteral("dcc offer %1 %2 [%3] %4").arg(id).arg(uinText(s), name).arg(size));
    }
    void dccAcceptReceived(quint64 id, const VeskGaduUin &p, quint32 offset) override
    {
        add(QStringLiteral("dcc accept %1 %2 %3").arg(id).arg(uinText(p)).arg(offset));
    }
    void dccRejectReceived(quint64 id, const VeskGaduUin &p) override
    {
        add(QStringLiteral("dcc reject %1 %2").arg(id).arg(uinText(p)));
    }
    void dccAbortedReceived(quint64 id) override { add(QStringLiteral("dcc aborted %1").arg(id)); }
    void dccPeerAddressReceived(quint64 id, const VeskGaduUin &p, const QString &address, int port) override
    {
        add(QStringLiteral("dcc address %1 %2 [%3] %4").arg(id).arg(uinText(p), address).arg(port));
    }
    void dccRelayRequested(quint64 id, const VeskGaduUin &p) override
    {
        add(QStringLiteral("dcc relay %1 %2").arg(id).arg(uinText(p)));
    }
    void xmlActionReceived(const QByteArray &payload) override { add("xml " + QString::fromLatin1(payload)); }
    void typingReceived(const VeskGaduUin &p, int value) override
    {
        add(QStringLiteral("typing %1 %2").arg(uinText(p)).arg(value));
    }
    // The type is decimal and the payload hex, e.g. frame(0, "ab") logs "raw 0 6162".
    void rawPacketReceived(quint32 type, const QByteArray &payload) override
    {
        add(QStringLiteral("raw %1 %2").arg(type).arg(QString::fromLatin1(payload.toHex())));
    }
    void multilogonInfoReceived(const QList<VeskGaduSessionInfo> &sessions) override
    {
        QStringList items;
        for (const VeskGaduSessionInfo &s : sessions)
            items << QStringLiteral("%1=%2").arg(s.text).arg(s.id, 0, 16);
        add("multilogon (" + items.join(';') + ")");
    }
    void disconnectingReceived() override { add("disconnecting"); }
    void userDataReceived(const QByteArray &payload) override { add("user data " + QString::fromLatin1(payload)); }

    // The line is logged before onCall runs, so a hook that deletes the reader or clears the
    // handler still leaves the triggering call in the log.
    void add(const QString &line)
    {
        log << line;
        if (onCall)
            onCall(line);
    }

    QStringList log;
    // Empty unless a test sets it; tests use it to act from inside a callback.
    std::function<void(const QString &)> onCall;
};

} // namespace

namespace {

QByteArray frame(quint32 type, const QByteArray &payload)
{
    // frame(0x35, "") is only the 8-byte header and is read as "login ok", the end marker several
    // tests append.
    return le32(type) + le32(quint32(payload.size())) + payload;
}

QByteArray cp1250(const char *utf8)
{
    // Gives the Windows-1250 bytes the reader decodes, so expectations can be written in UTF-8.
    return veskGaduToWindows1250(QString::fromUtf8(utf8));
}

QByteArray message(quint32 sender, quint32 time, const QByteArray &html, const QByteArray &plain,
                   const QByteArray &attributes = QByteArray())
{
    // Offsets count from the payload start, after the 24-byte header, and each text part ends in a
    // NUL. Empty HTML gives 25, as in the "P = 25" row; "hi" and "hi" give 27 and 30.
    const int plainOffset = 24 + html.size() + 1;
    const int attributeOffset = plainOffset + plain.size() + 1;
    return le32(sender) + le32(1) + le32(time) + le32(8) + le32(quint32(plainOffset)) + le32(quint32(attributeOffset))
        + html + '\0' + plain + '\0' + attributes;
}

QByteArray statusEntry(quint32 uin, quint32 word, quint8 flags, const QByteArray &description)
{
    // The fixed part is 28 bytes: flags at byte 20, description length at 24, description from 28.
    // So statusEntry(11, ..., "abc") is 31 bytes, and left(30) in rows() cuts its description
    // short.
    return le32(uin) + le32(word) + le32(0xffffffff) + le32(0x01020304) + le16(80) + '\x40' + '\0' + char(flags)
        + QByteArray(3, '\0') + le32(quint32(description.size())) + description;
}

QByteArray sessionEntry(const QByteArray &address, quint64 id, const QByteArray &name)
{
    // Four address bytes come first; the rows expect them printed in order, so c0 a8 01 02 reads
    // as 192.168.1.2. The name follows its 32-bit length after a 32-byte fixed part.
    return address + le32(1) + le32(2) + le32(3) + le64(id) + le32(0) + le32(quint32(name.size())) + name;
}

QByteArray transferInfo(quint32 uin, quint32 kind, quint64 id, const QByteArray &info)
{
    return le32(uin) + le32(kind) + le64(id) + info.leftJustified(32, '\0') + QByteArray(32, '7');
}

// An entry in frames may itself hold several joined frames, as in "two frames"; log is every line
// expected from them, in order.
struct Row
{
    const char *name;
    QList<QByteArray> frames;
    QStringList log;
};

QList<Row> rows()
{
    // The same attribute block as in handlerDeletesReader; both expect it to yield one image ref
    // call.
    const QByteArray pictureRef = QByteArray::fromHex("02 0d00 0000 80 0901 34120000 efbeadde");
    const QByteArray offerName = cp1250("zażółć.txt");
    // The rows pin down partial or inconsistent input. User-list parts of kind 4 are held until a
    // kind-6 part, so 4,4,6,6 gives "abcdef" then "gh". Counts larger than their entries read only
    // what is present, or fall back to a plain message. Entries or picture chunks running past
    // their packet or announced size are dropped or cut. Type 0 comes out raw, while 0x99 gives
    // nothing.
    return {
        {"split type-0 frame", {frame(0, "ab"), frame(0x35, "")}, {"raw 0 6162", "login ok"}},
        {"two frames", {frame(0x01, le32(0x12345678)) + frame(0x09, "")}, {"welcome 12345678", "login failed"}},
        {"length 0", {frame(0x0b, "")}, {"disconnecting"}},
        {"user list in kinds 4, 4, 6",
         {frame(0x30,
                "\x04"
                "ab"),
          frame(0x30,
                "\x04"
                "cd"),
          frame(0x30,
                "\x06"
                "ef"),
          frame(0x30,
                "\x06"
                "gh")},
         {"userlist abcdef", "userlist gh"}},
        {"status words",
         {frame(0x37,
                statusEntry(10, 0x4104, 0, "pic") + statusEntry(11, 0x0104, 0x04, "") + statusEntry(12, 0x8002, 0, "")),
          frame(0x36, statusEntry(13, 0x4016, 0, QByteArray("a\0junk", 6)) + QByteArray(27, 'x'))},
         {"status 10/3 1 [Graphic status:\npic]", "status 11/3! 0 [Graphic status:\n]", "status 12/3 0 []",
          "status 13/3 3 [a]"}},
        {"status entry longer than its packet",
         {frame(0x37, statusEntry(10, 0x0002, 0, "") + statusEntry(11, 0x0002, 0, "abc").left(30))},
         {"status 10/3 1 []"}},
        {"typing",
         {frame(0x59, le16(5) + le32(77)), frame(0x59, le16(0) + le32(77))},
         {"typing 77/3 0", "typing 77/3 2"}},
        {"multilogon counts 0 and 2",
         {frame(0x5b, le32(0)),
          frame(0x5b,
                le32(2) + sessionEntry("\xc0\xa8\x01\x02", 0xabc, "gg")
                    + sessionEntry(QByteArray::fromHex("0a000001"), 1, "Vesk \xe9"))},
         {"multilogon ()", QString::fromUtf8("multilogon (gg ip:192.168.1.2=abc;Vesk é ip:10.0.0.1=1)")}},
        {"multilogon count larger than the entries",
         {frame(0x5b, le32(0xffffffff) + sessionEntry("\x01\x02\x03\x04", 2, "a"))},
         {"multilogon (a ip:1.2.3.4=2)"}},
        {"message that is only a picture",
         {frame(0x2e, message(5, 100, "<img name=\"deadbeef00001234\">", "\xa0", pictureRef))},
         {"image ref 5/3 4660 deadbeef"}},
        {"plain part used when the HTML part is empty (P = 25)",
         {frame(0x5a, message(6, 200, "", cp1250("zażółć &lt;")))},
         {QString::fromUtf8("message 6/3 [zażółć <] 200 5a")}},
        {"conference",
         {frame(0x2e,
                message(7, 300, "<b>hi</b> &amp; you", "x", QByteArray("\x01", 1) + le32(2) + le32(8) + le32(9)))},
         {"conference 7/3 (8/3,9/3) [hi & you] 300"}},
        {"recipient count larger than the block",
         {frame(0x2e, message(7, 300, "hi", "hi", QByteArray("\x01", 1) + le32(3) + le32(8) + le32(9)))},
         {"message 7/3 [hi] 300 2e"}},
        {"picture request, then a picture in two parts",
         {frame(0x2e, message(5, 1, "see", "see", QByteArray("\x04", 1) + le32(5) + le32(0xabc))),
          frame(0x2e,
                message(5, 1, "", "", QByteArray("\x05", 1) + le32(5) + le32(0xabc) + QByteArray("p.png\0abc", 9))),
          frame(0x2e, message(5, 1, "", "", QByteArray("\x06", 1) + le32(5) + le32(0xabc) + "de"))},
         {"image request 5/3 5 abc", "message 5/3 [see] 1 2e", "image data 5/3 [p.png] 6162636465"}},
        {"picture data beyond its announced size",
         {frame(0x2e, message(5, 1, "", "", QByteArray("\x05", 1) + le32(2) + le32(1) + QByteArray("n\0abcd", 6)))},
         {"image data 5/3 [n] 6162"}},
        {"offsets past the payload are clamped",
         {frame(0x2e, le32(4) + le32(0) + le32(9) + le32(8) + le32(0xffffff00) + le32(0xffffffff) + "hey")},
         {"message 4/3 [hey] 9 2e"}},
        {"transfers",
         {frame(0x1f, transferInfo(3, 1, 40, "1.2.3.4 5000")), frame(0x1f, transferInfo(3, 1, 41, "nospace")),
          frame(0x1f, transferInfo(3, 1, 42, "host x")), frame(0x1f, transferInfo(3, 2, 43, "")),
          frame(0x1f, transferInfo(3, 3, 44, "a b")),
          frame(0x20,
                le64(50) + le32(3) + le32(4) + le32(4) + offerName.leftJustified(255, '\0') + le64(1ull << 33)
                    + QByteArray(20, '\0')),
          frame(0x21, le32(3) + le64(51) + le32(0)), frame(0x22, le32(3) + le64(52) + le32(2)),
          frame(0x23, le32(4) + le64(53)), frame(0x25, le64(54)), frame(0x05, le32(2) + le32(3) + le32(55))},
         {"dcc address 40 3/3 [1.2.3.4] 5000", "dcc address 42 3/3 [host] 0", "dcc relay 43 3/3",
          QString::fromUtf8("dcc offer 50 3/3 [zażółć.txt] 8589934592"), "dcc accept 51 3/3 0", "dcc reject 52 3/3",
          "dcc id 53 4", "dcc aborted 54", "ack 3/3 2 55"}},
        {"payloads handed over whole, unknown types dropped",
         {frame(0x2c, "<x/>"), frame(0x44, "ud"), frame(0x99, "zz"), frame(0x01, le32(1))},
         {"xml <x/>", "user data ud", "welcome 1"}},
    };
}

QStringList feedInPieces(const QByteArray &stream, const QList<int> &cuts)
{
    // Each call gets its own reader and handler, so no state carries over between chunkings.
    RecordingHandler handler;
    VeskGaduPacketReader reader(&handler);
    int pos = 0;
    for (int size : cuts) {
        reader.feed(stream.mid(pos, size));
        pos += size;
    }
    // Feeds the rest after the last cut. With no cuts this is the whole stream; when the cuts
    // overrun the stream it is empty.
    reader.feed(stream.mid(pos));
    return handler.log;
}

} // namespace

// Each slot is one QtTest case; stream runs once per row added by stream_data.
class TestGaduReader : public QObject
{
    Q_OBJECT

private slots:
    void stream_data();
    void stream();
    void truncatedPackets();
    void oversizedFrame();
    void largestFrame();
    void userlistBounded();
    void nestedEventLoop();
    void handlerDeletesReader();
    void handlerCleared();
};

void TestGaduReader::stream_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("log");
    for (const Row &row : vesk_constRange(rows()))
        QTest::newRow(row.name) << row.frames.join() << row.log;
    // This row expects all row logs concatenated, so a row must read the same whatever an earlier
    // row left in the reader.
    QByteArray all;
    QStringList allLog;
    for (const Row &row : vesk_constRange(rows())) {
        all += row.frames.join();
        allLog += row.log;
    }
    QTest::newRow("every row in one stream") << all << allLog;
}

void TestGaduReader::stream()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, log);
    // Each stream is fed whole, then one byte per feed, then in five seeded random splits.
    QCOMPARE(feedInPieces(bytes, {}), log);
    QCOMPARE(feedInPieces(bytes, QVector<int>(bytes.size(), 1).toList()), log);
    for (quint32 seed = 1; seed <= 5; ++seed) {
        QRandomGenerator random(seed);
        QList<int> cuts;
        for (int used = 0; used < bytes.size();) {
            // bounded(1, 40) returns 1 to 39; the fixed seeds make a failing split reproducible.
            cuts << random.bounded(1, 40);
            used += cuts.last();
        }
        QCOMPARE(feedInPieces(bytes, cuts), log);
    }
}

void TestGaduReader::truncatedPackets()
{
    // Every packet cut at every length: nothing is read outside its payload (the sanitizers
    // watch), and the frame after it is still read.
    int checked = 0;
    for (const Row &row : vesk_constRange(rows())) {
        for (const QByteArray &whole : row.frames) {
            // The type comes from the row entry's first header only; if the entry holds several
            // frames, the later ones become part of the payload.
            const quint32 type = qFromLittleEndian<quint32>(whole.constData());
            const QByteArray payload = whole.mid(8);
            for (int length = 0; length < payload.size(); ++length) {
                RecordingHandler handler;
                VeskGaduPacketReader reader(&handler);
                // The header is rebuilt to match the shortened length, so the reader sees a
                // complete but short packet. The login marker after it must still come out last.
                reader.feed(frame(type, payload.left(length)) + frame(0x35, ""));
                QVERIFY(!handler.log.isEmpty());
                QCOMPARE(handler.log.last(), QString("login ok"));
                ++checked;
            }
        }
    }
    // Keeps the check meaningful if rows() shrinks.
    QVERIFY(checked > 1000);
}

void TestGaduReader::oversizedFrame()
{
    RecordingHandler handler;
    VeskGaduPacketReader reader(&handler);
    QSignalSpy errors(&reader, &VeskGaduPacketReader::protocolError);
    // Only 3 of the declared bytes follow, so the error must come from the header alone. The
    // welcome before it is still delivered.
    reader.feed(frame(0x01, le32(7)) + le32(0x2c) + le32(VeskGaduPacketReader::maxFrameLength + 1) + "abc");
    QCOMPARE(errors.count(), 1);
    QVERIFY(reader.hasFailed());
    // After the failure, valid frames produce nothing, and a second oversized header raises no
    // second error.
    reader.feed(frame(0x35, "") + frame(0x09, ""));
    reader.feed(le32(0x2c) + le32(0xffffffff));
    QCOMPARE(errors.count(), 1);
    QCOMPARE(handler.log, QStringList {"welcome 7"});
}

void TestGaduReader::largestFrame()
{
    RecordingHandler handler;
    VeskGaduPacketReader reader(&handler);
    QSignalSpy errors(&reader, &VeskGaduPacketReader::protocolError);
    // A payload of exactly maxFrameLength must be accepted. It is fed in 4096-byte pieces, so it
    // is assembled across many feeds.
    const QByteArray payload(int(VeskGaduPacketReader::maxFrameLength), 'u');
    const QByteArray bytes = frame(0x44, payload) + frame(0x35, "");
    for (int pos = 0; pos < bytes.size(); pos += 4096)
        reader.feed(bytes.mid(pos, 4096));
    QCOMPARE(errors.count(), 0);
    QCOMPARE(handler.log.size(), 2);
    // "user data " is 10 characters, so the line length shows the payload arrived whole.
    QCOMPARE(handler.log.first().size(), 10 + payload.size());
    QCOMPARE(handler.log.last(), QString("login ok"));
}

void TestGaduReader::userlistBounded()
{
    RecordingHandler handler;
    VeskGaduPacketReader reader(&handler);
    // Sixteen parts and eight bytes fit in 16 MiB; the next part would pass it and drops
    // what was collected, itself included. Collecting starts afresh after it.
    const QByteArray part = frame(0x30, '\x04' + QByteArray(1024 * 1024 - 1, 'u'));
    for (int i = 0; i < 16; ++i)
        reader.feed(part);
    reader.feed(frame(0x30,
                      "\x04"
                      "abcdefgh"));
    // This part passes the limit; nothing is logged for it.
    reader.feed(part);
    QVERIFY(handler.log.isEmpty());
    reader.feed(part);
    reader.feed(frame(0x30,
                      "\x06"
                      "end"));
    QCOMPARE(handler.log.size(), 1);
    // The 9 characters of "userlist " plus one part and "end": only the part fed after the
    // overflow and the closing part remain.
    QCOMPARE(handler.log.first().size(), 9 + 1024 * 1024 - 1 + 3);
    QVERIFY(handler.log.first().endsWith("uend"));
}

void TestGaduReader::nestedEventLoop()
{
    RecordingHandler handler;
    VeskGaduPacketReader reader(&handler);
    bool nested = false;
    // Runs only for the first welcome, so the nested feeds do not recurse.
    handler.onCall = [&](const QString &line) {
        if (line != "welcome 1")
            return;
        // A modal box: its event loop delivers more bytes before the handler returns.
        QEventLoop loop;
        QTimer::singleShot(0, &loop, [&] {
            // Welcome 2 is split inside its 8-byte header across the two nested feeds.
            reader.feed(frame(0x35, "") + frame(0x01, le32(2)).left(5));
            reader.feed(frame(0x01, le32(2)).mid(5));
            nested = true;
            // Nothing new is delivered inside the nested loop. The outer dispatch is still in its
            // welcome callback, so the buffered login-failed frame and the nested bytes wait for
            // it to return, then come out in arrival order.
            QCOMPARE(handler.log.size(), 1);
            loop.quit();
        });
        loop.exec();
    };
    reader.feed(frame(0x01, le32(1)) + frame(0x09, ""));
    QVERIFY(nested);
    QCOMPARE(handler.log, (QStringList {"welcome 1", "login failed", "login ok", "welcome 2"}));
    // The reader keeps working normally once the nested loop has ended.
    reader.feed(frame(0x0b, ""));
    QCOMPARE(handler.log.last(), QString("disconnecting"));
}

void TestGaduReader::handlerDeletesReader()
{
    const QByteArray picture = QByteArray::fromHex("02 0d00 0000 80 0901 34120000 efbeadde");
    // Each stream has more to deliver after its first callback: a second status entry, the message
    // text after the picture ref, or the login marker.
    const QList<QPair<QByteArray, QString>> cases {
        {frame(0x37, statusEntry(1, 2, 0, "") + statusEntry(2, 2, 0, "")) + frame(0x35, ""), "status 1/3 1 []"},
        {frame(0x2e, message(5, 1, "text", "text", picture)) + frame(0x35, ""), "image ref 5/3 4660 deadbeef"},
        {frame(0x2e, message(5, 1, "", "", QByteArray("\x05", 1) + le32(1) + le32(1) + QByteArray("n\0a", 3)))
             + frame(0x35, ""),
         "image data 5/3 [n] 61"},
        {frame(0x01, le32(1)) + frame(0x35, ""), "welcome 1"},
    };
    for (const auto &item : cases) {
        RecordingHandler handler;
        auto *reader = new VeskGaduPacketReader(&handler);
        // Deletes the reader on the first callback; the one-line expected log shows nothing
        // further is delivered after that.
        handler.onCall = [&](const QString &) {
            delete reader;
            reader = nullptr;
        };
        reader->feed(item.first);
        // A null pointer proves the hook ran during feed.
        QVERIFY(!reader);
        QCOMPARE(handler.log, QStringList {item.second});
    }
}

void TestGaduReader::handlerCleared()
{
    RecordingHandler handler;
    VeskGaduPacketReader reader(&handler);
    // The handler is cleared in the first callback. The expected log shows that neither the second
    // status entry nor the login marker reaches the old handler.
    handler.onCall = [&](const QString &) { reader.setHandler(nullptr); };
    reader.feed(frame(0x37, statusEntry(1, 2, 0, "") + statusEntry(2, 2, 0, "")) + frame(0x35, ""));
    QCOMPARE(handler.log, QStringList {"status 1/3 1 []"});
}

VESK_TEST_MAIN(TestGaduReader)
#include "tst_gadureader.moc"
