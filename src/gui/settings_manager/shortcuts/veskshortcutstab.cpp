#include "veskshortcutstab.h"

#include "veskshortcutsmanager.h"
#include "veskuiloader.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTreeWidget>

namespace {

enum Column { NameColumn = 0, KeyColumn = 1, DefaultColumn = 2, CaptureColumn = 3, ClearColumn = 4 };

// The name column shows the action's translated name; the registry knows it by this one.
const int ActionRole = Qt::UserRole;

QString portable(const QString &key)
{
    return QKeySequence(key, QKeySequence::PortableText).toString(QKeySequence::PortableText);
}

} // namespace

VeskShortcutsTab::VeskShortcutsTab(QWidget *parent)
    : QWidget(parent)
{
    QWidget *form = VeskUILoader::getInstance()->loadUIWithParts(
        QStringLiteral("Shortcuts"), QWidget::staticMetaObject,
        {{"Shortcuts_List", &QTreeWidget::staticMetaObject},
         {"Shortcuts_RestoreDefaults", &QAbstractButton::staticMetaObject}});
    if (form) {
        VeskUILoader::insertWidget(this, form);
        m_list = form->findChild<QTreeWidget *>(QStringLiteral("Shortcuts_List"));
        auto *restore = form->findChild<QAbstractButton *>(QStringLiteral("Shortcuts_RestoreDefaults"));
        connect(restore, &QAbstractButton::clicked, this, &VeskShortcutsTab::restoreDefaults);
    } else {
        // Not even the built-in form: the list alone still lets keys be changed.
        m_list = new QTreeWidget;
        m_list->setObjectName(QStringLiteral("Shortcuts_List"));
        VeskUILoader::insertWidget(this, m_list);
    }

    m_list->setColumnCount(5);
    m_list->setHeaderLabels({QCoreApplication::translate("translation", "name", "shortcuts"),
                             QCoreApplication::translate("translation", "key", "shortcuts"),
                             QCoreApplication::translate("translation", "default", "shortcuts"),
                             QCoreApplication::translate("translation", "new key", "shortcuts"),
                             QCoreApplication::translate("translation", "clear", "shortcuts")});
    // Names and keys are read whole; a key typed in later widens its column.
    for (const Column column : {NameColumn, KeyColumn, DefaultColumn})
        m_list->header()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    // The page asks for the width of every column, so the window opens wide enough for them.
    m_list->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    load();
}

VeskShortcutsTab::~VeskShortcutsTab() = default;

void VeskShortcutsTab::load()
{
    m_rows.clear();
    m_list->clear();
    VeskShortcutsManager *manager = VeskShortcutsManager::getInstance();
    const QHash<QString, QShortcut *> shortcuts = manager->getShortcuts();
    for (auto it = shortcuts.constBegin(); it != shortcuts.constEnd(); ++it) {
        auto *row = new QTreeWidgetItem(m_list,
                                        {VeskShortcutsManager::displayName(it.key()),
                                         it.value()->key().toString(QKeySequence::PortableText),
                                         manager->getDefault(it.key())});
        row->setData(NameColumn, ActionRole, it.key());
        auto *clearButton = new QPushButton(QCoreApplication::translate("translation", "clear", "nc"));
        auto *capture = new QLineEdit;
        capture->setFixedWidth(40);
        m_list->setItemWidget(row, CaptureColumn, capture);
        m_list->setItemWidget(row, ClearColumn, clearButton);
        m_rows.insert(capture, row);
        m_rows.insert(clearButton, row);
        capture->installEventFilter(this);
        connect(clearButton, &QPushButton::clicked, this, &VeskShortcutsTab::clear);
    }
}

bool VeskShortcutsTab::isKeyTaken(const QString &key, const QTreeWidgetItem *row) const
{
    // Two actions on one key make Qt's shortcut ambiguous and neither fires, so a key held
    // now (by default or by the user) or given to another row here is refused.
    VeskShortcutsManager *manager = VeskShortcutsManager::getInstance();
    if (!manager->getActionForShortcut(key).isEmpty())
        return true;
    const QHash<QString, QShortcut *> shortcuts = manager->getShortcuts();
    for (QShortcut *shortcut : shortcuts) {
        if (shortcut->key().toString(QKeySequence::PortableText) == key)
            return true;
    }
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *other = m_list->topLevelItem(i);
        if (other != row && portable(other->text(KeyColumn)) == key)
            return true;
    }
    return false;
}

bool VeskShortcutsTab::eventFilter(QObject *watched, QEvent *event)
{
    QTreeWidgetItem *row = m_rows.value(watched);
    if (!row || event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const auto *press = static_cast<QKeyEvent *>(event);
    const QKeySequence sequence(press->key() | int(press->modifiers()));
    const QString key = sequence.toString(QKeySequence::PortableText);
    if (!key.isEmpty() && !isKeyTaken(key, row)) {
        row->setText(KeyColumn, key);
        m_changed = true;
    }
    // The field never shows typed characters.
    return true;
}

void VeskShortcutsTab::clear()
{
    QTreeWidgetItem *row = m_rows.value(sender());
    if (!row)
        return;
    row->setText(KeyColumn, QString());
    m_changed = true;
}

void VeskShortcutsTab::save()
{
    VeskShortcutsManager *manager = VeskShortcutsManager::getInstance();
    const QHash<QString, QShortcut *> live = manager->getShortcuts();
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *row = m_list->topLevelItem(i);
        // A window closed since the page loaded has no shortcut left to take the key.
        const QString action = row->data(NameColumn, ActionRole).toString();
        if (live.contains(action))
            manager->setShortcut(action, row->text(KeyColumn));
    }
}

bool VeskShortcutsTab::isChanged() const
{
    return m_changed;
}

void VeskShortcutsTab::restoreDefaults()
{
    VeskShortcutsManager::getInstance()->restoreDefaults();
    load();
}
