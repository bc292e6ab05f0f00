#pragma once

#include <QChar>
#include <QString>
#include <QUrl>

// Plain text rules of the softphone's account panel and call window, free of the network
// and the GUI so that they can be checked and fuzzed on their own.

enum ParlavoxRequestKind { ParlavoxCredit = 0, ParlavoxIsActive = 1, ParlavoxAccept = 2 };

// The panel's answer to "is the account active".
enum class ParlavoxAccountAnswer { NotActivated, Active, Blocked, NoSuchAccount, Unavailable };

// The largest answer body the panel is read up to; its answers are a few characters.
constexpr qint64 parlavoxPanelMaxBody = 64 * 1024;

// The request of one kind on the panel whose base is base (an https URL; anything else
// gives an invalid URL). Every query value is percent-encoded, so no value can add or
// change a parameter.
QUrl parlavoxPanelUrl(const QUrl &base, int kind, const QString &user, const QString &password,
                      const QString &email = QString());
// The panel's start page: the base followed by "/".
QUrl parlavoxPanelStartPage(const QUrl &base);

// A balance answer: a decimal integer in hundredths, or -1 when it is none.
int parlavoxCredit(const QString &body);
// A balance in hundredths as "12.05 zl"; empty for a negative value.
QString parlavoxFundsText(int hundredths);
ParlavoxAccountAnswer parlavoxAccountAnswer(const QString &body);

// "hh:mm:ss (codec)".
QString parlavoxDurationText(int seconds, const QString &codec);
// The key a keypad button's widget name stands for: "+" ("#" in a call) for a name ending
// in "hash", "*" for one ending in "star", else the name's last character. Null for a
// name that does not begin with "button".
QChar parlavoxKeypadKey(const QString &widget, bool inCall);
