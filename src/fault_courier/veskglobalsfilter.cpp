/*
 * Filters INI text one logical line at a time. Lines ending in an odd number of backslashes are
 * joined with the next one. Blank lines and lines that are neither sections nor key=value are
 * dropped. A section whose name is secret or holds "@ByteArray(" hides every entry up to the next
 * section. Each surviving entry is rewritten as a trimmed key=value with the home folder in the
 * value shown as "~". Every kept line ends in CRLF.
 */
#include "veskglobalsfilter.h"

#include <QList>

namespace {

bool isHomeEnd(const QByteArray &text, int at)
{
    // Home matches only as a whole path element: with home "/home/al", "/home/al/x" matches but
    // "/home/alex" does not.
    return at >= text.size() || text.at(at) == '/' || text.at(at) == '"' || text.at(at) == ',' || text.at(at) == ';'
        || text.at(at) == ' ' || text.at(at) == '\\';
}

QByteArray hideHome(const QByteArray &value, const QByteArray &home)
{
    // "/" as home would turn every path into "~".
    if (home.size() < 2)
        return value;
    QByteArray result;
    int from = 0;
    // Searching from at + 1 finds overlapping matches, and the check below skips those inside an
    // earlier replacement.
    for (int at = value.indexOf(home); at >= 0; at = value.indexOf(home, at + 1)) {
        if (at < from || !isHomeEnd(value, at + home.size()))
            continue;
        result += value.mid(from, at - from) + '~';
        from = at + home.size();
    }
    return result + value.mid(from);
}

// A line that ends in an odd number of backslashes goes on in the next one.
bool continues(const QByteArray &line)
{
    int backslashes = 0;
    for (int i = line.size() - 1; i >= 0 && line.at(i) == '\\'; --i)
        ++backslashes;
    // Example: "a\" ends in one backslash and continues; "a\\" ends in an escaped backslash and
    // does not.
    return backslashes % 2 == 1;
}

} // namespace

bool vesk_isSecretKey(const QByteArray &key)
{
    // Percent-decoded and lowercased first, so "My%20Password" and "TOKEN" match; matching is by
    // substring, so "sidebar" counts too.
    const QByteArray name = QByteArray::fromPercentEncoding(key).toLower();
    static const char *const words[] = {"password", "pass", "token", "secret", "sid", "cookie"};
    for (const char *word : words) {
        if (name.contains(word))
            return true;
    }
    return false;
}

QByteArray vesk_filterGlobals(const QByteArray &ini, const QByteArray &homeFolder)
{
    QByteArray home = homeFolder;
    // Trailing slashes are removed except for a lone "/", which hideHome then ignores.
    while (home.size() > 1 && home.endsWith('/'))
        home.chop(1);
    QByteArray result;
    bool secretSection = false;
    const QList<QByteArray> lines = ini.split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        QByteArray entry = lines.at(i);
        // A trailing CR is ignored when testing for continuation; the last line cannot continue.
        while (continues(entry.endsWith('\r') ? entry.left(entry.size() - 1) : entry) && i + 1 < lines.size())
            entry += '\n' + lines.at(++i);
        if (entry.endsWith('\r'))
            entry.chop(1);
        const QByteArray trimmed = entry.trimmed();
        if (trimmed.isEmpty())
            continue;
        // A header must fit on one line; a joined entry in brackets is treated as an entry.
        if (trimmed.startsWith('[') && trimmed.endsWith(']') && !trimmed.contains('\n')) {
            // The state lasts until the next header; a header that is dropped also hides the
            // entries under it.
            secretSection = vesk_isSecretKey(trimmed.mid(1, trimmed.size() - 2)) || trimmed.contains("@ByteArray(");
            if (!secretSection)
                result += trimmed + "\r\n";
            continue;
        }
        const int equals = entry.indexOf('=');
        // Lines without '=' or starting with one are dropped.
        if (equals <= 0)
            continue;
        // A key never spans lines; trimming must not make one that seems to.
        if (entry.left(equals).contains('\n'))
            continue;
        const QByteArray key = entry.left(equals).trimmed();
        const QByteArray value = entry.mid(equals + 1).trimmed();
        if (key.isEmpty() || secretSection || vesk_isSecretKey(key))
            continue;
        // The scrambled form of a password field, wherever the line holds it.
        if (entry.contains("@ByteArray("))
            continue;
        // Only the value's home folder is replaced; the key is kept as written.
        result += key + '=' + hideHome(value, home) + "\r\n";
    }
    return result;
}
