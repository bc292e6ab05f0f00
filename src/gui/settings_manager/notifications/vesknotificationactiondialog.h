#pragma once

#include "vesk_gui_notifications_tab_export.h"

#include <QDialog>

class QComboBox;
class QStackedWidget;
class VeskNotification;
class VeskNotificationModule;
class VeskNotificationRule;

// Chooses one rule's method and that method's settings: a page of settings per installed
// method, the rule's own values on its method's page. Accepting stores the rule.
class VESK_GUI_NOTIFICATIONS_TAB_EXPORT VeskNotificationActionDialog : public QDialog
{
    Q_OBJECT

public:
    // Edits an existing rule of its event.
    VeskNotificationActionDialog(VeskNotificationRule *rule, QWidget *parent);
    // Makes a new rule for the event.
    VeskNotificationActionDialog(VeskNotification *event, QWidget *parent);

    // The rule edited or made; null until a new one was made.
    VeskNotificationRule *getRule() const;

protected:
    void setupGui();

protected slots:
    void createNotificationActionRule();

private:
    VeskNotificationModule *m_module = nullptr;
    VeskNotification *m_event = nullptr;
    VeskNotificationRule *m_rule = nullptr;
    QStackedWidget *m_pages = nullptr;
    QComboBox *m_methods = nullptr;
};
