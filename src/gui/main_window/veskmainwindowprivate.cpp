/*
 * Implements the main contact-list window. initWindow gathers named widgets from the theme's form,
 * reload and readSettings apply per-profile settings, and writeSettings stores geometry back.
 * Move, resize and hide events keep m_position and m_size current. With snap and auto-hide on,
 * moveEvent docks the window at desktop edges, checkCursor polls the cursor and calls showWindow
 * or hideWindow, which slide the window with m_slide, and animateWindowFinished hides a window
 * that has slid off-screen. clear runs when a profile goes and sets flags that the next reload
 * acts on once.
 */
#include "veskmainwindowprivate.h"

#include "veskaccountstab.h"
#include "veskavatarquicksetwidget.h"
#include "veskchatmanager.h"
#include "veskchatmanager_p.h"
#include "veskchats.h"
#include "veskchatwindow_p.h"
#include "veskconferencechatmanager.h"
#include "veskconstrange.h"
#include "veskcontextmenu.h"
#include "veskfield.h"
#include "veskformat.h"
#include "veskguiplugin.h"
#include "veskguipluginhelper.h"
#include "veskguiutils.h"
#include "veskhoverlabel.h"
#include "veskmainsearchwidget.h"
#include "veskmainwindow.h"
#include "vesknotificationmodule.h"
#include "veskprofilemanager.h"
#include "veskprofilemanager_p.h"
#include "veskpubdirsearchdialog.h"
#include "veskrosterfiltersmanager.h"
#include "veskrostermodel.h"
#include "veskrostersortersmanager.h"
#include "veskrosterview.h"
#include "vesksettingsmanager.h"
#include "vesksettingsmanager_p.h"
#include "vesktabchatwindowprivate.h"
#include "vesktimescale.h"
#include "vesktransfersmanager.h"
#include "vesktrayicon.h"
#include "veskuiloader.h"
#include "veskx11taskbar.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenuBar>
#include <QMoveEvent>
#include <QPushButton>
#include <QScreen>
#include <QTextStream>
#include <QTimeLine>
#include <QTimer>
#include <QToolButton>

#include <limits>

namespace {

// Milliseconds; each value is scaled by VeskTimeScale before use.
const int slideDuration = 300;
const int cursorCheckInterval = 1000;
const int audienceInterval = 180000;
const int presenceBlinkInterval = 500;
// A window docked right stays this long after sliding in before the cursor can push it out.
const int slideInGrace = 4000;

VeskSettingsManagerPrivate *settings()
{
    return VeskSettingsManagerPrivate::getInstance();
}

// A null current profile name means no profile is loaded; settings reads and writes are skipped
// then.
bool profileLoaded()
{
    return !VeskProfileManager::getInstance()->getCurrentProfile().isNull();
}

VeskField check(const char *key, bool value)
{
    return VeskField::checkBox(QString(), QLatin1String(key), value);
}

VeskField spin(const QString &key, int maximum, int minimum, int value)
{
    return VeskField::spinBox(QString(), key, maximum, minimum, value);
}

// Uses the whole int range as bounds, for coordinates and sizes that can be negative, such as a
// window slid out past the left edge.
VeskField anyInt(const QString &key, int value)
{
    return spin(key, std::numeric_limits<int>::max(), std::numeric_limits<int>::min(), value);
}

bool isOn(const QHash<QString, VeskField> &fields, const char *key)
{
    return fields.value(QLatin1String(key)).isChecked();
}

// A theme form may lack any named widget, so a null one is skipped.
void setShown(QWidget *widget, bool shown)
{
    if (widget)
        widget->setVisible(shown);
}

// The chat tab container reads exactly these keys.
QString tabKey(const char *ending)
{
    return QStringLiteral("geometry/") + QStringLiteral("geometry/tabs/") + QLatin1String(ending);
}

} // namespace

// The flags are chosen before the base class is built: Qt::Tool when main_window_simple is set,
// otherwise the caller's flags. The constructor then stores itself in the VeskMainWindow
// singleton, so plug-in calls reach this object from here on, and wires the timers. Widgets from
// the form are looked up later, in initWindow.
VeskMainWindowPrivate::VeskMainWindowPrivate(QWidget *parent, Qt::WindowFlags flags)
    : QMainWindow(parent,
                  settings()->readGlobalSetting(check("main_window_simple", false)).isChecked()
                      ? Qt::WindowFlags(Qt::Tool)
                      : flags)
{
    m_slide = new QTimeLine(VeskTimeScale::interval(slideDuration), this);
    m_cursorTimer = new QTimer(this);

    m_guiPlugin = VeskGuiPlugin::getInstance();
    m_pubdirDialog = VeskPubdirSearchDialog::getInstance();
    m_chatManager = VeskChatManager::getInstance();
    m_notificationModule = VeskNotificationModule::getInstance();

    m_avatar = new VeskAvatarQuickSetWidget(this);
    // These two timers have no parent; the destructor deletes them.
    m_audienceTimer = new QTimer;
    m_presenceTimer = new QTimer;

    VeskMainWindow::getInstance()->d = this;
    m_avatar->setPopupWidgetAlign(VeskHoverLabel::PopupWidgetAlign(1));
    // Starts the slide-in grace period at construction, so the first checkCursor calls measure
    // from here.
    m_lastSlideIn = QTime::currentTime();

    m_cursorTimer->setInterval(VeskTimeScale::interval(cursorCheckInterval));
    connect(m_cursorTimer, &QTimer::timeout, this, &VeskMainWindowPrivate::checkCursor);
    connect(m_slide, &QTimeLine::frameChanged, this, &VeskMainWindowPrivate::animateWindow);
    connect(m_slide, &QTimeLine::finished, this, &VeskMainWindowPrivate::animateWindowFinished);
    connect(m_audienceTimer, &QTimer::timeout, this, &VeskMainWindowPrivate::gemiusTimeout);
    // Starts now and repeats every scaled audienceInterval for the window's whole life.
    m_audienceTimer->start(VeskTimeScale::interval(audienceInterval));
    // Only the interval is set here; this timer is not started by the constructor.
    m_presenceTimer->setInterval(VeskTimeScale::interval(presenceBlinkInterval));
    connect(m_presenceTimer, &QTimer::timeout, this, &VeskMainWindowPrivate::setPresenceIcon);

    removeFromTaskbar();
    createShortcuts();
    setMouseTracking(true);

    VeskProfileManagerPrivate *profiles = VeskProfileManager::getInstance()->d;
    // All three profile-list changes lead to the same updateProfiles(const QString &) overload.
    for (auto signal : {&VeskProfileManagerPrivate::profileAdded, &VeskProfileManagerPrivate::profileRemoved,
                        &VeskProfileManagerPrivate::profileChanged}) {
        connect(profiles, signal, this, QOverload<const QString &>::of(&VeskMainWindowPrivate::updateProfiles));
    }
}

// A queued unread write is written out first. writeSettings reads the chat tab container through
// VeskChatManagerPrivate::instance and the current roster filter, so it runs before the chat
// singletons below are deleted.
VeskMainWindowPrivate::~VeskMainWindowPrivate()
{
    if (m_unreadWriteQueued)
        flushUnread();
    endMail();
    delete m_accountsMenuModel;
    delete m_aboutWindow.data();
    // What exists now: a singleton may have gone already (a stale handle does nothing).
    delete VeskNotificationModule::existingInstance();
    writeSettings();
    delete VeskChats::instance;
    delete VeskChatManager::instance;
    delete VeskConferenceChatManager::instance;
    delete m_audienceTimer;
    delete m_presenceTimer;
    // The roster view lies inside the window; it goes before the window's children do.
    delete VeskRosterView::instance;
    delete m_pubdirDialog.data();
    // The singleton's pointer is cleared only if it still names this window, so later plug-in
    // calls do nothing instead of reaching a destroyed object.
    if (VeskMainWindow::instance && VeskMainWindow::instance->d == this)
        VeskMainWindow::instance->d = nullptr;
}

// Must run after the theme's form has filled the window, since each widget is found by object
// name. Any of them may be missing, and later uses check for null. The order at the end matters:
// style sheets load before reload applies visibility and icon sizes, and readSettings depends on
// m_autoHide and m_snap, which reload sets.
void VeskMainWindowPrivate::initWindow()
{
    m_rosterPlacement = findChild<QWidget *>(QStringLiteral("MainWindow_RosterPlacement"));
    m_avatarPlacement = findChild<QWidget *>(QStringLiteral("MainWindow_AvatarPlacement"));
    m_firstLoginFrame = findChild<QWidget *>(QStringLiteral("MainWindow_FirstLoginFrame"));
    m_descriptionFrame = findChild<QWidget *>(QStringLiteral("MainWindow_DescriptionFrame"));
    m_statusPlacement = findChild<QWidget *>(QStringLiteral("MainWindow_StatusPlacement"));
    m_addButton = findChild<QToolButton *>(QStringLiteral("MainWindow_AddButton"));
    m_searchButton = findChild<QToolButton *>(QStringLiteral("MainWindow_SearchButton"));
    m_emailButton = findChild<QToolButton *>(QStringLiteral("MainWindow_EmailButton"));
    // Made checkable here, whatever the form says.
    if (m_emailButton)
        m_emailButton->setCheckable(true);
    m_status = findChild<QLineEdit *>(QStringLiteral("MainWindow_Status"));
    if (m_status) {
        m_status->setContextMenuPolicy(Qt::CustomContextMenu);
        // The window's own eventFilter receives the status line's events, including its custom
        // context-menu requests.
        m_status->installEventFilter(this);
    }
    m_statusApply = findChild<QPushButton *>(QStringLiteral("MainWindow_StatusApply"));
    m_tabs = findChild<QWidget *>(QStringLiteral("MainWindow_Tabs"));
    if (m_tabs)
        m_tabs->raise();
    m_toolbar = findChild<QWidget *>(QStringLiteral("MainWindow_Toolbar"));
    m_accountsMenu = findChild<QMenu *>(QStringLiteral("MainWindow_MenuAccounts"));
    m_profilesMenu = findChild<QMenu *>(QStringLiteral("MainWindow_MenuProfiles"));
    m_sortAction = findChild<QAction *>(QStringLiteral("MainWindow_ActionSortBy"));
    m_filterAction = findChild<QAction *>(QStringLiteral("MainWindow_ActionFilterBy"));
    m_displayAction = findChild<QAction *>(QStringLiteral("MainWindow_ActionDisplay"));
    m_removeContactsAction = findChild<QAction *>(QStringLiteral("MainWindow_ActionContactsRemove"));
    m_addContactAction = findChild<QAction *>(QStringLiteral("MainWindow_ActionContactsAdd"));

    m_rosterView = VeskRosterView::getInstance();

    // String-based connections; a button missing from the form leaves its function unconnected.
    if (auto *button = findChild<QToolButton *>(QStringLiteral("MainWindow_FirstLoginPubdirButton")))
        connect(button, SIGNAL(clicked()), this, SLOT(editPubdirInfo()));
    if (auto *button = findChild<QToolButton *>(QStringLiteral("MainWindow_FirstLoginSearchButton")))
        connect(button, SIGNAL(clicked()), m_pubdirDialog.data(), SLOT(show()));
    if (auto *button = findChild<QToolButton *>(QStringLiteral("MainWindow_FirstLoginAddButton")))
        connect(button, SIGNAL(clicked()), this, SLOT(addBuddyDialog()));

    // Connects a form action by object name, and only if the form has that action.
    auto connectAction = [this](const char *name, QObject *receiver, const char *slot) {
        if (QAction *action = findChild<QAction *>(QLatin1String(name)))
            connect(action, SIGNAL(triggered()), receiver, slot);
    };
    connectAction("MainWindow_ActionVeskPreferences", this, SLOT(showSettingsManager()));
    connectAction("MainWindow_ActionVeskQuit", this, SLOT(quitApp()));
    connectAction("MainWindow_ActionContactsAdd", this, SLOT(addBuddyDialog()));
    connectAction("MainWindow_ActionChatChats", this, SLOT(openChats()));
    connectAction("MainWindow_ActionVeskAbout", this, SLOT(showAbout()));
    connectAction("MainWindow_ActionChatRestore", this, SLOT(openLastClosedChat()));
    connectAction("MainWindow_ActionChatArchive", this, SLOT(openArchive()));
    connectAction("MainWindow_ActionContactsRemove", m_rosterView, SLOT(removeContacts()));
    connectAction("MainWindow_ActionContactsSearch", m_pubdirDialog.data(), SLOT(show()));
    // The new-chat action is connected only if the chat manager object exists at this point.
    if (VeskChatManagerPrivate::instance)
        connectAction("MainWindow_ActionChatNewText", VeskChatManagerPrivate::instance, SLOT(newChat()));
    connectAction("MainWindow_ActionChatTransfers", VeskTransfersManager::getInstance(), SLOT(show()));
    connectAction("MainWindow_ActionVeskOpenEmail", this, SLOT(openEmailDialog()));

    createMenuShortcuts();
    reloadShortcuts();

    // The status button is created in code, not taken from the form. Without a status placement it
    // stays a child of the window with no layout.
    m_statusButton = new QToolButton(this);
    m_statusButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_statusButton->setObjectName(QStringLiteral("MainWindow_StatusButton"));
    if (m_statusPlacement) {
        auto *statusLayout = new QHBoxLayout(m_statusPlacement);
        statusLayout->setSpacing(0);
        statusLayout->setContentsMargins(0, 0, 0, 0);
        statusLayout->addWidget(m_statusButton);
    }

    if (m_tabs) {
        // A stretch after the existing tab buttons keeps them packed at the start. It is added
        // only if the tab bar's layout is a box layout.
        m_tabsLayout = qobject_cast<QBoxLayout *>(m_tabs->layout());
        if (m_tabsLayout)
            m_tabsLayout->addStretch();
    }
    if (m_addButton)
        connect(m_addButton, SIGNAL(clicked()), this, SLOT(addBuddyDialog()));
    if (m_emailButton)
        connect(m_emailButton, &QToolButton::clicked, this, &VeskMainWindowPrivate::openEmailDialog);
    if (m_searchButton)
        connect(m_searchButton, SIGNAL(clicked()), m_pubdirDialog.data(), SLOT(show()));
    connect(m_statusButton, &QToolButton::clicked, this, &VeskMainWindowPrivate::menuClicked);
    if (m_status)
        connect(m_status, &QLineEdit::returnPressed, this, &VeskMainWindowPrivate::setStatus);
    if (m_statusApply) {
        // The apply button starts hidden; Enter in the status line applies the text too.
        m_statusApply->hide();
        connect(m_statusApply, &QPushButton::clicked, this, &VeskMainWindowPrivate::setStatus);
    }
    // The GUI plug-in wires the same icon by name: one connection.
    if (VeskTrayIcon *tray = m_notificationModule->getTrayIcon())
        connect(tray, SIGNAL(activated(QSystemTrayIcon::ActivationReason)), this,
                SLOT(systrayActivated(QSystemTrayIcon::ActivationReason)), Qt::UniqueConnection);
    connect(m_avatar, &VeskAvatarQuickSetWidget::imageSelected, this, &VeskMainWindowPrivate::setAvatar);

    // An exclusive group for the roster filter tabs; clear deletes its buttons when the profile
    // goes.
    m_filterButtons = new QButtonGroup(this);
    m_filterButtons->setExclusive(true);

    m_rosterView->installEventFilter(this);
    // Focus given to the window goes to the roster view.
    setFocusProxy(m_rosterView);
    if (m_rosterPlacement) {
        m_rosterPlacement->setFocus();
        VeskUILoader::insertWidget(m_rosterPlacement, m_rosterView);
    }
    if (m_avatarPlacement)
        VeskUILoader::insertWidget(m_avatarPlacement, m_avatar);
    installEventFilter(this);
    // Reparents the chat manager object under this window.
    if (VeskChatManagerPrivate::instance)
        VeskChatManagerPrivate::instance->setParent(this);

    if (QItemSelectionModel *selection = m_rosterView->selectionModel()) {
        connect(selection, &QItemSelectionModel::selectionChanged, this, &VeskMainWindowPrivate::updateActions);
    }
    connect(m_rosterView, &VeskRosterView::buddyOpened, this, &VeskMainWindowPrivate::hideFilter);

    createMenus();

    connect(m_guiPlugin->helper, &VeskGuiPluginHelper::openSettingsWindowSig, this,
            QOverload<const QString &>::of(&VeskMainWindowPrivate::showSettingsManager));
    connect(m_guiPlugin->helper, &VeskGuiPluginHelper::pluginUnloaded, this, &VeskMainWindowPrivate::pluginUnloaded);

    // Made collapsed and hidden through hideImmediately, so its first show animates up from height
    // 0. Without a placement in the form it stays an unplaced child of the window.
    m_searchWidget = new VeskMainSearchWidget(this);
    if (QWidget *placement = findChild<QWidget *>(QStringLiteral("MainWindow_SearchPlacement")))
        VeskUILoader::insertWidget(placement, m_searchWidget);
    m_searchWidget->hideImmediately();
    m_searchWidget->installEventFilter(this);
    connect(m_searchWidget, &VeskMainSearchWidget::textChanged, this, &VeskMainWindowPrivate::updateFilterAndFocus);
    // A command runs before the same Enter opens the current row's chat.
    connect(m_searchWidget, &VeskMainSearchWidget::activated, this, &VeskMainWindowPrivate::activatedSearchWgt);
    connect(m_searchWidget, &VeskMainSearchWidget::activated, m_rosterView, &VeskRosterView::openChatWindow);
    if (VeskRosterModel::instance) {
        connect(m_searchWidget, &VeskMainSearchWidget::hided, VeskRosterModel::instance,
                &VeskRosterModel::restoreClosed);
    }

    // With no profile loaded the display mode is 0; otherwise the stored value, within 0 to 4, is
    // used.
    const int mode = profileLoaded()
        ? settings()->readGlobalSetting(spin(QStringLiteral("display_mode"), 4, 0, 0)).getIntValue()
        : 0;
    createDisplayMenu(mode);

    loadStyleSheets(VeskSettingsManager::getInstance()->getCurrentThemeDir() + QStringLiteral("/css/"));
    reload();
    readSettings();

    if (profileLoaded()
        && settings()
               ->readGlobalSetting(VeskField::radioButton(QString(), QStringLiteral("internal_mail_program"), false))
               .isChecked()) {
        setMailHandler();
    }

    if (profileLoaded())
        VeskRosterSortersManager::getInstance()->setDisplayMode(VeskRosterSortersManager::DisplayMode(mode));

    // Captured after reload. Later reloads with icon_size_mainwindow at 0 fall back to this size.
    if (m_addButton)
        m_defaultToolbarIconSize = m_addButton->iconSize();

    updateFilterTabs();
    setGuiForAccountsState();

    VeskProfileManager *profiles = VeskProfileManager::getInstance();
    // The profile name goes into the title only when more than one profile exists.
    if (profiles->getProfilesList().size() > 1)
        setWindowTitle(QStringLiteral("VeskNet - ") + profiles->getCurrentProfile());

    showRoster();
}

// Resets per-profile state before another profile loads. Geometry is written, and
// m_settingsPending makes the next reload reread it. m_unreadToRead and m_accountsStatusToShow
// likewise make that reload read unread counts and show the accounts' status once.
void VeskMainWindowPrivate::clear()
{
    // The profile that goes keeps its geometry; the next one brings its own.
    if (profileLoaded()) {
        writeSettings();
        m_settingsPending = true;
    }
    openEmailDialog(false);
    m_mailAccount = nullptr;
    m_mailCookies.clear();
    // The accounts of the profile that goes go with it.
    m_newMails.clear();
    m_avatar->setImage(QString());
    // The profile that goes keeps its unread file as it stands now.
    flushUnread();
    m_unreadCounts.clear();
    m_pendingUnread.clear();
    m_unreadToRead = true;
    m_typingAccounts.clear();
    m_fullDescription.clear();
    m_accountsStatusToShow = true;
    // The tabs go with their profile: the next profile's first rebuild starts from none, as
    // at start-up, and does not take this profile's number of tabs for a change of its own
    // filters (which would turn its "show_tabs" off for good).
    if (m_filterButtons)
        qDeleteAll(m_filterButtons->buttons());
}

// Reads every per-profile setting in one readGlobalSettings call, with the defaults given here,
// and applies them to flags, widget visibility, tool-button style and icon size. Without a loaded
// profile it does nothing. It can run repeatedly; the three pending flags let the geometry, unread
// and account-status steps run only once after clear.
void VeskMainWindowPrivate::reload()
{
    if (!profileLoaded())
        return;
    // Each profile brings its own accounts tab.
    if (VeskAccountsTab::instance)
        connect(VeskAccountsTab::instance, SIGNAL(mainAccountChanged()), this, SLOT(setPresenceIcon()),
                Qt::UniqueConnection);
    // Upper bound for icon_size_mainwindow; the value 0 means the default size captured in
    // initWindow.
    const int iconMax = 256;
    const QHash<QString, VeskField> f = settings()->readGlobalSettings({
        check("show_typing_status", false),
        check("show_mail_status", true),
        spin(QStringLiteral("snap_size"), 100, 1, 25),
        spin(QStringLiteral("auto_hide_duration"), 5000, 0, 300),
        check("clear_filter_after_activating_contact", true),
        check("text_under_icons_mainwindow", true),
        spin(QStringLiteral("icon_size_mainwindow"), iconMax, 0, 0),
        check("show_tabs", true),
        check("show_scrollbars", true),
        check("show_description_mainwindow", true),
        check("show_status_menu_mainwindow", true),
        check("show_avatar_mainwindow", true),
        check("auto_hide_window", false),
        check("show_menu_mainwindow", true),
        check("show_mail_button", true),
        check("show_search_button", true),
        check("show_add_button", true),
        check("show_buttons_menu", true),
        check("tray_unified_presence", false),
        check("unified_presence", false),
        check("snap_main_window", false),
        check("max_presence", false),
    });

    m_showMailStatus = isOn(f, "show_mail_status");
    m_showTypingStatus = isOn(f, "show_typing_status");
    // Distance in pixels, 1 to 100 (default 25), within which moveEvent pulls the window to an
    // edge.
    m_snapSize = f.value(QStringLiteral("snap_size")).getIntValue();
    // A duration of 0 is a slide that ends with its first frame.
    m_slide->setDuration(qMax(1, VeskTimeScale::interval(f.value(QStringLiteral("auto_hide_duration")).getIntValue())));
    m_maxPresence = isOn(f, "max_presence");
    m_snap = isOn(f, "snap_main_window");
    m_clearFilterAfterActivating = isOn(f, "clear_filter_after_activating_contact");
    m_unifiedPresence = isOn(f, "unified_presence");
    m_trayUnifiedPresence = isOn(f, "tray_unified_presence");

    setShown(m_toolbar, isOn(f, "show_buttons_menu"));
    setShown(m_addButton, isOn(f, "show_add_button"));
    setShown(m_searchButton, isOn(f, "show_search_button"));
    setShown(m_emailButton, isOn(f, "show_mail_button"));

    const Qt::ToolButtonStyle style =
        isOn(f, "text_under_icons_mainwindow") ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly;
    const int iconSize = f.value(QStringLiteral("icon_size_mainwindow")).getIntValue();
    // Zero keeps m_defaultToolbarIconSize; for example, 32 gives 32 by 32.
    m_toolbarIconSize = iconSize != 0 ? QSize(iconSize, iconSize) : m_defaultToolbarIconSize;
    QList<QToolButton *> toolButtons {m_addButton, m_searchButton, m_emailButton};
    // Plug-in tool-bar buttons get the same style and size as the built-in ones.
    toolButtons += m_toolbarEntries.keys();
    for (QToolButton *button : qAsConst(toolButtons)) {
        if (!button)
            continue;
        button->setToolButtonStyle(style);
        // An invalid size, when icon_size_mainwindow is 0 and no default was captured, leaves icon
        // sizes as they are.
        if (m_toolbarIconSize.isValid())
            button->setIconSize(m_toolbarIconSize);
    }

    m_autoHide = isOn(f, "auto_hide_window");
    setShown(m_avatarPlacement, isOn(f, "show_avatar_mainwindow"));
    setShown(m_statusPlacement, isOn(f, "show_status_menu_mainwindow"));
    setShown(m_descriptionFrame, isOn(f, "show_description_mainwindow"));

    // Without auto-hide, nothing would bring back a window parked off-screen. If its left edge is
    // a full frame width left of 0, or at or past the primary screen's right edge, the window is
    // centred in its own screen's available area. Example: a 290 by 500 window at x = -400, with
    // an available area of 1920 by 1080, moves to (815, 290).
    if (!m_autoHide) {
        const QScreen *primary = QGuiApplication::primaryScreen();
        const int primaryRight = primary ? primary->geometry().right() : 0;
        if (x() <= -frameGeometry().width() || x() >= primaryRight) {
            const QScreen *own = screen() ? screen() : primary;
            const QRect available = own ? own->availableGeometry() : QRect();
            move(available.width() / 2 - width() / 2, available.height() / 2 - height() / 2);
            if (isVisible())
                showNormal();
        }
    }

    if (menuBar())
        menuBar()->setVisible(isOn(f, "show_menu_mainwindow"));
    if (m_rosterView) {
        m_rosterView->setVerticalScrollBarPolicy(isOn(f, "show_scrollbars") ? Qt::ScrollBarAsNeeded
                                                                            : Qt::ScrollBarAlwaysOff);
    }
    // Filter tabs follow show_tabs; with no button group there is nothing to show or hide.
    for (QAbstractButton *button :
         vesk_constRange(m_filterButtons ? m_filterButtons->buttons() : QList<QAbstractButton *>()))
        button->setVisible(isOn(f, "show_tabs"));

    // Geometry is reread only after clear flagged it, so a plain settings reload does not move the
    // window.
    if (m_settingsPending) {
        m_settingsPending = false;
        readSettings();
    }
    // Unread counts are read once per profile, then the flag stays off until the next clear.
    if (m_unreadToRead) {
        m_unreadToRead = false;
        readUnread();
    }
    if (m_accountsStatusToShow) {
        m_accountsStatusToShow = false;
        showAccountsStatus();
    }
    setPresenceIcon();
    m_guiPlugin->updateTray();
}

// Loads the stored geometry and the last chat window size. The default x puts the window 350
// pixels left of the primary screen's available right edge: 1570 on a 1920-wide screen. With both
// auto-hide and snap on, x is kept in reach: past the desktop's right edge it becomes that edge,
// and further left than minus the width it becomes 0. The window is then placed, the cursor poll
// started and the window hidden, to be slid in later. Otherwise VeskGuiUtils::restoreGeometry
// places it.
void VeskMainWindowPrivate::readSettings()
{
    if (!profileLoaded())
        return;
    const QScreen *primary = QGuiApplication::primaryScreen();
    const int defaultX = (primary ? primary->availableGeometry().width() : 0) - 350;
    const QHash<QString, VeskField> f = settings()->readGlobalSettings({
        anyInt(QStringLiteral("geometry/x"), defaultX),
        anyInt(QStringLiteral("geometry/y"), 90),
        anyInt(QStringLiteral("geometry/width"), 290),
        anyInt(QStringLiteral("geometry/height"), 500),
        anyInt(QStringLiteral("last_chat_width"), 500),
        anyInt(QStringLiteral("last_chat_height"), 400),
    });
    m_position = QPoint(f.value(QStringLiteral("geometry/x")).getIntValue(),
                        f.value(QStringLiteral("geometry/y")).getIntValue());
    m_size = QSize(f.value(QStringLiteral("geometry/width")).getIntValue(),
                   f.value(QStringLiteral("geometry/height")).getIntValue());
    VeskChatWindowPrivate::setLastSize(QSize(f.value(QStringLiteral("last_chat_width")).getIntValue(),
                                             f.value(QStringLiteral("last_chat_height")).getIntValue()));

    const int right = desktopRect().right();
    if (m_autoHide && m_snap) {
        if (m_position.x() > right)
            m_position.setX(right);
        else if (m_position.x() < -m_size.width())
            m_position.setX(0);
        move(m_position);
        resize(m_size);
        if (!m_cursorTimer->isActive())
            m_cursorTimer->start();
        hide();
    } else {
        VeskGuiUtils::restoreGeometry(m_position, m_size, this);
    }
}

// Writes geometry, the current roster filter, the chat tab container's geometry when chat_tabs is
// on, and the version, all in one writeGlobalSettings call.
void VeskMainWindowPrivate::writeSettings()
{
    if (!profileLoaded())
        return;
    QList<VeskField> fields {
        anyInt(QStringLiteral("geometry/x"), m_position.x()),
        anyInt(QStringLiteral("geometry/y"), m_position.y()),
        // While web mail has widened the window, the roster's own width.
        anyInt(QStringLiteral("geometry/width"), m_mailView ? m_rosterGeometry.width() : m_size.width()),
        anyInt(QStringLiteral("geometry/height"), m_size.height()),
    };
    const QString filter =
        VeskRosterFiltersManager::instance ? VeskRosterFiltersManager::instance->getCurrentFilterName() : QString();
    fields << VeskField::lineEdit(QString(), QStringLiteral("roster_filter"), filter, 32767);

    VeskTabChatWindowPrivate *tabs =
        VeskChatManagerPrivate::instance ? VeskChatManagerPrivate::instance->tabContainer() : nullptr;
    if (tabs && settings()->readGlobalSetting(check("chat_tabs", true)).isChecked()) {
        // A hidden tab container reports its last geometry; a shown one is measured.
        const QRect rect = tabs->isHidden() ? tabs->lastGeometry() : VeskGuiUtils::place(tabs);
        fields << anyInt(tabKey("/x"), rect.x()) << anyInt(tabKey("/y"), rect.y())
               << anyInt(tabKey("/width"), rect.width()) << anyInt(tabKey("/height"), rect.height())
               << VeskField::checkBox(QString(), tabKey("/maximized"), tabs->isMaxmimized());
    }
    fields << VeskField::lineEdit(QString(), QStringLiteral("version"), versionString(), 32767);
    settings()->writeGlobalSettings(fields);
}

// Joins every .css file in the folder, in case-insensitive name order, so the file order decides
// the order of rules; an unreadable file is skipped. $$THEME_PATH$$ is replaced by the theme
// directory, and then every backslash, the path's included, becomes a forward slash before colours
// are filled in.
void VeskMainWindowPrivate::loadStyleSheets(const QString &folder)
{
    qApp->setStyleSheet(QString());
    QString styleSheet;
    const QDir dir(folder);
    for (const QString &name :
         vesk_constRange(dir.entryList({QStringLiteral("*.css")}, QDir::Files, QDir::Name | QDir::IgnoreCase))) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        styleSheet += QTextStream(&file).readAll();
    }
    styleSheet.replace(QStringLiteral("$$THEME_PATH$$"), VeskSettingsManager::getInstance()->getCurrentThemeDir());
    styleSheet.replace(QLatin1Char('\\'), QLatin1Char('/'));
    VeskGuiUtils::fillColors(styleSheet);
    qApp->setStyleSheet(styleSheet);
}

// Union of all screen geometries, not their available areas; with no screens it is a null
// rectangle. Example: two 1920 by 1080 screens side by side give right() = 3839.
QRect VeskMainWindowPrivate::desktopRect()
{
    QRect rect;
    for (const QScreen *screen : vesk_constRange(QGuiApplication::screens()))
        rect = rect.united(screen->geometry());
    return rect;
}

// Before a hidden window is shown, a snapped auto-hide window beyond the desktop's right edge is
// put at that edge, its slid-out spot, and the cursor poll is started. A window partly left of 0
// stays where it is, or moves to 0 if it is wholly off the left, and also gets the poll. Any other
// window gets its stored geometry back.
void VeskMainWindowPrivate::show()
{
    if (!isVisible()) {
        VeskProfileManager *profiles = VeskProfileManager::getInstance();
        if (profiles->getProfilesList().size() > 1)
            setWindowTitle(QStringLiteral("VeskNet - ") + profiles->getCurrentProfile());
        const int right = desktopRect().right();
        const int x = frameGeometry().left();
        const int w = frameGeometry().width();
        if (m_snap && m_autoHide && x > right) {
            move(right, m_position.y());
            if (!m_cursorTimer->isActive())
                m_cursorTimer->start();
        } else if (m_snap && m_autoHide && x < 0) {
            if (x < -w)
                move(0, m_position.y());
            if (!m_cursorTimer->isActive())
                m_cursorTimer->start();
        } else {
            VeskGuiUtils::restoreGeometry(m_position, m_size, this);
        }
    }
    QWidget::show();
    // The search widget's focus proxy is its line edit, so keyboard focus lands in the search
    // field.
    if (m_searchWidget)
        m_searchWidget->setFocus(Qt::OtherFocusReason);
    if (m_tabs)
        m_tabs->raise();
}

void VeskMainWindowPrivate::storeGeometry()
{
    m_size = size();
    m_position = pos();
}

void VeskMainWindowPrivate::hide()
{
    // Geometry is saved only while visible, so the stored size and position are those of the
    // window last shown.
    if (isVisible())
        storeGeometry();
    QWidget::hide();
}

void VeskMainWindowPrivate::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    // Only a visible window's size is recorded, so resizes of a hidden window do not overwrite the
    // stored geometry.
    if (isVisible())
        storeGeometry();
}

// With snap on, a move toward an edge that brings the window within m_snapSize pixels of it pulls
// the window flush to that edge. Only horizontal docking starts the cursor poll, and moves made by
// the slide animation are left alone. Example: with snap size 25 and a desktop right() of 1919, a
// 290-wide frame dragged right to x = 1610 gives 1610 + 290 = 1900 > 1894, so the window moves to
// 1629.
void VeskMainWindowPrivate::moveEvent(QMoveEvent *event)
{
    QMainWindow::moveEvent(event);
    if (m_snap && isVisible() && m_slide->state() != QTimeLine::Running) {
        const QRect desktop = desktopRect();
        const int w = frameGeometry().width();
        const int h = frameGeometry().height();
        const QPoint n = event->pos();
        const QPoint o = event->oldPos();
        // A window nearly as wide as the desktop has no edge to dock at.
        if (width() > desktop.width() - 200)
            return;
        auto startTimer = [this] {
            if (!m_cursorTimer->isActive())
                m_cursorTimer->start();
        };
        if (n.x() > o.x() && n.x() + w > desktop.right() - m_snapSize) {
            move(desktop.right() - w, frameGeometry().top());
            startTimer();
        } else if (n.x() <= o.x() && n.x() <= m_snapSize) {
            move(0, frameGeometry().top());
            startTimer();
        }
        if (n.y() > o.y() && n.y() + h > desktop.bottom() - m_snapSize)
            move(frameGeometry().left(), desktop.bottom() - h);
        else if (n.y() <= o.y() && n.y() <= m_snapSize)
            move(frameGeometry().left(), 0);
    }
    // Recorded last, so it holds the position after any snap, even while the window is hidden.
    m_position = pos();
}

// Slides out only from a docked spot: from x = 0 to minus the frame width, or from flush right to
// the desktop's right column, where one pixel column stays on screen. Any other position, or a
// slide already running, leaves the window as it is.
void VeskMainWindowPrivate::hideWindow()
{
    if (!m_autoHide || !m_snap || m_slide->state() == QTimeLine::Running)
        return;
    const int x = this->x();
    const int w = frameGeometry().width();
    const int right = desktopRect().right();
    if (x == 0)
        m_slide->setFrameRange(x, -w);
    else if (x == right - w)
        m_slide->setFrameRange(x, right);
    else
        return;
    m_slide->start();
}

// The reverse slide: from minus the width to 0, or from the right column to right minus the width.
// The window is shown and activated first. m_lastSlideIn restarts the grace period that
// checkCursor keeps before pushing a right-docked window out again.
void VeskMainWindowPrivate::showWindow()
{
    if (!m_autoHide || !m_snap || m_slide->state() == QTimeLine::Running)
        return;
    QWidget::show();
    activateWindow();
    const int x = this->x();
    const int w = frameGeometry().width();
    const int right = desktopRect().right();
    if (x == -w)
        m_slide->setFrameRange(x, 0);
    else if (x == right)
        m_slide->setFrameRange(x, right - w);
    else
        return;
    m_lastSlideIn = QTime::currentTime();
    m_slide->start();
}

void VeskMainWindowPrivate::animateWindow(int x)
{
    move(x, this->y());
}

void VeskMainWindowPrivate::animateWindowFinished()
{
    const int w = frameGeometry().width();
    // Only a slide that ended off-screen hides the window; a slide in leaves it shown.
    if (x() == desktopRect().right() || x() == -w)
        hide();
}

// Polled by m_cursorTimer. A slid-out window comes back when the cursor reaches the edge it hides
// behind, column 0 or the desktop's right column. A docked window whose frame no longer holds the
// cursor slides out: at once on the left, and on the right only after the scaled slideInGrace
// since the last slide-in. A running slide, or a window as wide as the desktop, is left alone.
void VeskMainWindowPrivate::checkCursor()
{
    const QRect desktop = desktopRect();
    if (m_slide->state() == QTimeLine::Running || width() == desktop.width())
        return;
    const QPoint c = QCursor::pos();
    const QRect frame = frameGeometry();
    const int x = this->x();
    const int w = frame.width();
    if ((x == -w && c.x() == 0) || (x == desktop.right() && c.x() == desktop.right())) {
        showWindow();
    } else if (!frame.contains(c)) {
        if (x == 0)
            hideWindow();
        else if (x == desktop.right() - w
                 && m_lastSlideIn.msecsTo(QTime::currentTime()) > VeskTimeScale::interval(slideInGrace))
            hideWindow();
    }
}

void VeskMainWindowPrivate::windowFlagsChanged()
{
    const bool simple = settings()->readGlobalSetting(check("main_window_simple", false)).isChecked();
    // Changing the flags hides the window and gives it a new native window, so it is shown again
    // and the skip-taskbar state is set as pending.
    setWindowFlags(simple ? Qt::Tool : Qt::Window);
    m_skipTaskbarPending = true;
    show();
}

void VeskMainWindowPrivate::removeFromTaskbar()
{
    // Before the first show there is no native window yet; the show tells it.
    VeskX11Taskbar::skipTaskbar(this);
}

bool VeskMainWindowPrivate::event(QEvent *event)
{
    // The toolkit writes the window's state itself as it maps the window: the skip-taskbar
    // state goes on with the first paint after that, once per show and per new flags.
    if (event->type() == QEvent::Show)
        m_skipTaskbarPending = true;
    return QMainWindow::event(event);
}

void VeskMainWindowPrivate::paintEvent(QPaintEvent *event)
{
    // WA_Mapped is set only once the native window is mapped; paints before that keep the flag
    // pending.
    if (m_skipTaskbarPending && testAttribute(Qt::WA_Mapped)) {
        m_skipTaskbarPending = false;
        removeFromTaskbar();
    }
    QMainWindow::paintEvent(event);
}

// Closing only hides the window and the event is ignored, so the object stays. With a system tray
// the method ends there. Without one it asks the helper to prepare quitting. If vesk_callOut
// returns false, the method returns at once. helperAlive is checked before helper->quitRunning is
// read, because the helper might be destroyed during that call.
void VeskMainWindowPrivate::closeEvent(QCloseEvent *event)
{
    hide();
    event->ignore();
    if (VeskTrayIcon::isSystemTrayAvailable())
        return;
    VeskGuiPluginHelper *helper = m_guiPlugin->helper;
    const VeskLifeWatch helperAlive = vesk_watch(helper);
    if (!vesk_callOut(this, [helper] { helper->prepareApplicationQuit(true, false); }))
        return;
    // Without a tray nothing else brings a hidden window back: a quit that was not taken up
    // (the user said no, or it was abandoned) leaves the window shown again.
    if (helperAlive.isAlive() && !helper->quitRunning)
        show();
}
