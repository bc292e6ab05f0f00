/*
 * Turns written Polish numbers into their nine-digit national form and sorts them into networks by
 * leading digits. Every network test goes through prefix, and prefix goes through nationalNumber,
 * so an unrecognised number fails all three tests.
 */
#include "vesksmsnumbers.h"

#include <algorithm>
#include <initializer_list>

namespace {
const int nationalLength = 9;

bool oneOf(int value, std::initializer_list<int> values)
{
    return std::find(values.begin(), values.end(), value) != values.end();
}

// The leading digits of the national number as a number; -1 when there is none.
int prefix(const QString &number, int digits)
{
    const QString national = VeskSMSNumbers::nationalNumber(number);
    // Returns -1 for an unrecognised number; since -1 % 2 is -1 in C++, the odd tests fail too and
    // no range matches.
    return national.isEmpty() ? -1 : national.leftRef(digits).toInt();
}
} // namespace

QString VeskSMSNumbers::nationalNumber(const QString &number)
{
    bool written = false;
    // The length decides which prefix must lead: "+48600123456" has 12 characters, needs "+48" and
    // leaves "600123456".
    switch (number.size()) {
    case nationalLength:
        written = true;
        break;
    case nationalLength + 1:
        written = number.startsWith(QLatin1String("0"));
        break;
    case nationalLength + 2:
        written = number.startsWith(QLatin1String("48"));
        break;
    case nationalLength + 3:
        written = number.startsWith(QLatin1String("+48"));
        break;
    case nationalLength + 4:
        written = number.startsWith(QLatin1String("0048"));
        break;
    default:
        break;
    }
    if (!written)
        return QString();
    const QString national = number.right(nationalLength);
    const bool digits = std::all_of(national.begin(), national.end(),
                                    [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
    return digits ? national : QString();
}

QString VeskSMSNumbers::recipient(const QString &number)
{
    // Nothing is checked here; any text yields its last nine characters.
    return number.right(nationalLength);
}

bool VeskSMSNumbers::isPlus(const QString &number)
{
    const int p3 = prefix(number, 3);
    const int p4 = prefix(number, 4);
    // Example: national "601…" gives 601, which is odd and in range, so the result is true; "600…"
    // is even and fails this test.
    return (p3 % 2 == 1 && p3 >= 600 && p3 <= 699)
        || oneOf(p3, {721, 722, 723, 724, 725, 726, 781, 782, 783, 785, 885, 887}) || (p4 >= 7274 && p4 <= 7279);
}

bool VeskSMSNumbers::isOrange(const QString &number)
{
    const int p3 = prefix(number, 3);
    return (p3 >= 500 && p3 <= 599) || oneOf(p3, {780, 786, 789, 794, 795, 796, 797, 798, 799});
}

bool VeskSMSNumbers::isEra(const QString &number)
{
    const int p3 = prefix(number, 3);
    // Even prefixes in both ranges count; 889 is odd, so it is listed separately.
    return (p3 % 2 == 0 && ((p3 >= 600 && p3 <= 699) || (p3 >= 880 && p3 <= 889))) || oneOf(p3, {784, 787, 788, 889});
}
