#pragma once

#include "vesk_gui_roster_filter_export.h"

#include "veskbuddy.h"

#include <QHash>
#include <QList>
#include <QRegExp>
#include <QString>
#include <QStringList>

#include <memory>

class VeskRosterSorter;

// The named sorter chains of the profile (settings "sorters", "sorter_<name>",
// "sorter_asc_<name>", "default_sorter"), the live chain that orders the roster, the name
// each contact is shown and sorted under, and the quick-search match.
//
// The roster view sorts in descending order: a row shows above another when
// lessThan(other, row) is true, and every comparison here is built for that direction.
class VESK_GUI_ROSTER_FILTER_EXPORT VeskRosterSortersManager
{
public:
    enum DisplayMode { DisplayName = 0, Id = 1, FirstName = 2, FirstNameSurname = 3, SurnameFirstName = 4 };

    static VeskRosterSortersManager *getInstance();
    ~VeskRosterSortersManager();

    bool lessThan(const VeskBuddy &a, const VeskBuddy &b) const;
    QString getDisplay(const VeskBuddy &buddy) const;
    bool filter(const VeskBuddy &buddy, const QRegExp &pattern, bool onlyDisplay) const;

    void setDisplayMode(DisplayMode mode) { m_mode = mode; }
    DisplayMode getDisplayMode() const { return m_mode; }

    // Makes the named chain live (the default chain for an empty name) and ties it to the
    // current filter stack, or stores it as the default chain while "default" is current.
    void setCurrentSorter(const QString &name);
    QString getCurrentSorter() const;
    QString getDefault() const;
    void setDefault(const QString &name);

    QStringList getSorters() const;
    QStringList getSorters(const QString &name) const;
    QStringList getSortersAscending(const QString &name) const;
    void addSorter(const QString &name, const QStringList &sorterIds);
    void setSorterAscending(const QString &name, const QStringList &flags);
    void removeSorter(const QString &name);

    QStringList getAvailableSorters() const;
    QString getSorterDisplay(const QString &id) const;
    QString getSorterName(const QString &display) const;

    // Stores the five standard chains when no chain is stored, and makes the first live.
    void createDefaultSorters();

    static VeskRosterSortersManager *instance;

private:
    VeskRosterSortersManager();
    Q_DISABLE_COPY(VeskRosterSortersManager)

    static VeskRosterSorter *createSorter(const QString &id);
    bool standardSort(const VeskBuddy &a, const VeskBuddy &b) const;
    QStringList readIds(const QString &key) const;
    void writeIds(const QString &key, const QStringList &ids, const QStringList &labels = QStringList());

    DisplayMode m_mode = DisplayName;
    QList<VeskRosterSorter *> m_chain;
    QString m_currentName;
    std::unique_ptr<VeskRosterSorter> m_presenceSorter;
    std::unique_ptr<VeskRosterSorter> m_nameSorter;
    QStringList m_sorterIds;
    QHash<QString, QString> m_sorterNames;
    QString m_default;
};
