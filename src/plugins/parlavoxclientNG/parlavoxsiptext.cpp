#include "parlavoxsiptext.h"

#include <QRegularExpression>

QString parlavoxCallerNumber(const QString &remote)
{
    const int scheme = remote.indexOf(QLatin1String("sip:"));
    if (scheme < 0)
        return QString();
    const int start = scheme + 4;
    // An "@" inside a display name before the address is not the end of the user part.
    const int at = remote.indexOf(QLatin1Char('@'), start);
    return at < 0 ? remote.mid(start) : remote.mid(start, at - start);
}

QString parlavoxReasonHtml(const QString &phrase)
{
    return phrase.toHtmlEscaped();
}

bool parlavoxIsDialable(const QString &number)
{
    static const QRegularExpression dialable(QStringLiteral("\\A[0-9A-Za-z+*#._-]{1,64}\\z"));
    return dialable.match(number).hasMatch();
}

QByteArray parlavoxCutUtf8(const QString &text, int maxBytes)
{
    QByteArray bytes = text.toUtf8();
    if (bytes.size() <= maxBytes)
        return bytes;
    int end = qMax(0, maxBytes);
    // Back off continuation bytes (10xxxxxx) so the cut lands before a character's first byte.
    while (end > 0 && (static_cast<unsigned char>(bytes.at(end)) & 0xC0) == 0x80)
        --end;
    bytes.truncate(end);
    return bytes;
}

double parlavoxLevel(int value)
{
    return qBound(0, value, 100) / 100.0;
}
