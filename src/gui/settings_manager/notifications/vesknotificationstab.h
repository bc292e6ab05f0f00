#pragma once

#include "vesk_gui_notifications_tab_export.h"

#include <QHash>
#include <QWidget>

class QShowEvent;
class QTreeWidget;
class QTreeWidgetItem;
class VeskNotification;
class VeskNotificationModule;
class VeskNotificationRule;

// The "Events" page of the settings window: every notification event with its rules as a
// two-level tree, where rules are added, edited and removed and an event can be tried. The
// module owns the events and rules; the page only maps its items to them.
class VESK_GUI_NOTIFICATIONS_TAB_EXPORT VeskNotificationsTab : public QWidget
{
    Q_OBJECT

public:
    explicit VeskNotificationsTab(QWidget *parent = nullptr);
    ~VeskNotificationsTab() override;

protected:
    void showEvent(QShowEvent *event) override;
    void setupGui();

protected slots:
    void addNotificationAction();
    void removeNotificationAction();
    void editNotificationAction();
    void addNotificationAccepted();
    void editNotificationAccepted();
    void testNotificationAction();
    void itemActivated(QTreeWidgetItem *item, int column);
    void updateButtons();

private:
    // The one selected item, else null.
    QTreeWidgetItem *selectedItem() const;
    QTreeWidgetItem *eventItemOf(QTreeWidgetItem *item) const;
    void forgetRuleItem(QTreeWidgetItem *item);

    VeskNotificationModule *m_module = nullptr;
    QHash<QTreeWidgetItem *, VeskNotification *> m_eventItems;
    QHash<QTreeWidgetItem *, VeskNotificationRule *> m_ruleItems;
    QTreeWidget *m_tree = nullptr;
    QWidget *m_addButton = nullptr;
    QWidget *m_removeButton = nullptr;
    QWidget *m_editButton = nullptr;
    QWidget *m_testButton = nullptr;
};
