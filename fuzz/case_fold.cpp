// casefold(), the SQL function that folds stored message texts for history search, on
// hostile bytes: as a blob (any bytes, broken UTF-8 included) and as text. Folding what
// is folded changes nothing.
#include "veskdbconnection.h"
#include "veskdbresult.h"

#include <QByteArray>
#include <QString>
#include <QVariantList>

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
    return 0;
}
