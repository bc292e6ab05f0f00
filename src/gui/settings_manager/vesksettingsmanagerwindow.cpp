/*
 * Runs the one settings window. A tree of sections, each item bound to a VeskSettingsPanel, is
 * shown through a filtering proxy, and selecting an item builds that panel's frame into the
 * content area. Leaving a page moves its edits into pendingGlobalChanges or, keyed by plug-in,
 * into pendingPluginChanges. Save and Apply pass these through writeSettings, which stores them
 * and then lets applyGlobalChanges and each plug-in give them effect, while Cancel or any close
 * drops them. currentPanel, the two pending sets and each view's last item are shared by every
 * step. The plug-in items are rebuilt on each install and updated on each load or unload report,
 * and every call that hands control to plug-ins, dialogs or listeners is checked through
 * VeskLifeWatch or vesk_callOut before members are used again.
 */
#include "vesksettingsmanagerwindow.h"

#include "veskaccountconnection.h"
#include "veskaccountmanager.h"
#include "veskaccountstab.h"
#include "veskarchivebackendconversation.h"
#include "veskarchivebackendconversationentry.h"
#include "veskarchivemanager.h"
#include "veskaudio.h"
#include "veskbuddy.h"
#include "veskbuddyfunctions.h"
#include "veskcallout.h"
#include "veskchatmanager.h"
#include "veskchatmanager_p.h"
#include "veskchatmessage.h"
#include "veskchatwindow.h"
#include "veskconferencechatmanager.h"
#include "veskconferencechatwindow.h"
#include "veskconstrange.h"
#include "veskdesktopassociations.h"
#include "veskextensions.h"
#include "veskfieldwidget.h"
#include "veskfilesystem.h"
#include "veskguiplugin.h"
#include "veskguipluginhelper.h"
#include "veskguiutils.h"
#include "vesklanguage.h"
#include "vesklicencepage.h"
#include "veskmessagebox.h"
#include "vesknotificationstab.h"
#include "veskplugin.h"
#include "veskplugindata.h"
#include "veskpluginmanager.h"
#include "veskpluginmanager_p.h"
#include "veskpresence.h"
#include "veskprotocol.h"
#include "veskrosterfilterstab.h"
#include "veskrostermodel.h"
#include "veskrosterview.h"
#include "vesksettingscatalogue_p.h"
#include "vesksettingsframe.h"
#include "vesksettingsmanager.h"
#include "vesksettingsmanager_p.h"
#include "vesksettingspanel.h"
#include "vesksettingssortfilterproxymodel.h"
#include "veskshortcutstab.h"
#include "veskstyledchat.h"
#include "veskuiloader.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QDebug>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QShortcut>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTextEdit>
#include <QTreeView>
#include <QUrl>

#include <climits>

// Set by the constructor and cleared by the destructor, which clears it only while it still points
// at the object being destroyed.
VeskSettingsManagerWindow *VeskSettingsManagerWindow::instance = nullptr;

namespace {
// Scheme of links that open a page. It is registered with the desktop services in the constructor
// and released in the destructor.
const QString urlScheme = QStringLiteral("settingspanel");

// Every label goes through one fixed translation context, and the comment defaults to "nc" where
// the caller gives none.
QString translated(const char *text, const char *comment = "nc")
{
    return QCoreApplication::translate("translation", text, comment);
}

// True as soon as one id is found in the list. An empty ids list gives false, and the cost is
// linear in both lists.
bool containsAnyId(const QStringList &list, const QStringList &ids)
{
    for (const QString &id : ids)
        if (list.contains(id))
            return true;
    return false;
}
} // namespace

// The constructor stores the pointer itself, so the result of new is not kept here. Later calls
// return the same window.
VeskSettingsManagerWindow *VeskSettingsManagerWindow::getInstance()
{
    if (!instance)
        new VeskSettingsManagerWindow;
    return instance;
}

VeskSettingsManagerWindow::VeskSettingsManagerWindow()
{
    // Set first: building the pages asks for the window.
    instance = this;
    // The queued connections to the plug-in manager below carry this pointer type, which needs a
    // registered meta type.
    qRegisterMetaType<_VeskPluginData *>("_VeskPluginData*");

    // The form comes from the UI loader. A missing form leaves a bare widget, which the fallbacks
    // below fill with a tree and a content frame.
    window = VeskUILoader::getInstance()->loadUI(QStringLiteral("Preferences"));
    if (!window)
        window = new QWidget;

    // Kinds and labels pair by position, and getThemeFields turns each kind into a "<kind>_theme"
    // box, so "chat" gives "chat_theme". The two lists must keep the same order and length.
    themeKinds << QStringLiteral("main") << QStringLiteral("chat") << QStringLiteral("emoticons")
               << QStringLiteral("roster") << QStringLiteral("notify") << QStringLiteral("sounds")
               << QStringLiteral("tooltip");
    themeKindLabels << translated("main theme", "theme type label") << translated("chat theme", "theme type label")
                    << translated("emoticons theme", "theme type label")
                    << translated("roster theme", "theme type label") << translated("notify theme", "theme type label")
                    << translated("sound theme", "theme type label") << translated("tooltip theme", "theme type label");

    treeView = window->findChild<QTreeView *>(QStringLiteral("Preferences_TreeView"));
    contentFrame = window->findChild<QWidget *>(QStringLiteral("Preferences_ContentFrame"));
    searchEdit = window->findChild<QLineEdit *>(QStringLiteral("Preferences_SearchEdit"));
    auto *buttons = window->findChild<QDialogButtonBox *>(QStringLiteral("Preferences_Buttons"));
    QPushButton *save = buttons ? buttons->button(QDialogButtonBox::Save) : nullptr;
    QPushButton *apply = buttons ? buttons->button(QDialogButtonBox::Apply) : nullptr;
    QPushButton *cancel = buttons ? buttons->button(QDialogButtonBox::Cancel) : nullptr;
    mainButton = window->findChild<QAbstractButton *>(QStringLiteral("Preferences_MainButton"));
    pluginsButton = window->findChild<QAbstractButton *>(QStringLiteral("Preferences_PluginsButton"));
    auto *clearButton = window->findChild<QPushButton *>(QStringLiteral("Preferences_ClearButton"));
    autoSave = !save && !apply;

    // A theme form without the tree or the content frame still gives a working window.
    if (!treeView) {
        treeView = new QTreeView(window);
        treeView->setObjectName(QStringLiteral("Preferences_TreeView"));
    }
    if (!contentFrame) {
        contentFrame = new QWidget(window);
        contentFrame->setObjectName(QStringLiteral("Preferences_ContentFrame"));
    }
    if (!contentFrame->layout())
        new QVBoxLayout(contentFrame);

    // Made top-level without a parent, so it is shown as its own window and deleted only in the
    // destructor.
    window->setParent(nullptr, Qt::Window);

    // The proxy sits between the model and the tree, filtering by search text and by view. Every
    // index coming from the tree must be mapped back to the item model before use.
    itemModel = new QStandardItemModel(this);
    proxyModel = new VeskSettingsSortFilterProxyModel(this);
    proxyModel->setSourceModel(itemModel);
    treeView->setModel(proxyModel);
    // Names are shown whole: a pane too narrow for one scrolls sideways instead.
    treeView->header()->setStretchLastSection(false);
    treeView->header()->setSectionResizeMode(QHeaderView::ResizeToContents);

    // Built before the signals below are connected, so filling the tree and selecting the first
    // row reach neither itemChanged nor the selection slot.
    createTree();

    // Catches Close, so that closing the window in any way drops edits not yet written (see
    // eventFilter).
    window->installEventFilter(this);
    // Escape and the platform's close keys close the window while it or any of its children has
    // focus.
    for (const QKeySequence &keys : {QKeySequence(Qt::Key_Escape), QKeySequence(QKeySequence::Close)}) {
        auto *shortcut = new QShortcut(keys, window);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, window, &QWidget::close);
    }

    if (searchEdit)
        connect(searchEdit, &QLineEdit::textChanged, this, &VeskSettingsManagerWindow::searchText);
    if (save)
        connect(save, &QAbstractButton::clicked, this, &VeskSettingsManagerWindow::saveButtonClicked);
    if (apply)
        connect(apply, &QAbstractButton::clicked, this, &VeskSettingsManagerWindow::applyButtonClicked);
    if (cancel)
        connect(cancel, &QAbstractButton::clicked, this, &VeskSettingsManagerWindow::cancelButtonClicked);
    // Each selection in the tree opens that page. The overload taking two selections handles only
    // single-index selections.
    connect(treeView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            qOverload<const QItemSelection &, const QItemSelection &>(&VeskSettingsManagerWindow::openPanel));
    // The check boxes on plug-in items report here and load or unload the plug-in.
    connect(itemModel, &QStandardItemModel::itemChanged, this, &VeskSettingsManagerWindow::itemChanged);
    if (pluginsButton)
        connect(pluginsButton, &QAbstractButton::toggled, this, &VeskSettingsManagerWindow::toggled);
    if (clearButton) {
        // The form leaves the button bare; a desktop without an icon theme would show it empty.
        if (clearButton->icon().isNull() && clearButton->text().isEmpty()) {
            const QString themed =
                VeskSettingsManager::getInstance()->getCurrentThemeDir() + QStringLiteral("icons/x.png");
            clearButton->setIcon(QIcon(QFile::exists(themed) ? themed : QStringLiteral(":/windows/icons/x.png")));
        }
        connect(clearButton, &QAbstractButton::clicked, this, &VeskSettingsManagerWindow::clearSearchButtonClicked);
    }
    // Changes stored from elsewhere refill the page being shown.
    if (VeskSettingsManagerPrivate::settingsMgrPrivInstance)
        connect(VeskSettingsManagerPrivate::settingsMgrPrivInstance, &VeskSettingsManagerPrivate::settingsChanged, this,
                &VeskSettingsManagerWindow::settingsChanged);
    // Loading and unloading are both answered queued, after the manager's own work. The direct
    // unload connection runs while the manager reports, before any queued slot.
    if (VeskPluginManagerPrivate *manager = VeskPluginManager::getInstance()->d) {
        connect(manager, &VeskPluginManagerPrivate::pluginLoaded, this,
                &VeskSettingsManagerWindow::setupPluginAfterLoad, Qt::QueuedConnection);
        connect(manager, &VeskPluginManagerPrivate::pluginUnloaded, this,
                &VeskSettingsManagerWindow::setupPluginAfterLoad, Qt::QueuedConnection);
        // At once, as the plug-in goes: its page and its pending edits go with it.
        connect(manager, &VeskPluginManagerPrivate::pluginUnloaded, this, &VeskSettingsManagerWindow::pluginGoing,
                Qt::DirectConnection);
    }
    // A plug-in asking for its settings form to be shown again or refilled.
    if (VeskGuiPlugin::instance && VeskGuiPlugin::instance->helper)
        connect(VeskGuiPlugin::instance->helper, &VeskGuiPluginHelper::updatePluginSettingsUiSig, this,
                &VeskSettingsManagerWindow::updatePluginUi);
    // A newly installed plug-in rebuilds the plug-in lists.
    connect(VeskExtensions::getInstance(), &VeskExtensions::installedPlugin, this,
            &VeskSettingsManagerWindow::updatePlugins);

    // Applies the main view to the proxy and opens the last main page again, which after
    // createTree is the first one.
    toggled(false);

    connect(VeskExtensions::getInstance(), &VeskExtensions::installedExtension, this,
            &VeskSettingsManagerWindow::updateThemes);

    // Links with this scheme opened anywhere through QDesktopServices arrive at linkToPanelClicked
    // by its name, so the method must stay invokable under that name.
    QDesktopServices::setUrlHandler(urlScheme, this, "linkToPanelClicked");
}

VeskSettingsManagerWindow::~VeskSettingsManagerWindow()
{
    QDesktopServices::unsetUrlHandler(urlScheme);
    // The accounts tab is a singleton of its own, deleted by the application after this
    // window: out of its frame it outlives the frames.
    if (accountsTab) {
        accountsTab->hide();
        accountsTab->setParent(nullptr);
    }
    // Forgotten before the panels are deleted, so no later step reaches a freed page.
    currentPanel = nullptr;
    // Deletes every page bound to an item at any depth. The items themselves go with the model, a
    // child of this object.
    clearItemData(itemModel->invisibleRootItem());
    // Cleared only when it is this object, so a newer window's pointer survives.
    if (instance == this)
        instance = nullptr;
    // The window has no parent since the constructor, so it is deleted here together with the
    // frames inside it.
    delete window;
}

void VeskSettingsManagerWindow::createTree()
{
    // The desktop's autostart entry is what counts; an existing one is written again, so a
    // moved program is still found.
    const bool startsAfterBoot = VeskDesktopAssociations::autostartEnabled();
    setStartAfterBoot(startsAfterBoot);

    // Only the lists read in the loop below get stored values. associations keeps the catalogue's
    // values, and themes keeps the blank boxes from getThemeFields.
    QList<VeskField> general = VeskSettingsCatalogue::general();
    QList<VeskField> mainWindow = VeskSettingsCatalogue::mainWindow();
    QList<VeskField> status = VeskSettingsCatalogue::status();
    QList<VeskField> chat = VeskSettingsCatalogue::chat();
    QList<VeskField> history = VeskSettingsCatalogue::history();
    QList<VeskField> proxy = VeskSettingsCatalogue::proxy();
    QList<VeskField> privacy = VeskSettingsCatalogue::privacy();
    QList<VeskField> programs = VeskSettingsCatalogue::defaultPrograms();
    const QList<VeskField> associations = VeskSettingsCatalogue::associations();
    QList<VeskField> audioVideo = VeskSettingsCatalogue::audioVideo();
    QList<VeskField> roster = VeskSettingsCatalogue::roster();
    QList<VeskField> buddyTooltip = VeskSettingsCatalogue::buddyTooltip();
    QList<VeskField> sounds = VeskSettingsCatalogue::sounds();
    const QList<VeskField> themes = getThemeFields();

    if (VeskSettingsManagerPrivate *store = VeskSettingsManagerPrivate::settingsMgrPrivInstance) {
        // Each list is replaced by what the store returns for it.
        for (QList<VeskField> *list : {&general, &mainWindow, &status, &chat, &history, &proxy, &privacy, &programs,
                                       &audioVideo, &roster, &buddyTooltip, &sounds})
            *list = store->readGlobalSettingsInOrder(*list);
    }
    // Appended after the read, so its state comes from the autostart entry and is never
    // overwritten by the store.
    general << VeskSettingsCatalogue::startAfterBoot(startsAfterBoot);

    // Section items are not editable. Only plug-in items become checkable, in updatePlugins.
    auto section = [](const QString &text) {
        auto *item = new QStandardItem(text);
        item->setEditable(false);
        return item;
    };
    QStandardItem *accounts = section(translated("Accounts"));
    QStandardItem *generalItem = section(translated("General"));
    QStandardItem *mainWindowItem = section(translated("Main window"));
    QStandardItem *statusItem = section(translated("Status"));
    QStandardItem *chatItem = section(translated("Chat"));
    QStandardItem *proxyItem = section(translated("Proxy"));
    QStandardItem *associationsItem = section(translated("Associations"));
    QStandardItem *buddyTooltipItem = section(translated("Buddy tooltip"));
    QStandardItem *audioVideoItem = section(translated("Audio/Video"));
    QStandardItem *privacyItem = section(translated("Privacy"));
    QStandardItem *programsItem = section(translated("Default programs"));
    QStandardItem *historyItem = section(translated("History"));
    QStandardItem *rosterItem = section(translated("Roster"));
    QStandardItem *filtersItem = section(translated("Filters"));
    QStandardItem *shortcutsItem = section(translated("Shortcuts"));
    QStandardItem *eventsItem = section(translated("Events"));
    QStandardItem *soundsItem = section(translated("Sounds"));
    QStandardItem *lookItem = section(translated("Look and Feel"));
    // The first row, opened on start and whenever the main view has no remembered page.
    firstItem = accounts;

    // Binds a new page to its item. openPanel, the search highlight and the destructor all find
    // the page again through VeskSettingsPanel::of.
    auto page = [](QStandardItem *item, const QList<VeskField> &fields, const QString &title) {
        VeskSettingsPanel::attach(item, new VeskSettingsPanel(fields, title));
    };
    page(generalItem, general, translated("General"));
    page(mainWindowItem, mainWindow, translated("Main window"));
    page(chatItem, chat, translated("Chat"));
    page(soundsItem, sounds, translated("Sounds"));
    page(associationsItem, associations, translated("Associations"));
    page(proxyItem, proxy, translated("Proxy"));
    page(buddyTooltipItem, buddyTooltip, translated("Buddy tooltip"));
    page(lookItem, themes, translated("Look and Feel"));
    page(audioVideoItem, audioVideo, translated("Audio/Video"));
    page(rosterItem, roster, translated("Roster"));
    page(privacyItem, privacy, translated("Privacy"));
    page(programsItem, programs, translated("Default Programs"));
    page(historyItem, history, translated("History"));
    page(statusItem, status, translated("Status"));

    // Made without a parent, the tabs go with the frames their pages put them in.
    shortcutsTab = new VeskShortcutsTab;
    // A shared instance. The destructor takes it out of its frame before the frames are deleted.
    accountsTab = VeskAccountsTab::getInstance();
    VeskSettingsPanel::attach(accounts, new VeskSettingsPanel(accountsTab, translated("Accounts")));
    VeskSettingsPanel::attach(eventsItem, new VeskSettingsPanel(new VeskNotificationsTab, translated("Events")));
    VeskSettingsPanel::attach(filtersItem,
                              new VeskSettingsPanel(new VeskRosterFiltersTab(nullptr), translated("Filters")));
    VeskSettingsPanel::attach(shortcutsItem, new VeskSettingsPanel(shortcutsTab.data(), translated("Shortcuts")));

    // Resulting tree: Accounts; General with nine children; Roster with Buddy tooltip and Filters;
    // Events with Sounds and, added below, Tooltips; Look and Feel; Shortcuts; and then the two
    // plug-in groups.
    itemModel->appendRow(accounts);
    itemModel->appendRow(generalItem);
    for (QStandardItem *child : {chatItem, statusItem, historyItem, mainWindowItem, proxyItem, audioVideoItem,
                                 associationsItem, privacyItem, programsItem})
        generalItem->appendRow(child);
    itemModel->appendRow(rosterItem);
    rosterItem->appendRow(buddyTooltipItem);
    rosterItem->appendRow(filtersItem);
    itemModel->appendRow(eventsItem);
    eventsItem->appendRow(soundsItem);
    itemModel->appendRow(lookItem);
    itemModel->appendRow(shortcutsItem);

    // Both group items carry the plug-ins view role, like every plug-in item, and get no page, so
    // clicking one opens nothing.
    pluginsItem = new QStandardItem(translated("Plugins"));
    pluginsItem->setData(true, VeskSettingsPanel::pluginsViewRole);
    pluginsItem->setEditable(false);
    protocolsItem = new QStandardItem(translated("Protocols"));
    protocolsItem->setData(true, VeskSettingsPanel::pluginsViewRole);
    protocolsItem->setEditable(false);
    itemModel->appendRow(pluginsItem);
    itemModel->appendRow(protocolsItem);

    // Read and added after the groups, so Tooltips becomes the second child of Events, after
    // Sounds.
    QList<VeskField> tooltips = VeskSettingsCatalogue::tooltips();
    if (VeskSettingsManagerPrivate *store = VeskSettingsManagerPrivate::settingsMgrPrivInstance)
        tooltips = store->readGlobalSettingsInOrder(tooltips);
    QStandardItem *tooltipsItem = section(translated("Tooltips"));
    page(tooltipsItem, tooltips, translated("Tooltips"));
    eventsItem->appendRow(tooltipsItem);

    // Fills the two groups from the manager's available plug-ins.
    updatePlugins();

    // Selected while the selection signal is not yet connected, so the page is opened directly on
    // the next line.
    treeView->selectionModel()->setCurrentIndex(proxyModel->mapFromSource(firstItem->index()),
                                                QItemSelectionModel::SelectCurrent);
    openPanel(firstItem->index());

    // These id lists decide in applyGlobalChanges which parts of the program a written change must
    // refresh.
    for (const VeskField &field : qAsConst(roster))
        rosterSettingIds << field.getId();
    for (const VeskField &field : qAsConst(mainWindow))
        mainWindowSettingIds << field.getId();
    for (const VeskField &field : qAsConst(chat))
        chatSettingIds << field.getId();
    for (const VeskField &field : themes)
        themeSettingIds << field.getId();
}

// Walks the rows depth first and detaches each page before deleting it, so no item ever points at
// a freed page. Rows without a child item are skipped.
void VeskSettingsManagerWindow::clearItemData(QStandardItem *parent)
{
    for (int row = 0; row < parent->rowCount(); ++row) {
        QStandardItem *child = parent->child(row);
        if (!child)
            continue;
        if (VeskSettingsPanel *panel = VeskSettingsPanel::of(child)) {
            VeskSettingsPanel::attach(child, nullptr);
            delete panel;
        }
        clearItemData(child);
    }
}

void VeskSettingsManagerWindow::show()
{
    // True only while the window is hidden and has never been fitted. fitToPages sets the flag
    // only when it measures, so a fit it declines is tried again on a later show.
    const bool first = !window->isVisible() && !fittedToPages;
    window->show();
    if (first)
        fitToPages();
    // Also brings forward a window that was already visible.
    window->activateWindow();
}

// The first time it opens, the window grows to the size its largest page needs without
// scrolling, within the screen. Pages are measured laid out, so this waits for the show.
void VeskSettingsManagerWindow::fitToPages()
{
    // Works only when the content frame is the widget of the scroll area that findChild returns.
    auto *scroll = window->findChild<QScrollArea *>();
    // The measuring walks the main pages: shown on a plug-in's page, it waits for a later show.
    if (!scroll || scroll->widget() != contentFrame || pluginsView)
        return;
    fittedToPages = true;
    // The page to return to once every page has been measured.
    QStandardItem *shown = lastMainItem ? lastMainItem : firstItem;
    // Starts with the top rows, and each visited item appends its children, so the list grows
    // while it is walked and is covered breadth first.
    QList<QStandardItem *> items;
    for (int row = 0; row < itemModel->rowCount(); ++row)
        items << itemModel->item(row);
    // Building a page hands a plug-in its form, which may close everything.
    const VeskLifeWatch watch = vesk_watch(this);
    QSize extra(0, 0);
    for (int i = 0; i < items.size(); ++i) {
        QStandardItem *item = items.at(i);
        for (int row = 0; row < item->rowCount(); ++row)
            items << item->child(row);
        // Items of the plug-ins view and items without a page are not measured.
        if (item->data(VeskSettingsPanel::pluginsViewRole).toBool() || !VeskSettingsPanel::of(item))
            continue;
        // Each page is really opened, so its frame is laid out and its size hint is known.
        openPanel(item->index());
        if (!watch.isAlive())
            return;
        contentFrame->layout()->activate();
        // Keeps the largest excess of a page over the viewport in each direction. Hints of 600x500
        // and 500x700 in a 550x450 viewport give 50x250.
        extra = extra.expandedTo(contentFrame->sizeHint() - scroll->viewport()->size());
    }
    if (shown)
        openPanel(shown->index());
    if (!watch.isAlive())
        return;
    // The current size plus the largest excess, never below the window's minimum size hint.
    const QSize wanted = (window->size() + extra.expandedTo(QSize(0, 0))).expandedTo(window->minimumSizeHint());
    // It grows to the right and down from where it opened: what would leave the screen moves back.
    VeskGuiUtils::keepOnScreen(window, wanted);
}

bool VeskSettingsManagerWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Any close drops the pending edits and resets the shown page. The event still passes on, so
    // the window does close.
    if (watched == window && event->type() == QEvent::Close)
        clearFields();
    return QObject::eventFilter(watched, event);
}

// Moves the shown page's edits into the pending sets. A plug-in page's edits replace that
// plug-in's whole entry under its description's key, while global edits are appended, so a field
// edited on two visits appears twice in order. With onlyWhenChanged set, a page without fields or
// without edits adds nothing.
void VeskSettingsManagerWindow::collectCurrentPanel(bool onlyWhenChanged)
{
    if (!currentPanel)
        return;
    if (onlyWhenChanged && !(currentPanel->hasFields() && currentPanel->isChanged()))
        return;
    const QList<VeskField> changed = currentPanel->changedFields();
    if (_VeskPluginData *data = currentPanel->pluginData())
        pendingPluginChanges.insert(data->key(), changed);
    else
        pendingGlobalChanges += changed;
}

// With keepChanges, the page's edits are collected before it goes. The frame is taken out of the
// content layout before the panel's own leave, and the panel is then forgotten. Nothing happens
// when no page is shown.
void VeskSettingsManagerWindow::leaveCurrentPanel(bool keepChanges)
{
    if (!currentPanel)
        return;
    if (keepChanges)
        collectCurrentPanel(true);
    if (QWidget *frame = currentPanel->frame())
        contentFrame->layout()->removeWidget(frame);
    currentPanel->leave();
    currentPanel = nullptr;
}

void VeskSettingsManagerWindow::openPanel(const QItemSelection &selected, const QItemSelection &)
{
    // Selections that clear the tree or span several indexes open nothing.
    if (selected.indexes().size() == 1)
        openPanel(selected.indexes().first());
}

void VeskSettingsManagerWindow::openPanel(QModelIndex index)
{
    // Indexes from the tree belong to the proxy, while indexes from the item model are used as
    // they are.
    if (index.model() == proxyModel)
        index = proxyModel->mapToSource(index);
    QStandardItem *item = itemModel->itemFromIndex(index);
    if (!item)
        return;
    // Remembered even for items without a page, such as group items, so that switching views
    // returns to them.
    if (pluginsView)
        lastPluginsItem = item;
    else
        lastMainItem = item;
    VeskSettingsPanel *panel = VeskSettingsPanel::of(item);
    if (!panel)
        return;
    // Runs only once a page is found, so clicking a group item leaves the shown page in place.
    leaveCurrentPanel(true);

    // Building hands a plug-in its form, and the plug-in may close everything.
    QWidget *frame = nullptr;
    // A false call-out ends the method before any member is touched. An empty frame leaves no page
    // shown, because the old page has already been left.
    if (!vesk_callOut(this, [&] { frame = panel->build(); }) || !frame)
        return;
    contentFrame->layout()->addWidget(frame);
    frame->show();
    currentPanel = panel;

    if (_VeskPluginData *data = panel->pluginData()) {
        // Only this plug-in's kept edits are put back. A plug-in with none gets an empty list.
        panel->fillWithFields(pendingPluginChanges.value(data->key()));
        // The main pages were measured when the window first opened; a plug-in's page
        // makes room for itself when it opens.
        if (window->isVisible()) {
            contentFrame->layout()->activate();
            VeskGuiUtils::fitToContents(window);
        }
    } else if (!pendingGlobalChanges.isEmpty()) {
        // The whole pending list is offered to the page, whichever page the edits came from.
        panel->fillWithFields(pendingGlobalChanges);
    }
}

QStandardItem *VeskSettingsManagerWindow::sectionItem(const QString &name) const
{
    // Searches column 0 at every depth for an exact match, ignoring case. The first item found is
    // the one opened.
    const QList<QStandardItem *> found = itemModel->findItems(name, Qt::MatchFixedString | Qt::MatchRecursive, 0);
    return found.isEmpty() ? nullptr : found.first();
}

void VeskSettingsManagerWindow::openSection(const QString &name)
{
    QStandardItem *item = sectionItem(name);
    VeskSettingsPanel *panel = item ? VeskSettingsPanel::of(item) : nullptr;
    if (!panel)
        return;
    QAbstractButton *viewSwitch = nullptr;
    // A page of the other view needs the view button clicked first. The item is stored as that
    // view's last item, so the switch itself opens it.
    if (panel->pluginData() && pluginsButton && !pluginsButton->isChecked()) {
        lastPluginsItem = item;
        viewSwitch = pluginsButton;
    } else if (!panel->pluginData() && pluginsButton && pluginsButton->isChecked()) {
        lastMainItem = item;
        viewSwitch = mainButton;
    }
    if (viewSwitch) {
        // The switch opens a page, which may run a plug-in's page or a question: the window
        // may be gone afterwards, and the tree may have changed.
        if (!vesk_callOut(this, [&] { viewSwitch->click(); }))
            return;
        // Looked up again by name, because the switch may have replaced the items.
        item = sectionItem(name);
        if (!item)
            return;
    }
    const QModelIndex proxyIndex = proxyModel->mapFromSource(item->index());
    // The tree's selection follows the page. The page is then opened directly, since an item
    // already selected sends no selection signal.
    treeView->selectionModel()->select(proxyIndex, QItemSelectionModel::Select | QItemSelectionModel::Current);
    openPanel(item->index());
}

void VeskSettingsManagerWindow::linkToPanelClicked(const QUrl &url)
{
    // The host of a URL loses letter case and cannot hold blanks, so the name is read
    // from the link's own text.
    QString name = VeskSettingsPanel::panelName(url.toString(QUrl::FullyEncoded));
    if (name.isEmpty())
        name = url.path().isEmpty() ? url.host() : url.host() + url.path();
    openSectionShown(name);
}

void VeskSettingsManagerWindow::openLink(const QString &link)
{
    // Text that names no page is ignored.
    const QString name = VeskSettingsPanel::panelName(link);
    if (!name.isEmpty())
        openSectionShown(name);
}

void VeskSettingsManagerWindow::openSectionShown(const QString &name)
{
    // The window is shown only when opening the page left it alive, and only when it is not
    // already the active window.
    if (vesk_callOut(this, [&] { openSection(name); }) && !window->isActiveWindow())
        show();
}

void VeskSettingsManagerWindow::searchText(const QString &text)
{
    // Puts wildcards around the text, so "prox" becomes *prox* and matches any text containing it,
    // ignoring case. An empty search gives an empty pattern, which removes every highlight.
    const QRegExp pattern = text.isEmpty()
        ? QRegExp()
        : QRegExp(QStringLiteral("*") + text + QStringLiteral("*"), Qt::CaseInsensitive, QRegExp::Wildcard);
    proxyModel->setFilterRegExp(pattern);
    highlight(pattern);
    proxyModel->invalidate();
    // Expanded so that matching children under collapsed groups become visible.
    treeView->expandAll();
}

// Labels and buttons whose whole text matches get the highlight colour. Every other child of the
// page, with or without text, is set back to the window colour.
void VeskSettingsManagerWindow::highlight(const QRegExp &pattern)
{
    if (!currentPanel || !currentPanel->frame())
        return;
    for (QWidget *child : vesk_constRange(currentPanel->frame()->findChildren<QWidget *>())) {
        QString text;
        if (auto *label = qobject_cast<QLabel *>(child))
            text = label->text();
        else if (auto *button = qobject_cast<QAbstractButton *>(child))
            text = button->text();
        // Without this the background role is not painted.
        child->setAutoFillBackground(true);
        const bool hit = !pattern.isEmpty() && pattern.exactMatch(text);
        child->setBackgroundRole(hit ? QPalette::Highlight : QPalette::Window);
    }
}

void VeskSettingsManagerWindow::clearSearchButtonClicked()
{
    if (searchEdit)
        searchEdit->setText(QString());
}

void VeskSettingsManagerWindow::saveButtonClicked()
{
    // Closes only if writing left the window alive. The close then runs clearFields, which finds
    // the pending sets already emptied.
    const VeskLifeWatch watch(this);
    writeSettings();
    if (watch.isAlive())
        window->close();
}

void VeskSettingsManagerWindow::applyButtonClicked()
{
    // Writes the edits and keeps the window open.
    writeSettings();
}

void VeskSettingsManagerWindow::cancelButtonClicked()
{
    // Drops the edits first. The close then runs clearFields again through eventFilter, which
    // finds nothing left to drop.
    clearFields();
    window->close();
}

void VeskSettingsManagerWindow::clearFields()
{
    // Only the shown page is reset on screen. Its edits are dropped, and a main page is refilled
    // with stored values, since its widgets still show the edits. Pages left earlier hold edits
    // only in the pending sets, which are emptied below.
    if (currentPanel && currentPanel->hasFields() && currentPanel->fieldWidget()) {
        currentPanel->clearChangedFields();
        if (!currentPanel->pluginData() && VeskSettingsManagerPrivate::settingsMgrPrivInstance)
            currentPanel->fillWithFields(VeskSettingsManagerPrivate::settingsMgrPrivInstance->readGlobalSettingsInOrder(
                currentPanel->currentFields()));
    }
    pendingGlobalChanges.clear();
    pendingPluginChanges.clear();
}

void VeskSettingsManagerWindow::settingsChanged(const QList<VeskField> &fields)
{
    // Every shown page with fields is offered the changed list, whether it is a main page or a
    // plug-in page.
    if (currentPanel && currentPanel->hasFields())
        currentPanel->fillWithFields(fields);
}

void VeskSettingsManagerWindow::writeSettings()
{
    const VeskLifeWatch watch(this);
    // The shown page's edits are taken even when the page reports none changed.
    collectCurrentPanel(false);

    // A copy, because the store's listeners may run while it writes and change the pending list.
    const QList<VeskField> globalChanges = pendingGlobalChanges;
    if (VeskSettingsManagerPrivate::settingsMgrPrivInstance) {
        VeskSettingsManagerPrivate::settingsMgrPrivInstance->writeGlobalSettings(globalChanges);
        if (!watch.isAlive())
            return;
    }
    // Shortcuts are saved apart from the fields and announced with their own signal.
    if (shortcutsTab && shortcutsTab->isChanged()) {
        shortcutsTab->save();
        emit shortcutsChanged();
        if (!watch.isAlive())
            return;
    }

    // Taken out before anyone is told: a listener may apply again meanwhile.
    pendingGlobalChanges.clear();
    if (currentPanel)
        currentPanel->clearChangedFields();
    // Every step below may call out; the window may be gone when it returns.
    if (!applyGlobalChanges(globalChanges))
        return;

    // Taken out first: a plug-in's own reaction may open or close pages meanwhile.
    const QHash<QString, QList<VeskField>> pluginChanges = pendingPluginChanges;
    pendingPluginChanges.clear();
    // Empty entries and plug-ins no longer known by that name are passed over. Their edits are not
    // kept, because the table is already empty.
    for (auto it = pluginChanges.cbegin(); it != pluginChanges.cend(); ++it) {
        if (it.value().isEmpty())
            continue;
        VeskPlugin *plugin = VeskPluginManager::getInstance()->getPluginByName(it.key());
        if (!plugin)
            continue;
        if (!vesk_callOut(this, [&] { plugin->setPluginPrefs(it.value()); }))
            return;
        // The plug-in may have gone with the call.
        if (VeskPluginManager::getInstance()->getPluginByName(it.key()) != plugin)
            continue;
        // Once it has the new values, the plug-in writes its own store.
        plugin->writeSettings();
    }
}

// Gives effect to the written global fields. Each id or group of ids triggers its own refresh, in
// a fixed order. The method returns false as soon as the window is found gone after a call that
// can run other code, and true once every step has run.
bool VeskSettingsManagerWindow::applyGlobalChanges(const QList<VeskField> &changes)
{
    const VeskLifeWatch watch(this);
    // Keyed by id, so a later field with the same id replaces an earlier one and the last edit's
    // value is used. changedIds keeps every occurrence.
    QHash<QString, VeskField> changed;
    QStringList changedIds;
    for (const VeskField &field : changes) {
        changed.insert(field.getId(), field);
        changedIds << field.getId();
    }
    const QStringList keys = changed.keys();
    auto has = [&](const char *id) { return changed.contains(QLatin1String(id)); };
    auto valueOf = [&](const char *id) { return changed.value(QLatin1String(id)); };
    // Read again after steps that may remove or replace the GUI plug-in.
    VeskGuiPlugin *gui = VeskGuiPlugin::instance;

    if (has("start_after_boot"))
        setStartAfterBoot(valueOf("start_after_boot").isChecked());
    if (has("language")) {
        VeskLanguage::loadLanguage();
        if (!watch.isAlive())
            return false;
    }
    if (has("mute"))
        VeskAudio::getInstance()->mute(valueOf("mute").isChecked());
    if (has("conversation_gap")) {
        if (VeskArchiveManager *archive = VeskArchiveManager::getInstance())
            archive->setConversationGap(valueOf("conversation_gap").getIntValue());
    }
    // Proxy and main theme take effect only after a restart. The -noconfirm argument skips both
    // the question and the quit.
    if ((has("proxy_enabled") || has("main_theme"))
        && !QCoreApplication::arguments().contains(QStringLiteral("-noconfirm"))) {
        const QMessageBox::StandardButton answer =
            VeskMessageBox::warning(translated("Restart needed"), translated("Restart Vesk to apply changes"),
                                    QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok);
        if (!watch.isAlive())
            return false;
        // The quit lets the event loop run and may take this window with it.
        if (answer == QMessageBox::Ok && VeskGuiPlugin::instance && VeskGuiPlugin::instance->helper) {
            // Asks the application to quit. The window may be gone when this returns.
            VeskGuiPlugin::instance->helper->prepareApplicationQuit(false, true);
            if (!watch.isAlive())
                return false;
        }
        gui = VeskGuiPlugin::instance;
    }
    if (has("main_window_simple")) {
        emit windowFlagsChanged();
        if (!watch.isAlive())
            return false;
    }
    if (has("internal_mail_program") && valueOf("internal_mail_program").isChecked()) {
        emit setMailHandler();
        if (!watch.isAlive())
            return false;
    }
    if (has("mail_program") || has("www_program"))
        VeskGuiUtils::setUrlHandlers();
    // The assignment in the condition takes a fresh plug-in pointer before it is used.
    if (has("auto_hide_status") && (gui = VeskGuiPlugin::instance)) {
        gui->updateAutoHideStatus(valueOf("auto_hide_status").isChecked());
        if (!watch.isAlive())
            return false;
    }
    // Any roster setting re-reads the themes and restyles the roster.
    if (containsAnyId(keys, rosterSettingIds)) {
        VeskSettingsManager::getInstance()->readThemes();
        repaintRoster();
    }
    static const QStringList presenceIds {QStringLiteral("tray_unified_presence"), QStringLiteral("max_presence"),
                                          QStringLiteral("show_mail_status"), QStringLiteral("show_typing_status"),
                                          QStringLiteral("unified_presence")};
    const QRegExp hideAccount(QStringLiteral("hide_account_*"), Qt::CaseInsensitive, QRegExp::Wildcard);
    // Main window settings, one of the presence options, or any id beginning with hide_account_
    // cause basicSettingsChanged to be emitted once.
    bool basic = containsAnyId(keys, mainWindowSettingIds) || containsAnyId(changedIds, presenceIds);
    for (const QString &id : qAsConst(changedIds))
        basic = basic || hideAccount.exactMatch(id);
    if (basic) {
        emit basicSettingsChanged();
        if (!watch.isAlive())
            return false;
    }
    if ((containsAnyId(keys, chatSettingIds) || has("frame_avatars")) && VeskChatManager::instance) {
        // A copy: a window reloaded or removed may take others with it, so each is looked
        // up again before it is touched.
        const QList<VeskChatWindow *> windows = VeskChatManager::instance->getExistingChatWindows();
        for (VeskChatWindow *chat : windows) {
            // Skipped when the manager or this chat window went away while an earlier window was
            // reloaded.
            if (!VeskChatManager::instance || !VeskChatManager::instance->getExistingChatWindows().contains(chat))
                continue;
            // A closed window is removed instead of reloaded.
            if (chat->isClosed())
                VeskChatManager::instance->removeChatWindow(chat);
            else
                chat->reload();
            if (!watch.isAlive())
                return false;
        }
    }
    for (const VeskField &field : changes) {
        // Only switching tabs on attaches the open windows. Switching them off does nothing here.
        if (field.getId() == QLatin1String("chat_tabs") && field.isChecked() && VeskChatManagerPrivate::instance) {
            VeskChatManagerPrivate::instance->attachWindows();
            if (!watch.isAlive())
                return false;
        }
    }
    // Any theme box re-reads the themes. roster_theme also refreshes every protocol's presence
    // icons and the roster.
    if (containsAnyId(keys, themeSettingIds))
        VeskSettingsManager::getInstance()->readThemes();
    if (has("roster_theme")) {
        for (VeskProtocol *protocol : vesk_constRange(VeskPluginManager::getInstance()->getRegisteredProtocols()))
            if (protocol)
                protocol->updateProtocolPresenceIcons();
        repaintRoster();
        emit basicSettingsChanged();
        if (!watch.isAlive())
            return false;
    }
    // Options that change how chats are rendered re-render every open chat (see
    // reloadChatWindowStyles).
    if (has("chat_theme") || has("chat_show_emoticons") || has("chat_nick") || has("chat_font_size")) {
        reloadChatWindowStyles();
        if (!watch.isAlive())
            return false;
    }
    // The desktop's handlers of links: our own defaults only, another program's stay.
    if (has("mail_assign")) {
        // "disabled" removes the mailto handler, and any other choice adds it.
        if (valueOf("mail_assign").getSelectedId() == QLatin1String("disabled"))
            VeskDesktopAssociations::removeSchemeHandler(QStringLiteral("mailto"));
        else
            VeskDesktopAssociations::addSchemeHandler(QStringLiteral("mailto"));
    }
    static const QString protoAssign = QStringLiteral("proto_assign_");
    for (const VeskField &field : changes) {
        if (!field.getId().contains(protoAssign))
            continue;
        // The protocol name is what follows the prefix, so proto_assign_xmpp gives xmpp. Its link
        // scheme comes from that protocol's first account, so a protocol without accounts, or
        // without a scheme, is skipped.
        const QString name = QString(field.getId()).remove(protoAssign);
        const QList<VeskAccountConnection *> accounts = VeskAccountManager::getInstance()->getAccountsForProtocol(name);
        VeskProtocol *protocol = accounts.isEmpty() ? nullptr : accounts.first()->getProtocol();
        const QString scheme = protocol ? protocol->getProtocolUrl() : QString();
        if (scheme.isEmpty())
            continue;
        if (field.getSelectedId() == QLatin1String("disabled"))
            VeskDesktopAssociations::removeSchemeHandler(scheme);
        else
            VeskDesktopAssociations::addSchemeHandler(scheme);
    }
    return true;
}

void VeskSettingsManagerWindow::repaintRoster()
{
    // The model and the view are each restyled only when they exist.
    if (VeskRosterModel::instance)
        VeskRosterModel::instance->setupPaintingStyle();
    if (VeskRosterView::instance)
        VeskRosterView::instance->setupPaintingStyle();
}

// Switches between the main view and the plug-ins view, each keeping its own tree pane width. The
// width of the view being left is saved, and the view entered gets its saved width, with the page
// pane taking or giving the difference. A tree of 200 and a page of 600 with 260 saved become 260
// and 540.
void VeskSettingsManagerWindow::toggled(bool checked)
{
    int index = -1;
    // The splitter is looked up only when the view really changes, so a repeated call moves no
    // pane.
    QSplitter *splitter = checked != pluginsView ? treeSplitter(&index) : nullptr;
    if (splitter)
        paneWidths[pluginsView ? 1 : 0] = splitter->sizes().at(index);
    pluginsView = checked;
    proxyModel->setPluginsView(checked);
    proxyModel->invalidate();
    treeView->expandAll();
    // Only a saved width of zero or more is applied. Below zero, the panes keep their sizes.
    const int width = paneWidths[checked ? 1 : 0];
    if (splitter && width >= 0) {
        QList<int> sizes = splitter->sizes();
        sizes[index + 1] += sizes.at(index) - width;
        sizes[index] = width;
        splitter->setSizes(sizes);
    }
    fitTreeToNames();

    QStandardItem *item = nullptr;
    if (checked) {
        item = lastPluginsItem;
        VeskPluginManagerPrivate *manager = VeskPluginManagerPrivate::instance;
        // With no remembered plug-in page, the first entry of the manager's table is opened, in
        // the table's order rather than the tree's sorted order.
        if (!item && manager && !manager->availablePlugins.isEmpty())
            item = pluginItems.value(manager->availablePlugins.cbegin().value());
    } else {
        item = lastMainItem ? lastMainItem : firstItem;
    }
    if (!item)
        return;
    treeView->selectionModel()->setCurrentIndex(proxyModel->mapFromSource(item->index()),
                                                QItemSelectionModel::SelectCurrent);
    openPanel(item->index());
}

// Climbs from the tree to the child of the nearest splitter ancestor. The splitter is returned
// only when that child has a sibling after it, the page pane. index is -1 when no splitter is
// found.
QSplitter *VeskSettingsManagerWindow::treeSplitter(int *index) const
{
    // The splitter's part that holds the tree.
    QWidget *pane = treeView;
    while (pane && !qobject_cast<QSplitter *>(pane->parentWidget()))
        pane = pane->parentWidget();
    auto *splitter = pane ? static_cast<QSplitter *>(pane->parentWidget()) : nullptr;
    *index = splitter ? splitter->indexOf(pane) : -1;
    return *index >= 0 && *index + 1 < splitter->count() ? splitter : nullptr;
}

void VeskSettingsManagerWindow::fitTreeToNames()
{
    int index = -1;
    QSplitter *splitter = treeSplitter(&index);
    if (!splitter)
        return;
    QList<int> sizes = splitter->sizes();
    if (index < 0 || index + 1 >= sizes.size())
        return;
    // Room for the longest name, within half the screen; the page gives it up.
    // Measured on the rows the view shows now, not on those of the view just left.
    treeView->doItemsLayout();
    treeView->resizeColumnToContents(0);
    // Width the names need: the column, both frame edges, and a vertical scroll bar whether or not
    // one is shown.
    const int names = treeView->header()->sectionSize(0) + 2 * treeView->frameWidth()
        + treeView->verticalScrollBar()->sizeHint().width();
    const QScreen *screen = window->screen();
    // Growth asked for, capped at half the screen. Names of 260 with a tree of 200 ask for 60, and
    // on a 1920 wide screen the cap is 960.
    const int wanted = qMin(names, screen ? screen->availableGeometry().width() / 2 : names) - sizes.at(index);
    // The page keeps what it needs; a splitter not laid out yet has nothing to share.
    const auto spare = [&] { return sizes.at(index + 1) - splitter->widget(index + 1)->minimumSizeHint().width(); };
    // A tree already wide enough, or a page pane of width zero, is left alone.
    if (wanted <= 0 || sizes.at(index + 1) <= 0)
        return;
    // What the page cannot spare, the window grows by, as far as the screen allows.
    if (wanted > spare() && window->isVisible()) {
        // When the page can spare less than is wanted, the window grows by the rest. With 60
        // wanted and 20 spare it grows by 40, and the splitter's sizes are read again afterwards.
        VeskGuiUtils::keepOnScreen(window, window->size() + QSize(wanted - qMax(spare(), 0), 0));
        window->layout()->activate();
        sizes = splitter->sizes();
    }
    // Takes only what the page can spare now, so if the screen held the window back, the tree
    // grows less than asked.
    const int grow = qMin(wanted, spare());
    if (grow <= 0)
        return;
    sizes[index] += grow;
    sizes[index + 1] -= grow;
    splitter->setSizes(sizes);
}

QStandardItem *VeskSettingsManagerWindow::pluginItem(const QString &key) const
{
    // Through the manager's table: a key of pluginItems may be a freed description.
    VeskPluginManagerPrivate *manager = VeskPluginManagerPrivate::instance;
    // Maps the key to the current description first, so a key whose plug-in is gone gives nullptr.
    return manager ? pluginItems.value(manager->availablePlugins.value(key)) : nullptr;
}

// Compares by address with the manager's table. It returns the pointer only while the table still
// holds it, and nullptr when there is no manager.
_VeskPluginData *VeskSettingsManagerWindow::liveDescription(_VeskPluginData *data) const
{
    VeskPluginManagerPrivate *manager = VeskPluginManagerPrivate::instance;
    if (!manager)
        return nullptr;
    for (_VeskPluginData *known : qAsConst(manager->availablePlugins))
        if (known == data)
            return data;
    return nullptr;
}

void VeskSettingsManagerWindow::updatePlugins()
{
    // The shown plug-in page goes with its record; reopened below from the new list.
    QString shownKey;
    if (currentPanel && currentPanel->pluginData()) {
        if (_VeskPluginData *shown = liveDescription(currentPanel->pluginData()))
            shownKey = shown->key();
        // The page's edits are kept only when its plug-in is still known.
        leaveCurrentPanel(!shownKey.isEmpty());
    }
    lastPluginsItem = nullptr;

    // Each plug-in item's page is detached and deleted before the rows are removed.
    for (QStandardItem *item : qAsConst(pluginItems)) {
        VeskSettingsPanel *panel = VeskSettingsPanel::of(item);
        VeskSettingsPanel::attach(item, nullptr);
        delete panel;
    }
    // Removing the rows deletes the items placed under the groups, so the table is cleared
    // afterwards.
    pluginsItem->removeRows(0, pluginsItem->rowCount());
    protocolsItem->removeRows(0, protocolsItem->rowCount());
    pluginItems.clear();

    QList<_VeskPluginData *> descriptions;
    if (VeskPluginManagerPrivate::instance)
        descriptions = VeskPluginManagerPrivate::instance->availablePlugins.values();
    // Sorted by shown name in the user's locale, so rows appear alphabetically within each group.
    std::sort(descriptions.begin(), descriptions.end(), [](const _VeskPluginData *a, const _VeskPluginData *b) {
        return QString::localeAwareCompare(a->friendlyName, b->friendlyName) < 0;
    });

    // Building the items must not count as the user's clicks.
    const QSignalBlocker blocker(itemModel);
    for (_VeskPluginData *data : qAsConst(descriptions)) {
        auto *item = new QStandardItem(QIcon(data->iconSmall), data->friendlyName);
        item->setEditable(false);
        VeskSettingsPanel::attach(item, new VeskSettingsPanel(data));
        item->setData(true, VeskSettingsPanel::pluginsViewRole);
        item->setCheckable(true);
        item->setCheckState(data->loaded ? Qt::Checked : Qt::Unchecked);
        pluginItems.insert(data, item);
        // Plain and loader plug-ins go under Plugins, and protocol plug-ins under Protocols.
        if (data->type == VeskPlugin::Plain || data->type == VeskPlugin::Loader)
            pluginsItem->appendRow(item);
        else if (data->type == VeskPlugin::Protocol)
            protocolsItem->appendRow(item);
    }
    // Items placed nowhere are owned by nobody else; the table keeps them reachable.
    // (Only an unknown type leaves one unplaced.)

    if (!shownKey.isEmpty() && pluginsView) {
        // Reopens the page that was shown, now on its new item.
        if (QStandardItem *item = pluginItem(shownKey)) {
            treeView->selectionModel()->setCurrentIndex(proxyModel->mapFromSource(item->index()),
                                                        QItemSelectionModel::SelectCurrent);
            openPanel(item->index());
        }
    }
}

void VeskSettingsManagerWindow::itemChanged(QStandardItem *item)
{
    // Only items bound to a plug-in page react. Other changes to such an item, like its text,
    // reach the last branch and do nothing.
    VeskSettingsPanel *panel = VeskSettingsPanel::of(item);
    if (!panel || !panel->pluginData())
        return;
    // A disabled item has a request in flight; disabling it is itself reported here.
    if (!item->isEnabled())
        return;
    _VeskPluginData *data = panel->pluginData();
    const QString key = data->key();
    const bool shown = panel == currentPanel;
    const VeskLifeWatch watch(this);

    // Checking an unloaded plug-in loads it. On success the item stays disabled until the
    // manager's report re-enables it in setupPluginAfterLoad.
    if (item->checkState() == Qt::Checked && !data->loaded) {
        item->setEnabled(false);
        const QString name = data->friendlyName;
        bool loaded = false;
        if (!vesk_callOut(this, [&] { loaded = VeskPluginManagerPrivate::instance->pluginLoad(data); }))
            return;
        if (!loaded) {
            // Looked up again by key, because the load may have rebuilt the items.
            if (QStandardItem *current = pluginItem(key)) {
                current->setCheckState(Qt::Unchecked);
                current->setEnabled(true);
            }
            // The name is escaped, so the message box never treats it as markup.
            VeskMessageBox::warning(translated("Error"),
                                    translated("Failed to load plugin: %1").arg(name.toHtmlEscaped()));
            if (!watch.isAlive())
                return;
        }
    } else if (item->checkState() == Qt::Unchecked && data->loaded) {
        // Unchecking a loaded plug-in unloads it. Any other combination, such as a check state
        // that already matches, does nothing.
        item->setEnabled(false);
        // No widget of the page may outlive its plug-in.
        if (shown)
            leaveCurrentPanel(true);
        if (!vesk_callOut(this, [&] { VeskPluginManagerPrivate::instance->pluginUnload(data, true); }))
            return;
    } else {
        return;
    }

    // A page that was shown is opened again on whichever item now holds the plug-in.
    if (!shown)
        return;
    if (QStandardItem *current = pluginItem(key))
        openPanel(current->index());
}

void VeskSettingsManagerWindow::setupPluginAfterLoad(_VeskPluginData *data)
{
    // A queued report may name a description that is gone by now.
    if (!liveDescription(data))
        return;
    QStandardItem *item = pluginItems.value(data);
    if (!item)
        return;
    {
        // Blocked so that setting the state does not come back to itemChanged as a click.
        const QSignalBlocker blocker(itemModel);
        item->setCheckState(data->loaded ? Qt::Checked : Qt::Unchecked);
        item->setEnabled(true);
    }
    // The view does not hear of changes made while the model was held.
    emit itemModel->dataChanged(item->index(), item->index());
    VeskSettingsPanel *panel = VeskSettingsPanel::of(item);
    // The shown page's form is enabled only while the plug-in is loaded.
    if (panel && panel == currentPanel) {
        if (QWidget *main = panel->mainWidget())
            main->setEnabled(data->loaded);
    } else if (!currentPanel && pluginsView && item == lastPluginsItem) {
        // The page left when its plug-in stopped.
        openPanel(item->index());
    }
}

void VeskSettingsManagerWindow::pluginGoing(_VeskPluginData *data)
{
    if (!data)
        return;
    // Edits made for the plug-in that goes are not handed to the next one loaded.
    pendingPluginChanges.remove(data->key());
    // The page may hold the plug-in's own form; it is shown again on the manager's report.
    if (currentPanel && currentPanel->pluginData() == data)
        leaveCurrentPanel(false);
}

void VeskSettingsManagerWindow::updatePluginUi(VeskPlugin *plugin)
{
    VeskPluginManagerPrivate *manager = VeskPluginManagerPrivate::instance;
    if (!manager || !plugin)
        return;
    // Reverse lookup in the manager's loaded table finds the description whose plug-in is this
    // one.
    _VeskPluginData *data = manager->loadedPlugins.key(plugin, nullptr);
    if (!data)
        return;
    QStandardItem *item = pluginItems.value(data);
    VeskSettingsPanel *panel = VeskSettingsPanel::of(item);
    if (!panel || panel != currentPanel)
        return;
    // A page still showing the not-loaded notice is rebuilt once the plug-in has a form. If a
    // different page is shown afterwards, nothing more is done.
    if (data->hasSettingsUi && panel->notLoadedNoticeShown()) {
        leaveCurrentPanel(false);
        openPanel(item->index());
        if (currentPanel != panel)
            return;
    }
    QWidget *main = panel->mainWidget();
    if (!main)
        return;
    // A field form is refilled from the plug-in's values, and any other widget is handed to the
    // plug-in to fill itself.
    if (auto *fields = qobject_cast<VeskFieldWidget *>(main))
        fields->fillWithFields(plugin->getPluginPrefs());
    else
        plugin->setSttingsUi(main);
}

void VeskSettingsManagerWindow::openLicense()
{
    if (!currentPanel || !currentPanel->pluginData())
        return;
    // Read from resources by the plug-in's name, so the name "abc" reads :/abc_License.txt. An
    // empty result opens nothing.
    const QString page =
        VeskLicencePage::read(QStringLiteral(":/") + currentPanel->pluginData()->name + QStringLiteral("_License.txt"));
    if (page.isEmpty())
        return;
    QWidget *form = VeskUILoader::getInstance()->loadUI(QStringLiteral("License"));
    if (!form)
        return;
    auto *text = form->findChild<QTextEdit *>(QStringLiteral("License_Text"));
    // A form without the text box is deleted unused.
    if (!text) {
        delete form;
        return;
    }
    // Deletes itself when closed, since nothing else owns it.
    form->setAttribute(Qt::WA_DeleteOnClose);
    // A plug-in's page may be rich text or plain.
    text->setText(page);
    form->show();
}

QList<VeskField> VeskSettingsManagerWindow::getThemeFields() const
{
    QList<VeskField> fields;
    // One box per kind, labelled by position, each offering only "default" until readDirField
    // lists the folders.
    for (int i = 0; i < themeKinds.size(); ++i)
        fields << VeskField::comboBox(themeKindLabels.value(i), themeKinds.at(i) + QStringLiteral("_theme"),
                                      {QStringLiteral("default")}, {translated("default")}, QString());
    return fields;
}

VeskField VeskSettingsManagerWindow::readDirField(VeskField field, const QDir &folder)
{
    const QString selected = field.getSelectedId();
    QStringList ids {QStringLiteral("default")};
    QStringList labels {translated("default", "defualt theme")};
    QString kind = field.getId();
    // Strips the suffix, so "chat_theme" gives the kind "chat".
    if (kind.endsWith(QLatin1String("_theme")))
        kind.chop(6);
    // Reading the main kind starts a fresh list of invalid folders, so entries from earlier reads
    // are dropped.
    if (kind == QLatin1String("main"))
        invalidThemes.clear();

    VeskSettingsManagerPrivate *settings = VeskSettingsManagerPrivate::settingsMgrPrivInstance;
    QStringList names;
    const QStringList entries = folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &entry : entries) {
        // Valid folders become choices, and every other folder entry is noted for
        // removeInvalidThemes.
        if (settings && settings->validTheme(kind, folder.absoluteFilePath(entry) + QLatin1Char('/'))) {
            // The sound theme "default" is that folder itself, the first choice already.
            if (kind == QLatin1String("sounds") && entry == QLatin1String("default"))
                continue;
            names << entry;
        } else {
            invalidThemes << folder.filePath(entry);
        }
    }
    std::sort(names.begin(), names.end(),
              [](const QString &a, const QString &b) { return QString::localeAwareCompare(a, b) < 0; });
    ids += names;
    labels += names;
    field.setComboBoxItems(ids, labels);
    // A stored choice whose folder is gone falls back to "default".
    field.setSelectedId(ids.contains(selected) ? selected : QStringLiteral("default"));
    return field;
}

void VeskSettingsManagerWindow::removeInvalidThemes()
{
    const QString themesDir = VeskSettingsManager::getInstance()->getThemesDir();
    QStringList kindFolders;
    for (const QString &kind : qAsConst(themeKinds)) {
        // Canonical path of each kind's folder. A kind folder that does not exist is left out.
        const QString canonical = QDir(themesDir + kind).canonicalPath();
        if (!canonical.isEmpty())
            kindFolders << canonical;
    }
    // A copy of the list, walked while folders are removed.
    const QStringList named = invalidThemes;
    for (const QString &path : named) {
        // Judged by where the entry itself lies, not where a link would lead.
        const QFileInfo entry(path);
        const QString name = entry.fileName();
        // Only entries directly inside a kind folder are removed. Anything else is logged and
        // kept.
        if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")
            || !kindFolders.contains(entry.absoluteDir().canonicalPath())) {
            qWarning() << "VeskSettingsManagerWindow: not removing" << path << "outside the themes folders";
            continue;
        }
        removeDir(entry.absoluteFilePath());
    }
}

void VeskSettingsManagerWindow::updateThemes(const QString &kind, const QString &name)
{
    // Reacts to an installed theme. When the Look and Feel page is shown, that kind's box is
    // refilled from its folder, the new theme is chosen if valid, otherwise the shown choice is
    // kept, and the result is written at once. The themes are re-read in every case where the
    // window survives.
    const int position = themeKinds.indexOf(kind);
    VeskSettingsManagerPrivate *settings = VeskSettingsManagerPrivate::settingsMgrPrivInstance;
    bool lookAndFeelShown = false;
    if (currentPanel && currentPanel->hasFields() && currentPanel->fieldWidget()) {
        for (const VeskField &field : vesk_constRange(currentPanel->currentFields()))
            if (field.getId() == QLatin1String("main_theme"))
                lookAndFeelShown = true;
    }
    if (lookAndFeelShown && position >= 0 && settings) {
        const VeskField blank = getThemeFields().at(position);
        QString shown;
        for (const VeskField &field : vesk_constRange(currentPanel->currentFields()))
            if (field.getId() == blank.getId())
                shown = field.getSelectedId();
        VeskField filled = readDirField(settings->readGlobalSetting(blank),
                                        QDir(VeskSettingsManager::getInstance()->getThemesDir() + kind));
        // Ids after the leading "default", so a theme named "default" is never taken as the new
        // one.
        const QStringList offered = filled.getComboBoxIds().mid(1);
        if (offered.contains(name))
            filled.setSelectedId(name);
        else if (filled.getComboBoxIds().contains(shown))
            filled.setSelectedId(shown);
        currentPanel->fillWithFields({filled});
        const VeskLifeWatch watch(this);
        writeSettings();
        if (!watch.isAlive())
            return;
    }
    VeskSettingsManager::getInstance()->readThemes();
}

void VeskSettingsManagerWindow::setStartAfterBoot(bool on)
{
    VeskDesktopAssociations::setAutostart(on);
}

void VeskSettingsManagerWindow::reloadChatWindowStyles()
{
    VeskSettingsManagerPrivate *store = VeskSettingsManagerPrivate::settingsMgrPrivInstance;
    if (!store)
        return;
    // Only these four settings are read, each with the default given here for when the store holds
    // nothing.
    const QHash<QString, VeskField> settings =
        store->readGlobalSettings({VeskField::checkBox(QString(), QStringLiteral("chat_show_emoticons"), true),
                                   VeskField::lineEdit(QString(), QStringLiteral("chat_nick"), QString(), 32767),
                                   VeskField::spinBox(QString(), QStringLiteral("chat_max_messages"), INT_MAX, 0, 50),
                                   VeskField::checkBox(QString(), QStringLiteral("add_to_archive_chats"), true)});
    const bool emoticons = settings.value(QStringLiteral("chat_show_emoticons")).isChecked();
    const QString nick = settings.value(QStringLiteral("chat_nick")).getText();
    const int maxMessages = settings.value(QStringLiteral("chat_max_messages")).getIntValue();
    // Without archiving the archive holds nothing of what the views showed: they are
    // refilled from what they rendered instead of blanked.
    const bool archived = settings.value(QStringLiteral("add_to_archive_chats")).isChecked();
    VeskArchiveManager *archive = VeskArchiveManager::getInstance();

    const QList<VeskChatWindow *> windows =
        VeskChatManager::instance ? VeskChatManager::instance->getExistingChatWindows() : QList<VeskChatWindow *>();
    QSet<QString> restyled;
    for (VeskChatWindow *chat : windows) {
        VeskStyledChat *view = chat->styledChat();
        const VeskBuddy buddy = chat->getBuddy();
        VeskAccountConnection *account = buddyAccount(buddy);
        if (!view || !account)
            continue;
        VeskProtocol *protocol = account->getProtocol();
        const QString uid = account->getUid();
        view->setVariables(protocol ? protocol->toFullId(uid) : uid, VeskChatWindow::ownName(nick, account),
                           account->getCurrentAvatarPath(), account->getPresence().getDescription(), buddyId(buddy),
                           buddy.getDisplay(), buddyAvatarPath(buddy), buddyPresence(buddy).getDescription(), emoticons,
                           true, maxMessages);
        // Taken before clearing, for refilling when archiving is off.
        const QList<VeskChatMessage> shown = view->getRenderedMessages();
        // The style and each protocol's emoticons are shared by the views: read once.
        if (!restyled.contains(view->getProtocolName())) {
            view->reloadStyle();
            restyled.insert(view->getProtocolName());
        }
        view->clearMessages();
        if (archived) {
            // Only what the view keeps is read: it would drop the older entries anyway.
            const VeskArchiveBackendConversation conversation = !archive ? VeskArchiveBackendConversation()
                : maxMessages > 0
                ? archive->getLastEntriesForBuddy(buddyId(buddy), uid, account->getProtocolName(),
                                                  VeskArchiveBackendConversation::Chat, maxMessages)
                : archive->getLastConversationForBuddy(buddyId(buddy), uid, account->getProtocolName(),
                                                       VeskArchiveBackendConversation::Chat);
            for (const VeskArchiveBackendConversationEntry *entry : vesk_constRange(conversation.getEntries())) {
                int style = 0;
                // Only received and sent entries are shown, and others are skipped.
                if (entry->getType() == VeskArchiveBackendConversationEntry::Received)
                    style = VeskChatWindow::BuddyMessage;
                else if (entry->getType() == VeskArchiveBackendConversationEntry::Sent)
                    style = VeskChatWindow::MyMessage;
                else
                    continue;
                // Stored in UTC, shown in local time.
                const QDateTime stamp = entry->getTimestamp();
                // The stored date and time are taken as UTC, whatever time spec they carried, and
                // then converted.
                const QDateTime local = QDateTime(stamp.date(), stamp.time(), Qt::UTC).toLocalTime();
                view->addMessage(VeskChatMessage(entry->getMessage(), local, style, entry->getSender(), {}, true),
                                 false);
            }
        } else {
            for (const VeskChatMessage &message : shown)
                view->addMessage(message, false);
        }
        view->reloadHtml();
    }

    // Conference views are restyled and cleared, but not refilled.
    if (VeskConferenceChatManager *conferences = VeskConferenceChatManager::instance) {
        for (const QString &id : vesk_constRange(conferences->listConferences())) {
            VeskConferenceChatWindow *window = conferences->getConferenceChatWindow(id);
            VeskStyledChat *view = window ? window->styledChat() : nullptr;
            if (!view)
                continue;
            view->reloadStyle();
            view->clearMessages();
            view->reloadHtml();
        }
    }
}
