// The update server's answer, as the updater reads it: whole, and in pieces parsed again
// after each arrival. The first byte chooses the piece size (0: whole).
#include "veskfuzz.h"

#include "veskupdateanswer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    vesk_fuzzInit();
    if (size == 0)
        return 0;
    const int piece = data[0];
    const QByteArray answer = vesk_fuzzBytes(data + 1, size - 1);
    QVector<UpdateInfo> whole;
    VeskUpdateAnswer::parse(answer, &whole);
    VeskUpdateAnswer::cutRequest(answer);

    VeskUpdateAnswerReader reader;
    VeskUpdateAnswer::Status last = VeskUpdateAnswer::Incomplete;
    for (int at = 0; at < answer.size() && last == VeskUpdateAnswer::Incomplete; at += piece ? piece : answer.size())
        last = reader.append(answer.mid(at, piece ? piece : answer.size()));
    return 0;
}
