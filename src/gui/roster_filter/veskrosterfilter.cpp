/*
 * Defaults for a filter: a Single filter that has no settings and ignores any fields it is given.
 */
#include "veskrosterfilter.h"

VeskRosterFilter::VeskRosterFilter() = default;

VeskRosterFilter::~VeskRosterFilter() = default;

VeskRosterFilter::RosterFilterType VeskRosterFilter::getType() const
{
    return Single;
}

QList<VeskField> VeskRosterFilter::getConfiguration() const
{
    return {};
}

void VeskRosterFilter::setConfiguration(const QList<VeskField> &) { }
