/*
 * Runs the roster filter settings page and the separate editor window it opens for one filter
 * stack. The page lists the manager's stacks, each with a check box, and keeps each stack's stored
 * name in the item's UserRole data. Checking, removing and moving act on the manager directly and
 * then refresh the roster. The editor holds its own copies of the stack's conditions in two
 * groups, with each row mapped to its condition and its settings widget. Nothing is written until
 * applyChanges builds a new stack from those copies, writes it, and only then swaps it in for the
 * old one. At most one editor is open at a time, and its Close event clears all editor state.
 */
#include "veskrosterfilterstab.h"

#include "veskconstrange.h"
#include "veskfield.h"
#include "veskfieldwidget.h"
#include "veskguiplugin.h"
#include "veskguiutils.h"
#include "veskrosterfilter.h"
#include "veskrosterfiltersmanager.h"
#include "veskrosterfiltersstack.h"
#include "veskrostersortersmanager.h"
#include "veskrosterview.h"
#include "vesksettingsmanager_p.h"
#include "veskuiloader.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLoggingCategory>
#include <QPushButton>
#include <QRadioButton>
#include <QRegExpValidator>

Q_LOGGING_CATEGORY(lcVeskRosterFiltersTab, "vesk.gui.rosterfilterstab")

namespace {

// The stack with this stored name can be enabled and moved, but never edited or removed.
const QString defaultStack = QStringLiteral("default");
const QString removeButtonName = QStringLiteral("__FilterRemoveButton");

// Translates in the shared "translation" context, always with the disambiguation "nc".
QString tr(const char *text)
{
    return QCoreApplication::translate("translation", text, "nc");
}

VeskRosterFiltersManager *filters()
{
    return VeskRosterFiltersManager::getInstance();
}

// Tells the running GUI plugin, if there is one, to apply the roster filters again after a stack
// changed.
void updateRosterFilters()
{
    if (VeskGuiPlugin::instance)
        VeskGuiPlugin::instance->updateRosterFilters();
}

// A condition of the same kind and settings; null for a kind the manager cannot make.
VeskRosterFilter *cloneFilter(const VeskRosterFilter *filter)
{
    // The kind is found by mapping the filter's shown name back to its id, and the configuration
    // is then copied over.
    VeskRosterFilter *copy =
        VeskRosterFiltersManager::createFilter(filters()->getFilterId(filter->name()), VeskRosterFilter::Undetermined);
    if (copy)
        copy->setConfiguration(filter->getConfiguration());
    return copy;
}

// The parts the Filters form must have, each with its required type, as passed to the loader.
QList<VeskUILoader::Part> filtersParts()
{
    return {{"Filters_SimpleList", &QListWidget::staticMetaObject},
            {"Filters_AddEasy", &QAbstractButton::staticMetaObject},
            {"Filters_EditEasy", &QAbstractButton::staticMetaObject},
            {"Filters_RemoveEasy", &QAbstractButton::staticMetaObject},
            {"Filters_Up", &QAbstractButton::staticMetaObject},
            {"Filters_Down", &QAbstractButton::staticMetaObject}};
}

QList<VeskUILoader::Part> editorParts()
{
    return {{"EditFilter_NameEdit", &QLineEdit::staticMetaObject},
            {"EditFilter_Sorting", &QComboBox::staticMetaObject},
            {"EditFilter_And", &QRadioButton::staticMetaObject},
            {"EditFilter_Or", &QRadioButton::staticMetaObject},
            {"EditFilter_Group1Type", &QCheckBox::staticMetaObject},
            {"EditFilter_Group2Type", &QCheckBox::staticMetaObject},
            {"EditFilter_Group1Area", &QWidget::staticMetaObject},
            {"EditFilter_Group2Area", &QWidget::staticMetaObject},
            {"EditFilter_Buttons", &QDialogButtonBox::staticMetaObject}};
}

// Walks three parents up from an area and returns that widget if it is a group box, else null. For
// example: area, then scroll viewport, then scroll area, then group box.
QGroupBox *groupBoxOf(QWidget *area)
{
    QWidget *box = area;
    for (int i = 0; i < 3 && box; ++i)
        box = box->parentWidget();
    return qobject_cast<QGroupBox *>(box);
}

// The editor lays rows into the areas and hides group 2 through its group box.
QString checkEditorForm(QWidget *form)
{
    // A button box that lacks any of the three buttons fails the form. A form with no button box
    // at all passes this check.
    const QDialogButtonBox *buttons = form->findChild<QDialogButtonBox *>(QStringLiteral("EditFilter_Buttons"));
    if (buttons
        && (!buttons->button(QDialogButtonBox::Save) || !buttons->button(QDialogButtonBox::Apply)
            || !buttons->button(QDialogButtonBox::Cancel)))
        return QStringLiteral("EditFilter_Buttons lacks Save, Apply or Cancel");
    for (const QString &name : {QStringLiteral("EditFilter_Group1Area"), QStringLiteral("EditFilter_Group2Area")}) {
        QWidget *area = form->findChild<QWidget *>(name);
        // editFilter casts each area's layout to QBoxLayout, and setAdvanced uses the group boxes
        // directly, so both must exist for the form to pass.
        if (area && (!qobject_cast<QBoxLayout *>(area->layout()) || !groupBoxOf(area)))
            return name + QStringLiteral(" has no box layout or no group box around its scroll area");
    }
    // An empty string accepts the form.
    return QString();
}

} // namespace

VeskRosterFiltersTab::VeskRosterFiltersTab(QWidget *parent)
    : QWidget(parent)
{
    QWidget *form = VeskUILoader::getInstance()->loadUIWithParts(QStringLiteral("Filters"), QWidget::staticMetaObject,
                                                                 filtersParts());
    if (!form) {
        // Only a broken build lacks the built-in form; a bare list keeps the page working.
        qCWarning(lcVeskRosterFiltersTab) << "no usable form \"Filters\"";
        form = new QWidget;
        auto *layout = new QVBoxLayout(form);
        auto add = [&](QWidget *widget, const char *name) {
            widget->setObjectName(QLatin1String(name));
            layout->addWidget(widget);
        };
        add(new QListWidget, "Filters_SimpleList");
        add(new QPushButton(tr("Add")), "Filters_AddEasy");
        add(new QPushButton, "Filters_EditEasy");
        add(new QPushButton(tr("Remove")), "Filters_RemoveEasy");
        add(new QPushButton, "Filters_Up");
        add(new QPushButton, "Filters_Down");
    }
    VeskUILoader::insertWidget(this, form);
    // A plain-text label under the form reports a failed write. applyChanges shows it and hides it
    // again.
    m_writeError = new QLabel(this);
    m_writeError->setObjectName(QStringLiteral("Filters_WriteError"));
    m_writeError->setTextFormat(Qt::PlainText);
    m_writeError->setWordWrap(true);
    m_writeError->hide();
    // Added only when the page has a layout; otherwise it stays a hidden child widget.
    if (layout())
        layout()->addWidget(m_writeError);
    m_list = findChild<QListWidget *>(QStringLiteral("Filters_SimpleList"));
    m_addButton = findChild<QAbstractButton *>(QStringLiteral("Filters_AddEasy"));
    m_editButton = findChild<QAbstractButton *>(QStringLiteral("Filters_EditEasy"));
    m_removeButton = findChild<QAbstractButton *>(QStringLiteral("Filters_RemoveEasy"));
    m_upButton = findChild<QAbstractButton *>(QStringLiteral("Filters_Up"));
    m_downButton = findChild<QAbstractButton *>(QStringLiteral("Filters_Down"));
    // Edit, remove, up and down wait for a current item, and listItemChanged enables them.
    m_editButton->setEnabled(false);
    m_removeButton->setEnabled(false);
    m_upButton->setEnabled(false);
    m_downButton->setEnabled(false);
    createFiltersList();

    connect(m_list, &QListWidget::currentItemChanged, this, &VeskRosterFiltersTab::listItemChanged);
    connect(m_list, &QListWidget::itemChanged, this, &VeskRosterFiltersTab::itemChanged);
    connect(m_list, &QListWidget::itemActivated, this, &VeskRosterFiltersTab::itemActivated);
    connect(m_addButton, &QAbstractButton::clicked, this, &VeskRosterFiltersTab::addEasyClicked);
    connect(m_editButton, &QAbstractButton::clicked, this, &VeskRosterFiltersTab::editEasyClicked);
    connect(m_removeButton, &QAbstractButton::clicked, this, &VeskRosterFiltersTab::removeEasyClicked);
    connect(m_upButton, &QAbstractButton::clicked, this, &VeskRosterFiltersTab::upFilter);
    connect(m_downButton, &QAbstractButton::clicked, this, &VeskRosterFiltersTab::downFilter);
}

VeskRosterFiltersTab::~VeskRosterFiltersTab()
{
    // An open editor is deleted along with the page. clearEditor then frees the condition copies
    // whether or not an editor was open.
    if (m_editor) {
        m_editor->removeEventFilter(this);
        delete m_editor;
    }
    clearEditor();
}

// Items show a stack's shown name. The stored name in UserRole is the manager's key.
QString VeskRosterFiltersTab::storedName(const QListWidgetItem *item)
{
    return item ? item->data(Qt::UserRole).toString() : QString();
}

void VeskRosterFiltersTab::createFiltersList()
{
    // Signals are blocked so that setting the check states does not reach itemChanged and rewrite
    // every stack.
    const QSignalBlocker blocker(m_list);
    m_list->clear();
    for (const QString &name : vesk_constRange(filters()->getFilterNames())) {
        VeskRosterFiltersStack *stack = filters()->getStackFilter(name);
        if (!stack)
            continue;
        auto *item = new QListWidgetItem(stack->shownName(), m_list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(stack->isEnabled() ? Qt::Checked : Qt::Unchecked);
        item->setData(Qt::UserRole, name);
    }
    // No item is current after clear(), so this disables the item buttons.
    listItemChanged(nullptr, nullptr);
}

void VeskRosterFiltersTab::listItemChanged(QListWidgetItem *current, QListWidgetItem *)
{
    // The argument is ignored and the list is asked instead, so calls that pass null still use the
    // real current item.
    current = m_list->currentItem();
    const bool editable = current && storedName(current) != defaultStack;
    m_editButton->setEnabled(editable);
    m_removeButton->setEnabled(editable);
    m_upButton->setEnabled(current);
    m_downButton->setEnabled(current);
}

void VeskRosterFiltersTab::itemChanged(QListWidgetItem *item)
{
    VeskRosterFiltersStack *stack = filters()->getStackFilter(storedName(item));
    if (!stack)
        return;
    // The check state is stored in the stack and written to disk at once.
    stack->setEnabled(item->checkState() == Qt::Checked);
    stack->writeFilterSettings();
    updateRosterFilters();
}

void VeskRosterFiltersTab::removeEasyClicked()
{
    QListWidgetItem *item = m_list->currentItem();
    const QString name = storedName(item);
    if (!item || name == defaultStack)
        return;
    // The manager hands the removed stack over; nothing else holds its conditions.
    VeskRosterFiltersStack *stack = filters()->getStackFilter(name);
    filters()->removeStackFilter(name);
    updateRosterFilters();
    // The stack is deleted only after the manager has dropped it and the roster has been
    // refreshed.
    delete stack;
    delete item;
    listItemChanged(m_list->currentItem(), nullptr);
}

void VeskRosterFiltersTab::upFilter()
{
    QListWidgetItem *item = m_list->currentItem();
    if (!item)
        return;
    // The whole list is rebuilt in the manager's new order, which also clears the current item.
    filters()->upFilter(storedName(item));
    updateRosterFilters();
    createFiltersList();
}

void VeskRosterFiltersTab::downFilter()
{
    QListWidgetItem *item = m_list->currentItem();
    if (!item)
        return;
    filters()->downFilter(storedName(item));
    updateRosterFilters();
    createFiltersList();
}

void VeskRosterFiltersTab::addEasyClicked()
{
    // Only one editor exists at a time, so a second request brings the open one to the front.
    if (m_editor) {
        m_editor->raise();
        m_editor->activateWindow();
        return;
    }
    // An empty name makes editFilter start a new stack.
    m_editingExisting = false;
    editFilter(QString());
}

void VeskRosterFiltersTab::editEasyClicked()
{
    QListWidgetItem *item = m_list->currentItem();
    const QString name = storedName(item);
    if (!item || name == defaultStack)
        return;
    if (m_editor) {
        m_editor->raise();
        m_editor->activateWindow();
        return;
    }
    m_editingExisting = true;
    editFilter(name);
}

void VeskRosterFiltersTab::itemActivated(QListWidgetItem *)
{
    editEasyClicked();
}

void VeskRosterFiltersTab::editFilter(const QString &name)
{
    // The form must have these parts and pass checkEditorForm, or no editor opens.
    QWidget *editor = VeskUILoader::getInstance()->loadUIWithParts(
        QStringLiteral("EditFilter"), QWidget::staticMetaObject, editorParts(), checkEditorForm);
    if (!editor) {
        qCWarning(lcVeskRosterFiltersTab) << "no usable form \"EditFilter\"";
        return;
    }
    m_editedName = name;
    m_editor = editor;
    m_applied = false;
    // The filter catches the editor's Close event, so state is cleared however the window is
    // closed.
    editor->installEventFilter(this);

    m_nameEdit = editor->findChild<QLineEdit *>(QStringLiteral("EditFilter_NameEdit"));
    m_sorting = editor->findChild<QComboBox *>(QStringLiteral("EditFilter_Sorting"));
    m_orButton = editor->findChild<QAbstractButton *>(QStringLiteral("EditFilter_Or"));
    m_group1Check = editor->findChild<QAbstractButton *>(QStringLiteral("EditFilter_Group1Type"));
    m_group2Check = editor->findChild<QAbstractButton *>(QStringLiteral("EditFilter_Group2Type"));
    m_group1Area = editor->findChild<QWidget *>(QStringLiteral("EditFilter_Group1Area"));
    m_group2Area = editor->findChild<QWidget *>(QStringLiteral("EditFilter_Group2Area"));
    // A trailing stretch keeps the rows at the top. addGuiFilter inserts new rows before it, at
    // count - 1.
    static_cast<QBoxLayout *>(m_group1Area->layout())->addStretch(0);
    static_cast<QBoxLayout *>(m_group2Area->layout())->addStretch(0);

    // Names may contain only word characters and whitespace: "Work mates" is accepted, but "a/b"
    // is not.
    m_nameEdit->setValidator(new QRegExpValidator(QRegExp(QStringLiteral("[\\w\\s]*")), m_nameEdit));

    auto *buttons = editor->findChild<QDialogButtonBox *>(QStringLiteral("EditFilter_Buttons"));
    m_applyButton = buttons->button(QDialogButtonBox::Apply);
    m_saveButton = buttons->button(QDialogButtonBox::Save);
    QAbstractButton *cancelButton = buttons->button(QDialogButtonBox::Cancel);
    // The button is checkable, so clicked(bool) carries the new mode into setAdvanced.
    m_advancedButton = buttons->addButton(tr("Advanced"), QDialogButtonBox::ActionRole);
    m_advancedButton->setCheckable(true);

    m_sorting->addItems(VeskRosterSortersManager::getInstance()->getSorters());
    // AND is the default joint. For an OR stack, the Or button is checked below instead.
    editor->findChild<QAbstractButton *>(QStringLiteral("EditFilter_And"))->setChecked(true);

    const QString shown = name.isEmpty() ? tr("New filter") : name;
    VeskRosterFiltersStack *stack = name.isEmpty() ? nullptr : filters()->getStackFilter(name);
    // A stored stack keeps its conditions in up to two sub-stacks, one per group. Each condition
    // is cloned, so the editor works only on its own copies.
    if (stack) {
        m_orButton->setChecked(stack->getType() == VeskRosterFilter::OR);
        const QList<VeskRosterFilter *> groups = stack->getFilters();
        auto takeGroup = [](VeskRosterFilter *group, QAbstractButton *check, QList<VeskRosterFilter *> &into) {
            // The group's check box shows whether its sub-stack joins its conditions with AND.
            check->setChecked(group->getType() == VeskRosterFilter::AND);
            auto *subStack = dynamic_cast<VeskRosterFiltersStack *>(group);
            if (!subStack)
                return;
            for (VeskRosterFilter *filter : vesk_constRange(subStack->getFilters()))
                if (VeskRosterFilter *copy = cloneFilter(filter))
                    into.append(copy);
        };
        if (!groups.isEmpty())
            takeGroup(groups.first(), m_group1Check, m_group1);
        // The second group is read only when exactly two groups are stored.
        if (groups.size() == 2)
            takeGroup(groups.at(1), m_group2Check, m_group2);
        // A sorter name that is not among the available sorters leaves the first one selected.
        const int sorter = m_sorting->findText(stack->getSorter(), Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (sorter >= 0)
            m_sorting->setCurrentIndex(sorter);
        for (VeskRosterFilter *filter : qAsConst(m_group1))
            m_rowWidgets.insert(filter, addGuiFilter(filter, m_group1Area, -1));
        for (VeskRosterFilter *filter : qAsConst(m_group2))
            m_rowWidgets.insert(filter, addGuiFilter(filter, m_group2Area, -1));
        // Each group always shows at least one row, using a default condition when it has none.
        if (m_group1.isEmpty())
            addGroup1Filter();
        if (m_group2.isEmpty())
            addGroup2Filter();
    } else {
        addGroup1Filter();
        addGroup2Filter();
    }

    connect(m_applyButton, &QAbstractButton::clicked, this, &VeskRosterFiltersTab::apply);
    connect(m_saveButton, &QAbstractButton::clicked, this, &VeskRosterFiltersTab::save);
    connect(cancelButton, &QAbstractButton::clicked, this, &VeskRosterFiltersTab::cancel);
    connect(m_advancedButton, &QAbstractButton::clicked, this, &VeskRosterFiltersTab::setAdvanced);
    connect(m_nameEdit, &QLineEdit::textChanged, this, &VeskRosterFiltersTab::checkName);
    // Set after the textChanged connection. checkName also runs directly, in case the text did not
    // actually change.
    m_nameEdit->setText(shown);
    checkName();
    editor->setAttribute(Qt::WA_DeleteOnClose);
    // A new stack opens in basic mode, which shows only group 1.
    setAdvanced(stack && stack->isAdvancedMode());
    VeskGuiUtils::fitWhenShown(editor);
    editor->show();
}

void VeskRosterFiltersTab::checkName()
{
    // An empty name would write the folder itself; a taken one would merge with that stack.
    const QString name = m_nameEdit->text().trimmed();
    // For example, while editing "Work", the name "Work" stays usable, but renaming it to another
    // stored stack's name disables Apply and Save.
    const bool usable = !name.isEmpty() && (name == m_editedName || !filters()->getFilterNames().contains(name));
    m_applyButton->setEnabled(usable);
    m_saveButton->setEnabled(usable);
}

VeskFieldWidget *VeskRosterFiltersTab::addGuiFilter(VeskRosterFilter *filter, QWidget *area, int index)
{
    // Decides which group's add slot the row's Add button calls.
    const bool inGroup1 = area == m_group1Area;
    auto *row = new QFrame(area);
    row->setFrameShape(QFrame::StyledPanel);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *kinds = new QComboBox(row);
    // The combo lists the shown name of every available kind. The row's own kind is selected by
    // its text below.
    for (const QString &id : vesk_constRange(filters()->getAvailableFilters()))
        kinds->addItem(filters()->getFilterName(id));
    auto *settings = new VeskFieldWidget(filter->getConfiguration(), row, VeskFieldWidget::Horizontal);
    if (settings->layout())
        settings->layout()->setContentsMargins(0, 0, 0, 0);
    auto *add = new QPushButton(tr("Add"), row);
    auto *remove = new QPushButton(tr("Remove"), row);
    remove->setObjectName(removeButtonName);
    layout->addWidget(kinds);
    layout->addWidget(settings);
    layout->addWidget(add);
    layout->addWidget(remove);

    connect(add, &QPushButton::clicked, this,
            inGroup1 ? &VeskRosterFiltersTab::addGroup1Filter : &VeskRosterFiltersTab::addGroup2Filter);
    connect(remove, &QPushButton::clicked, this, &VeskRosterFiltersTab::removeFilter);
    // Selected before currentTextChanged is connected, so building the row does not swap the
    // condition out.
    kinds->setCurrentIndex(kinds->findText(filter->name(), Qt::MatchExactly | Qt::MatchCaseSensitive));
    connect(kinds, &QComboBox::currentTextChanged, this, &VeskRosterFiltersTab::filterTransformed);

    auto *box = static_cast<QBoxLayout *>(area->layout());
    // -1 appends the row just before the trailing stretch. Any other index is a row position
    // within the group.
    box->insertWidget(index == -1 ? box->count() - 1 : index, row);
    m_rowFilters.insert(row, filter);
    m_rowWidgets.insert(filter, settings);
    updateRemoveButtons();
    return settings;
}

void VeskRosterFiltersTab::updateRemoveButtons()
{
    // A group never loses its last row.
    for (const QList<VeskRosterFilter *> *group : {&m_group1, &m_group2}) {
        for (VeskRosterFilter *filter : *group) {
            // Each condition's row is found by searching the row map by value.
            QWidget *row = m_rowFilters.key(filter);
            if (!row)
                continue;
            // For example, a group with one row gets a disabled Remove, while in a group of two
            // both are enabled.
            if (auto *remove = row->findChild<QAbstractButton *>(removeButtonName))
                remove->setEnabled(group->size() > 1);
        }
    }
}

void VeskRosterFiltersTab::addFilter(QList<VeskRosterFilter *> &group, QWidget *area)
{
    const QStringList kinds = filters()->getAvailableFilters();
    // The first available kind is the default for a new row. When there are no kinds or no open
    // editor, nothing is added.
    if (kinds.isEmpty() || !m_editor)
        return;
    VeskRosterFilter *filter = VeskRosterFiltersManager::createFilter(kinds.first(), VeskRosterFilter::Undetermined);
    if (!filter)
        return;
    group.append(filter);
    addGuiFilter(filter, area, -1);
}

void VeskRosterFiltersTab::addGroup1Filter()
{
    addFilter(m_group1, m_group1Area);
}

void VeskRosterFiltersTab::addGroup2Filter()
{
    addFilter(m_group2, m_group2Area);
}

void VeskRosterFiltersTab::dropRow(QWidget *row)
{
    // take() removes the mapping, so a second call for the same row does nothing.
    VeskRosterFilter *filter = m_rowFilters.take(row);
    if (!filter)
        return;
    // Its box or button is still emitting: the row leaves the layout now and goes later.
    if (QWidget *area = row->parentWidget())
        area->layout()->removeWidget(row);
    row->hide();
    row->deleteLater();
    m_group1.removeAll(filter);
    m_group2.removeAll(filter);
    m_rowWidgets.remove(filter);
    // The condition is the page's own copy and is deleted once no map or group lists it.
    delete filter;
}

void VeskRosterFiltersTab::filterTransformed(const QString &displayName)
{
    // The sender is the row's kind combo, whose parent is the row frame made in addGuiFilter.
    auto *row = qobject_cast<QWidget *>(sender() ? sender()->parent() : nullptr);
    VeskRosterFilter *old = m_rowFilters.value(row);
    if (!old)
        return;
    // Positions are taken before dropRow removes the old condition, so the new one lands in the
    // same place in its group.
    const int index1 = m_group1.indexOf(old);
    const int index2 = m_group2.indexOf(old);
    // A kind change replaces the condition with a fresh default of the new kind; the old settings
    // are not carried over.
    VeskRosterFilter *filter =
        VeskRosterFiltersManager::createFilter(filters()->getFilterId(displayName), VeskRosterFilter::Undetermined);
    if (!filter)
        return;
    dropRow(row);
    if (index1 >= 0) {
        m_group1.insert(index1, filter);
        addGuiFilter(filter, m_group1Area, index1);
    } else {
        m_group2.insert(index2, filter);
        addGuiFilter(filter, m_group2Area, index2);
    }
}

void VeskRosterFiltersTab::removeFilter()
{
    auto *row = qobject_cast<QWidget *>(sender() ? sender()->parent() : nullptr);
    if (!m_rowFilters.contains(row))
        return;
    VeskRosterFilter *filter = m_rowFilters.value(row);
    // A row that is not in group 1 is in group 2. The last row of a group is never removed.
    QList<VeskRosterFilter *> &group = m_group1.contains(filter) ? m_group1 : m_group2;
    if (group.size() < 2)
        return;
    dropRow(row);
    updateRemoveButtons();
}

void VeskRosterFiltersTab::setAdvanced(bool advanced)
{
    if (!m_editor)
        return;
    m_advanced = advanced;
    // Basic mode hides group 2 and the AND/OR choice, and leaves group 1 without a title.
    QGroupBox *box1 = groupBoxOf(m_group1Area);
    QGroupBox *box2 = groupBoxOf(m_group2Area);
    if (advanced) {
        m_advancedButton->setText(tr("Basic"));
        box2->setMaximumHeight(QWIDGETSIZE_MAX);
        box2->resize(box2->sizeHint());
        box1->setTitle(tr("Group 1"));
    } else {
        m_advancedButton->setText(tr("Advanced"));
        // The maximum height is set to zero as well as hiding the box, so the collapsed box takes
        // no room in the layout.
        box2->setMaximumHeight(0);
        box1->setTitle(QString());
    }
    box2->setVisible(advanced);
    m_advancedButton->setChecked(advanced);
    // The AND/OR buttons' parent widget is shown or hidden as a whole.
    if (QWidget *joint = m_orButton->parentWidget())
        joint->setVisible(advanced);
    // The second group's rows want their room too.
    if (advanced && m_editor->isVisible())
        VeskGuiUtils::fitToContents(m_editor);
}

void VeskRosterFiltersTab::apply()
{
    applyChanges();
}

bool VeskRosterFiltersTab::applyChanges()
{
    // A disabled Apply button marks an unusable name, so both apply and save stop here.
    if (!m_editor || !m_applyButton->isEnabled())
        return false;
    const QString newName = m_nameEdit->text().trimmed();
    // The row widgets' current fields are copied into their conditions before any condition is
    // cloned into the new stack.
    for (auto it = m_rowWidgets.cbegin(); it != m_rowWidgets.cend(); ++it)
        it.key()->setConfiguration(it.value()->getFields());

    VeskRosterFiltersStack *old = m_editedName.isEmpty() ? nullptr : filters()->getStackFilter(m_editedName);
    // A new stack starts enabled, and a replaced stack keeps its check state.
    const bool enabled = old ? old->isEnabled() : true;

    // The new stack is stored before anything of the old one goes: a failed write keeps
    // the old filter, in the manager and on disk.
    // Made nameless, so that it reads nothing of a stored stack; named before it is written.
    auto *stack =
        new VeskRosterFiltersStack(QString(), m_orButton->isChecked() ? VeskRosterFilter::OR : VeskRosterFilter::AND);
    stack->setName(newName);
    auto appendGroup = [&](const QList<VeskRosterFilter *> &group, QAbstractButton *check) {
        if (group.isEmpty())
            return;
        // Each group becomes a sub-stack. A checked group box means AND, an unchecked one OR.
        VeskRosterFilter *sub = VeskRosterFiltersManager::createFilter(
            QStringLiteral("stack_filter"), check->isChecked() ? VeskRosterFilter::AND : VeskRosterFilter::OR);
        auto *subStack = dynamic_cast<VeskRosterFiltersStack *>(sub);
        if (!subStack) {
            delete sub;
            return;
        }
        for (VeskRosterFilter *filter : group)
            if (VeskRosterFilter *copy = cloneFilter(filter))
                subStack->appendFilter(copy);
        stack->appendFilter(subStack);
    };
    appendGroup(m_group1, m_group1Check);
    // In basic mode, group 2 is left out of the stored stack even when it has rows.
    if (m_advanced)
        appendGroup(m_group2, m_group2Check);
    stack->setAdvancedMode(m_advanced);
    stack->setEnabled(enabled);
    stack->setSorter(m_sorting->currentText());
    // On a failed write, the new stack is deleted and the page says whether the stored filter was
    // kept.
    if (!stack->writeFilterSettings()) {
        qCWarning(lcVeskRosterFiltersTab) << "cannot write the filter" << newName;
        delete stack;
        m_writeError->setText(
            old ? tr("The filter \"%1\" could not be saved; the stored filter is kept.").arg(m_editedName)
                : tr("The filter \"%1\" could not be saved.").arg(newName));
        m_writeError->show();
        return false;
    }
    m_writeError->hide();
    m_applied = true;

    if (old) {
        // Under the same name the file just written is the stack's own and stays.
        if (newName == m_editedName)
            filters()->takeStackFilter(m_editedName);
        else
            filters()->removeStackFilter(m_editedName);
    }
    filters()->addStackFilter(stack);

    // After a rename, the old name's list item is deleted, and later applies count as edits of the
    // new name.
    if (newName != m_editedName) {
        for (int i = m_list->count() - 1; i >= 0 && !m_editedName.isEmpty(); --i)
            if (storedName(m_list->item(i)) == m_editedName)
                delete m_list->item(i);
        m_editedName = newName;
    }
    filters()->setCurrentFilter(stack->name());
    // The replaced stack is ours now; it shares no condition with the editor or the new one.
    delete old;
    updateRosterFilters();

    // The list item for newName is found, or created for a new or renamed stack. Signals are
    // blocked so that setting its check state does not write the stack again through itemChanged.
    QListWidgetItem *entry = nullptr;
    for (int i = 0; i < m_list->count() && !entry; ++i)
        if (storedName(m_list->item(i)) == newName)
            entry = m_list->item(i);
    {
        const QSignalBlocker blocker(m_list);
        if (!entry) {
            entry = new QListWidgetItem(stack->shownName(), m_list);
            entry->setFlags(entry->flags() | Qt::ItemIsUserCheckable);
            entry->setData(Qt::UserRole, newName);
        }
        entry->setCheckState(enabled ? Qt::Checked : Qt::Unchecked);
    }

    // The global "filters" setting is rewritten with the manager's full list of names.
    if (VeskSettingsManagerPrivate *settings = VeskSettingsManagerPrivate::getInstance())
        settings->writeGlobalSetting(VeskField::comboBox(QString(), QStringLiteral("filters"),
                                                         filters()->getFilterNames(), QStringList(), QString()));
    if (VeskRosterView::instance)
        VeskRosterView::instance->updateFilter();
    // Checked again because m_editedName may now hold the new name.
    checkName();
    return true;
}

void VeskRosterFiltersTab::save()
{
    // A filter that could not be stored stays in the editor.
    if (applyChanges())
        cancel();
}

void VeskRosterFiltersTab::cancel()
{
    // close() sends the editor a Close event, which eventFilter uses to clear the editor state.
    if (m_editor)
        m_editor->close();
    m_editor = nullptr;
}

// Never consumes the event, so the window still closes and deletes itself.
bool VeskRosterFiltersTab::eventFilter(QObject *watched, QEvent *event)
{
    if (m_editor && watched == m_editor && event->type() == QEvent::Close) {
        // The window deletes itself once closed; a new editor may open before it goes.
        m_editor->removeEventFilter(this);
        m_editor = nullptr;
        clearEditor();
    }
    return false;
}

void VeskRosterFiltersTab::clearEditor()
{
    // The rows hold the page's own copies; no stack holds any of them.
    qDeleteAll(m_rowFilters);
    m_rowFilters.clear();
    // The widget maps hold only pointers; the row widgets themselves go away with the editor
    // window.
    m_rowWidgets.clear();
    m_group1.clear();
    m_group2.clear();
    m_editingExisting = false;
    m_applied = false;
}
