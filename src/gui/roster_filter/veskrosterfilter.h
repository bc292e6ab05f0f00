#pragma once

#include "vesk_gui_roster_filter_export.h"

#include "veskbuddy.h"
#include "veskfield.h"
#include "veskxmlnode.h"

#include <QList>
#include <QString>

class VeskRosterFiltersStack;

// Decides whether one roster item passes. A filter's settings are its field list alone:
// the settings page edits it as a form and a stack stores it as XML.
class VESK_GUI_ROSTER_FILTER_EXPORT VeskRosterFilter
{
public:
    // Undetermined: a stack whose stored form has not yet given its type.
    enum RosterFilterType { AND = 0, OR = 1, Single = 2, Undetermined = 3 };

    VeskRosterFilter();
    virtual ~VeskRosterFilter();

    virtual RosterFilterType getType() const;
    virtual QString id() const = 0;
    virtual QString name() const = 0;
    virtual QString display() const = 0;
    virtual bool filter(const VeskBuddy &entry) const = 0;
    virtual QList<VeskField> getConfiguration() const;
    virtual void setConfiguration(const QList<VeskField> &fields);

    VeskXmlNode &getNode() { return m_node; }
    VeskRosterFilter *getParent() const { return m_parent; }
    void setParent(VeskRosterFilter *parent) { m_parent = parent; }
    QString getSorter() const { return m_sorter; }
    void setSorter(const QString &name) { m_sorter = name; }

protected:
    VeskXmlNode m_node;
    VeskRosterFilter *m_parent = nullptr;
    QString m_sorter;

private:
    Q_DISABLE_COPY(VeskRosterFilter)
};
