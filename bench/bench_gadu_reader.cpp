// 10 MB of mixed Gadu-Gadu frames through the packet reader, fed in socket-sized and tiny
// pieces, beside the same frames fed as one contiguous buffer in the same run. The figures
// are ratios of times; for 1-byte pieces, twice the input against the input shows whether
// the reader stays linear.
#include "benchtiming.h"
#include "veskgadupacket.h"
#include "veskgadupacketreader.h"
#include "veskgadutext.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QtEndian>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
// mixedStream keeps adding whole rounds of frames until it reaches this size, so the stream can
// run past it by up to one round.
const int streamSize = benchSize<int>(10 * 1000 * 1000, 100000);
const int runs = benchSize<int>(5, 1);

// Writes the value as four little-endian bytes; for example, 1000 becomes e8 03 00 00.
QByteArray le32(quint32 value)
{
    QByteArray out(4, '\0');
    qToLittleEndian(value, out.data());
    return out;
}

QByteArray statusEntry(quint32 uin, quint32 word, const QByteArray &description)
{
    // Each entry has 28 fixed bytes before its description: uin, status word, 12 zero bytes, a
    // zero word, and the description's length.
    return le32(uin) + le32(word) + QByteArray(12, '\0') + le32(0) + le32(quint32(description.size())) + description;
}

QByteArray message(quint32 sender, const QString &text)
{
    const QByteArray html = veskGaduEscapeHtml(text).toUtf8();
    const QByteArray plain = veskGaduToWindows1250(text);
    // The offsets count from the start of the message body. The six header words take 24 bytes,
    // then the HTML and its terminating zero. For "hi", plainOffset is 24 + 2 + 1 = 27 and
    // attributeOffset is 27 + 2 + 1 = 30, which is the body's full length, so no attribute bytes
    // follow.
    const int plainOffset = 24 + html.size() + 1;
    const int attributeOffset = plainOffset + plain.size() + 1;
    return le32(sender) + le32(1) + le32(1700000000) + le32(8) + le32(quint32(plainOffset))
        + le32(quint32(attributeOffset)) + html + '\0' + plain + '\0';
}

// What a server sends after login and during a chat: status notices, messages, typing, acks.
QByteArray mixedStream(int size)
{
    // The texts cover short ASCII, Polish letters for the Windows-1250 conversion, markup for the
    // escaping, and one 400-character body.
    const QString texts[] = {QStringLiteral("hi"), QString::fromUtf8("Zażółć gęślą jaźń, jak się masz?"),
                             QStringLiteral("<b>not bold</b> & fine"), QString(400, QLatin1Char('x'))};
    QByteArray stream;
    // One round is a status frame of 20 entries, eight message frames and three small frames. The
    // last of these has an empty body.
    for (quint32 i = 0; stream.size() < size; ++i) {
        QByteArray notify;
        for (quint32 k = 0; k < 20; ++k)
            notify += statusEntry(1000 + k, k % 2 ? 0x4004 : 0x0003, k % 3 ? QByteArray() : "At work until five");
        stream += veskGaduFrame(0x37, notify);
        for (quint32 k = 0; k < 8; ++k)
            stream += veskGaduFrame(0x2e, message(2000 + k, texts[(i + k) % 4]));
        stream += veskGaduFrame(0x59, QByteArray::fromHex("0500") + le32(3000 + i));
        stream += veskGaduFrame(0x05, le32(2) + le32(4000) + le32(i));
        stream += veskGaduFrame(0x35, QByteArray());
    }
    return stream;
}

// Every callback adds to one total. A reader that splits or merges frames differently depending on
// how its input is fed shows up as a different count.
class CountingHandler : public VeskGaduProtocolHandler
{
public:
    void welcomeReceived(quint32) override { ++calls; }
    void loginSucceeded() override { ++calls; }
    void loginFailed() override { ++calls; }
    void apiReplyReceived(const VeskXmlNode &) override { ++calls; }
    void contactStatusReceived(const VeskGaduUin &, const VeskGaduStatus &) override { ++calls; }
    void messageReceived(const VeskGaduUin &, const QString &, quint32, quint32) override { ++calls; }
    void conferenceMessageReceived(const VeskGaduUin &, const QList<VeskGaduUin> &, const QString &, quint32) override
    {
        ++calls;
    }
    void userlistReplyReceived(const QByteArray &) override { ++calls; }
    void imageReferenceReceived(const VeskGaduUin &, quint32, quint32) override { ++calls; }
    void imageRequestReceived(const VeskGaduUin &, quint32, quint32) override { ++calls; }
    void imageDataReceived(const VeskGaduUin &, const QString &, const QByteArray &) override { ++calls; }
    void messageAckReceived(const VeskGaduUin &, quint32, quint32) override { ++calls; }
    void dccIdReceived(quint64, quint32) override { ++calls; }
    void dccOfferReceived(quint64, const VeskGaduUin &, const QString &, quint64) override { ++calls; }
    void dccAcceptReceived(quint64, const VeskGaduUin &, quint32) override { ++calls; }
    void dccRejectReceived(quint64, const VeskGaduUin &) override { ++calls; }
    void dccAbortedReceived(quint64) override { ++calls; }
    void dccPeerAddressReceived(quint64, const VeskGaduUin &, const QString &, int) override { ++calls; }
    void dccRelayRequested(quint64, const VeskGaduUin &) override { ++calls; }
    void xmlActionReceived(const QByteArray &) override { ++calls; }
    void typingReceived(const VeskGaduUin &, int) override { ++calls; }
    void rawPacketReceived(quint32, const QByteArray &) override { ++calls; }
    void multilogonInfoReceived(const QList<VeskGaduSessionInfo> &) override { ++calls; }
    void disconnectingReceived() override { ++calls; }
    void userDataReceived(const QByteArray &) override { ++calls; }

    qint64 calls = 0;
};

// Median time in ms of feeding the stream in pieces of the given size (0: all at once).
double feedTime(const QByteArray &stream, int piece, qint64 *calls)
{
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        // A fresh handler and reader for each run means no partly buffered frame or count carries
        // over from the previous run.
        CountingHandler handler;
        VeskGaduPacketReader reader(&handler);
        QElapsedTimer timer;
        timer.start();
        // Piece 0 hands the whole buffer over in one call. This is the baseline the other sizes
        // are compared against.
        if (piece == 0) {
            reader.feed(stream);
        } else {
            const char *data = stream.constData();
            for (int pos = 0; pos < stream.size(); pos += piece)
                reader.feed(data + pos, std::min(piece, stream.size() - pos));
        }
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
        *calls = handler.calls;
    }
    std::sort(times.begin(), times.end());
    // This is the middle of the sorted times: index 2 of 5 runs, or index 0 of a single run.
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QByteArray stream = mixedStream(streamSize);
    const QByteArray twice = stream + stream;
    qint64 baseCalls = 0;
    qint64 calls = 0;
    const double whole = feedTime(stream, 0, &baseCalls);
    std::printf("%d bytes, %lld calls; one buffer: %.1f ms\n", int(stream.size()), (long long)baseCalls, whole);
    std::printf("%-24s %10s %8s %8s\n", "pieces", "ms", "ratio", "goal");
    // 64 KiB is roughly what one socket read delivers. 1 KiB forces many frames to straddle piece
    // boundaries.
    const int pieces[] = {64 * 1024, 1024};
    for (int piece : pieces) {
        const double t = feedTime(stream, piece, &calls);
        std::printf("%-24d %10.1f %8.2f %8s%s\n", piece, t, t / whole, "<= 1.5",
                    calls == baseCalls ? "" : "  CALLS DIFFER");
    }
    // Only the piece sizes in the loop above are checked against baseCalls; the one-byte feeds are
    // not.
    const double one = feedTime(stream, 1, &calls);
    const double oneTwice = feedTime(twice, 1, &calls);
    std::printf("%-24s %10.1f %8.2f %8s\n", "1 (input)", one, one / whole, "");
    // This ratio compares two one-byte feeds with each other, not with the single buffer. A reader
    // that stays linear gives about 2.
    std::printf("%-24s %10.1f %8.2f %8s\n", "1 (twice the input)", oneTwice, oneTwice / one, "2 +-20%");
    return 0;
}
