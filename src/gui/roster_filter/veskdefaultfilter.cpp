/*
 * The "default" stack lets every roster item through and shows no display text. It starts as
 * Undetermined, so its stored form can still give its type.
 */
#include "veskdefaultfilter.h"

#include <QCoreApplication>

VeskDefaultFilter::VeskDefaultFilter()
    : VeskRosterFiltersStack(QStringLiteral("default"), Undetermined)
{ }

QString VeskDefaultFilter::id() const
{
    return QStringLiteral("default");
}

QString VeskDefaultFilter::name() const
{
    return QCoreApplication::translate("translation", "show all", "filter name");
}

QString VeskDefaultFilter::display() const
{
    return QString();
}

bool VeskDefaultFilter::filter(const VeskBuddy &) const
{
    return true;
}
