/*
 * Manages named sorter chains: the page lists the chains the sorters manager stores, and each Add
 * or Edit opens a VeskEditSorter editor with its own window. Both forms come through loadForm,
 * which builds a plain widget stack with the same object names when the loader returns nothing, so
 * the findChild lookups still succeed. The editor splits the basic sorters between an available
 * list and a current list, and keeps each current item's direction marker in its UserRole with a
 * matching icon. Apply writes the ordered ids and directions to the manager, refreshes the roster
 * filters and emits changed, which makes the page rebuild its list. The editor deletes itself once
 * its window is destroyed.
 */
#include "veskrostersorterstab.h"

#include "veskguiplugin.h"
#include "veskrostersortersmanager.h"
#include "vesksettingsmanager.h"
#include "veskuiloader.h"

#include <QAbstractButton>
#include <QIcon>
#include <QLineEdit>
#include <QListWidget>
#include <QLoggingCategory>
#include <QPushButton>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcVeskRosterSortersTab, "vesk.gui.rostersorterstab")

namespace {

// Each current-list item holds one of these two markers in its UserRole; they are also what
// setSorterAscending receives.
const QString ascending = QStringLiteral("t");
const QString descending = QStringLiteral("f");

VeskRosterSortersManager *sorters()
{
    return VeskRosterSortersManager::getInstance();
}

void updateRosterFilters()
{
    // With no plugin instance there is nothing to refresh, so the call is skipped.
    if (VeskGuiPlugin::instance)
        VeskGuiPlugin::instance->updateRosterFilters();
}

QIcon directionIcon(bool up)
{
    return QIcon(VeskSettingsManager::getInstance()->getCurrentThemeDir()
                 + (up ? QStringLiteral("icons/ascending.png") : QStringLiteral("icons/descending.png")));
}

// A form missing a part the class needs: a plain stand-in with those parts keeps it working.
QWidget *standIn(const QList<VeskUILoader::Part> &parts)
{
    // Each part becomes a widget of the kind it asks for: a list widget, a line edit, or otherwise
    // a push button labelled with its name. Push buttons satisfy every button part because they
    // derive from QAbstractButton.
    auto *form = new QWidget;
    auto *layout = new QVBoxLayout(form);
    for (const VeskUILoader::Part &part : parts) {
        QWidget *widget = part.kind == &QListWidget::staticMetaObject ? static_cast<QWidget *>(new QListWidget)
            : part.kind == &QLineEdit::staticMetaObject               ? static_cast<QWidget *>(new QLineEdit)
                                                                      : new QPushButton(QLatin1String(part.name));
        widget->setObjectName(QLatin1String(part.name));
        layout->addWidget(widget);
    }
    return form;
}

QWidget *loadForm(const QString &name, const QList<VeskUILoader::Part> &parts)
{
    QWidget *form = VeskUILoader::getInstance()->loadUIWithParts(name, QWidget::staticMetaObject, parts);
    if (!form) {
        qCWarning(lcVeskRosterSortersTab) << "no usable form" << name;
        form = standIn(parts);
    }
    return form;
}

// One kind shared by every button part of both forms.
const QMetaObject *button = &QAbstractButton::staticMetaObject;

} // namespace

VeskRosterSortersTab::VeskRosterSortersTab(QWidget *parent)
    : QWidget(parent)
{
    QWidget *form = loadForm(QStringLiteral("Sorters"),
                             {{"Sorters_List", &QListWidget::staticMetaObject},
                              {"Sorters_Add", button},
                              {"Sorters_Edit", button},
                              {"Sorters_Remove", button},
                              {"Sorters_MakeDefault", button}});
    VeskUILoader::insertWidget(this, form);
    m_list = findChild<QListWidget *>(QStringLiteral("Sorters_List"));
    auto *add = findChild<QAbstractButton *>(QStringLiteral("Sorters_Add"));
    m_editButton = findChild<QAbstractButton *>(QStringLiteral("Sorters_Edit"));
    m_removeButton = findChild<QAbstractButton *>(QStringLiteral("Sorters_Remove"));
    m_makeDefaultButton = findChild<QAbstractButton *>(QStringLiteral("Sorters_MakeDefault"));
    // These three act on the selected chain, so they start disabled. The list is filled before
    // listItemChanged is connected, so they stay disabled until the user selects a row.
    m_editButton->setEnabled(false);
    m_removeButton->setEnabled(false);
    m_makeDefaultButton->setEnabled(false);
    changed();
    connect(add, &QAbstractButton::clicked, this, &VeskRosterSortersTab::addClicked);
    connect(m_editButton, &QAbstractButton::clicked, this, &VeskRosterSortersTab::editClicked);
    connect(m_removeButton, &QAbstractButton::clicked, this, &VeskRosterSortersTab::removeClicked);
    connect(m_makeDefaultButton, &QAbstractButton::clicked, this, &VeskRosterSortersTab::makeDefaultClicked);
    connect(m_list, &QListWidget::currentItemChanged, this, &VeskRosterSortersTab::listItemChanged);
}

VeskRosterSortersTab::~VeskRosterSortersTab() = default;

void VeskRosterSortersTab::changed()
{
    m_list->clear();
    // Each call rebuilds the whole list from the manager, so it also reflects chains stored by any
    // open editor.
    m_list->addItems(sorters()->getSorters());
}

void VeskRosterSortersTab::listItemChanged(QListWidgetItem *current, QListWidgetItem *)
{
    m_editButton->setEnabled(current);
    m_removeButton->setEnabled(current);
    m_makeDefaultButton->setEnabled(current);
}

void VeskRosterSortersTab::addClicked()
{
    // The editor has no parent and the page keeps no pointer to it; it frees itself with its
    // window. An empty name opens a blank chain.
    auto *editor = new VeskEditSorter(QString());
    connect(editor, &VeskEditSorter::changed, this, &VeskRosterSortersTab::changed);
}

void VeskRosterSortersTab::editClicked()
{
    QListWidgetItem *item = m_list->currentItem();
    if (!item)
        return;
    auto *editor = new VeskEditSorter(item->text());
    connect(editor, &VeskEditSorter::changed, this, &VeskRosterSortersTab::changed);
}

void VeskRosterSortersTab::removeClicked()
{
    QListWidgetItem *item = m_list->currentItem();
    if (!item)
        return;
    sorters()->removeSorter(item->text());
    delete item;
}

void VeskRosterSortersTab::makeDefaultClicked()
{
    QListWidgetItem *item = m_list->currentItem();
    if (!item)
        return;
    // Setting the default is followed by a refresh, so the roster picks up the new chain.
    sorters()->setDefault(item->text());
    updateRosterFilters();
}

VeskEditSorter::VeskEditSorter(const QString &name)
{
    m_window = loadForm(QStringLiteral("EditSorter"),
                        {{"EditSorter_Available", &QListWidget::staticMetaObject},
                         {"EditSorter_Current", &QListWidget::staticMetaObject},
                         {"EditSorter_Name", &QLineEdit::staticMetaObject},
                         {"EditSorter_Add", button},
                         {"EditSorter_Remove", button},
                         {"EditSorter_Up", button},
                         {"EditSorter_Down", button},
                         {"EditSorter_Ascending", button},
                         {"EditSorter_Save", button},
                         {"EditSorter_Apply", button},
                         {"EditSorter_Cancel", button}});
    m_available = m_window->findChild<QListWidget *>(QStringLiteral("EditSorter_Available"));
    m_current = m_window->findChild<QListWidget *>(QStringLiteral("EditSorter_Current"));
    m_name = m_window->findChild<QLineEdit *>(QStringLiteral("EditSorter_Name"));
    // Each button name is paired with its slot, and the loop below connects them all in one pass.
    const QList<QPair<const char *, void (VeskEditSorter::*)()>> handlers {
        {"EditSorter_Add", &VeskEditSorter::addClicked},
        {"EditSorter_Remove", &VeskEditSorter::removeClicked},
        {"EditSorter_Up", &VeskEditSorter::upClicked},
        {"EditSorter_Down", &VeskEditSorter::downClicked},
        {"EditSorter_Save", &VeskEditSorter::saveClicked},
        {"EditSorter_Cancel", &VeskEditSorter::cancelClicked},
        {"EditSorter_Apply", &VeskEditSorter::applyClicked},
        {"EditSorter_Ascending", &VeskEditSorter::ascendingClicked}};
    for (const auto &slot : handlers)
        connect(m_window->findChild<QAbstractButton *>(QLatin1String(slot.first)), &QAbstractButton::clicked, this,
                slot.second);
    // Closing the window deletes it, and its destroyed signal then deletes the editor.
    m_window->setAttribute(Qt::WA_DeleteOnClose);
    // However the window goes, the editor goes with it.
    connect(m_window.data(), &QObject::destroyed, this, &QObject::deleteLater);

    m_name->setText(name);
    // Every basic sorter starts as available, and each one found in the chain is removed. For
    // example, available a, b, c with chain b shows a and c as available and b as current.
    QStringList available = sorters()->getAvailableSorters();
    if (!name.isEmpty()) {
        const QStringList directions = sorters()->getSortersAscending(name);
        const QStringList ids = sorters()->getSorters(name);
        for (int i = 0; i < ids.size(); ++i) {
            // A direction list shorter than its chain reads the missing ones as ascending.
            const QString direction = directions.value(i, ascending);
            auto *item = new QListWidgetItem(sorters()->getSorterDisplay(ids.at(i)), m_current);
            setDirection(item, direction == ascending);
            // This overwrites the marker that setDirection stored with the raw value read from the
            // manager; ascendingClicked and applyClicked treat any value other than the ascending
            // marker as descending.
            item->setData(Qt::UserRole, direction);
            available.removeOne(ids.at(i));
        }
    }
    for (const QString &id : available)
        m_available->addItem(sorters()->getSorterDisplay(id));
    m_window->show();
}

VeskEditSorter::~VeskEditSorter()
{
    if (m_window) {
        // Disconnecting first stops the window's destroyed signal from scheduling deleteLater on
        // an editor that is already being destroyed.
        disconnect(m_window.data(), nullptr, this, nullptr);
        delete m_window;
    }
}

void VeskEditSorter::setDirection(QListWidgetItem *item, bool up)
{
    item->setIcon(directionIcon(up));
    item->setData(Qt::UserRole, up ? ascending : descending);
}

void VeskEditSorter::addClicked()
{
    QListWidgetItem *item = m_available->currentItem();
    if (!item)
        return;
    // A moved sorter starts ascending, and the available item is deleted so that the sorter sits
    // in only one list.
    setDirection(new QListWidgetItem(item->text(), m_current), true);
    delete item;
}

void VeskEditSorter::removeClicked()
{
    QListWidgetItem *item = m_current->currentItem();
    if (!item)
        return;
    // The sorter returns to the end of the available list as plain text, without an icon or
    // direction.
    m_available->addItem(item->text());
    delete item;
}

void VeskEditSorter::upClicked()
{
    const int row = m_current->currentRow();
    // No selection (-1) or the top row stops here. For row 2, the item is taken out and reinserted
    // at 1, and the selection follows it.
    if (row <= 0)
        return;
    m_current->insertItem(row - 1, m_current->takeItem(row));
    m_current->setCurrentRow(row - 1);
}

void VeskEditSorter::downClicked()
{
    const int row = m_current->currentRow();
    // No selection or the last row stops here. With count 3, row 2 returns, and row 1 moves to 2.
    if (row < 0 || row >= m_current->count() - 1)
        return;
    m_current->insertItem(row + 1, m_current->takeItem(row));
    m_current->setCurrentRow(row + 1);
}

void VeskEditSorter::ascendingClicked()
{
    QListWidgetItem *item = m_current->currentItem();
    // The ascending marker flips to descending, and any other value flips to ascending.
    if (item)
        setDirection(item, item->data(Qt::UserRole).toString() != ascending);
}

void VeskEditSorter::applyClicked()
{
    const QString name = m_name->text();
    // A chain without a name is neither stored nor announced.
    if (name.isEmpty())
        return;
    QStringList ids;
    QStringList directions;
    for (int i = 0; i < m_current->count(); ++i) {
        // The list shows display names, so each one is mapped back to its sorter id. Directions
        // are written as one of the two markers.
        ids << sorters()->getSorterName(m_current->item(i)->text());
        directions << (m_current->item(i)->data(Qt::UserRole).toString() == ascending ? ascending : descending);
    }
    sorters()->addSorter(name, ids);
    sorters()->setSorterAscending(name, directions);
    updateRosterFilters();
    emit changed();
}

void VeskEditSorter::saveClicked()
{
    // Save always closes the editor, even when the empty-name check made Apply store nothing.
    applyClicked();
    cancelClicked();
}

void VeskEditSorter::cancelClicked()
{
    // Closing the window sets off its deletion and, through destroyed, the editor's. The
    // deleteLater below covers the case where the window is already gone.
    if (m_window)
        m_window->close();
    deleteLater();
}
