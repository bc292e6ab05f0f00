/*
 * Shows the notification events as bold top-level tree items and their rules as child items, with
 * two hashes mapping each item to the module's event or rule object. Every show refreshes the tree
 * from the module: items whose object is gone are deleted, new objects get items, and the tree is
 * sorted. The buttons open VeskNotificationActionDialog windows without blocking. Their accepted
 * signals come back to addNotificationAccepted or editNotificationAccepted, which patch the tree
 * from the dialog's rule. Button enablement is set only in updateButtons, so it has to run after
 * any selection or tree change.
 */
#include "vesknotificationstab.h"

#include "veskcallout.h"
#include "veskconstrange.h"
#include "veskguiplugin.h"
#include "veskmodalrunner.h"
#include "vesknotification.h"
#include "vesknotificationactiondialog.h"
#include "vesknotificationmodule.h"
#include "vesknotificationrule.h"
#include "vesksoundnotificationmethod.h"
#include "veskuiloader.h"

#include <QApplication>
#include <QFont>
#include <QIcon>
#include <QMessageBox>
#include <QShortcut>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// An empty path clears the icon instead of building a QIcon from an empty file name.
void setIconPath(QTreeWidgetItem *item, const QString &path)
{
    item->setIcon(0, path.isEmpty() ? QIcon() : QIcon(path));
}

} // namespace

VeskNotificationsTab::VeskNotificationsTab(QWidget *parent)
    : QWidget(parent)
    , m_module(VeskNotificationModule::getInstance())
{
    setupGui();
    updateButtons();
}

VeskNotificationsTab::~VeskNotificationsTab() = default;

void VeskNotificationsTab::setupGui()
{
    // Asks the loader for the theme's Notifications form, with these five parts of these types. A
    // null result is handled below as no usable form.
    QWidget *form =
        VeskUILoader::getInstance()->loadUIWithParts(QStringLiteral("Notifications"), QWidget::staticMetaObject,
                                                     {{"Notifications_List", &QTreeWidget::staticMetaObject},
                                                      {"Notifications_AddButton", &QToolButton::staticMetaObject},
                                                      {"Notifications_EditButton", &QToolButton::staticMetaObject},
                                                      {"Notifications_RemoveButton", &QToolButton::staticMetaObject},
                                                      {"Notifications_TestButton", &QToolButton::staticMetaObject}});
    if (!form) {
        // Not even the built-in form: a bare page with the same parts.
        form = new QWidget;
        // The tree is the fallback form's only QTreeWidget, so it is found again by type below and
        // named then.
        new QTreeWidget(form);
        for (const char *name : {"Notifications_AddButton", "Notifications_EditButton", "Notifications_RemoveButton",
                                 "Notifications_TestButton"})
            (new QToolButton(form))->setObjectName(QLatin1String(name));
        form->findChild<QTreeWidget *>()->setObjectName(QStringLiteral("Notifications_List"));
    }
    VeskUILoader::insertWidget(this, form);
    m_tree = form->findChild<QTreeWidget *>(QStringLiteral("Notifications_List"));
    auto *add = form->findChild<QToolButton *>(QStringLiteral("Notifications_AddButton"));
    auto *remove = form->findChild<QToolButton *>(QStringLiteral("Notifications_RemoveButton"));
    auto *edit = form->findChild<QToolButton *>(QStringLiteral("Notifications_EditButton"));
    auto *test = form->findChild<QToolButton *>(QStringLiteral("Notifications_TestButton"));
    m_addButton = add;
    m_removeButton = remove;
    m_editButton = edit;
    m_testButton = test;

    // With WidgetShortcut, Delete removes rules only while the tree itself has focus.
    auto *deleteKey = new QShortcut(QKeySequence(QKeySequence::Delete), m_tree);
    deleteKey->setContext(Qt::WidgetShortcut);
    connect(deleteKey, &QShortcut::activated, this, &VeskNotificationsTab::removeNotificationAction);
    connect(m_tree, &QTreeWidget::itemSelectionChanged, this, &VeskNotificationsTab::updateButtons);
    connect(m_tree, &QTreeWidget::itemActivated, this, &VeskNotificationsTab::itemActivated);
    connect(add, &QToolButton::clicked, this, &VeskNotificationsTab::addNotificationAction);
    connect(remove, &QToolButton::clicked, this, &VeskNotificationsTab::removeNotificationAction);
    connect(edit, &QToolButton::clicked, this, &VeskNotificationsTab::editNotificationAction);
    connect(test, &QToolButton::clicked, this, &VeskNotificationsTab::testNotificationAction);
}

void VeskNotificationsTab::showEvent(QShowEvent *event)
{
    // First pass: delete the items of events the module no longer registers, together with their
    // rule items, so that neither hash keeps a pointer to a deleted item.
    const QList<VeskNotification *> events = m_module->getRegisteredNotifications();
    for (auto it = m_eventItems.begin(); it != m_eventItems.end();) {
        if (events.contains(it.value())) {
            ++it;
            continue;
        }
        QTreeWidgetItem *item = it.key();
        // erase returns the next position, which keeps the loop valid while entries are removed.
        it = m_eventItems.erase(it);
        // Children are taken out before the parent is deleted, so forgetRuleItem can drop each one
        // from m_ruleItems.
        for (QTreeWidgetItem *child : vesk_constRange(item->takeChildren()))
            forgetRuleItem(child);
        delete item;
    }
    // Second pass: add a bold item, in the application font, for each newly registered event.
    const QList<VeskNotification *> known = m_eventItems.values();
    for (VeskNotification *notification : events) {
        if (known.contains(notification))
            continue;
        auto *item = new QTreeWidgetItem(m_tree, {notification->getLabel()});
        QFont font = QApplication::font();
        font.setWeight(QFont::Bold);
        item->setFont(0, font);
        if (!notification->getIcon().isEmpty())
            item->setIcon(0, QIcon(notification->getIcon()));
        m_eventItems.insert(item, notification);
    }

    // The same two passes for rules: stale rule items go, and rules not yet shown get a child
    // under their event's item.
    const QList<VeskNotificationRule *> rules = m_module->getNotificationRules();
    // Loops over a copy of the keys, because forgetRuleItem removes entries from the hash.
    for (QTreeWidgetItem *item : vesk_constRange(m_ruleItems.keys())) {
        if (!rules.contains(m_ruleItems.value(item)))
            forgetRuleItem(item);
    }
    const QList<VeskNotificationRule *> shown = m_ruleItems.values();
    for (VeskNotificationRule *rule : rules) {
        if (shown.contains(rule))
            continue;
        // A rule of an event without an item is not shown; an item outside the tree would
        // belong to nobody.
        QTreeWidgetItem *eventItem = m_eventItems.key(rule->getNotification());
        if (!eventItem)
            continue;
        auto *item = new QTreeWidgetItem(eventItem, {rule->getActionName()});
        if (!rule->getActionIcon().isEmpty())
            item->setIcon(0, QIcon(rule->getActionIcon()));
        m_ruleItems.insert(item, rule);
    }

    // Deleted items may have been selected, so the buttons are recomputed before sorting.
    updateButtons();
    m_tree->sortItems(0, Qt::AscendingOrder);
    QWidget::showEvent(event);
}

void VeskNotificationsTab::forgetRuleItem(QTreeWidgetItem *item)
{
    m_ruleItems.remove(item);
    delete item;
}

QTreeWidgetItem *VeskNotificationsTab::selectedItem() const
{
    const QList<QTreeWidgetItem *> selected = m_tree->selectedItems();
    // Both zero and several selected items count as no selection.
    return selected.size() == 1 ? selected.first() : nullptr;
}

QTreeWidgetItem *VeskNotificationsTab::eventItemOf(QTreeWidgetItem *item) const
{
    if (!item)
        return nullptr;
    // Top-level items are events and are their own event item. A rule item maps to its parent.
    return m_tree->indexOfTopLevelItem(item) >= 0 ? item : item->parent();
}

void VeskNotificationsTab::updateButtons()
{
    QTreeWidgetItem *item = selectedItem();
    const bool isEvent = item && m_tree->indexOfTopLevelItem(item) >= 0;
    // Add needs any item, since a rule adds to its event. Test needs an event, Edit needs a rule,
    // and Remove needs a rule or an event that has at least one rule.
    m_addButton->setEnabled(item);
    m_testButton->setEnabled(isEvent);
    m_editButton->setEnabled(item && !isEvent);
    m_removeButton->setEnabled(item && (!isEvent || item->childCount() > 0));
}

void VeskNotificationsTab::addNotificationAction()
{
    // A rule item resolves to its parent event. value() gives null for an item not in the map, and
    // the method ends there.
    VeskNotification *notification = m_eventItems.value(eventItemOf(selectedItem()));
    if (!notification)
        return;
    auto *dialog = new VeskNotificationActionDialog(notification, this);
    // open() returns at once and the dialog deletes itself on close, so the tab keeps no pointer
    // to it and learns the result only through accepted.
    dialog->setWindowModality(Qt::WindowModal);
    connect(dialog, &QDialog::accepted, this, &VeskNotificationsTab::addNotificationAccepted);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

void VeskNotificationsTab::editNotificationAction()
{
    VeskNotificationRule *rule = m_ruleItems.value(selectedItem());
    if (!rule)
        return;
    auto *dialog = new VeskNotificationActionDialog(rule, this);
    connect(dialog, &QDialog::accepted, this, &VeskNotificationsTab::editNotificationAccepted);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

void VeskNotificationsTab::itemActivated(QTreeWidgetItem *item, int column)
{
    Q_UNUSED(item)
    Q_UNUSED(column)
    editNotificationAction();
}

void VeskNotificationsTab::removeNotificationAction()
{
    QTreeWidgetItem *item = selectedItem();
    if (!item)
        return;
    QList<QTreeWidgetItem *> items;
    // Selecting an event removes all of its rules: the children are taken out of the tree, and the
    // event item itself stays.
    if (m_tree->indexOfTopLevelItem(item) >= 0)
        items = item->takeChildren();
    else
        items.append(item);
    for (QTreeWidgetItem *ruleItem : qAsConst(items)) {
        // The module's rule is removed first, then the item and its map entry.
        if (VeskNotificationRule *rule = m_ruleItems.value(ruleItem))
            m_module->removeNotificationRule(rule);
        forgetRuleItem(ruleItem);
    }
    updateButtons();
}

void VeskNotificationsTab::testNotificationAction()
{
    QTreeWidgetItem *item = selectedItem();
    if (!item || m_tree->indexOfTopLevelItem(item) < 0)
        return;
    VeskNotification *notification = m_eventItems.value(item);
    if (!notification)
        return;
    const QString id = notification->getId();
    // Worked out before the test, so the missing-device message appears only when one of this
    // event's rules uses the sound method.
    bool playsSound = false;
    for (VeskNotificationRule *rule : vesk_constRange(m_module->getNotificationRules())) {
        if (rule->getNotification() == notification && dynamic_cast<VeskSoundNotificationMethod *>(rule->getMethod()))
            playsSound = true;
    }
    // When vesk_callOut returns false, the sound-device check is skipped.
    if (!vesk_callOut(this, [&] { VeskGuiPlugin::getInstance()->testNotification(id); }))
        return;
    // Without a device the sound goes nowhere, and only the log would tell.
    if (!playsSound || VeskSoundNotificationMethod::hasOutputDevice())
        return;
    QMessageBox box(QMessageBox::Information, QCoreApplication::translate("translation", "Events", "nc"),
                    QCoreApplication::translate("translation", "No sound device was found: the sound cannot be played.",
                                                "notification test"),
                    QMessageBox::Ok, this);
    VeskModalRunner::run(&box);
}

void VeskNotificationsTab::addNotificationAccepted()
{
    // sender() is the dialog that emitted accepted. Its rule is attached under the event item of
    // the current selection.
    auto *dialog = qobject_cast<VeskNotificationActionDialog *>(sender());
    QTreeWidgetItem *selected = selectedItem();
    if (!dialog || !dialog->getRule() || !selected)
        return;
    VeskNotificationRule *rule = dialog->getRule();
    auto *item = new QTreeWidgetItem(eventItemOf(selected), {rule->getActionName()});
    if (!rule->getActionIcon().isEmpty())
        item->setIcon(0, QIcon(rule->getActionIcon()));
    selected->setExpanded(true);
    m_ruleItems.insert(item, rule);
    updateButtons();
}

void VeskNotificationsTab::editNotificationAccepted()
{
    auto *dialog = qobject_cast<VeskNotificationActionDialog *>(sender());
    QTreeWidgetItem *selected = selectedItem();
    if (!dialog || !dialog->getRule() || !selected)
        return;
    // The edited rule keeps its item. Only the text and icon change, to follow a method that may
    // have been switched.
    selected->setText(0, dialog->getRule()->getActionName());
    setIconPath(selected, dialog->getRule()->getActionIcon());
    m_ruleItems.insert(selected, dialog->getRule());
}
