#include "veskmessagestamp.h"

QDateTime messageStampTime(const QString &stamp)
{
    // Date and time apart: read as local time, the hour a clock change skips would be no
    // time at all.
    if (stamp.size() != 14)
        return QDateTime();
    const QDate date = QDate::fromString(stamp.left(8), QStringLiteral("ddMMyyyy"));
    const QTime time = QTime::fromString(stamp.mid(8), QStringLiteral("HHmmss"));
    if (!date.isValid() || !time.isValid())
        return QDateTime();
    return QDateTime(date, time, Qt::UTC);
}
