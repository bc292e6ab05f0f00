/*
 * Turns outside text into chat-page HTML and addresses: entity escaping, one-pass token filling, a
 * scheme allow-list for clicked links, and path-to-URL conversion for pictures and theme folders.
 * The avatar helper falls back to the current theme's icon, then goes through the same
 * file-address conversion.
 */
#include "veskchattext.h"

#include "vesksettingsmanager.h"

#include <QRegularExpression>
#include <QUrl>

QString vesk_chatEscape(const QString &text)
{
    QString out;
    // Reserves an eighth more room for entities; longer output simply grows the string.
    out.reserve(text.size() + text.size() / 8);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '"':
            out += QLatin1String("&quot;");
            break;
        case '\'':
            out += QLatin1String("&#39;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString vesk_fillPlaceholders(const QString &text, const QHash<QString, QString> &values)
{
    static const QRegularExpression token(QStringLiteral("\\$\\$[A-Za-z_]+\\$\\$"));
    QString out;
    out.reserve(text.size());
    int last = 0;
    QRegularExpressionMatchIterator it = token.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const auto value = values.constFind(m.captured(0));
        // An unknown token leaves `last` where it was, so its text is copied with the next span
        // and stays literal.
        if (value == values.constEnd())
            continue;
        // For "a $$X$$ b" with X mapped to "1": copies "a ", then "1", sets last to 7, and the
        // tail adds " b", giving "a 1 b".
        out += text.midRef(last, m.capturedStart() - last);
        out += *value;
        last = m.capturedEnd();
    }
    out += text.midRef(last);
    return out;
}

bool vesk_chatLinkAllowed(const QUrl &url)
{
    if (!url.isValid())
        return false;
    // The scheme is compared lowercased, so "HTTP" passes as well.
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("ftp")
        || scheme == QLatin1String("mailto") || scheme == QLatin1String("boorgard");
}

QString vesk_chatAvatarAddress(const QString &path)
{
    if (path.isEmpty())
        return vesk_chatFileAddress(VeskSettingsManager::getInstance()->getCurrentThemeDir()
                                    + QStringLiteral("icons/avatar.png"));
    return vesk_chatFileAddress(path);
}

QString vesk_chatFileAddress(const QString &path)
{
    const QString &address = path;
    // ":/img/a.png" becomes "qrc:/img/a.png".
    if (address.startsWith(QLatin1Char(':')))
        return QStringLiteral("qrc") + address;
    if (address.startsWith(QLatin1String("file:///")) || address.startsWith(QLatin1String("qrc:")))
        return address;
    if (address.startsWith(QLatin1Char('/')))
        return QUrl::fromLocalFile(address).toString(QUrl::FullyEncoded);
    return QStringLiteral("file:///") + address;
}

QString vesk_chatThemeAddress(const QString &dir)
{
    if (dir.startsWith(QLatin1Char(':')))
        return QStringLiteral("qrc") + dir;
    QString address = QUrl::fromLocalFile(dir).toString(QUrl::FullyEncoded);
    // Puts back a trailing slash from `dir` that the conversion dropped, so the address still ends
    // in "/".
    if (dir.endsWith(QLatin1Char('/')) && !address.endsWith(QLatin1Char('/')))
        address += QLatin1Char('/');
    return address;
}
