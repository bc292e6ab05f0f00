/*
 * Builds the accounts page of the settings: a tree of accounts with an enabling check box per row,
 * a combo box for the main account, and an add menu with one entry per protocol plus one per
 * predefined configuration. Rows and menu entries are added per protocol by readProtocolAccounts
 * and taken away by removeProtocolAccounts. Each time the page is shown, updateAccounts resyncs
 * the check boxes and the main-account combo from the account manager. Disabling a logged-in
 * account and removing any account both go through a window-modal question whose answer arrives
 * later in a separate slot.
 */
#include "veskaccountstab.h"

#include "veskaccountconnection.h"
#include "veskaccountinfo.h"
#include "veskaccountmanager.h"
#include "veskaccountmanager_p.h"
#include "veskaddaccountdialog.h"
#include "veskeditaccountdialog.h"
#include "veskfield.h"
#include "veskpluginmanager.h"
#include "veskpluginmanager_p.h"
#include "veskprotocol.h"
#include "vesksettingsmanager.h"
#include "vesksettingsmanager_p.h"
#include "veskuiloader.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QHeaderView>
#include <QIcon>
#include <QMenu>
#include <QMessageBox>
#include <QShortcut>
#include <QToolButton>
#include <QTreeWidget>

namespace {

enum Column { AliasColumn = 0, ProtocolColumn = 1, IdColumn = 2 };

// The combo box keeps raw connection pointers, and this compares one against the manager's current
// list before it is used, so a freed connection is not dereferenced.
bool isLoadedAccount(VeskAccountConnection *connection)
{
    return connection && VeskAccountManager::getInstance()->getAccounts().contains(connection);
}

} // namespace

VeskAccountsTab *VeskAccountsTab::instance = nullptr;

VeskAccountsTab *VeskAccountsTab::getInstance()
{
    if (!instance)
        instance = new VeskAccountsTab(nullptr, Qt::WindowFlags());
    return instance;
}

VeskAccountsTab::VeskAccountsTab(QWidget *parent, Qt::WindowFlags flags)
    : QWidget(parent, flags)
    , m_addMenu(new QMenu(this))
{
    setupGui();
}

VeskAccountsTab::~VeskAccountsTab()
{
    // The edit dialog's widget is a child of this tab: its owner goes first.
    delete m_accEdit;
    m_accEdit = nullptr;
    if (instance == this)
        instance = nullptr;
}

void VeskAccountsTab::setupGui()
{
    // The page's widgets come from the theme's "Accounts" form and are looked up by object name.
    // Only the list and the main-account combo get a fallback, so every use of a button below
    // checks it for null.
    VeskUILoader::getInstance()->loadUI(QStringLiteral("Accounts"), this, QString());
    m_list = findChild<QTreeWidget *>(QStringLiteral("Accounts_List"));
    m_mainAccount = findChild<QComboBox *>(QStringLiteral("Accounts_MainAccount"));
    m_addButton = findChild<QToolButton *>(QStringLiteral("Accounts_AddButton"));
    m_editButton = findChild<QToolButton *>(QStringLiteral("Accounts_EditButton"));
    m_removeButton = findChild<QToolButton *>(QStringLiteral("Accounts_RemoveButton"));
    // A theme without these parts gets a working page all the same.
    if (!m_list) {
        m_list = new QTreeWidget(this);
        m_list->setObjectName(QStringLiteral("Accounts_List"));
    }
    if (!m_mainAccount) {
        m_mainAccount = new QComboBox(this);
        m_mainAccount->setObjectName(QStringLiteral("Accounts_MainAccount"));
    }

    // There are four columns, and the id column and the last one stay hidden; rows carry the
    // account id where the matching code reads it, without showing it.
    m_list->setColumnCount(4);
    m_list->hideColumn(2);
    m_list->hideColumn(3);
    m_list->setHeaderLabels({QCoreApplication::translate("translation", "Alias", "account alias in account list"),
                             QCoreApplication::translate("translation", "Protocol", "account protocol in account list"),
                             QStringLiteral("uid"), QString()});
    m_list->setItemsExpandable(true);
    m_list->setIndentation(0);
    // With sorting on, row order does not follow insertion, so rows are found by their id and
    // protocol text, never by position.
    m_list->setSortingEnabled(true);
    m_list->header()->setSectionResizeMode(0, QHeaderView::Stretch);

    auto *deleteKey = new QShortcut(QKeySequence(QKeySequence::Delete), m_list);
    // As a widget shortcut, Delete acts only while the list itself has focus.
    deleteKey->setContext(Qt::WidgetShortcut);
    connect(deleteKey, &QShortcut::activated, this, &VeskAccountsTab::removeAccount);

    connect(m_list, &QTreeWidget::itemActivated, this, &VeskAccountsTab::itemActivated);
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, &VeskAccountsTab::itemSelectionChanged);
    // itemChanged fires for any change to a row's data, not just the check box; code that ticks
    // boxes itself goes through setCheckedQuietly to keep this slot from running.
    connect(m_list, &QTreeWidget::itemChanged, this, &VeskAccountsTab::setAccountEnabled);

    if (m_addButton) {
        m_addButton->setPopupMode(QToolButton::InstantPopup);
        m_addButton->setMenu(m_addMenu);
    }
    if (m_editButton) {
        // Edit and remove start disabled until itemSelectionChanged sees a current row.
        m_editButton->setEnabled(false);
        // qOverload picks the editAccount that takes no connection.
        connect(m_editButton, &QToolButton::clicked, this, qOverload<>(&VeskAccountsTab::editAccount));
    }
    if (m_removeButton) {
        m_removeButton->setEnabled(false);
        connect(m_removeButton, &QToolButton::clicked, this, &VeskAccountsTab::removeAccount);
    }
    if (auto *registerButton = findChild<QToolButton *>(QStringLiteral("Accounts_RegisterButton")))
        connect(registerButton, &QToolButton::clicked, this, &VeskAccountsTab::registerAccount);
}

QTreeWidgetItem *VeskAccountsTab::addRow(const QString &alias, const QString &protocol, const QString &id,
                                         const QString &icon, bool enabled)
{
    auto *item = new QTreeWidgetItem;
    item->setText(AliasColumn, alias);
    item->setText(ProtocolColumn, protocol);
    item->setText(IdColumn, id);
    item->setIcon(ProtocolColumn, QIcon(icon));
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    // Built before it joins the list: no itemChanged for the row's own making.
    item->setCheckState(AliasColumn, enabled ? Qt::Checked : Qt::Unchecked);
    m_list->addTopLevelItem(item);
    return item;
}

void VeskAccountsTab::readProtocolAccounts(QString name)
{
    VeskProtocol *protocol = VeskPluginManager::getInstance()->getProtocolByName(name);
    if (!protocol)
        return;
    const QString iconPath = protocol->icon(0);
    const QIcon icon(iconPath);

    auto *protocolAction = new QAction(protocol->name(), this);
    if (!icon.isNull())
        protocolAction->setIcon(icon);
    connect(protocolAction, &QAction::triggered, this, &VeskAccountsTab::addAccount);
    // Every action of the protocol maps to its name in m_actionProtocols, but only preset actions
    // have an entry in m_actionPresets, so addAccount reads an empty preset for the plain entry.
    m_actionProtocols.insert(protocolAction, name);
    m_addMenu->addAction(protocolAction);

    const QStringList configurations = protocol->predefinedConfigurations();
    for (const QString &configuration : configurations) {
        auto *action = new QAction(configuration, this);
        // A preset's icon is looked up as a resource named after the lowercased configuration; if
        // there is none, the action has no icon.
        const QString presetIcon = QStringLiteral(":/predefined_") + configuration.toLower() + QStringLiteral(".png");
        if (QFile::exists(presetIcon))
            action->setIcon(QIcon(presetIcon));
        connect(action, &QAction::triggered, this, &VeskAccountsTab::addAccount);
        m_actionProtocols.insert(action, name);
        m_actionPresets.insert(action, configuration);
        m_addMenu->addAction(action);
    }

    const QList<VeskAccountInfo *> infos = VeskAccountManager::getInstance()->getAccountsInfo(name);
    // The protocol column holds protocol->name(), and removeProtocolAccounts, updateAccount and
    // updateAccounts match rows on that text.
    for (VeskAccountInfo *info : infos)
        addRow(info->getAlias(), protocol->name(), info->getId(), iconPath, info->isEnabled());
}

void VeskAccountsTab::removeProtocolAccounts(QString name)
{
    // Every entry goes: one left behind would do nothing and come twice after the next
    // registration.
    const QList<QAction *> actions = m_actionProtocols.keys(name);
    for (QAction *action : actions) {
        m_actionProtocols.remove(action);
        m_actionPresets.remove(action);
        m_addMenu->removeAction(action);
        delete action;
    }
    // The loop walks backwards so that deleting a row does not shift the rows still to visit;
    // deleting an item also takes it out of the tree.
    for (int i = m_list->topLevelItemCount() - 1; i >= 0; --i) {
        QTreeWidgetItem *item = m_list->topLevelItem(i);
        if (item->text(ProtocolColumn) == name) {
            // The pending row is forgotten first, so a late answer to the disabling question does
            // not touch a freed item.
            if (item == m_pendingItem)
                m_pendingItem = nullptr;
            delete item;
        }
    }
    // The edit dialog of that protocol's account holds the protocol and its forms: it goes too.
    if (m_accEdit && m_accEdit->m_protocolName == name) {
        delete m_accEdit;
        m_accEdit = nullptr;
    }
}

void VeskAccountsTab::addAccountEntry(VeskAccountConnection *connection)
{
    // An account without a protocol gets no row; a new account is shown ticked.
    if (!connection || !connection->getProtocol())
        return;
    VeskProtocol *protocol = connection->getProtocol();
    addRow(connection->getAlias(), protocol->name(), connection->getUid(), protocol->icon(0), true);
}

void VeskAccountsTab::updateAccount(VeskAccountConnection *connection)
{
    if (!connection)
        return;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = m_list->topLevelItem(i);
        // Only the alias is refreshed, on the first row with the same id and protocol name; if no
        // row matches, nothing changes.
        if (item->text(IdColumn) == connection->getUid()
            && item->text(ProtocolColumn) == connection->getProtocolName()) {
            item->setText(AliasColumn, connection->getAlias());
            return;
        }
    }
}

void VeskAccountsTab::updateAccounts()
{
    // The combo signal stays off during the rebuild, so clearing and refilling the combo does not
    // write a new main account.
    disconnect(m_mainAccount, qOverload<int>(&QComboBox::currentIndexChanged), this,
               qOverload<int>(&VeskAccountsTab::mainAccountChanged));
    m_mainAccount->clear();
    VeskAccountManager *manager = VeskAccountManager::getInstance();
    VeskAccountConnection *mainAccount = manager->getMainAccount();
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = m_list->topLevelItem(i);
        const QString id = item->text(IdColumn);
        const QString protocol = item->text(ProtocolColumn);
        // Each box is set quietly to what the manager reports. Disabled accounts, and enabled ones
        // with no loaded connection, are left out of the combo.
        if (!manager->accountEnabled(id, protocol)) {
            setCheckedQuietly(item, Qt::Unchecked);
            continue;
        }
        setCheckedQuietly(item, Qt::Checked);
        VeskAccountConnection *connection = manager->getAccount(id, protocol);
        if (!connection)
            continue;
        const QString icon = connection->getProtocol() ? connection->getProtocol()->icon(0) : QString();
        // The item data is the raw connection pointer, which isLoadedAccount checks again when the
        // item is chosen.
        m_mainAccount->addItem(QIcon(icon), item->text(AliasColumn),
                               QVariant::fromValue<void *>(static_cast<void *>(connection)));
        if (connection == mainAccount)
            m_mainAccount->setCurrentIndex(m_mainAccount->count() - 1);
    }
    connect(m_mainAccount, qOverload<int>(&QComboBox::currentIndexChanged), this,
            qOverload<int>(&VeskAccountsTab::mainAccountChanged));
}

void VeskAccountsTab::setCheckedQuietly(QTreeWidgetItem *item, Qt::CheckState state)
{
    // Nothing happens when the box already shows the state; otherwise the itemChanged link is cut
    // for this one change, so setAccountEnabled does not run.
    if (item->checkState(AliasColumn) == state)
        return;
    disconnect(m_list, &QTreeWidget::itemChanged, this, &VeskAccountsTab::setAccountEnabled);
    item->setCheckState(AliasColumn, state);
    connect(m_list, &QTreeWidget::itemChanged, this, &VeskAccountsTab::setAccountEnabled);
}

void VeskAccountsTab::showEvent(QShowEvent *event)
{
    // Resynced each time the page is shown, since accounts may change while it is hidden.
    updateAccounts();
    QWidget::showEvent(event);
}

void VeskAccountsTab::mainAccountChanged(int index)
{
    // An index with no item, such as -1, yields a null pointer here, which the check below
    // rejects.
    auto *connection =
        static_cast<VeskAccountConnection *>(m_mainAccount->itemData(index, Qt::UserRole).value<void *>());
    // The list may be older than the last disabling: a connection gone since does nothing.
    if (!isLoadedAccount(connection))
        return;
    VeskAccountManager::getInstance();
    // The choice is set on the manager's private state and stored under "main_account" as the uid,
    // "@@" and the protocol name.
    VeskAccountManagerPrivate::ampInstance->mainAccount = connection;
    VeskSettingsManager::getInstance();
    VeskSettingsManagerPrivate::settingsMgrPrivInstance->writeGlobalSetting(
        VeskField::lineEdit(QString(), QStringLiteral("main_account"),
                            connection->getUid() + QStringLiteral("@@") + connection->getProtocolName()));
    emit mainAccountChanged();
}

void VeskAccountsTab::setAccountEnabled(QTreeWidgetItem *item, int column)
{
    if (!item)
        return;
    // The row's id, protocol and item are kept in the pending fields because the disabling
    // question is answered later, in disableAccountAccepted. The list stays disabled while the
    // change runs.
    m_pendingUid = item->text(IdColumn);
    m_pendingProtocol = item->text(ProtocolColumn);
    m_pendingItem = item;
    m_list->setEnabled(false);

    VeskAccountManager *manager = VeskAccountManager::getInstance();
    VeskAccountConnection *connection = manager->getAccount(m_pendingUid, m_pendingProtocol);
    if (item->checkState(AliasColumn) == Qt::Checked) {
        // Ticking a box enables the account only when there is no connection yet or the connection
        // is disabled.
        if (!connection || !connection->isEnabled())
            manager->enableAccount(m_pendingUid, m_pendingProtocol);
    } else if (connection && connection->isLoggedIn()) {
        // Stays ticked until the user agrees.
        setCheckedQuietly(item, Qt::Checked);
        ask(QCoreApplication::translate("translation", "Disabling account", "message box title"),
            QCoreApplication::translate(
                "translation", "Do you want to disable account '%1' (%2) in which you are currently logged in.",
                "%1 = account id, %2 = account protocol. Confirmation of disabling account")
                .arg(m_pendingUid.toHtmlEscaped(), m_pendingProtocol.toHtmlEscaped()),
            &VeskAccountsTab::disableAccountAccepted);
    } else {
        // An account that is not logged in is disabled at once, without asking.
        disableAccount();
    }
    // updateAccounts then sets every box from the manager, so a box the manager did not follow is
    // put back. Because ask returns before the answer, the list is enabled again while the
    // question is still open.
    updateAccounts();
    m_list->setEnabled(true);
    m_list->setFocus(Qt::OtherFocusReason);
}

void VeskAccountsTab::disableAccountAccepted(int result)
{
    // Any answer but Yes leaves the account enabled and its box ticked.
    if (result != QMessageBox::Yes)
        return;
    // The row that asked may have gone with its protocol meanwhile.
    if (m_pendingItem)
        setCheckedQuietly(m_pendingItem, Qt::Unchecked);
    // The pending id and protocol are those recorded when the question was asked; the window-modal
    // box keeps input away from the tab's window in the meantime.
    disableAccount();
    updateAccounts();
}

void VeskAccountsTab::disableAccount()
{
    VeskAccountManager::getInstance()->disableAccount(m_pendingUid, m_pendingProtocol);
}

void VeskAccountsTab::ask(const QString &title, const QString &text, void (VeskAccountsTab::*slot)(int))
{
    // The box is parented to the tab and deletes itself when closed. Its finished signal carries
    // the pressed button, which the given slot compares with QMessageBox::Yes.
    auto *box = new QMessageBox(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No, this,
                                Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    // The ids in it are escaped: the text is always read as markup.
    box->setTextFormat(Qt::RichText);
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    connect(box, &QMessageBox::finished, this, slot);
    // open returns at once; the slot runs when the user answers.
    box->open();
}

void VeskAccountsTab::removeAccount()
{
    const QList<QTreeWidgetItem *> selected = m_list->selectedItems();
    // Acts only when exactly one row is selected.
    if (selected.size() != 1)
        return;
    QTreeWidgetItem *item = selected.first();
    ask(QCoreApplication::translate("translation", "Removing account", "message box title"),
        QCoreApplication::translate("translation", "Do you want to remove account '%1' (%2) and all related data?",
                                    "%1 = account alias, %2 = account protocol. Confirmation of removing account")
            .arg(item->text(AliasColumn).toHtmlEscaped(), item->text(ProtocolColumn).toHtmlEscaped()),
        &VeskAccountsTab::removeAccountAccepted);
}

void VeskAccountsTab::removeAccountAccepted(int result)
{
    // The selection is read again when the answer arrives; if it no longer holds exactly one row,
    // nothing is removed.
    const QList<QTreeWidgetItem *> selected = m_list->selectedItems();
    if (selected.size() != 1 || result != QMessageBox::Yes)
        return;
    QTreeWidgetItem *item = selected.first();
    // The account leaves the manager before its row is deleted, and any pending reference to that
    // row is cleared.
    VeskAccountManager::getInstance()->removeAccount(item->text(IdColumn), item->text(ProtocolColumn));
    if (item == m_pendingItem)
        m_pendingItem = nullptr;
    delete item;
}

void VeskAccountsTab::addAccount()
{
    auto *action = qobject_cast<QAction *>(sender());
    // Only actions made by readProtocolAccounts are known. The protocol is looked up again by
    // name, and a name with no loaded protocol does nothing.
    if (!action || !m_actionProtocols.contains(action))
        return;
    VeskProtocol *protocol = VeskPluginManager::getInstance()->getProtocolByName(m_actionProtocols.value(action));
    if (!protocol)
        return;
    // For the plain protocol entry the preset is empty; exec blocks until the dialog closes.
    auto *dialog = new VeskAddAccountDialog(protocol, m_actionPresets.value(action), this, Qt::WindowFlags(5));
    dialog->exec();
}

void VeskAccountsTab::openEditDialog(const QString &id, const QString &protocol)
{
    // It records itself as the open edit dialog, and replaces the previous one.
    new VeskEditAccountDialog(id, protocol, this, Qt::WindowFlags(5));
}

void VeskAccountsTab::editAccount()
{
    const QList<QTreeWidgetItem *> selected = m_list->selectedItems();
    if (selected.size() == 1)
        openEditDialog(selected.first()->text(IdColumn), selected.first()->text(ProtocolColumn));
}

void VeskAccountsTab::itemActivated(QTreeWidgetItem *item, int)
{
    // Activating a row opens its edit dialog, the same as the edit button does.
    if (item)
        openEditDialog(item->text(IdColumn), item->text(ProtocolColumn));
}

void VeskAccountsTab::editAccount(VeskAccountConnection *connection)
{
    if (connection)
        openEditDialog(connection->getUid(), connection->getProtocolName());
}

QObject *VeskAccountsTab::getAccEdit() const
{
    return m_accEdit;
}

void VeskAccountsTab::itemSelectionChanged()
{
    // The buttons follow the current index, not the selection count; editAccount and removeAccount
    // check for exactly one selected row themselves.
    const bool valid = m_list->currentIndex().isValid();
    if (m_editButton)
        m_editButton->setEnabled(valid);
    if (m_removeButton)
        m_removeButton->setEnabled(valid);
}

void VeskAccountsTab::registerAccount()
{
    VeskPluginManager::getInstance();
    // The request goes out as the core signal "register_account" with no arguments; getInstance
    // runs first so that the private instance is there.
    VeskPluginManagerPrivate::instance->emitCoreSignal(QStringLiteral("register_account"), {});
}
