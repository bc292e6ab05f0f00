#include "veskformat.h"

QString formatSize(quint64 size)
{
    static const char *const units[] = {"B", "KB", "MB", "GB"};
    int unit = 0;
    while (unit < 3 && size > 1024) {
        size /= 1024;
        ++unit;
    }
    return QStringLiteral("%1%2").arg(size).arg(QLatin1String(units[unit]));
}

QString formatTime(long seconds)
{
    const long hours = seconds / 3600;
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
    if (text.at(count - 1).isHighSurrogate() && text.at(count).isLowSurrogate())
        --count;
    return text.left(count);
}

QString singleLineText(const QString &text)
{
    QString result;
    result.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const uint code = text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()
            ? QChar::surrogateToUcs4(text.at(i), text.at(i + 1))
            : text.at(i).unicode();
        const int units = code > 0xffff ? 2 : 1;
        const QChar::Category category = QChar::category(code);
        if (category == QChar::Other_Control || category == QChar::Separator_Line
            || category == QChar::Separator_Paragraph)
            result += QChar(QChar::ReplacementCharacter);
        else if (category != QChar::Other_Format)
            result += text.mid(i, units);
        i += units - 1;
    }
    return result;
}
