/*
 * Builds and runs the dialog that picks a notification method for one event and fills in that
 * method's settings. setupGui adds one combo entry and one settings page per registered method, in
 * the same order, so the combo's index drives the stacked pages directly. The combo stores each
 * method pointer as an integer. createNotificationActionRule reads it back, checks that the
 * method, the event and any edited rule are still known to the module, and then either updates the
 * rule or asks the module for a new one before accepting.
 */
#include "vesknotificationactiondialog.h"

#include "veskconstrange.h"
#include "veskfieldwidget.h"
#include "vesknotification.h"
#include "vesknotificationmethod.h"
#include "vesknotificationmodule.h"
#include "vesknotificationrule.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QStackedWidget>

// The rule's own event is taken here, so setupGui can describe it and the later checks can look it
// up.
VeskNotificationActionDialog::VeskNotificationActionDialog(VeskNotificationRule *rule, QWidget *parent)
    : QDialog(parent)
    , m_module(VeskNotificationModule::getInstance())
    , m_event(rule->getNotification())
    , m_rule(rule)
{
    setupGui();
}

VeskNotificationActionDialog::VeskNotificationActionDialog(VeskNotification *event, QWidget *parent)
    : QDialog(parent)
    , m_module(VeskNotificationModule::getInstance())
    , m_event(event)
{
    setupGui();
}

VeskNotificationRule *VeskNotificationActionDialog::getRule() const
{
    return m_rule;
}

void VeskNotificationActionDialog::setupGui()
{
    setWindowTitle(QCoreApplication::translate("translation", "action", "window title"));
    auto *layout = new QGridLayout(this);

    // The description is the event's own text; the icon path goes in quoted.
    QString description = m_event->getDescription();
    if (!m_event->getIcon().isEmpty())
        description.prepend(QStringLiteral("<img src=\"") + m_event->getIcon().toHtmlEscaped()
                            + QStringLiteral("\"/> "));
    layout->addWidget(new QLabel(description), 0, 0, 1, -1);

    layout->addWidget(new QLabel(QCoreApplication::translate("translation", "Action:", "action choose field label")), 1,
                      0);
    m_methods = new QComboBox;
    layout->addWidget(m_methods, 1, 1);
    m_pages = new QStackedWidget;
    layout->addWidget(m_pages, 2, 1, 1, -1);
    // Entries and pages are appended in lock step below, so combo index i always names page i.
    connect(m_methods, qOverload<int>(&QComboBox::currentIndexChanged), m_pages, &QStackedWidget::setCurrentIndex);

    // Stays 0, the first method, for a new rule or when the rule's method is not registered.
    // Otherwise it is the index of the matching entry: for example, the rule's method as the third
    // entry gives 2.
    int current = 0;
    for (VeskNotificationMethod *method : vesk_constRange(m_module->getRegisteredNotificationMethods())) {
        m_methods->addItem(QIcon(method->getActionIcon()), method->getActionName(),
                           QVariant::fromValue(reinterpret_cast<quintptr>(method)));
        auto *page = new VeskFieldWidget(method->getNotificationsConfigFields(), nullptr, VeskFieldWidget::Vertical);
        m_pages->addWidget(page);
        if (m_rule && m_rule->getMethod() == method) {
            page->fillWithFields(m_rule->getConfig());
            current = m_methods->count() - 1;
        }
    }
    // Both are set because setting the combo to the index it already shows emits no change signal,
    // and the page would then not follow.
    m_methods->setCurrentIndex(current);
    m_pages->setCurrentIndex(current);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    layout->addWidget(buttons, 3, 0, 1, -1);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::accepted, this, &VeskNotificationActionDialog::createNotificationActionRule);
}

void VeskNotificationActionDialog::createNotificationActionRule()
{
    auto *page = qobject_cast<VeskFieldWidget *>(m_pages->currentWidget());
    auto *method = reinterpret_cast<VeskNotificationMethod *>(m_methods->currentData().value<quintptr>());
    // The event, the rule or the method may have gone (another profile, an unloaded
    // plug-in) while the dialog was open: then there is nothing left to store.
    if (!page || !m_module->getRegisteredNotificationMethods().contains(method)
        || !m_module->getRegisteredNotifications().contains(m_event)
        || (m_rule && !m_module->getNotificationRules().contains(m_rule))) {
        reject();
        return;
    }
    QList<VeskField> fields = page->getFields();
    if (m_rule) {
        m_rule->setMethod(method);
        m_rule->setConfig(fields);
        // An existing rule is changed in place, so the module only has to write the event's rules
        // back.
        m_module->storeNotificationRules(m_event);
    } else {
        // A null result means the module made no rule. The dialog then closes as rejected, and
        // getRule stays null.
        m_rule = m_module->addNotificationRule(m_event, method, fields);
        if (!m_rule) {
            reject();
            return;
        }
    }
    accept();
}
