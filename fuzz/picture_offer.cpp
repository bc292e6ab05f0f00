// Picture offers, answers and notices as the picture plug-in reads them: fuzzed attribute
// values must never give an accepted offer whose cache name could leave "images/".
#include "veskpicturerules.h"
#include "veskxmlnode.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    // Attribute values separated by NUL: crc, ext, size, idt, from, rt, pid, st.
    const QList<QByteArray> parts = bytes.split('\0');
    const auto part = [&](int index) { return index < parts.size() ? QString::fromUtf8(parts.at(index)) : QString(); };
    VeskXmlNode node(QStringLiteral("message"));
    const char *const names[] = {"crc", "ext", "size", "idt", "from", "rt", "pid", "st"};
    for (int i = 0; i < 8; ++i)
        node.setAttribute(QString::fromLatin1(names[i]), part(i));

    using namespace VeskPictureRules;
    Offer offer;
    QString why;
    if (readOffer(node, &offer, &why)) {
        const QString name = cacheFileName(offer.crc, offer.ext);
        if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.startsWith(QLatin1Char('.'))
            || offer.size < 0 || offer.idt.size() > MaxValueLength || !isDigest(offer.crc)
            || checkedExtension(offer.ext) != offer.ext)
            __builtin_trap();
    } else if (why.isEmpty()) {
        __builtin_trap();
    }
    const QString from = part(4);
    if (bareId(from).contains(QLatin1Char('/')) || resourceOf(from).contains(QLatin1Char('/')))
        __builtin_trap();
    isShortValue(part(5));
    qint64 read = -1;
    if (readSize(part(2), &read) && read < 0)
        __builtin_trap();
    return 0;
}
