/*
 * Pure text helpers for the account panel and the call window. Panel URLs are built only from an
 * https base with a host, with every query value percent-encoded. Answers are parsed from trimmed
 * bodies: a credit in hundredths, or one of four account states. Balances and call durations are
 * formatted, and keypad widget names are mapped to keys.
 */
#include "parlavoxpaneltext.h"

#include <QByteArray>

namespace {

// The base without query, fragment or trailing slashes, so that a path can follow.
QByteArray rootOf(const QUrl &base)
{
    QByteArray root = base.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment).toEncoded();
    while (root.endsWith('/'))
        root.chop(1);
    return root;
}

QByteArray encoded(const QString &value)
{
    return QUrl::toPercentEncoding(value);
}

} // namespace

QUrl parlavoxPanelUrl(const QUrl &base, int kind, const QString &user, const QString &password, const QString &email)
{
    // Anything but an https URL with a host gives an invalid QUrl, which the requester reports as
    // an unusable address.
    if (!base.isValid() || base.scheme() != QLatin1String("https") || base.host().isEmpty())
        return QUrl();
    QByteArray path;
    switch (kind) {
    case ParlavoxCredit:
        // A user "a&b" becomes "a%26b", so it stays a single value.
        path = "/show_credit.php?user_name=" + encoded(user) + "&pass=" + encoded(password);
        break;
    case ParlavoxIsActive:
        path = "/api/is_active.php?user_name=" + encoded(user) + "&pass=" + encoded(password);
        break;
    case ParlavoxAccept:
        path = "/api/accept.php?verbose=1&user_name=" + encoded(user) + "&pass=" + encoded(password)
            + "&email=" + encoded(email);
        break;
    default:
        return QUrl();
    }
    // StrictMode makes a malformed result invalid instead of being repaired.
    return QUrl::fromEncoded(rootOf(base) + path, QUrl::StrictMode);
}

QUrl parlavoxPanelStartPage(const QUrl &base)
{
    if (!base.isValid() || base.scheme() != QLatin1String("https") || base.host().isEmpty())
        return QUrl();
    return QUrl::fromEncoded(rootOf(base) + '/');
}

int parlavoxCredit(const QString &body)
{
    bool ok = false;
    // " 1205\n" gives 1205; "12.05" or an empty body fails toInt and gives -1.
    const int value = body.trimmed().toInt(&ok, 10);
    return ok ? value : -1;
}

QString parlavoxFundsText(int hundredths)
{
    if (hundredths < 0)
        return QString();
    // 1205 gives "12.05 zl" and 7 gives "0.07 zl"; the padding keeps two digits after the point.
    return QStringLiteral("%1.%2 zl").arg(hundredths / 100).arg(hundredths % 100, 2, 10, QLatin1Char('0'));
}

ParlavoxAccountAnswer parlavoxAccountAnswer(const QString &body)
{
    const QString answer = body.trimmed();
    if (answer == QLatin1String("-1"))
        return ParlavoxAccountAnswer::NotActivated;
    if (answer == QLatin1String("1"))
        return ParlavoxAccountAnswer::Active;
    if (answer == QLatin1String("0"))
        return ParlavoxAccountAnswer::Blocked;
    if (answer == QLatin1String("ERR"))
        return ParlavoxAccountAnswer::NoSuchAccount;
    return ParlavoxAccountAnswer::Unavailable;
}

QString parlavoxDurationText(int seconds, const QString &codec)
{
    seconds = qMax(0, seconds);
    // 3725 seconds gives "01:02:05"; hours are not wrapped, so 100 hours gives "100:00:00".
    return QStringLiteral("%1:%2:%3 (%4)")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds % 3600 / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'))
        .arg(codec);
}

QChar parlavoxKeypadKey(const QString &widget, bool inCall)
{
    // "button" alone (six characters) is rejected; "button5" gives '5', and "buttonhash" gives '+'
    // outside a call.
    if (!widget.startsWith(QLatin1String("button")) || widget.size() <= 6)
        return QChar();
    if (widget.endsWith(QLatin1String("hash")))
        return inCall ? QLatin1Char('#') : QLatin1Char('+');
    if (widget.endsWith(QLatin1String("star")))
        return QLatin1Char('*');
    return widget.at(widget.size() - 1);
}
