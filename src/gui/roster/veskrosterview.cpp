/*
 * Shows the roster model through a filter proxy as a one-column tree and turns user input on it
 * into roster actions. Mouse, key and activation handlers expand groups and meta contacts, open
 * chats through the account's protocol, run a plugin's action for custom entries, and edit or
 * remove the selection in the shared roster. Hovering shows a contact card whose public-directory
 * fields and last activity arrive later as protocol answers, through showSearchResults and
 * showLastActivity; the fields are kept in a per-contact cache with a time limit. Calls into
 * protocols, plugins, dialogs and other windows go through vesk_callOut, and when it returns false
 * the method returns at once.
 */
#include "veskrosterview.h"

#include "veskaccountconnection.h"
#include "veskaccountmanager.h"
#include "veskbuddydialog.h"
#include "veskbuddyfunctions.h"
#include "veskcallout.h"
#include "veskchatmanager.h"
#include "veskchatwindow.h"
#include "veskmodalrunner.h"
#include "veskplugin.h"
#include "veskpluginmanager.h"
#include "veskpluginrosterhandler.h"
#include "veskprotocol.h"
#include "veskroster.h"
#include "veskrosterdelegate.h"
#include "veskrosterfilterproxy.h"
#include "veskrosteritem.h"
#include "veskrostermodel.h"
#include "vesksettingsmanager.h"
#include "vesksettingsmanager_p.h"
#include "veskshortcutactions.h"
#include "veskshortcutsmanager.h"
#include "vesktimescale.h"
#include "vesktooltip.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>

#include <algorithm>

// The single view that getInstance creates on first use; the destructor clears it only when it
// points to this view.
VeskRosterView *VeskRosterView::instance = nullptr;
// Seconds a public-directory answer stays usable. It is turned into milliseconds and passed
// through VeskTimeScale::interval before any comparison.
const int VeskRosterView::PUBDIR_CACHE_TIME = 600;

namespace {

// Entries can hold account pointers that outlive the account, so one is dereferenced only while
// the account manager still lists it.
bool isKnownAccount(VeskAccountConnection *account)
{
    return account && VeskAccountManager::getInstance()->getAccounts().contains(account);
}

// The account named by the first argument of a protocol's answer, when it is still one of ours.
VeskAccountConnection *answerAccount(const QList<VeskArg> &args)
{
    // Answers must start with the account they concern; any other answer is dropped.
    if (args.isEmpty() || args.at(0).getType() != VeskArg::Account)
        return nullptr;
    VeskAccountConnection *account = args.at(0).toAccount();
    return isKnownAccount(account) ? account : nullptr;
}

// The contact whose data a card shows: a meta contact's card is that of its current contact,
// and the protocols answer about that contact.
VeskBuddy cardContact(const VeskBuddy &buddy)
{
    // Keying the cache by this contact lets a meta contact and its current contact share one
    // entry.
    return buddy.getType() == VeskBuddy::Meta ? VeskBuddyMeta(buddy).getCurrentBuddy() : buddy;
}

} // namespace

VeskRosterView *VeskRosterView::getInstance()
{
    if (!instance)
        instance = new VeskRosterView;
    return instance;
}

VeskRosterView::VeskRosterView(QWidget *parent)
    : QTreeView(parent)
{
    m_toolTip = new VeskToolTip(this);
    // Filtering both the view and its viewport lets eventFilter catch tool-tip and mouse-move
    // events wherever they land.
    installEventFilter(this);
    // Tool-tip requests and mouse moves arrive at the viewport first.
    viewport()->installEventFilter(this);

    setExpandsOnDoubleClick(false);
    setObjectName(QStringLiteral("MainWindow_Roster"));
    // Needed by the queued connection below, which carries a QModelIndex through the event queue.
    qRegisterMetaType<QModelIndex>("QModelIndex");

    setAlternatingRowColors(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSortingEnabled(true);
    setAutoScroll(true);
    setMouseTracking(true);
    setDropIndicatorShown(false);
    setRootIsDecorated(false);
    setIndentation(0);

    // Bound to the rename action's default key; the shortcuts manager keeps it so the key can be
    // changed, and the destructor releases it.
    auto *renameShortcut = new QShortcut(QKeySequence(QString::fromLatin1(VeskShortcutActions::Rename.defaultKey)),
                                         this, SLOT(rename()), nullptr, Qt::WindowShortcut);
    VeskShortcutsManager::getInstance()->setShortcut(VeskShortcutActions::Rename.storedName(), renameShortcut);

    m_delegate = new VeskRosterDelegate(this);
    setItemDelegate(m_delegate);
    // The delegate reports size changes while it paints: the tree's own relayout on that
    // signal is replaced by one queued after the paint.
    disconnect(m_delegate, SIGNAL(sizeHintChanged(QModelIndex)), this, SLOT(doItemsLayout()));
    connect(m_delegate, &QAbstractItemDelegate::sizeHintChanged, this, &VeskRosterView::indexSizeHintChanged);

    m_model = VeskRosterModel::getInstance();
    // The view becomes the model's parent; the destructor deletes the model explicitly after
    // detaching the proxy.
    m_model->setParent(this);
    m_proxy = new VeskRosterFilterProxy(this);
    m_proxy->setSourceModel(m_model);
    setModel(m_proxy);

    // Row backgrounds come from the roster theme.
    QPalette transparent = palette();
    // Base and alternate base become transparent in every colour group, so the tree paints no
    // background of its own under the delegate.
    for (int group = 0; group < QPalette::NColorGroups; ++group) {
        const auto colorGroup = static_cast<QPalette::ColorGroup>(group);
        transparent.setBrush(colorGroup, QPalette::Base, Qt::transparent);
        transparent.setBrush(colorGroup, QPalette::AlternateBase, Qt::transparent);
    }
    setPalette(transparent);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    connect(this, &QTreeView::expanded, this, &VeskRosterView::setBuddyExpanded);
    connect(this, &QTreeView::collapsed, this, &VeskRosterView::setBuddyExpanded);
    connect(this, &QAbstractItemView::activated, this, &VeskRosterView::indexActivated);
    connect(m_model, &VeskRosterModel::expandRow, this, &VeskRosterView::expandRow);
    connect(m_model, &VeskRosterModel::collapseRow, this, &VeskRosterView::collapseRow);
    // Stored flags are applied after the filtering pass that asked for them.
    connect(m_proxy, &VeskRosterFilterProxy::expandRow, m_model, &VeskRosterModel::emitExpandRow, Qt::QueuedConnection);
    // A profile unload empties the model: no entry of the old roster stays in the cache.
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex &parent) {
        // Only a removal at top level that leaves the model empty clears the cache; removing a
        // single row keeps every other entry.
        if (!parent.isValid() && m_model->rowCount() == 0)
            m_pubdirCache.clear();
    });

    setEditTriggers(QAbstractItemView::NoEditTriggers);
    header()->hide();
    invalidateFilter();
}

VeskRosterView::~VeskRosterView()
{
    if (instance == this)
        instance = nullptr;
    if (VeskShortcutsManager::instance)
        VeskShortcutsManager::instance->releaseShortcuts(this);
    // The view lets go of the proxy before the proxy and then the model are deleted, so no deleted
    // model stays attached to it.
    setModel(nullptr);
    delete m_proxy;
    delete m_model.data();
}

// Rows and entries.

VeskBuddy VeskRosterView::buddyAt(const QModelIndex &proxyIndex) const
{
    // Only indexes of the proxy are mapped; an index of any other model, or an invalid one, gives
    // an invalid buddy.
    const QModelIndex source = proxyIndex.model() == m_proxy ? m_proxy->mapToSource(proxyIndex) : QModelIndex();
    const VeskRosterItem *item = VeskRosterModel::itemOf(source);
    return item ? item->getBuddy() : VeskBuddy();
}

VeskBuddy VeskRosterView::currentBuddy() const
{
    return buddyAt(currentIndex());
}

QList<VeskBuddy> VeskRosterView::selectedBuddies() const
{
    QList<VeskBuddy> buddies;
    if (!selectionModel())
        return buddies;
    // One index per selected row; rows whose entry cannot be found are left out.
    const QModelIndexList rows = selectionModel()->selectedRows();
    for (const QModelIndex &row : rows) {
        const VeskBuddy buddy = buddyAt(row);
        if (buddy.isValid())
            buddies.append(buddy);
    }
    return buddies;
}

void VeskRosterView::setupPaintingStyle()
{
    m_delegate->setupPaintingStyle();
    // Invalidating the proxy filters and sorts the rows again under the new style.
    updateFilter();
}

// Expanded state.

void VeskRosterView::setExpanded(const QModelIndex &index, bool expanded)
{
    QTreeView::setExpanded(index, expanded);
}

void VeskRosterView::toggleExpanded(const QModelIndex &index)
{
    setExpanded(index, !isExpanded(index));
}

void VeskRosterView::setBuddyExpanded(const QModelIndex &index)
{
    // Hands the tree's expand state to the model as ExpandRole through the proxy, on every expand
    // and every collapse.
    if (index.isValid())
        m_proxy->setData(index, isExpanded(index), VeskRosterModel::ExpandRole);
}

void VeskRosterView::expandRow(const QModelIndex &index)
{
    // The index comes from the model's signal, so it is a source index; an index of any other
    // model is ignored.
    const VeskRosterItem *item = VeskRosterModel::itemOf(index);
    if (!item || !m_model || index.model() != m_model)
        return;
    const VeskBuddy buddy = item->getBuddy();
    bool stored = false;
    // Only groups and meta contacts have a stored flag; every other row is left as it is.
    if (buddy.getType() == VeskBuddy::Group)
        stored = VeskBuddyGroup(buddy).isExpanded();
    else if (buddy.getType() == VeskBuddy::Meta)
        stored = VeskBuddyMeta(buddy).isExpanded();
    else
        return;
    const QModelIndex row = m_proxy->mapFromSource(index);
    // A row the filter hides has no proxy row and is skipped.
    if (row.isValid())
        setExpanded(row, stored);
}

void VeskRosterView::collapseRow(const QModelIndex &index)
{
    if (!m_model || index.model() != m_model)
        return;
    const QModelIndex row = m_proxy->mapFromSource(index);
    if (row.isValid())
        collapse(row);
}

// Mouse and keys.

void VeskRosterView::mousePressEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->pos());
    // A press on the expand arrow toggles only with the left button, but is swallowed for every
    // button, so it never changes the selection.
    if (index.isValid() && m_delegate->getExpandRect(index).contains(event->pos())) {
        if (event->button() == Qt::LeftButton)
            toggleExpanded(index);
        return;
    }
    // Entries of different kinds together have no menu (a press dragged over a group selects
    // one): the right-click takes the row it points at alone, so that its menu opens.
    if (event->button() == Qt::RightButton && index.isValid()) {
        // Example: with a group and a contact selected, a right click on the contact selects that
        // contact alone; with two contacts selected, the selection stays.
        const int kind = index.data(VeskRosterModel::TypeRole).toInt();
        const QModelIndexList selected = selectionModel()->selectedRows();
        const bool mixed = std::any_of(selected.cbegin(), selected.cend(), [kind](const QModelIndex &row) {
            return row.data(VeskRosterModel::TypeRole).toInt() != kind;
        });
        if (mixed)
            selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    QTreeView::mousePressEvent(event);
}

void VeskRosterView::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->pos());
    if (!index.isValid())
        return;
    if (m_delegate->getExpandRect(index).contains(event->pos())) {
        toggleExpanded(index);
        return;
    }
    // Groups toggle on their stored ExpandRole value; every other row goes through activated to
    // indexActivated.
    if (index.data(VeskRosterModel::TypeRole).toInt() == VeskBuddy::Group)
        setExpanded(index, !index.data(VeskRosterModel::ExpandRole).toBool());
    else
        emit activated(index);
}

void VeskRosterView::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if (key == Qt::Key_Space || key == Qt::Key_Up || key == Qt::Key_Down) {
        // The main window sees these first; one it hands back while it has it is handled
        // here once, after it returns.
        if (m_forwardingKey)
            return;
        QWidget *top = window();
        if (top && top != this) {
            m_forwardingKey = true;
            const bool alive = vesk_callOut(this, [top, event] { QCoreApplication::sendEvent(top, event); });
            // When the view did not survive the main window's handling, the key is not passed on
            // and the flag is not touched.
            if (!alive)
                return;
            m_forwardingKey = false;
        }
    }
    QTreeView::keyPressEvent(event);
}

void VeskRosterView::selectSibling(const QModelIndex &next, bool addSelection)
{
    if (!next.isValid())
        return;
    // Adding keeps the earlier rows selected; otherwise the new row becomes the only one selected.
    // Either way it becomes current.
    const QItemSelectionModel::SelectionFlags flags = addSelection
        ? QItemSelectionModel::Select | QItemSelectionModel::Rows
        : QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
    selectionModel()->setCurrentIndex(next, flags);
}

void VeskRosterView::selectNextIndex(bool addSelection)
{
    if (currentIndex().isValid())
        selectSibling(indexBelow(currentIndex()), addSelection);
}

void VeskRosterView::selectNextIndex()
{
    selectNextIndex(false);
}

void VeskRosterView::selectPreviousIndex(bool addSelection)
{
    if (currentIndex().isValid())
        selectSibling(indexAbove(currentIndex()), addSelection);
}

void VeskRosterView::selectPreviousIndex()
{
    selectPreviousIndex(false);
}

// Activation.

void VeskRosterView::indexActivated(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    const VeskBuddy buddy = buddyAt(index);
    // Groups toggle; every other kind, including an invalid entry, goes to buddyActivated.
    if (buddy.getType() == VeskBuddy::Group)
        toggleExpanded(index);
    else
        buddyActivated(buddy);
}

void VeskRosterView::openChatWindow()
{
    indexActivated(currentIndex());
}

void VeskRosterView::buddyActivated(const VeskBuddy &buddy)
{
    switch (buddy.getType()) {
    case VeskBuddy::Invalid:
    case VeskBuddy::Group:
        return;
    case VeskBuddy::Meta: {
        const VeskBuddyMeta meta(buddy);
        // A meta contact opens its current contact, and that call emits buddyOpened itself; an
        // empty meta contact does nothing.
        if (meta.childCount() > 0)
            buddyActivated(meta.getCurrentBuddy());
        return;
    }
    case VeskBuddy::Contact:
    case VeskBuddy::Temporary: {
        VeskAccountConnection *account = buddyAccount(buddy);
        // With no known protocol nothing opens, yet buddyOpened is still emitted below.
        VeskProtocol *protocol = isKnownAccount(account) ? account->getProtocol() : nullptr;
        if (protocol) {
            bool handled = false;
            const bool alive = vesk_callOut(this, [&] {
                handled = buddy.getType() == VeskBuddy::Contact
                    ? protocol->contactActivated(VeskBuddyContact(buddy))
                    : protocol->temporaryActivated(VeskBuddyTemporary(buddy));
            });
            if (!alive)
                return;
            // The protocol may handle the activation itself; only when it does not is a chat
            // window created and raised.
            if (!handled) {
                VeskChatWindow *window = nullptr;
                if (!vesk_callOut(this, [&] { window = VeskChatManager::getInstance()->createChatWindow(buddy); }))
                    return;
                // Showing runs pending events, which may end this view too.
                if (window && !vesk_callOut(this, [window] { VeskChatWindow::bringToFrontWithTab(window); }))
                    return;
            }
        }
        break;
    }
    case VeskBuddy::Custom: {
        const VeskBuddyCustom custom(buddy);
        // A custom entry asks the plugin named by its owner id for an action; without the plugin,
        // its handler or a valid action, nothing runs.
        VeskPlugin *owner = VeskPluginManager::getInstance()->getPluginByName(custom.getOwnerId());
        VeskPluginRosterHandler *handler = owner ? owner->getRosterHandler() : nullptr;
        VeskPluginAction action = handler ? handler->customBuddyActivated() : VeskPluginAction();
        if (action.isValid()) {
            QList<VeskArg> args {VeskArg(buddy)};
            if (!vesk_callOut(this, [&] { action(args); }))
                return;
        }
        break;
    }
    default:
        break;
    }
    // Reached by contacts, temporary and custom entries; invalid entries, groups and meta contacts
    // return earlier.
    emit buddyOpened();
}

void VeskRosterView::rename()
{
    if (currentIndex().isValid())
        edit(currentIndex());
}

// Filtering and layout.

void VeskRosterView::updateFilter()
{
    m_proxy->invalidate();
}

void VeskRosterView::updateFilter(const QString &text)
{
    m_proxy->setFilterFixedString(text);
    m_proxy->invalidate();
    // The first child of the first top-level row, such as the first contact of the first group,
    // becomes current and the only row selected.
    const QModelIndex first = m_proxy->index(0, 0, m_proxy->index(0, 0));
    if (first.isValid())
        selectionModel()->setCurrentIndex(first, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void VeskRosterView::updateFilterAndFocus(const QString &text)
{
    updateFilter(text);
}

void VeskRosterView::invalidateFilter()
{
    m_proxy->invalidateFilter();
}

void VeskRosterView::indexSizeHintChanged(const QModelIndex &)
{
    // Many size changes during one paint queue a single layout: the flag stays set until
    // layOutRows runs.
    if (m_layoutQueued)
        return;
    m_layoutQueued = true;
    QMetaObject::invokeMethod(this, &VeskRosterView::layOutRows, Qt::QueuedConnection);
}

void VeskRosterView::layOutRows()
{
    m_layoutQueued = false;
    // Scheduling and then executing lays the rows out at once instead of waiting for the view's
    // timer.
    scheduleDelayedItemsLayout();
    executeDelayedItemsLayout();
}

void VeskRosterView::resizeEvent(QResizeEvent *event)
{
    QTreeView::resizeEvent(event);
    // Keeps the single column as wide as its contents after each resize.
    resizeColumnToContents(0);
}

void VeskRosterView::startDrag(Qt::DropActions supportedActions)
{
    QTreeView::startDrag(supportedActions);
}

// Operations on the selection.

void VeskRosterView::removeContacts()
{
    QList<VeskBuddy> asked;
    QStringList names;
    const QList<VeskBuddy> selected = selectedBuddies();
    // Temporary entries are removed at once without a question; contacts, meta contacts and custom
    // entries are gathered for one confirmation.
    for (const VeskBuddy &buddy : selected) {
        switch (buddy.getType()) {
        case VeskBuddy::Meta:
        case VeskBuddy::Contact:
        case VeskBuddy::Custom:
            asked.append(buddy);
            names.append(buddyDisplay(buddy));
            break;
        case VeskBuddy::Temporary:
            VeskRoster::getInstance()->removeTemporary(VeskBuddyTemporary(buddy));
            break;
        default:
            break;
        }
    }
    if (names.isEmpty())
        return;

    // Polish needs the noun before a name that stays in the nominative.
    const QString question =
        names.size() == 1 ? QCoreApplication::translate("translation", "Do you want to remove contact %1?",
                                                        "removing contact from list confirmation")
                          : QCoreApplication::translate("translation", "Do you want to remove contacts %1?",
                                                        "removing contacts from list confirmation");
    // With two or more entries the plural question is used, and the names are joined by a comma
    // and a space.
    QMessageBox box(QMessageBox::Question,
                    QCoreApplication::translate("translation", "Removing contact", "message box title"),
                    question.arg(names.join(QStringLiteral(", "))), QMessageBox::Yes | QMessageBox::No, this);
    // Names are the user's or a peer's text, shown as typed.
    box.setTextFormat(Qt::PlainText);
    // No is the default, and any answer other than Yes removes nothing.
    box.setDefaultButton(QMessageBox::No);
    int answer = QMessageBox::No;
    if (!vesk_callOut(this, [&] { answer = VeskModalRunner::run(&box); }) || answer != QMessageBox::Yes)
        return;

    VeskRoster *roster = VeskRoster::getInstance();
    for (const VeskBuddy &buddy : qAsConst(asked)) {
        switch (buddy.getType()) {
        case VeskBuddy::Contact:
            roster->removeContact(VeskBuddyContact(buddy));
            break;
        case VeskBuddy::Custom:
            roster->removeCustom(VeskBuddyCustom(buddy));
            break;
        case VeskBuddy::Meta: {
            // A meta contact is removed by removing each of its member contacts.
            const QList<VeskBuddy> members = VeskBuddyMeta(buddy).getBuddies();
            for (const VeskBuddy &member : members)
                roster->removeContact(VeskBuddyContact(member));
            break;
        }
        default:
            break;
        }
    }
}

void VeskRosterView::changeBuddyGroup(const QString &groupName)
{
    const QList<VeskBuddy> selected = selectedBuddies();
    for (const VeskBuddy &buddy : selected) {
        // Only entries whose contact wrapper is valid move. Their display name, extra info and
        // tags are passed back unchanged.
        const VeskBuddyContact contact(buddy);
        if (contact.isValid())
            VeskRoster::getInstance()->updateContact(contact, contact.getDisplay(), groupName, QString(),
                                                     contact.getExtraInfo(), contact.getTags());
    }
}

void VeskRosterView::mergeContacts()
{
    // Merging from the view is not offered: the selection is read and nothing changes.
    selectedBuddies();
}

void VeskRosterView::addTemporaryContacts()
{
    const QList<VeskBuddy> selected = selectedBuddies();
    for (const VeskBuddy &buddy : selected) {
        if (buddy.getType() != VeskBuddy::Temporary)
            continue;
        // One dialog opens per temporary entry, in selection order; the loop stops when the view
        // is gone after one of them.
        if (!vesk_callOut(this, [&] { VeskBuddyDialog::addTemporaryBuddy(VeskBuddyTemporary(buddy), this); }))
            return;
    }
}

// The contact card.

bool VeskRosterView::eventFilter(QObject *object, QEvent *event)
{
    if (object != this && object != viewport())
        return QTreeView::eventFilter(object, event);
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        // Positions become viewport coordinates, the ones that indexAt and the delegate's
        // rectangles use.
        const QPoint position = object == viewport() ? help->pos() : viewport()->mapFrom(this, help->pos());
        return toolTipRequested(position, help->globalPos());
    }
    if (event->type() == QEvent::MouseMove) {
        const QPoint position = static_cast<QMouseEvent *>(event)->pos();
        mouseMoved(object == viewport() ? position : viewport()->mapFrom(this, position));
    }
    return QTreeView::eventFilter(object, event);
}

bool VeskRosterView::toolTipRequested(const QPoint &position, const QPoint &globalPosition)
{
    VeskSettingsManager::getInstance();
    // Both settings count as on when they were never stored.
    const QHash<QString, VeskField> settings = VeskSettingsManagerPrivate::settingsMgrPrivInstance->readGlobalSettings(
        {VeskField::checkBox(QString(), QStringLiteral("tooltip_show"), true),
         VeskField::checkBox(QString(), QStringLiteral("tooltip_show_pubdir_info"), true)});
    // Returning false lets the event reach the tree's own handling when cards are turned off.
    if (!settings.value(QStringLiteral("tooltip_show")).isChecked())
        return false;
    const bool showPubdir = settings.value(QStringLiteral("tooltip_show_pubdir_info")).isChecked();

    const QModelIndex index = indexAt(position);
    // Pointing at the avatar switches the card to showing only the avatar.
    const bool avatarOnly = m_delegate->getAvatarRect(index).contains(position);
    m_toolTip->setShowOnlyAvatar(avatarOnly);
    const VeskBuddy buddy = buddyAt(index);
    // Returning true consumes the event, so no plain tool tip shows where there is no entry.
    if (!buddy.isValid())
        return true;
    const VeskBuddy::Type type = buddy.getType();
    if (type != VeskBuddy::Contact && type != VeskBuddy::Temporary && type != VeskBuddy::Meta) {
        m_toolTip->hide();
        return true;
    }

    // The card is refilled only when it belongs to a different entry; hovering the same entry just
    // moves it.
    if (!(m_toolTip->getBuddy() == buddy)) {
        VeskAccountConnection *account = buddyAccount(buddy);
        VeskProtocol *protocol = isKnownAccount(account) ? account->getProtocol() : nullptr;
        const QString id = buddyId(buddy);
        // The answer about last activity arrives later, through showLastActivity.
        if (protocol && !vesk_callOut(this, [&] { protocol->getLastActivity(account, id); }))
            return true;
        const QList<VeskField> fields = cachedPubdirFields(buddy);
        // The protocol may have gone with the last call out.
        protocol = isKnownAccount(account) ? account->getProtocol() : nullptr;
        // A directory search is requested only when no fresh fields are cached and the setting
        // allows it; its answer comes back through showSearchResults.
        if (fields.isEmpty() && showPubdir && protocol
            && !vesk_callOut(this, [&] { protocol->searchPubdir(account, id); }))
            return true;
        m_toolTip->setBuddy(buddy, fields, avatarOnly);
    }
    placeToolTip(globalPosition);
    return true;
}

void VeskRosterView::placeToolTip(const QPoint &globalPosition)
{
    const QPoint position = globalPosition + QPoint(2, 2);
    // The screen under the card's corner is used, else the view's screen; with no screen at all
    // the card is not adjusted.
    QScreen *screen = QGuiApplication::screenAt(position);
    if (!screen)
        screen = this->screen();
    const QRect available = screen ? screen->availableGeometry() : QRect();
    const QSize size = m_toolTip->size();
    QRect card(position, size);
    if (available.isValid() && !available.contains(card)) {
        // Past the right edge, the card moves left so that it ends just inside the screen.
        if (card.right() > available.right())
            card.moveLeft(available.right() - size.width() - 2);
        // Example: with a screen 1080 pixels tall, a card 200 pixels tall and the cursor at y
        // 1000, the card would reach 1201, so it goes above the cursor, at 790.
        if (card.bottom() > available.bottom())
            card.moveTop(globalPosition.y() - size.height() - 10);
    }
    m_toolTip->move(card.topLeft());
    // Showing runs the event loop: nothing of the view is touched after it.
    if (!m_toolTip->isVisible())
        m_toolTip->show();
}

void VeskRosterView::mouseMoved(const QPoint &position)
{
    const VeskBuddy buddy = buddyAt(indexAt(position));
    // Moving onto another entry hides the card; empty space or the same entry keeps it.
    if (buddy.isValid() && !(buddy == m_toolTip->getBuddy()))
        m_toolTip->hide();
}

void VeskRosterView::wheelEvent(QWheelEvent *event)
{
    m_toolTip->hide();
    QTreeView::wheelEvent(event);
}

void VeskRosterView::focusOutEvent(QFocusEvent *event)
{
    m_toolTip->hide();
    QTreeView::focusOutEvent(event);
}

void VeskRosterView::leaveEvent(QEvent *event)
{
    QTreeView::leaveEvent(event);
    // A leave event with the cursor still inside the view's rectangle keeps the card.
    if (!rect().contains(mapFromGlobal(QCursor::pos())))
        m_toolTip->hide();
}

QList<VeskField> VeskRosterView::cachedPubdirFields(const VeskBuddy &buddy) const
{
    const auto entry = m_pubdirCache.constFind(cardContact(buddy));
    // Expired entries count as absent here; they are dropped when the next answer is stored.
    if (entry == m_pubdirCache.constEnd() || entry->time.elapsed() > VeskTimeScale::interval(PUBDIR_CACHE_TIME * 1000))
        return QList<VeskField>();
    return entry->fields;
}

void VeskRosterView::showSearchResults(const QList<VeskArg> &args)
{
    VeskAccountConnection *account = answerAccount(args);
    // An answer needs a known account first and a field list third; the text of the first field is
    // read as the contact's id.
    if (!account || args.size() < 3 || args.at(2).getType() != VeskArg::FieldList)
        return;
    const QList<VeskField> fields = args.at(2).toFieldList();
    if (fields.isEmpty())
        return;
    const VeskBuddy buddy = VeskRoster::getInstance()->getContactById(fields.first().getText(), account);
    if (!buddy.isValid())
        return;

    const qint64 maximumAge = VeskTimeScale::interval(PUBDIR_CACHE_TIME * 1000);
    // Expired entries are purged each time an answer is stored, so the cache keeps only entries
    // younger than the limit.
    for (auto it = m_pubdirCache.begin(); it != m_pubdirCache.end();) {
        if (it->time.elapsed() > maximumAge)
            it = m_pubdirCache.erase(it);
        else
            ++it;
    }
    PubdirCacheEntry &entry = m_pubdirCache[buddy];
    entry.fields = fields;
    // The entry's age counts from this answer.
    entry.time.start();

    const VeskBuddy shown = m_toolTip->getBuddy();
    // The visible card is refreshed when it shows this contact, directly or as a meta contact's
    // current contact.
    if (shown.isValid() && cardContact(shown) == buddy)
        m_toolTip->setBuddy(shown, fields, false);
}

void VeskRosterView::showLastActivity(const QList<VeskArg> &args)
{
    VeskAccountConnection *account = answerAccount(args);
    // The second argument is the contact id and the third is the value handed to the card.
    if (!account || args.size() < 3 || args.at(1).getType() != VeskArg::String || args.at(2).getType() != VeskArg::Int)
        return;
    const VeskBuddy buddy = VeskRoster::getInstance()->getContactById(args.at(1).toString(), account);
    if (buddy.isValid() && cardContact(m_toolTip->getBuddy()) == buddy)
        m_toolTip->setLastActivity(args.at(2).toInt());
}
