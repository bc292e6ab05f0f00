/*
 * Picks a save name from a Content-Disposition header. parameters splits everything after the
 * first ';' into name/value pairs, extendedValue decodes RFC 5987 values, and cleaned reduces a
 * candidate to a bare file name. fromContentDisposition prefers the first usable filename* over
 * the first usable filename.
 */
#include "veskattachmentname.h"
#include "veskconstrange.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

namespace {

// The header's parameters as (lower-case name, value) pairs; quoted values unquoted.
QList<QPair<QByteArray, QByteArray>> parameters(const QByteArray &header)
{
    QList<QPair<QByteArray, QByteArray>> found;
    // The disposition type before the first ';' is never read; a header without ';' yields no
    // parameters.
    int at = header.indexOf(';');
    while (at >= 0 && at < header.size()) {
        ++at;
        while (at < header.size() && (header.at(at) == ' ' || header.at(at) == '\t'))
            ++at;
        const int equals = header.indexOf('=', at);
        const int nextSemicolon = header.indexOf(';', at);
        // A segment with no '=' before the next ';' (e.g. "; inline ; filename=a") is skipped.
        // When no ';' follows, at becomes -1 and the loop ends.
        if (equals < 0 || (nextSemicolon >= 0 && nextSemicolon < equals)) {
            at = nextSemicolon;
            continue;
        }
        const QByteArray name = header.mid(at, equals - at).trimmed().toLower();
        at = equals + 1;
        while (at < header.size() && (header.at(at) == ' ' || header.at(at) == '\t'))
            ++at;
        QByteArray value;
        // A backslash takes the next byte literally, so "a\"b" yields a"b. An unterminated quote
        // takes the rest of the header, and anything between the closing quote and the next ';' is
        // ignored.
        if (at < header.size() && header.at(at) == '"') {
            ++at;
            while (at < header.size() && header.at(at) != '"') {
                if (header.at(at) == '\\' && at + 1 < header.size())
                    ++at;
                value += header.at(at);
                ++at;
            }
            at = header.indexOf(';', at);
        } else {
            const int end = header.indexOf(';', at);
            value = header.mid(at, end < 0 ? -1 : end - at).trimmed();
            at = end;
        }
        found.append({name, value});
    }
    return found;
}

// "UTF-8'language'percent-encoded"; empty for any other character set.
QString extendedValue(const QByteArray &value)
{
    const int first = value.indexOf('\'');
    const int second = first < 0 ? -1 : value.indexOf('\'', first + 1);
    // The charset must be utf-8 in any case, and the language part is ignored. For example
    // "UTF-8''na%C3%AFve.txt" gives "naïve.txt", while "iso-8859-1'en'x" gives empty, so the plain
    // filename is used.
    if (second < 0 || value.left(first).toLower() != "utf-8")
        return QString();
    return QString::fromUtf8(QByteArray::fromPercentEncoding(value.mid(second + 1)));
}

QString cleaned(QString name)
{
    // Keeps what follows whichever separator comes last: "..\\dir/x.txt" gives "x.txt". With
    // neither separator both indexes are -1, so the whole name stays.
    const int slash = qMax(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    name = name.mid(slash + 1);
    QString kept;
    kept.reserve(name.size());
    for (const QChar c : qAsConst(name)) {
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            continue;
        kept += c;
    }
    kept = kept.trimmed();
    // Trimming between dots means ". .hidden" becomes "hidden" and ".." becomes empty.
    while (kept.startsWith(QLatin1Char('.')))
        kept = kept.mid(1).trimmed();
    return kept;
}

} // namespace

namespace VeskAttachmentName {

QString fromContentDisposition(const QByteArray &header)
{
    QString extended;
    QString plain;
    for (const auto &parameter : vesk_constRange(parameters(header))) {
        // A filename* that cleans to empty leaves extended empty, so a later filename* is still
        // tried.
        if (parameter.first == "filename*" && extended.isEmpty())
            extended = cleaned(extendedValue(parameter.second));
        else if (parameter.first == "filename" && plain.isEmpty())
            plain = cleaned(QString::fromUtf8(parameter.second));
    }
    if (!extended.isEmpty())
        return extended;
    if (!plain.isEmpty())
        return plain;
    return QStringLiteral("attachment");
}

} // namespace VeskAttachmentName
