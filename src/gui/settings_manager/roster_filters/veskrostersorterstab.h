#pragma once

#include "vesk_gui_roster_filters_tab_export.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

class QAbstractButton;
class QLineEdit;
class QListWidget;
class QListWidgetItem;

// The page listing the stored sorter chains, with Add, Edit, Remove and Make default. No
// window embeds it yet.
class VESK_GUI_ROSTER_FILTERS_TAB_EXPORT VeskRosterSortersTab : public QWidget
{
    Q_OBJECT

public:
    explicit VeskRosterSortersTab(QWidget *parent);
    ~VeskRosterSortersTab() override;

protected slots:
    void addClicked();
    void removeClicked();
    void editClicked();
    void changed();
    void makeDefaultClicked();
    void listItemChanged(QListWidgetItem *current, QListWidgetItem *previous);

private:
    QListWidget *m_list = nullptr;
    QAbstractButton *m_editButton = nullptr;
    QAbstractButton *m_removeButton = nullptr;
    QAbstractButton *m_makeDefaultButton = nullptr;
};

// The editor of one sorter chain: basic sorters move between the available and the current
// list, are ordered and given a direction. It deletes itself when its window goes, however
// the window is closed.
class VESK_GUI_ROSTER_FILTERS_TAB_EXPORT VeskEditSorter : public QObject
{
    Q_OBJECT

public:
    explicit VeskEditSorter(const QString &name);
    ~VeskEditSorter() override;

    QWidget *window() const { return m_window; }

signals:
    void changed();

protected slots:
    void addClicked();
    void removeClicked();
    void upClicked();
    void downClicked();
    void saveClicked();
    void cancelClicked();
    void applyClicked();
    void ascendingClicked();

private:
    void setDirection(QListWidgetItem *item, bool ascending);

    QListWidget *m_available = nullptr;
    QListWidget *m_current = nullptr;
    QLineEdit *m_name = nullptr;
    QPointer<QWidget> m_window;
};
