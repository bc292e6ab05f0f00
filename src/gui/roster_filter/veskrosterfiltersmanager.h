#pragma once

#include "vesk_gui_roster_filter_export.h"

#include "veskrosterfilter.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

class VeskRosterFiltersStack;

// The filter stacks of the loaded profile: loaded from "roster_filters" on first use, kept
// in the user's order (setting "filters") with one of them current (setting
// "roster_filter"). The built-in stack "default" shows everything and is always there.
class VESK_GUI_ROSTER_FILTER_EXPORT VeskRosterFiltersManager
{
public:
    static VeskRosterFiltersManager *getInstance();
    ~VeskRosterFiltersManager();

    // A new filter of that kind, or a nameless nested stack of the type for "stack_filter";
    // null for any other id. The caller owns it until a stack takes it.
    static VeskRosterFilter *createFilter(const QString &id, VeskRosterFilter::RosterFilterType type);

    VeskRosterFiltersStack *addStackFilter(const QString &name, VeskRosterFilter::RosterFilterType type);
    // Registers a stack the caller built, last in the order; the manager owns it. A stack of
    // the same name is displaced, as above.
    VeskRosterFiltersStack *addStackFilter(VeskRosterFiltersStack *stack);
    // The stack is handed to the caller and its file removed; "default" cannot be removed.
    void removeStackFilter(const QString &name);
    // The same, but the stack's file stays: it is the file of a stack that takes its place.
    VeskRosterFiltersStack *takeStackFilter(const QString &name);
    VeskRosterFiltersStack *getStackFilter(const QString &name) const;
    void rename(const QString &oldName, const QString &newName);

    void setCurrentFilter(const QString &name);
    void setupCurrentFilter();
    VeskRosterFilter *getCurrentFilter() const;
    QString getCurrentFilterName() const;
    bool filter(const VeskBuddy &entry) const;

    QStringList getFilterNames() const;
    QStringList getAvailableFilters() const;
    QString getFilterName(const QString &id) const;
    QString getFilterId(const QString &name) const;
    void upFilter(const QString &name);
    void downFilter(const QString &name);

    static VeskRosterFiltersManager *instance;

private:
    VeskRosterFiltersManager();
    Q_DISABLE_COPY(VeskRosterFiltersManager)

    void readFilters();
    void writeOrder();

    QHash<QString, VeskRosterFiltersStack *> m_stacks;
    QStringList m_names;
    QHash<QString, QString> m_kinds;
    VeskRosterFiltersStack *m_current = nullptr;
    // Stacks displaced by a stack added under their name: kept alive until the manager
    // goes, since callers may still hold them.
    QList<VeskRosterFiltersStack *> m_displaced;
};
