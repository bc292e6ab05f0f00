// casefold() and foldedlike(), the SQL functions that compare stored message texts for
// history search, on hostile bytes. casefold() as a blob (any bytes, broken UTF-8
// included) and as text: folding what is folded changes nothing. foldedlike(pattern,
// text), which reads the unfolded texts as LIKE reads the folded ones, must answer as
// casefold(text) LIKE casefold(pattern) does: the first byte tells how many bytes after it
// are the pattern, the rest is the text.
#include "veskdbconnection.h"
#include "veskdbresult.h"

#include <QByteArray>
#include <QString>
#include <QVariantList>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static VeskDatabase::VeskDBConnection connection(QStringLiteral(":memory:"), false);
    if (!connection.open())
        std::abort();
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    for (const QVariant &value : {QVariant(bytes), QVariant(QString::fromUtf8(bytes))}) {
        std::unique_ptr<VeskDatabase::VeskDBResult> result(connection.query(
            QStringLiteral("SELECT casefold(?1) = casefold(casefold(?1)), casefold(?1) LIKE casefold(?1)"), {value}));
        if (!result || result->value(0, 0) != QLatin1String("1"))
            std::abort();
    }
    if (bytes.isEmpty())
        return 0;
    const int patternSize = std::min(int(quint8(bytes.at(0))), bytes.size() - 1);
    const QByteArray pattern = bytes.mid(1, patternSize);
    const QByteArray text = bytes.mid(1 + patternSize);
    for (const QByteArray &form : {pattern, QByteArray('%' + pattern + '%')}) {
        std::unique_ptr<VeskDatabase::VeskDBResult> result(connection.query(
            QStringLiteral("SELECT foldedlike(?1, ?2) IS (casefold(?2) LIKE casefold(?1))"), {form, text}));
        if (!result || result->value(0, 0) != QLatin1String("1"))
            std::abort();
    }
    return 0;
}
