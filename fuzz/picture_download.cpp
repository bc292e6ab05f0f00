// The picture connection's replies: acknowledgements of uploads and finished downloads,
// on fuzzed byte streams.
#include "veskdigest.h"
#include "veskpicturerules.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    using namespace VeskPictureRules;

    // acknowledgementState must call the input Accepted exactly when it equals acknowledgement();
    // a match either way round traps.
    const Acknowledgement state = acknowledgementState(bytes);
    if ((state == Acknowledgement::Accepted) != (bytes == acknowledgement()))
        __builtin_trap();
    // TooLong is only allowed for inputs longer than MaxAcknowledgement.
    if (state == Acknowledgement::TooLong && bytes.size() <= MaxAcknowledgement)
        __builtin_trap();

    // The first two bytes choose the offered size; the rest is the stream.
    if (bytes.size() < 2)
        return 0;
    // Big-endian: the bytes 0x01 0x02 give an offered size of 258, so offered ranges over 0 to
    // 65535.
    const qint64 offered = (quint8(bytes.at(0)) << 8) | quint8(bytes.at(1));
    const QByteArray stream = bytes.mid(2);
    for (const bool matching : {true, false}) {
        // The matching pass hashes the stream's last offered bytes. The other pass, or a stream
        // shorter than offered, uses a fixed digest instead.
        const QString crc = matching && stream.size() >= offered ? getArrayMd5(stream.right(int(offered)))
                                                                 : QStringLiteral("0123456789abcdef0123456789abcdef");
        QByteArray picture;
        QString why;
        const bool good = pictureFromDownload(stream, offered, crc, &picture, &why);
        // A success must give exactly offered bytes, from a stream of downloadLength(offered)
        // bytes, whose digest is crc.
        if (good
            && (picture.size() != offered || stream.size() != downloadLength(offered) || getArrayMd5(picture) != crc))
            __builtin_trap();
        // A failure must leave the picture empty and give a reason.
        if (!good && (!picture.isEmpty() || why.isEmpty()))
            __builtin_trap();
    }
    return 0;
}
