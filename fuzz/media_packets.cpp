// A call's media packets from the peer, as they leave the transmission: a sequence of
// [16-bit little-endian length][packet], each packet from its kind on, fed in turn into a
// voice engine with the real codecs. (The video engine joins when it exists.)
#include "veskfuzz.h"

#include "veskaudio.h"
#include "veskfakeaudiobackend.h"
#include "veskvoipengine.h"
#include "veskvvstreamtransmitter.h"

#include <QtEndian>

namespace {

class NullTransmitter : public VeskVVStreamTransmitter
{
public:
    void send(QByteArray &, int) override { }
    int headerSize() override { return 8; }
    void close() override { }
    void finished(int) override { }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    vesk_fuzzInit();
    // A fresh fake per input: it keeps everything played, which would pile up.
    VeskAudio::setBackend(new VeskFakeAudioBackend);

    NullTransmitter transmitter;
    VeskVoipEngine voice(&transmitter);
    size_t pos = 0;
    while (pos + 2 <= size) {
        const size_t length = qFromLittleEndian<quint16>(data + pos);
        pos += 2;
        const QByteArray packet =
            QByteArray(reinterpret_cast<const char *>(data + pos), int(std::min(length, size - pos)));
        pos += size_t(packet.size());
        if (packet.size() < 4)
            continue;
        voice.receive(qFromLittleEndian<qint32>(packet.constData()), packet);
    }
    return 0;
}
