/*
 * Builds the QRegExp patterns that split message text into tokens, and turns text into HTML with
 * them. emoticonPattern joins the link and marker alternatives, the set's literal texts and the
 * special characters. For all-ASCII sets it records the texts in a mutex-guarded table keyed by
 * pattern text. parse first asks mayMatch, which uses that table or the plain pattern's fixed
 * characters to escape the whole text at once when no alternative can match. Otherwise parse walks
 * the matches left to right, escaping the gaps and dispatching each token by its length and form.
 */
#include "veskmessagetext.h"

#include "veskchattext.h"

#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <QUrl>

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
    // The order here is the order of preference where alternatives match at one place: robot
    // links, then web addresses, mail addresses, picture markers.
    return robotLinkPattern() + QLatin1Char('|') + webPattern() + QLatin1Char('|') + mailPattern() + QLatin1Char('|')
        + imagePattern();
}

QString literal(const QString &text)
{
    // Each literal becomes its own group after escaping; for example ":-)" gives "(:-\))".
    return QLatin1Char('(') + QRegExp::escape(text) + QLatin1Char(')');
}

QString specialAlternatives(const char *order)
{
    QString out;
    // For example "&<" gives "|(&)|(<)", each character a one-character alternative.
    for (const char *c = order; *c; ++c)
        out += QLatin1Char('|') + literal(QString(QLatin1Char(*c)));
    return out;
}

// The emoticon texts of each pattern made by emoticonPattern, by the pattern's text, so that
// parse can tell text that none of its alternatives can match.
struct KnownPatterns
{
    // Guards texts; both emoticonPattern and mayMatch take it around every access.
    QMutex mutex;
    QHash<QString, QStringList> texts;
};

KnownPatterns &knownPatterns()
{
    // Constructed on first use.
    static KnownPatterns known;
    return known;
}

} // namespace

QRegExp emoticonPattern(const QStringList &texts)
{
    QStringList unique;
    QSet<QString> seen;
    for (const QString &text : texts) {
        // Texts shorter than two characters are left out: parse treats any one-character match as
        // a special character, so a one-character emoticon would never become a picture.
        if (text.size() >= 2 && !seen.contains(text)) {
            seen.insert(text);
            unique.append(text);
        }
    }
    // The sort is stable and puts the longest texts first, so ":-))" is tried before its prefix
    // ":-)"; texts of equal length keep their file order.
    std::stable_sort(unique.begin(), unique.end(),
                     [](const QString &a, const QString &b) { return a.size() > b.size(); });
    QString pattern = linkAlternatives();
    for (const QString &text : unique)
        pattern += QLatin1Char('|') + literal(text);
    // The special characters come last, so an emoticon text that contains one, such as "<3", is
    // still matched whole.
    pattern += specialAlternatives("&<>\n\t\r'\\");
    // Only texts of ASCII letters are sought without the pattern: case-insensitive
    // comparison of other letters is left to the pattern itself.
    bool ascii = true;
    // One non-ASCII character anywhere clears the flag for the whole set.
    for (const QString &text : qAsConst(unique)) {
        for (const QChar c : text)
            ascii = ascii && c.unicode() < 0x80;
    }
    KnownPatterns &known = knownPatterns();
    const QMutexLocker lock(&known.mutex);
    // Sets with equal pattern text share one entry. A non-ASCII set has its entry removed, so
    // mayMatch treats its pattern as unknown and always searches.
    if (ascii)
        known.texts.insert(pattern, unique);
    else
        known.texts.remove(pattern);
    return QRegExp(pattern, Qt::CaseInsensitive, QRegExp::RegExp2);
}

const QRegExp &plainPattern()
{
    // Built once on the first call. Callers of parse must pass this very object, since mayMatch
    // recognises it by its address.
    static const QRegExp pattern(linkAlternatives() + specialAlternatives("<>&\n\t\r'\\"), Qt::CaseInsensitive,
                                 QRegExp::RegExp2);
    return pattern;
}

namespace {

QString special(QChar c)
{
    // '\r' is dropped and a tab becomes eight non-breaking spaces. Anything else, including the
    // backslash the patterns also match, passes through unchanged.
    switch (c.unicode()) {
    case '&':
        return QStringLiteral("&amp;");
    case '>':
        return QStringLiteral("&gt;");
    case '<':
        return QStringLiteral("&lt;");
    case '\t':
        return QStringLiteral("&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;");
    case '\n':
        return QStringLiteral("<br />");
    case '\r':
        return QString();
    case '\'':
        return QStringLiteral("&#39;");
    default:
        return QString(c);
    }
}

QString robotLink(const QString &address)
{
    // The label depends on the URL's host: "skip" and "save" get their own labels, and any other
    // host gets "Remove". The label is translated and then escaped.
    const QString host = QUrl(address).host();
    const char *label = host == QLatin1String("skip") ? "Skip" : host == QLatin1String("save") ? "Save" : "Remove";
    return QStringLiteral("<br /><a href=\"") + vesk_chatEscape(address) + QStringLiteral("\">")
        + vesk_chatEscape(QCoreApplication::translate("translation", label, "boorgard plugin"))
        + QStringLiteral("</a><br />");
}

QString link(const QString &token, bool mail)
{
    QString address = token;
    QString display = token;
    if (mail && !address.startsWith(QLatin1String("mailto:")))
        address.prepend(QStringLiteral("mailto:"));
    else if (!mail && address.startsWith(QLatin1String("www.")))
        address.prepend(QStringLiteral("http://"));
    // 7 is the length of "mailto:".
    if (mail && display.startsWith(QLatin1String("mailto:")))
        display.remove(0, 7);
    // Schemes the view would not open (ftps, sftp) stay text.
    if (!vesk_chatLinkAllowed(QUrl(address)))
        return vesk_chatEscape(token);
    return QStringLiteral("<a style=\"word-wrap: break-word\" href=\"") + vesk_chatEscape(address)
        + QStringLiteral("\">") + vesk_chatEscape(display) + QStringLiteral("</a>");
}

QString emoticon(const QString &token, const QHash<QString, QString> &files, const QString &dir)
{
    // Tokens reaching here are texts of the set matched without regard to case, so lowering them
    // finds their key in the lower-cased table.
    const QString address = vesk_chatFileAddress(dir + files.value(token.toLower()));
    const QString text = vesk_chatEscape(token);
    return QStringLiteral("<img alt=\"") + vesk_chatEscape(QCoreApplication::translate("translation", "image", "nc"))
        + QStringLiteral("\" class=\"emoticon\" src=\"") + vesk_chatEscape(address) + QStringLiteral("\" alt=\"") + text
        + QStringLiteral("\" title=\"") + text + QStringLiteral("\"/>");
}

QString image(const QString &token, const ImageResolver &images)
{
    // The marker's path lies between "image>" and "<image", six characters each. For example,
    // "image>/a.png<image" (18 characters) gives mid(6, 6) = "/a.png". With no resolver, or an
    // empty address, the marker stays text.
    const QString address = images ? images(token.mid(6, token.size() - 12)) : QString();
    if (address.isEmpty())
        return vesk_chatEscape(token);
    return QStringLiteral("<img style=\"max-width:100%;\" src=\"") + vesk_chatEscape(address) + QStringLiteral("\" />");
}

} // namespace

namespace {

// Whether the pattern, the plain one or one of emoticonPattern's, may match somewhere in the
// text: every alternative needs a special character, "://" or "www." (links), "@" (mail
// addresses) or an emoticon text. Most messages hold none, and the search of the pattern
// at every place costs far more than these look-ups. Unknown patterns may always match.
bool mayMatch(const QString &text, const QRegExp &pattern)
{
    QStringList emoticons;
    // The plain pattern itself, recognised by its address, skips the table, since none of its
    // alternatives needs an emoticon text.
    if (&pattern != &plainPattern()) {
        KnownPatterns &known = knownPatterns();
        const QMutexLocker lock(&known.mutex);
        const auto found = known.texts.constFind(pattern.pattern());
        // A pattern with the same text but other options could match differently, so only the
        // exact options emoticonPattern uses rely on the table.
        if (found == known.texts.constEnd() || pattern.caseSensitivity() != Qt::CaseInsensitive
            || pattern.patternSyntax() != QRegExp::RegExp2)
            return true;
        emoticons = found.value();
    }
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&':
        case '<':
        case '>':
        case '\n':
        case '\t':
        case '\r':
        case '\'':
        case '\\':
        case '@':
            return true;
        default:
            break;
        }
    }
    if (text.contains(QLatin1String("://")) || text.contains(QLatin1String("www."), Qt::CaseInsensitive))
        return true;
    for (const QString &emoticon : qAsConst(emoticons)) {
        // Compared without regard to case like the pattern; the table holds only ASCII texts,
        // where both comparisons agree.
        if (text.contains(emoticon, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

} // namespace

QString parse(const QString &text, const QRegExp &pattern, const QHash<QString, QString> &emoticonFiles,
              const QString &emoticonsDir, const ImageResolver &images)
{
    // Compiled once; used only to tell apart the tokens the main pattern has already found.
    static const QRegExp web(webPattern(), Qt::CaseInsensitive, QRegExp::RegExp2);
    static const QRegExp mail(mailPattern(), Qt::CaseInsensitive, QRegExp::RegExp2);
    // Quick path: text that no alternative can match only needs escaping.
    if (!mayMatch(text, pattern))
        return vesk_chatEscape(text);
    QString out;
    // Leaves a quarter more room for the entities and tags the output gains.
    out.reserve(text.size() + text.size() / 4);
    int from = 0;
    while (from < text.size()) {
        // Finds the leftmost match at or after from.
        const int at = pattern.indexIn(text, from);
        if (at < 0)
            break;
        const int length = pattern.matchedLength();
        if (length <= 0) {
            // No alternative matches empty text; stay safe should a pattern ever do so.
            out += vesk_chatEscape(text.mid(from, at + 1 - from));
            from = at + 1;
            continue;
        }
        // The gap before the token is plain text and is escaped.
        out += vesk_chatEscape(text.mid(from, at - from));
        const QString token = text.mid(at, length);
        // Only the special characters match as a single character, because emoticon texts have two
        // or more.
        if (length == 1)
            out += special(token.at(0));
        else if (web.exactMatch(token))
            out += link(token, false);
        else if (mail.exactMatch(token))
            out += link(token, true);
        else if (token.startsWith(QLatin1String("image>"), Qt::CaseInsensitive))
            out += image(token, images);
        else if (token.startsWith(QLatin1String("boorgard://"), Qt::CaseInsensitive))
            out += robotLink(token);
        else
            out += emoticon(token, emoticonFiles, emoticonsDir);
        from = at + length;
    }
    // The tail after the last match is escaped too.
    out += vesk_chatEscape(text.mid(from));
    return out;
}

} // namespace VeskMessageText
