#pragma once

#include "vesk_gui_roster_filters_tab_export.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class QAbstractButton;
class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class VeskFieldWidget;
class VeskRosterFilter;

// The "Filters" page of the settings window: the stored filter stacks with their enabled
// marks and order, and one editor window composing a stack of condition rows in one or two
// groups. The rows show copies of the stored conditions; the page owns them, and Apply hands
// the new stack copies of its own, so a stored stack and the editor never share a condition.
class VESK_GUI_ROSTER_FILTERS_TAB_EXPORT VeskRosterFiltersTab : public QWidget
{
    Q_OBJECT

public:
    explicit VeskRosterFiltersTab(QWidget *parent);
    ~VeskRosterFiltersTab() override;

    bool eventFilter(QObject *watched, QEvent *event) override;

protected slots:
    void addEasyClicked();
    void editEasyClicked();
    void removeEasyClicked();
    void removeFilter();
    void addGroup1Filter();
    void addGroup2Filter();
    void apply();
    void save();
    void cancel();
    void listItemChanged(QListWidgetItem *current, QListWidgetItem *previous);
    void itemChanged(QListWidgetItem *item);
    void filterTransformed(const QString &displayName);
    void upFilter();
    void downFilter();
    void itemActivated(QListWidgetItem *item);
    void setAdvanced(bool advanced);

private slots:
    void checkName();

private:
    void createFiltersList();
    // Apply: answers whether the new stack was stored and put in place.
    bool applyChanges();
    void editFilter(const QString &name);
    VeskFieldWidget *addGuiFilter(VeskRosterFilter *filter, QWidget *area, int index);
    void addFilter(QList<VeskRosterFilter *> &group, QWidget *area);
    void dropRow(QWidget *row);
    void updateRemoveButtons();
    void clearEditor();
    static QString storedName(const QListWidgetItem *item);

    QListWidget *m_list = nullptr;
    // Says that Apply could not store the filter; hidden otherwise.
    QLabel *m_writeError = nullptr;
    QAbstractButton *m_advancedButton = nullptr;
    QList<VeskRosterFilter *> m_group1;
    QList<VeskRosterFilter *> m_group2;
    QHash<VeskRosterFilter *, VeskFieldWidget *> m_rowWidgets;
    QHash<QWidget *, VeskRosterFilter *> m_rowFilters;
    QWidget *m_group1Area = nullptr;
    QWidget *m_group2Area = nullptr;
    QLineEdit *m_nameEdit = nullptr;
    QPointer<QWidget> m_editor;
    QComboBox *m_sorting = nullptr;
    QAbstractButton *m_addButton = nullptr;
    QAbstractButton *m_editButton = nullptr;
    QAbstractButton *m_removeButton = nullptr;
    QAbstractButton *m_orButton = nullptr;
    QAbstractButton *m_group1Check = nullptr;
    QAbstractButton *m_group2Check = nullptr;
    QAbstractButton *m_upButton = nullptr;
    QAbstractButton *m_downButton = nullptr;
    QAbstractButton *m_applyButton = nullptr;
    QAbstractButton *m_saveButton = nullptr;
    QString m_editedName;
    bool m_advanced = false;
    bool m_editingExisting = false;
    bool m_applied = false;
};
