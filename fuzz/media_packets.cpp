// A call's media packets from the peer, as they leave the transmission: a sequence of
// [16-bit little-endian length][packet], each packet from its kind on, fed in turn into a
// session engine of a video and voice call with the real Theora, GSM and Speex codecs.
#include "veskfuzz.h"

#include "veskaudio.h"
#include "veskfakeaudiobackend.h"
#include "veskvideovoipengine.h"

#include <QtEndian>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    vesk_fuzzInit();
    // A fresh fake per input: it keeps everything played, which would pile up.
    VeskAudio::setBackend(new VeskFakeAudioBackend);

    VeskVideoVoipEngine engine(nullptr, nullptr, VeskVideoVoipEngine::VideoMedia | VeskVideoVoipEngine::VoiceMedia);
    size_t pos = 0;
    while (pos + 2 <= size) {
        const size_t length = qFromLittleEndian<quint16>(data + pos);
        pos += 2;
        QByteArray packet = QByteArray(reinterpret_cast<const char *>(data + pos), int(std::min(length, size - pos)));
        pos += size_t(packet.size());
        engine.receiveData(packet);
    }
    return 0;
}
