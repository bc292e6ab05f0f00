#pragma once

#include "vesk_gui_roster_filter_export.h"

#include "veskrosterfiltersstack.h"

// The built-in stack "default": shows every item. Its file, when there is one, gives it
// its sorter chain.
class VESK_GUI_ROSTER_FILTER_EXPORT VeskDefaultFilter : public VeskRosterFiltersStack
{
public:
    VeskDefaultFilter();

    QString id() const override;
    QString name() const override;
    QString display() const override;
    bool filter(const VeskBuddy &entry) const override;
};
