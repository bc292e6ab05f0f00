#include "veskmessagetext.h"

#include <QSet>

#include <algorithm>

namespace VeskMessageText {

const QString &robotLinkPattern()
{
    static const QString pattern = QStringLiteral("((boorgard://)(([\\w\\-\\.&=\\?\\!;:#\\(\\)/@~%\\$,\\]\\[\\+])+))");
    return pattern;
}

const QString &webPattern()
{
    static const QString pattern = QStringLiteral("(\\b((((http://)|(https://)|(ftp://)|(ftps://)|(sftp://"
                                                  ")|(www\\.))([\\w\\-\\^\\.&=\\?\\!;:#\\(\\)/@~%\\$,\\]\\["
                                                  "\\+])+)))");
    return pattern;
}

const QString &mailPattern()
{
    static const QString pattern = QStringLiteral("(\\b((((mailto:){,1})([\\w\\-\\.~])+@([\\w\\-\\.~])+)))");
    return pattern;
}

const QString &imagePattern()
{
    static const QString pattern = QStringLiteral("image>([^>]*)<image");
    return pattern;
}

namespace {

QString linkAlternatives()
{
    return robotLinkPattern() + QLatin1Char('|') + webPattern() + QLatin1Char('|') + mailPattern() + QLatin1Char('|')
        + imagePattern();
}

QString literal(const QString &text)
{
    return QLatin1Char('(') + QRegExp::escape(text) + QLatin1Char(')');
}

QString specialAlternatives(const char *order)
{
    QString out;
    for (const char *c = order; *c; ++c)
        out += QLatin1Char('|') + literal(QString(QLatin1Char(*c)));
    return out;
}

} // namespace

QRegExp emoticonPattern(const QStringList &texts)
{
    QStringList unique;
    QSet<QString> seen;
    for (const QString &text : texts) {
        if (text.size() >= 2 && !seen.contains(text)) {
            seen.insert(text);
            unique.append(text);
        }
    }
    std::stable_sort(unique.begin(), unique.end(),
                     [](const QString &a, const QString &b) { return a.size() > b.size(); });
    QString pattern = linkAlternatives();
    for (const QString &text : unique)
        pattern += QLatin1Char('|') + literal(text);
    pattern += specialAlternatives("&<>\n\t\r'\\");
    return QRegExp(pattern, Qt::CaseInsensitive, QRegExp::RegExp2);
}

const QRegExp &plainPattern()
{
    static const QRegExp pattern(linkAlternatives() + specialAlternatives("<>&\n\t\r'\\"), Qt::CaseInsensitive,
                                 QRegExp::RegExp2);
    return pattern;
}

} // namespace VeskMessageText
