/*
 * Decides when two search filters count as the same. operator== adds a recipient-list check to
 * equalApartFromRecipients, and onlyRecipientsDiffer asks equalApartFromRecipients alone. Lists
 * are compared in order, so the same words or types in another order make two filters differ.
 * Times are compared through timeText, which looks only at date and clock fields to the whole
 * second.
 */
#include "veskarchivebackendsearchcriteria.h"

namespace {
// Date and time as text in Qt's TextDate format: no milliseconds, no zone.
QString timeText(const QDateTime &time)
{
    // An invalid time gives empty text, so two unset times match each other and never match a set
    // one.
    if (!time.isValid())
        return QString();
    return time.date().toString(Qt::TextDate) + QLatin1Char(' ') + time.time().toString(Qt::TextDate);
}

bool sameTimeText(const QDateTime &a, const QDateTime &b)
{
    return timeText(a) == timeText(b);
}
} // namespace

bool VeskArchiveBackendSearchCriteria::operator==(const VeskArchiveBackendSearchCriteria &other) const
{
    return recipients == other.recipients && equalApartFromRecipients(other);
}

bool VeskArchiveBackendSearchCriteria::onlyRecipientsDiffer(const VeskArchiveBackendSearchCriteria &other)
{
    return equalApartFromRecipients(other);
}

bool VeskArchiveBackendSearchCriteria::equalApartFromRecipients(const VeskArchiveBackendSearchCriteria &other) const
{
    return protocolId == other.protocolId && ownerId == other.ownerId && recipientsMode == other.recipientsMode
        && words == other.words && wordsMode == other.wordsMode && types == other.types
        && sameTimeText(fromTime, other.fromTime) && sameTimeText(toTime, other.toTime);
}
