/*
 * Finds the confirmation marker in a page's markup, then the login element and after it the
 * password element, each delimiter searched from where the one before ended. The status rises from
 * NoAnswer through Incomplete and Invalid to Confirmed as each stage passes, so an early return
 * tells how far the page got. Only then are login and password checked for length and against the
 * protocol's id mask.
 */
#include "veskregistrationanswer.h"

#include <QRegExp>

VeskRegistrationAnswer VeskRegistrationAnswer::read(const QString &html, const QString &idMask)
{
    static const QLatin1String marker("<confirmation type=\"ok\">");
    static const QLatin1String loginOpener("<login n=\"");
    static const QLatin1String loginCloser("\"></login>");
    static const QLatin1String passwordOpener("<password n=\"");
    static const QLatin1String passwordCloser("\"></password>");

    VeskRegistrationAnswer answer;
    const int at = html.indexOf(marker);
    if (at < 0)
        return answer;

    // Each delimiter is looked for after the one before it, so slices never run backwards.
    answer.status = Incomplete;
    const int loginOpen = html.indexOf(loginOpener, at + marker.size());
    if (loginOpen < 0)
        return answer;
    const int loginStart = loginOpen + loginOpener.size();
    const int loginEnd = html.indexOf(loginCloser, loginStart);
    if (loginEnd < 0)
        return answer;
    const int passwordOpen = html.indexOf(passwordOpener, loginEnd + loginCloser.size());
    if (passwordOpen < 0)
        return answer;
    const int passwordStart = passwordOpen + passwordOpener.size();
    const int passwordEnd = html.indexOf(passwordCloser, passwordStart);
    if (passwordEnd < 0)
        return answer;

    answer.status = Invalid;
    // With '<login n="ab"></login>', loginStart points at 'a' and loginEnd at the quote after 'b',
    // so the slice is "ab".
    const QString login = html.mid(loginStart, loginEnd - loginStart);
    const QString password = html.mid(passwordStart, passwordEnd - passwordStart);
    if (login.isEmpty() || login.size() > maxLength || password.isEmpty() || password.size() > maxLength)
        return answer;
    // A mask that does not compile rejects every login.
    QRegExp mask(idMask, Qt::CaseSensitive, QRegExp::RegExp);
    if (!mask.isValid() || !mask.exactMatch(login))
        return answer;

    answer.status = Confirmed;
    answer.login = login;
    answer.password = password;
    return answer;
}
