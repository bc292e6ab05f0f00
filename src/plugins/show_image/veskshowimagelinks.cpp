/*
 * Finds links in message text without letting greedy patterns scan long unbroken text. Scanner
 * splits the text into runs without white space and drops runs longer than MaxRunLength. It groups
 * consecutive short runs into segments, so a search never crosses a dropped run. find searches
 * each segment in turn and, when a match spans white space, searches just the run where it began.
 * findImageLink and videoIds build on the Scanner, while playerSnippet, pinnedUrl and hostHeader
 * turn their results into a player snippet or a request aimed at a checked address.
 */
#include "veskshowimagelinks.h"

#include <QUrl>

#include <algorithm>

namespace VeskShowImageLinks {

// Example: "ab cd" gives runs {0,2} and {3,5} and one segment {0,5}, while "ab <3000 letters> cd"
// gives the two short runs in two segments, {0,2} and the stretch of "cd".
Scanner::Scanner(const QString &text)
    : m_text(text)
{
    const int size = text.size();
    const QChar *chars = text.constData();
    int i = 0;
    int segmentStart = -1;
    int segmentEnd = -1;
    while (i < size) {
        while (i < size && chars[i].isSpace())
            ++i;
        if (i == size)
            break;
        const int start = i;
        while (i < size && !chars[i].isSpace())
            ++i;
        // A long run is not recorded as a run; it closes the open segment, and the next short run
        // opens a new one.
        if (i - start > MaxRunLength) {
            if (segmentStart >= 0)
                m_segments.append({segmentStart, segmentEnd});
            segmentStart = -1;
            continue;
        }
        m_runs.append({start, i});
        if (segmentStart < 0)
            segmentStart = start;
        // The segment ends where its last short run ends, so trailing white space stays outside
        // it.
        segmentEnd = i;
    }
    if (segmentStart >= 0)
        m_segments.append({segmentStart, segmentEnd});
    // One cache slot per segment, left null until segmentText fills it.
    m_segmentTexts.resize(m_segments.size());
}

const QString &Scanner::segmentText(int index) const
{
    const Stretch &segment = m_segments.at(index);
    // When one segment covers the whole text, the text itself serves and no copy is made.
    if (segment.start == 0 && segment.end == m_text.size())
        return m_text;
    QString &text = m_segmentTexts[index];
    // Segments are never empty, so a filled slot is never null and null reliably means not yet
    // filled.
    if (text.isNull())
        text = m_text.mid(segment.start, segment.end - segment.start);
    return text;
}

Match Scanner::findInRun(QRegExp &pattern, const Stretch &run, int from) const
{
    // Searching a copy of the run alone keeps the match inside it, since the pattern cannot reach
    // the white space around it.
    const QString text = m_text.mid(run.start, run.end - run.start);
    int offset = std::max(0, from - run.start);
    // The end position itself is tried as well; zero-length hits move on by one, so the loop ends.
    while (offset <= text.size()) {
        const int found = pattern.indexIn(text, offset);
        if (found < 0)
            return {};
        // The position is turned back into one in the whole text.
        if (pattern.matchedLength() > 0)
            return {run.start + found, pattern.cap(0)};
        offset = found + 1;
    }
    return {};
}

Match Scanner::find(QRegExp &pattern, int from) const
{
    // An invalid or empty pattern gives no match instead of matching everywhere.
    if (!pattern.isValid() || pattern.isEmpty())
        return {};
    for (int index = 0; index < m_segments.size(); ++index) {
        const Stretch &segment = m_segments.at(index);
        if (segment.end <= from)
            continue;
        const QString &text = segmentText(index);
        int position = std::max(from, segment.start);
        while (position < segment.end) {
            // Searching happens in the segment's own text, so positions shift by segment.start
            // each way.
            const int found = pattern.indexIn(text, position - segment.start);
            if (found < 0)
                break;
            const int start = segment.start + found;
            const int length = pattern.matchedLength();
            // Zero-length matches are stepped over one character at a time so the search keeps
            // advancing.
            if (length == 0) {
                position = start + 1;
                continue;
            }
            const QString raw = pattern.cap(0);
            if (std::none_of(raw.cbegin(), raw.cend(), [](QChar c) { return c.isSpace(); }))
                return {start, raw};
            // The match runs over white space: the run where it begins is searched alone.
            const auto run = std::lower_bound(m_runs.cbegin(), m_runs.cend(), start,
                                              [](const Stretch &r, int at) { return r.end <= at; });
            // The first run ending after start holds the match's start, or follows it when the
            // match starts on white space; a run beyond this segment ends the segment's search.
            if (run == m_runs.cend() || run->start >= segment.end)
                break;
            const Match inRun = findInRun(pattern, *run, start);
            if (inRun.found())
                return inRun;
            // After its run fails alone, the search resumes at the run's end, so each run is
            // retried at most once.
            position = run->end;
        }
    }
    return {};
}

const QString &defaultImagePattern()
{
    static const QString pattern =
        QString::fromLatin1("(\\b((((http://)|(www\\.))([\\w\\-\\^\\.&=\\?\\!;:#\\(\\)/@~%\\$,\\]\\[\\+])+)))"
                            "((\\.png)|(\\.jpg)|(\\.jpeg)|(\\.gif)|(\\.bmp))");
    return pattern;
}

const QString &videoLinkPattern()
{
    static const QString pattern =
        QString::fromLatin1("(\\b((((http://)|(https://)|(ftp://)|(ftps://)|(sftp://)|(www\\.))"
                            "([\\w\\-\\.&=\\?\\!;:#\\(\\)/@~%\\$,\\]\\[\\+])+)))");
    return pattern;
}

QRegExp compile(const QString &pattern)
{
    return QRegExp(pattern, Qt::CaseInsensitive, QRegExp::RegExp2);
}

Match findImageLink(const QString &text, const QString &patterns)
{
    const Scanner scanner(text);
    // The first pattern line with any match wins, even if a later line matches earlier in the
    // text.
    const QStringList lines = patterns.split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        if (line.isEmpty())
            continue;
        QRegExp pattern = compile(line);
        if (!pattern.isValid())
            continue;
        const Match match = scanner.find(pattern);
        if (match.found())
            return match;
    }
    return {};
}

QString decoded(const QString &raw)
{
    // Example: "a%20b" becomes "a b"; multi-byte escapes are read as UTF-8.
    return QUrl::fromPercentEncoding(raw.toUtf8());
}

bool isVideoId(const QString &id)
{
    if (id.isEmpty() || id.size() > MaxVideoIdLength)
        return false;
    return std::all_of(id.cbegin(), id.cend(), [](QChar c) {
        const ushort u = c.unicode();
        return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u == '-';
    });
}

QStringList videoIds(const QString &text, const QString &host)
{
    QStringList ids;
    // The host is a setting; it goes into an attribute of the snippet, so only host names do.
    const bool hostName = !host.isEmpty() && std::all_of(host.cbegin(), host.cend(), [](QChar c) {
        const ushort u = c.unicode();
        return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '.' || u == '-'
            || u == ':';
    });
    if (!hostName)
        return ids;
    // contains, not startsWith: the prefix may stand anywhere in the decoded link.
    const QString prefix = QStringLiteral("http://") + host + QStringLiteral("/watch?v=");
    const Scanner scanner(text);
    QRegExp pattern = compile(videoLinkPattern());
    int from = 0;
    for (;;) {
        const Match match = scanner.find(pattern, from);
        if (!match.found())
            break;
        // The next search starts after this match; the raw text is never empty, because find skips
        // zero-length matches.
        from = match.position + match.raw.size();
        QString link = decoded(match.raw);
        if (!link.contains(prefix))
            continue;
        link.remove(prefix);
        const int amp = link.indexOf(QLatin1Char('&'));
        if (amp >= 0)
            link.truncate(amp);
        if (isVideoId(link))
            ids << link;
    }
    return ids;
}

QString playerSnippet(const QString &host, const QString &id)
{
    // Host and identifier are escaped because the address lands twice in attributes, as the param
    // value and the embed source.
    const QString player = QStringLiteral("https://") + host.toHtmlEscaped() + QStringLiteral("/v/")
        + id.toHtmlEscaped() + QStringLiteral("?fs=1&enablejsapi=1&amp;hl=en_US");
    return QStringLiteral("<object width=\"100%\" height=\"100%\">"
                          "<param name=\"movie\" value=\"%1\"></param>"
                          "<param name=\"allowFullScreen\" value=\"true\"></param>"
                          "<param name=\"allowscriptaccess\" value=\"always\"></param>"
                          "<embed id=\"flashmovie\" src=\"%1\" type=\"application/x-shockwave-flash\" "
                          "allowscriptaccess=\"always\" allowfullscreen=\"true\" width=\"100%\" height=\"100%\">"
                          "</embed></object>")
        .arg(player);
}

QUrl pinnedUrl(const QUrl &url, const QString &address)
{
    QUrl pinned = url;
    pinned.setHost(address);
    return pinned;
}

QByteArray hostHeader(const QUrl &url)
{
    // A port appears only when the URL names one, as in "host:8080"; the default port of the
    // scheme is left out.
    QByteArray header = url.host(QUrl::FullyEncoded).toLatin1();
    if (url.port() != -1)
        header += ':' + QByteArray::number(url.port());
    return header;
}

} // namespace VeskShowImageLinks
