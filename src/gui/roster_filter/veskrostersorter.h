#pragma once

#include "vesk_gui_roster_filter_export.h"

#include "veskbuddy.h"

#include <QtGlobal>

// One criterion of a sorter chain. lessThan answers negative, zero or positive; zero
// means the sorter cannot tell the two apart.
class VESK_GUI_ROSTER_FILTER_EXPORT VeskRosterSorter
{
public:
    VeskRosterSorter();
    virtual ~VeskRosterSorter();

    virtual int lessThan(const VeskBuddy &first, const VeskBuddy &second) const = 0;

    bool isAscending() const { return m_ascending; }
    void setAscending(bool ascending) { m_ascending = ascending; }

private:
    Q_DISABLE_COPY(VeskRosterSorter)
    bool m_ascending = true;
};

// The composed name, locale-aware and without regard to case.
class VESK_GUI_ROSTER_FILTER_EXPORT VeskRosterSorterByName : public VeskRosterSorter
{
public:
    int lessThan(const VeskBuddy &first, const VeskBuddy &second) const override;
};

// Online before offline, then the higher subscription priority.
class VESK_GUI_ROSTER_FILTER_EXPORT VeskRosterSorterByPresence : public VeskRosterSorter
{
public:
    int lessThan(const VeskBuddy &first, const VeskBuddy &second) const override;
};

// The higher presence-type priority first.
class VESK_GUI_ROSTER_FILTER_EXPORT VeskRosterSorterByPresencePriority : public VeskRosterSorter
{
public:
    int lessThan(const VeskBuddy &first, const VeskBuddy &second) const override;
};

// More chats first, counted by the contact attribute "chats_count".
class VESK_GUI_ROSTER_FILTER_EXPORT VeskRosterSorterByChatsCount : public VeskRosterSorter
{
public:
    int lessThan(const VeskBuddy &first, const VeskBuddy &second) const override;
};
