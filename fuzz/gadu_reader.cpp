// The Gadu-Gadu packet reader on hostile bytes. The first byte chooses the piece size the
// rest is fed in (0: all at once), so that framing across reads is exercised too.
#include "veskgadupacketreader.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

namespace {

class NullHandler : public VeskGaduProtocolHandler
{
public:
    void welcomeReceived(quint32) override { }
    void loginSucceeded() override { }
    void loginFailed() override { }
    void apiReplyReceived(const VeskXmlNode &) override { }
    void contactStatusReceived(const VeskGaduUin &, const VeskGaduStatus &) override { }
    void messageReceived(const VeskGaduUin &, const QString &, quint32, quint32) override { }
    void conferenceMessageReceived(const VeskGaduUin &, const QList<VeskGaduUin> &, const QString &, quint32) override
    { }
    void userlistReplyReceived(const QByteArray &) override { }
    void imageReferenceReceived(const VeskGaduUin &, quint32, quint32) override { }
    void imageRequestReceived(const VeskGaduUin &, quint32, quint32) override { }
    void imageDataReceived(const VeskGaduUin &, const QString &, const QByteArray &) override { }
    void messageAckReceived(const VeskGaduUin &, quint32, quint32) override { }
    void dccIdReceived(quint64, quint32) override { }
    void dccOfferReceived(quint64, const VeskGaduUin &, const QString &, quint64) override { }
    void dccAcceptReceived(quint64, const VeskGaduUin &, quint32) override { }
    void dccRejectReceived(quint64, const VeskGaduUin &) override { }
    void dccAbortedReceived(quint64) override { }
    void dccPeerAddressReceived(quint64, const VeskGaduUin &, const QString &, int) override { }
    void dccRelayRequested(quint64, const VeskGaduUin &) override { }
    void xmlActionReceived(const QByteArray &) override { }
    void typingReceived(const VeskGaduUin &, int) override { }
    void rawPacketReceived(quint32, const QByteArray &) override { }
    void multilogonInfoReceived(const QList<VeskGaduSessionInfo> &) override { }
    void disconnectingReceived() override { }
    void userDataReceived(const QByteArray &) override { }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const int piece = data[0];
    const char *bytes = reinterpret_cast<const char *>(data + 1);
    const int length = int(size - 1);
    NullHandler handler;
    VeskGaduPacketReader reader(&handler);
    if (piece == 0) {
        reader.feed(bytes, length);
        return 0;
    }
    for (int pos = 0; pos < length; pos += piece)
        reader.feed(bytes + pos, qMin(piece, length - pos));
    return 0;
}
