// The P2P packet layer on hostile bytes, in both authorization states, with and without a
// decryptor. Byte 0 chooses the piece size (0: all at once); bit 0 of byte 1 the
// authorized state, bit 1 the decryptor.
#include "veskp2paes.h"
#include "veskp2pauthorization.h"
#include "veskp2psender.h"

#include <QByteArray>
#include <QtEndian>

#include <cstddef>
#include <cstdint>

namespace {

class NullSender : public VeskP2PSender
{
public:
    void sendPacket(QByteArray &) override { }
    void closeChannel() override { }
};

const unsigned char key[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
const unsigned char iv[11] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const int piece = data[0];
    const bool authorized = data[1] & 1;
    const bool ciphered = data[1] & 2;
    AesCtrCipher decryptor(key, 16, iv);
    NullSender sender;
    VeskP2PAuthorization auth(&sender, QStringLiteral("1234"), QStringLiteral("bob"), ciphered ? &decryptor : nullptr,
                              nullptr);
    if (authorized) {
        QByteArray answer(4, '\0');
        qToLittleEndian(qint32(1234), answer.data());
        auth.processPacket(VeskP2PAuthorization::Answer, answer);
        if (data[1] & 4)
            auth.takePendingPackets();
    }
    const QByteArray stream(reinterpret_cast<const char *>(data + 2), int(size - 2));
    if (piece == 0) {
        QByteArray all = stream;
        auth.processData(all);
        return 0;
    }
    for (int pos = 0; pos < stream.size(); pos += piece) {
        QByteArray chunk = stream.mid(pos, piece);
        auth.processData(chunk);
    }
    return 0;
}
