// The softphone's account panel answers on hostile bytes: the first byte chooses the
// request kind whose answer the rest is.
#include "parlavoxpaneltext.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data) + 1, int(size - 1));
    if (bytes.size() > parlavoxPanelMaxBody)
        return 0;
    const QString body = QString::fromUtf8(bytes);
    switch (data[0] % 3) {
    case ParlavoxCredit: {
        const int credit = parlavoxCredit(body);
        // A balance is shown exactly when the answer was one.
        if (parlavoxFundsText(credit).isEmpty() != (credit < 0))
            abort();
        break;
    }
    case ParlavoxIsActive:
        parlavoxAccountAnswer(body);
        break;
    default:
        // The acceptance answer is compared as it is; its parts reach a request only
        // encoded.
        if (parlavoxPanelUrl(QUrl(QStringLiteral("https://panel.example")), ParlavoxAccept, body, body, body)
                .query(QUrl::FullyEncoded)
                .count(QLatin1Char('&'))
            != 3)
            abort();
        break;
    }
    return 0;
}
