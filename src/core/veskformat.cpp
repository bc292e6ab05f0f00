/*
 * Small text formatters: byte sizes, durations, packed version numbers, the fixed client version,
 * a marker-delimited section, a surrogate-safe prefix, a one-line cleaner for outside names, and a
 * hex digit reader.
 */
#include "veskformat.h"

QString formatSize(quint64 size)
{
    static const char *const units[] = {"B", "KB", "MB", "GB"};
    int unit = 0;
    // Integer division truncates: 1536 gives "1KB" and 1024 stays "1024B". The loop stops at GB,
    // so larger sizes show as many GB.
    while (unit < 3 && size > 1024) {
        size /= 1024;
        ++unit;
    }
    return QStringLiteral("%1%2").arg(size).arg(QLatin1String(units[unit]));
}

QString formatTime(long seconds)
{
    const long hours = seconds / 3600;
    // Example: 3723 gives 1 hour, 2 minutes and 3 seconds, so "1h2m3s"; 60 gives "1m0s", because
    // seconds are written even when zero.
    const long minutes = (seconds / 60) % 60;
    const long rest = seconds % 60;
    QString result;
    if (hours > 0)
        result += QStringLiteral("%1h").arg(hours);
    if (minutes > 0)
        result += QStringLiteral("%1m").arg(minutes);
    if (rest >= 0)
        result += QStringLiteral("%1s").arg(rest);
    return result;
}

QString versionToString(int version)
{
    const auto packed = static_cast<quint32>(version);
    return QStringLiteral("%1.%2.%3")
        .arg((packed >> 16) & 0xff)
        .arg((packed >> 8) & 0xff)
        .arg(packed & 0xff);
}

QString versionString()
{
    return QStringLiteral("%1.%2.%3.%4").arg(7).arg(0).arg(1).arg(72);
}

QString cutSection(const QString &text, const QString &marker)
{
    // A missing marker makes indexOf return -1 and lastIndexOf return -1, so the check returns a
    // null string. With one marker, end lies before start, and mid with a negative length takes
    // the rest of the text.
    const int start = text.indexOf(marker) + marker.size();
    const int end = text.lastIndexOf(marker);
    if (start <= 0 || end <= 0)
        return QString();
    QString section = text.mid(start, end - start);
    section.remove(QLatin1Char('\n'));
    section.remove(QLatin1Char('\r'));
    return section.trimmed();
}

QString leftWhole(const QString &text, int count)
{
    if (count <= 0)
        return QString();
    if (count >= text.size())
        return text;
    // Example: with "a" followed by an emoji pair and a count of 2, the cut would end on the high
    // surrogate, so the count drops to 1 and only "a" is returned.
    if (text.at(count - 1).isHighSurrogate() && text.at(count).isLowSurrogate())
        --count;
    return text.left(count);
}

QString singleLineText(const QString &text)
{
    // Most names hold nothing to change: they are returned as they are, and the copy is
    // made only from the first unit that changes.
    QString result;
    bool changed = false;
    const QChar *units = text.constData();
    const int size = text.size();
    for (int i = 0; i < size; ++i) {
        // Printable ASCII is kept as it is, without asking for its category.
        if (units[i].unicode() >= 0x20 && units[i].unicode() < 0x7f) {
            if (changed)
                result += units[i];
            continue;
        }
        // A valid pair is judged as one code point and skipped as two units. An unpaired surrogate
        // is judged alone, falls in none of the categories below and is kept.
        const uint code = units[i].isHighSurrogate() && i + 1 < size && units[i + 1].isLowSurrogate()
            ? QChar::surrogateToUcs4(units[i], units[i + 1])
            : units[i].unicode();
        const int length = code > 0xffff ? 2 : 1;
        const QChar::Category category = QChar::category(code);
        const bool replaced = category == QChar::Other_Control || category == QChar::Separator_Line
            || category == QChar::Separator_Paragraph;
        const bool dropped = category == QChar::Other_Format;
        if ((replaced || dropped) && !changed) {
            result.reserve(size);
            // Every unit before i passed unchanged, so they are copied in one block.
            result.append(units, i);
            changed = true;
        }
        if (changed) {
            if (replaced)
                result += QChar(QChar::ReplacementCharacter);
            else if (!dropped)
                result.append(units + i, length);
        }
        i += length - 1;
    }
    if (changed)
        return result;
    // Never null, as the copy was not.
    return text.isNull() ? QString(QLatin1String("")) : text;
}

int hexDigitValue(uint c)
{
    if (c >= '0' && c <= '9')
        return int(c - '0');
    if (c >= 'a' && c <= 'f')
        return int(c - 'a') + 10;
    if (c >= 'A' && c <= 'F')
        return int(c - 'A') + 10;
    return -1;
}
