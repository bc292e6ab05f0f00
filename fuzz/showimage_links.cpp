// The inline-picture plug-in's link finding on message text and the user's patterns: the
// image patterns, the decoded link, the video watch links and their player snippets.
#include "veskconstrange.h"
#include "veskshowimagelinks.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    // Patterns up to the first NUL, the message after it; without one, only a message.
    const int split = bytes.indexOf('\0');
    const QString text = QString::fromUtf8(split < 0 ? bytes : bytes.mid(split + 1));
    // A pattern of the user's may backtrack for ever on its own text: keep those short.
    const QString patterns = split < 0 ? QString() : QString::fromUtf8(bytes.left(std::min(split, 64)));

    using namespace VeskShowImageLinks;
    const Match byDefault = findImageLink(text, defaultImagePattern());
    if (byDefault.found() && text.mid(byDefault.position, byDefault.raw.size()) != byDefault.raw)
        __builtin_trap();
    decoded(byDefault.raw);
    if (!patterns.isEmpty()) {
        const Match own = findImageLink(text.left(512), patterns);
        if (own.found() && own.raw.isEmpty())
            __builtin_trap();
    }
    const QString host = QStringLiteral("www.youtube.com");
    for (const QString &id : vesk_constRange(videoIds(text, host))) {
        if (!isVideoId(id))
            __builtin_trap();
        playerSnippet(host, id);
    }
    return 0;
}
