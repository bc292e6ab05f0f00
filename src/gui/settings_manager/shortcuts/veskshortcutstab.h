#pragma once

#include "vesk_gui_shortcuts_tab_export.h"

#include <QHash>
#include <QWidget>

class QTreeWidget;
class QTreeWidgetItem;

// The "Shortcuts" page of the settings window: every action the shortcuts registry knows,
// with its key, its default and a field that captures a new key. Captured and cleared keys
// reach the registry on save(); restoring the defaults acts at once.
class VESK_GUI_SHORTCUTS_TAB_EXPORT VeskShortcutsTab : public QWidget
{
    Q_OBJECT

public:
    explicit VeskShortcutsTab(QWidget *parent = nullptr);
    ~VeskShortcutsTab() override;

    void save();
    bool isChanged() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void restoreDefaults();
    void clear();

private:
    void load();
    // Whether a live action or another row of the page holds the key.
    bool isKeyTaken(const QString &key, const QTreeWidgetItem *row) const;

    QTreeWidget *m_list = nullptr;
    QHash<QObject *, QTreeWidgetItem *> m_rows;
    bool m_changed = false;
};
