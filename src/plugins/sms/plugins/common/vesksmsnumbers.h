#pragma once

#include <QString>

// Polish mobile numbers and the networks their ranges belong to.
namespace VeskSMSNumbers {
// The nine-digit national number of a number written alone, with "0", "48", "+48" or
// "0048" in front; empty for any other form or when the nine are not all digits.
QString nationalNumber(const QString &number);
// The last nine characters of the number as written: what the gateways and the reports
// name as the recipient.
QString recipient(const QString &number);

bool isPlus(const QString &number);
bool isOrange(const QString &number);
bool isEra(const QString &number);
} // namespace VeskSMSNumbers
