/*
 * Connects the GUI plug-in to the program's windows and singletons, and runs the startup, plug-in
 * form and quit sequences. The constructor and connectWindows route the helper's signals to the
 * accounts tab, search dialog, roster view, chat manager and, by slot name, to the main window;
 * setMainWindow tears these down and rebuilds them for each profile. Plug-in forms loaded by
 * loadPluginGui are tracked in three tables: pluginGuiWidgets maps a widget to its receiver,
 * m_pluginGuiWindowOf maps a widget to its form window, and pluginGuiWindows maps a receiver and
 * GUI name to the window. Widget changes go back out as "plugin_gui_changed_widget_value" signals,
 * and closing or destroying a window clears its entries. Quitting goes from prepareApplicationQuit
 * to waitForLogout, then appQuit, and quitRunning keeps a second request out while one is under
 * way.
 */
#include "veskguipluginhelper.h"

#include "veskcontextmenuevent.h"

#include "veskaccountconnection.h"
#include "veskaccountmanager.h"
#include "veskaccountstab.h"
#include "veskbuddyfunctions.h"
#include "veskcallout.h"
#include "veskchatmanager.h"
#include "veskchatmanager_p.h"
#include "veskchatwindow.h"
#include "veskchatwindow_p.h"
#include "veskfield.h"
#include "veskguiplugin.h"
#include "veskloginwindow.h"
#include "veskmessagebox.h"
#include "vesknotificationmodule.h"
#include "veskpluginmanager.h"
#include "veskpluginmanager_p.h"
#include "veskpubdirsearchdialog.h"
#include "veskregistrationwizard.h"
#include "veskroster.h"
#include "veskroster_p.h"
#include "veskrosterview.h"
#include "vesksettingsmanager.h"
#include "vesksettingsmanager_p.h"
#include "veskstatuswindow.h"
#include "vesktimescale.h"
#include "vesktransfersmanager.h"
#include "vesktrayicon.h"
#include "veskupnp.h"

#include <QContextMenuEvent>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDebug>
#include <QHeaderView>
#include <QMetaType>
#include <QSplashScreen>
#include <QTimer>
#include <QVariant>
#include <QWidget>

#include "veskadvertisewindow.h"
#include "veskcallout.h"
#include "veskchattext.h"
#include "veskconstrange.h"
#include "veskfilechoose.h"
#include "veskguiutils.h"
#include "veskguiwidgetattribute.h"
#include "veskpluginaction.h"
#include "veskpluginmanager.h"
#include "veskpluginmanager_p.h"
#include "veskuiloader.h"
#include "veskvideosurface.h"
#include "veskvolumecontrol.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDebug>
#include <QDesktopServices>
#include <QFile>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPixmapCache>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTextBrowser>
#include <QTreeWidget>
#include <limits>

namespace {

// Reads a global check-box setting under the given key, with false as the default handed to the
// field, and reports whether it is checked. The startup and quit sequences read each of their
// yes/no options through it.
bool readCheck(const QString &key)
{
    return VeskSettingsManager::getInstance()
        ->readGlobalSetting(VeskField::checkBox(QString(), key, false))
        .isChecked();
}

} // namespace

// Needs the roster view and transfers manager singletons to exist, since both are used at once.
// The chat manager is optional: its window-creation signal is forwarded only when its private
// instance already exists.
VeskGuiPluginHelper::VeskGuiPluginHelper(VeskGuiPlugin *plugin)
    : QObject(nullptr)
    , plugin(plugin)
{
    rosterView = VeskRosterView::getInstance();
    // The filter lets eventFilter see the view's context-menu events, both Qt's own and
    // VeskContextMenuEvent, as well as Close events of plug-in form widgets, which get the same
    // filter.
    rosterView->installEventFilter(this);
    // The registration lets VeskArg travel in QVariant and through queued connections. The check
    // keeps a second helper from registering the name again.
    if (!QMetaType::type("VeskArg"))
        qRegisterMetaType<VeskArg>("VeskArg");

    // Parented to the helper, so it goes with it. It fires repeatedly at the scaled
    // cleanUpInterval until appQuit stops it.
    cleanUpTimer = new QTimer(this);
    connect(cleanUpTimer, &QTimer::timeout, this, &VeskGuiPluginHelper::cleanUnused);
    cleanUpTimer->start(VeskTimeScale::interval(cleanUpInterval));

    // Also repeating and also stopped in appQuit. Each tick calls the helper's timeout slot.
    autoAwayTimer = new QTimer(this);
    connect(autoAwayTimer, &QTimer::timeout, this, &VeskGuiPluginHelper::timeout);
    autoAwayTimer->start(VeskTimeScale::interval(autoAwayInterval));

    if (VeskChatManagerPrivate::instance) {
        connect(VeskChatManagerPrivate::instance, &VeskChatManagerPrivate::chatWindowCreated, this,
                &VeskGuiPluginHelper::emitChatWindowCreated);
    }
    // A stop clicked in the transfers list becomes a plug-in signal, and a finished stop becomes a
    // notification; see transferClickStop and transferStopped.
    VeskTransfersManager *transfers = VeskTransfersManager::getInstance();
    connect(transfers, &VeskTransfersManager::transferClickStop, this, &VeskGuiPluginHelper::transferClickStop);
    connect(transfers, &VeskTransfersManager::transferStopped, this, &VeskGuiPluginHelper::transferStopped);
}

// statusWindow is only created during a quit with ask_exit_status. Deleting a null pointer does
// nothing, so a helper that never quit needs no check here.
VeskGuiPluginHelper::~VeskGuiPluginHelper()
{
    delete statusWindow;
}

// Every signal that connectWindows connects is in this list. Disconnecting it from all receivers,
// including the accounts tab and search dialog, lets connectWindows rebuild each connection
// exactly once per call.
void VeskGuiPluginHelper::setMainWindow(QWidget *window)
{
    mainWindow = window;

    // newMail too, or each profile load would add one more connection of it.
    for (const char *signal :
         {SIGNAL(protocolLoaded(QString)), SIGNAL(protocolUnloaded(QString)),
          SIGNAL(accountLoggedIn(VeskAccountConnection *)), SIGNAL(accountLoggedOut(VeskAccountConnection *)),
          SIGNAL(accountPresenceChanged(VeskAccountConnection *)),
          SIGNAL(accountAvatarChanged(VeskAccountConnection *)), SIGNAL(pubdirSearchResultReceived(QList<VeskArg>)),
          SIGNAL(lastActivityReceived(QList<VeskArg>)), SIGNAL(showRoster()), SIGNAL(updateFilters()),
          SIGNAL(readMessage(VeskBuddy)), SIGNAL(unreadMessage(VeskBuddy)), SIGNAL(composeMail(QUrl)),
          SIGNAL(openMail(VeskAccountConnection *, QString, QByteArray)),
          SIGNAL(typingNotify(VeskAccountConnection *, int)), SIGNAL(newMail(VeskAccountConnection *, QString))})
        disconnect(this, signal, nullptr, nullptr);

    // Connects again, now against the new window. A null window still gets the singleton
    // connections.
    connectWindows();

    // A later call comes with a newly loaded profile, whose stored rooms must come back.
    if (m_windowSetBefore)
        plugin->readCustomItems();
    // Set only after the check, so the first call just connects and each later call also restores
    // custom roster items.
    m_windowSetBefore = true;
}

// Singletons are connected through member pointers. The main window is a plain QWidget, so its
// slots are reached by name through SIGNAL/SLOT strings, and Qt resolves those only at run time.
// With no window, only the singleton connections are made.
void VeskGuiPluginHelper::connectWindows()
{
    VeskAccountsTab *accountsTab = VeskAccountsTab::getInstance();
    VeskPubdirSearchDialog *search = VeskPubdirSearchDialog::getInstance();
    QWidget *window = mainWindow;

    connect(this, &VeskGuiPluginHelper::protocolLoaded, accountsTab, &VeskAccountsTab::readProtocolAccounts);
    connect(this, &VeskGuiPluginHelper::protocolLoaded, search, &VeskPubdirSearchDialog::readProtocolAccounts);
    // protocolLoaded and protocolUnloaded both end in the window's one protocolChanged slot.
    if (window)
        connect(this, SIGNAL(protocolLoaded(QString)), window, SLOT(protocolChanged(const QString &)));
    connect(this, &VeskGuiPluginHelper::protocolUnloaded, accountsTab, &VeskAccountsTab::removeProtocolAccounts);
    connect(this, &VeskGuiPluginHelper::protocolUnloaded, search, &VeskPubdirSearchDialog::removeProtocolAccounts);
    if (window)
        connect(this, SIGNAL(protocolUnloaded(QString)), window, SLOT(protocolChanged(const QString &)));
    connect(this, &VeskGuiPluginHelper::accountLoggedIn, search, &VeskPubdirSearchDialog::addAccount);
    if (window) {
        // A login is shown by the window as a presence change, through the same slot that
        // accountPresenceChanged uses below.
        connect(this, SIGNAL(accountLoggedIn(VeskAccountConnection *)), window,
                SLOT(accountPresenceChanged(VeskAccountConnection *)));
    }
    connect(this, &VeskGuiPluginHelper::accountLoggedOut, search, &VeskPubdirSearchDialog::removeAccount);
    if (window) {
        connect(this, SIGNAL(accountPresenceChanged(VeskAccountConnection *)), window,
                SLOT(accountPresenceChanged(VeskAccountConnection *)));
        connect(this, SIGNAL(accountAvatarChanged(VeskAccountConnection *)), window,
                SLOT(accountAvatarChanged(VeskAccountConnection *)));
    }
    VeskRosterView *view = VeskRosterView::getInstance();
    connect(this, &VeskGuiPluginHelper::lastActivityReceived, view, &VeskRosterView::showLastActivity);
    // Search results fan out to up to three listeners: the search dialog, the roster view and,
    // when it exists, the chat manager.
    connect(this, &VeskGuiPluginHelper::pubdirSearchResultReceived, search, &VeskPubdirSearchDialog::showSearchResults);
    connect(this, &VeskGuiPluginHelper::pubdirSearchResultReceived, view, &VeskRosterView::showSearchResults);
    if (VeskChatManagerPrivate::instance) {
        connect(this, &VeskGuiPluginHelper::pubdirSearchResultReceived, VeskChatManagerPrivate::instance,
                &VeskChatManagerPrivate::showSearchResults);
    }
    // All the remaining connections target the window only.
    if (!window)
        return;
    connect(this, SIGNAL(newMail(VeskAccountConnection *, QString)), window,
            SLOT(newMail(VeskAccountConnection *, QString)));
    connect(this, SIGNAL(showRoster()), window, SLOT(showRoster()));
    connect(this, SIGNAL(typingNotify(VeskAccountConnection *, int)), window,
            SLOT(typingNotify(VeskAccountConnection *, int)));
    connect(this, SIGNAL(updateFilters()), window, SLOT(updateFilterTabs()));
    connect(this, SIGNAL(readMessage(VeskBuddy)), window, SLOT(readMessage(const VeskBuddy &)));
    connect(this, SIGNAL(unreadMessage(VeskBuddy)), window, SLOT(unreadMessage(const VeskBuddy &)));
    connect(this, SIGNAL(composeMail(QUrl)), window, SLOT(composeMail(const QUrl &)));
    connect(this, SIGNAL(openMail(VeskAccountConnection *, QString, QByteArray)), window,
            SLOT(openMail(VeskAccountConnection *, const QString &, const QByteArray &)));
}

// Coalesces refresh requests. The first call schedules one refresh after the scaled
// rosterRefreshDelay, and later calls are dropped until it has run. For example, ten updates in a
// burst give a single filter-and-sort pass.
void VeskGuiPluginHelper::updateRosterView()
{
    if (rosterUpdatePending)
        return;
    rosterUpdatePending = true;
    QTimer::singleShot(VeskTimeScale::interval(rosterRefreshDelay), this, &VeskGuiPluginHelper::updateRosterViewNow);
}

// Reapplies the filter, then sorts on column 0 in the order the header already shows. The flag is
// cleared even when the view is gone, so a later request can schedule again.
void VeskGuiPluginHelper::updateRosterViewNow()
{
    if (rosterView) {
        rosterView->updateFilter();
        rosterView->sortByColumn(0, rosterView->header()->sortIndicatorOrder());
    }
    rosterUpdatePending = false;
}

// Returns true when there is no splash or no window to hand over to. A false result comes only
// from vesk_callOut, and every caller then returns at once without touching the helper further.
bool VeskGuiPluginHelper::finishSplash(QWidget *window)
{
    if (!splash || !window)
        return true;
    // Finishing runs pending events, the closed splash's deletion among them: only once.
    QSplashScreen *screen = splash;
    // Cleared before finish runs, so a nested call reached from the events that finish processes
    // sees no splash and returns true.
    splash = nullptr;
    return vesk_callOut(this, [&] { screen->finish(window); });
}

// Decides what appears first after loading: a first-run wizard when no accounts exist, a status
// window when both startup questions are enabled, or one login window. Each of these shows the
// main window through showMainWindow when it closes. Only when none of them took over is the main
// window shown here.
void VeskGuiPluginHelper::allPluginsLoaded()
{
    bool showMain = true;
    VeskAccountManager *accounts = VeskAccountManager::getInstance();

    // The wizard does not end the method; the status and login checks below still run after it.
    if (accounts->getAccountsInfo(QString()).isEmpty()) {
        auto *wizard = new VeskRegistrationWizard(VeskRegistrationWizard::FirstRun);
        showMain = false;
        // Connected first: a window may close while finishing the splash runs events.
        connect(wizard, &VeskRegistrationWizard::closed, this, &VeskGuiPluginHelper::showMainWindow);
        if (!finishSplash(wizard->getWindow()))
            return;
        wizard->show();
    }

    const bool askStatus = readCheck(QStringLiteral("ask_startup_status"));
    // The description question counts only when the status question is enabled too. For example,
    // ask_startup_status off and the description option on gives no status window.
    const bool askDescription = askStatus && readCheck(QStringLiteral("ask_startup_status_and_description"));
    if (askDescription) {
        auto *window = new VeskStatusWindow;
        connect(window, &VeskStatusWindow::closed, this, &VeskGuiPluginHelper::showMainWindow);
        window->show(nullptr);
        (void)finishSplash(window->getWindow());
        return;
    }

    // At most one login window opens, because of the break. It opens for the first account when
    // startup status is asked; otherwise only when some account has no stored password. Example:
    // with asking off and accounts A (password stored) and B (none), A is skipped and B opens the
    // window.
    for (VeskAccountConnection *account : vesk_constRange(accounts->getAccounts())) {
        if (!askStatus && !account->getPassword().isEmpty())
            continue;
        auto *login = new VeskLoginWindow;
        showMain = false;
        connect(login, &VeskLoginWindow::closed, this, &VeskGuiPluginHelper::showMainWindow);
        if (!finishSplash(login->getWindow()))
            return;
        login->show();
        break;
    }

    // A null mainWindow is also possible here, when setMainWindow was never called.
    if (!showMain || !mainWindow)
        return;
    if (!finishSplash(mainWindow))
        return;
    if (readCheck(QStringLiteral("start_minimized"))) {
        mainWindow->showMinimized();
        mainWindow->repaint();
    } else {
        mainWindow->show();
    }
}

// Connected to the closed signal of each startup window, so it may run several times. Showing an
// already visible window again is harmless.
void VeskGuiPluginHelper::showMainWindow()
{
    if (mainWindow)
        mainWindow->show();
}

// The slots below are filled in with the features they serve.

bool VeskGuiPluginHelper::eventFilter(QObject *watched, QEvent *event)
{
    // Close on any registered plug-in form widget goes to pluginGuiClosing, which returns false,
    // so the close itself goes ahead.
    if (event->type() == QEvent::Close && pluginGuiWidgets.contains(watched))
        return pluginGuiClosing(watched);
    // The type first: while the view is being destroyed it is no longer a roster view.
    const bool isMenuEvent = event->type() == QEvent::ContextMenu || event->type() == VeskContextMenuEvent::EventType;
    // Only the roster view's menu events are handled; the same event types on other objects fall
    // through to QObject.
    if (isMenuEvent && watched && watched == rosterView.data()) {
        if (event->type() == QEvent::ContextMenu)
            return rosterMenuRequested(static_cast<QContextMenuEvent *>(event));
        if (event->type() == VeskContextMenuEvent::EventType) {
            auto *menuEvent = static_cast<VeskContextMenuEvent *>(event);
            // A custom menu event without a menu is let through as unhandled.
            if (menuEvent->getMenu())
                showRosterMenu(menuEvent->getMenu(), QPoint(menuEvent->getX(), menuEvent->getY()));
            return false;
        }
    }
    return QObject::eventFilter(watched, event);
}

// Adds a roster entry of type chat_room to the translated "Chats" group, owned by the plug-in's
// name and holding the room id under room_id. setMainWindow restores such entries through
// readCustomItems after a profile change.
void VeskGuiPluginHelper::addChatRoomToRoster(QString name, QString id)
{
    VeskRoster::getInstance()->addCustom(
        name, QCoreApplication::translate("translation", "Chats", "group name"), QStringLiteral("chat_room"),
        plugin->name(), {{QStringLiteral("room_id"), VeskArg(id)}}, QString(), QStringLiteral("chat.png"), QString());
}

namespace {

// One multi-message on its way, owned by its timer. A recipient keeps the uid and protocol
// of its account, so its turn finds out whether the account is still there without
// touching a connection that may be gone.
class PendingMultiMessage : public QObject
{
public:
    struct Recipient
    {
        // The contact id that the message is sent to.
        QString id;
        QString uid;
        QString protocol;
    };

    using QObject::QObject;

    // Consumed from the front, one entry per timer tick.
    QList<Recipient> recipients;
    QString text;
    QString subject;
};

// Name of the timer property that holds the PendingMultiMessage as a void pointer. The object is a
// child of the timer, so deleting the timer frees it too.
const char *const pendingProperty = "multiMessage";

} // namespace

// Keeps only contacts whose account is still in the manager's list, and sends to them one per tick
// of a timer at the scaled multiMessageInterval. The first message goes out one interval after the
// call. Example: three contacts, one of them on a removed account, give two recipients, two ticks
// and then the timer's deletion.
void VeskGuiPluginHelper::sendMultiMessages(const QList<VeskBuddyContact> &contacts, const QString &text,
                                            const QString &subject)
{
    QList<PendingMultiMessage::Recipient> recipients;
    for (const VeskBuddyContact &contact : contacts) {
        VeskAccountConnection *account = contact.isValid() ? contact.getAccount() : nullptr;
        if (account && VeskAccountManager::getInstance()->getAccounts().contains(account))
            recipients << PendingMultiMessage::Recipient {contact.getId(), account->getUid(),
                                                          account->getProtocolName()};
    }
    // With no recipients left, no timer is made at all.
    if (recipients.isEmpty())
        return;
    // Each call gets its own timer and pending object, so two batches can run side by side.
    auto *timer = new QTimer(this);
    auto *pending = new PendingMultiMessage(timer);
    pending->recipients = recipients;
    pending->text = text;
    pending->subject = subject;
    timer->setProperty(pendingProperty, QVariant::fromValue<void *>(pending));
    timer->setInterval(VeskTimeScale::interval(multiMessageInterval));
    connect(timer, &QTimer::timeout, this, &VeskGuiPluginHelper::sendNextMultiMessage);
    timer->start();
}

void VeskGuiPluginHelper::sendNextMultiMessage()
{
    // The timer is found through sender(), so this slot only works when called from a timer's
    // timeout.
    auto *timer = qobject_cast<QTimer *>(sender());
    auto *pending =
        timer ? static_cast<PendingMultiMessage *>(timer->property(pendingProperty).value<void *>()) : nullptr;
    if (!pending || pending->recipients.isEmpty())
        return;
    // Text and subject are copied, so that nothing below reads the pending object once its timer
    // has been handed to deleteLater.
    const PendingMultiMessage::Recipient recipient = pending->recipients.takeFirst();
    const QString text = pending->text;
    const QString subject = pending->subject;
    // Done before the send: the protocol may call back into the plug-in while it writes.
    if (pending->recipients.isEmpty()) {
        timer->stop();
        timer->deleteLater();
    }
    // An account disabled or removed since the dialog closed is skipped.
    VeskAccountConnection *account = VeskAccountManager::getInstance()->getAccount(recipient.uid, recipient.protocol);
    // The account is looked up again by uid and protocol instead of keeping the pointer, so a gone
    // account gives null here and its message is dropped.
    if (account)
        account->sendMessage(recipient.id, text, QString(), subject);
}

// Windows of plug-in GUIs ---------------------------------------------------------------

namespace {

// The window's name becomes plugin_gui_MainWindow. It splits into three parts like any other
// widget name, so the window's close is reported as a change of widget "MainWindow".
const QString pluginGuiWindowName = QStringLiteral("MainWindow");

// Exact type match with no conversion: for example, an Int never counts as a Bool.
bool holds(const VeskArg &value, VeskArg::Type type)
{
    return value.getType() == type;
}

// Each element of a list argument of one type.
bool allOf(const QList<VeskArg> &values, VeskArg::Type type)
{
    for (const VeskArg &value : values) {
        if (value.getType() != type)
            return false;
    }
    // An empty list passes.
    return true;
}

// The stack that shows a widget: its parent, else its parent's parent with the parent as page.
void raiseStackPage(QWidget *widget)
{
    QWidget *parent = widget->parentWidget();
    if (!parent)
        return;
    // When the parent is a stack, the grandparent is not looked at, even if the widget is not one
    // of the stack's pages.
    if (auto *stack = qobject_cast<QStackedWidget *>(parent)) {
        if (stack->indexOf(widget) >= 0)
            stack->setCurrentWidget(widget);
        return;
    }
    if (auto *stack = qobject_cast<QStackedWidget *>(parent->parentWidget())) {
        if (stack->indexOf(parent) >= 0)
            stack->setCurrentWidget(parent);
    }
}

// A picture scaled to the label, cached under its path and that size: other code caches the
// same path at its natural size.
void showLabelPicture(QLabel *label, const QString &path)
{
    // Example key: "icons/a.png@64x32" for a 64 by 32 label. Resizing the label gives a new key
    // and a fresh scaled copy.
    const QString key = path + QStringLiteral("@%1x%2").arg(label->width()).arg(label->height());
    QPixmap picture;
    if (!QPixmapCache::find(key, &picture)) {
        const QPixmap loaded(path);
        // A file that cannot be loaded leaves the label's current picture in place.
        if (loaded.isNull())
            return;
        picture = loaded.scaled(label->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
        QPixmapCache::insert(key, picture);
    }
    label->setPixmap(picture);
}

} // namespace

// Loads the form named pluginName_guiName, marks it to delete on close, registers it and all its
// children, and replaces its placeholders with custom controls. The window is not shown here; a
// Show attribute sent with an empty widget name shows it later.
void VeskGuiPluginHelper::loadPluginGui(QString pluginName, QString guiName, VeskGuiEventsReceiver *receiver)
{
    // The close handling takes the GUI name back from the window's name split at "_".
    if (pluginName.contains(QLatin1Char('_')) || guiName.contains(QLatin1Char('_'))) {
        qWarning() << "plug-in window" << pluginName << guiName << "not opened: the names may not hold \"_\"";
        return;
    }
    const QString prefix = pluginName + QLatin1Char('_') + guiName + QLatin1Char('_');
    QWidget *window = VeskUILoader::getInstance()->loadUI(pluginName + QLatin1Char('_') + guiName);
    if (!window) {
        qWarning() << "plug-in window" << pluginName << guiName << "not opened: no form";
        return;
    }
    // Deleting on close means a closed form is gone; opening the GUI again loads a fresh one.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setObjectName(prefix + pluginGuiWindowName);
    window->installEventFilter(this);
    // A window that goes without a close takes its entries along all the same.
    connect(window, &QObject::destroyed, this, [this, window] { forgetPluginGui(window); });

    pluginGuiWidgets.insert(window, receiver);
    m_pluginGuiWindowOf.insert(window, window);
    // A second load under the same receiver and GUI name replaces the table entry, while the older
    // window keeps its other entries.
    pluginGuiWindows.insert(PluginGuiKey(receiver, guiName), window);

    // Listed before the placeholders are replaced, so the placeholders are in the list and the new
    // controls are not; those are registered by place instead.
    const QList<QWidget *> widgets = window->findChildren<QWidget *>();
    for (QWidget *widget : widgets)
        watchPluginGuiWidget(widget, window);

    // Registers a created control under the form's receiver and window, swaps it in for the
    // placeholder, and names it so that its reports split into plugin, GUI and widget.
    const auto place = [&](QWidget *placeholder, QWidget *created, const QString &name) {
        pluginGuiWidgets.insert(created, receiver);
        m_pluginGuiWindowOf.insert(created, window);
        VeskUILoader::insertWidget(placeholder, created);
        created->setObjectName(name);
    };
    const QString volumePlaceholder = prefix + QStringLiteral("VolumeControlPlacemen");
    for (QWidget *widget : widgets) {
        const QString name = widget->objectName();
        if (!name.contains(volumePlaceholder))
            continue;
        // What follows "VolumeControlPlacement" and one more character; the whole name when
        // nothing follows it.
        const int suffixLength = name.size() - name.lastIndexOf(QLatin1String("VolumeControlPlacement")) - 23;
        auto *volume = new VeskVolumeControl;
        // Example: for "p_g_VolumeControlPlacement_1" the length is 28 − 4 − 23 = 1, so the
        // control is named "p_g_VolumeControl1".
        place(widget, volume, prefix + QStringLiteral("VolumeControl") + name.right(suffixLength));
        connect(volume, &VeskVolumeControl::volumeChanged, this,
                qOverload<int>(&VeskGuiPluginHelper::widgetValueChanged));
    }
    // Only one directory chooser per form, found by its exact name. It reports the chosen path as
    // a string.
    if (QWidget *placeholder = window->findChild<QWidget *>(prefix + QStringLiteral("ChooseDirPlacement"))) {
        auto *chooser = new VeskFileChoose(VeskFileChoose::Directory);
        place(placeholder, chooser, prefix + QStringLiteral("ChooseDir"));
        connect(chooser, &VeskFileChoose::currentFileChanged, this,
                qOverload<QString>(&VeskGuiPluginHelper::widgetValueChanged));
    }
    if (QWidget *placeholder = window->findChild<QWidget *>(prefix + QStringLiteral("VideoPlacement"))) {
        // The surface is registered under the GUI name and receiver; pluginGuiClosing removes it
        // from there when its window closes.
        VeskVideoSurface *surface = VeskVideoSurface::addSurface(window, guiName, receiver);
        place(placeholder, surface, prefix + QStringLiteral("VideoSurface"));
        connect(surface, &VeskVideoSurface::videoClipResized, this, &VeskGuiPluginHelper::videoClipResized);
    }
}

// Registers the widget under its window's receiver, which loadPluginGui stored before calling
// this, and connects whichever change signal fits its class. The order of the casts matters:
// QCheckBox comes before QAbstractButton so check boxes report their state and not clicks, and
// QPlainTextEdit is tested on its own because it is not a QTextEdit.
void VeskGuiPluginHelper::watchPluginGuiWidget(QWidget *widget, QWidget *window)
{
    // Popups of the form's widgets are windows of their own, yet go with this one.
    pluginGuiWidgets.insert(widget, pluginGuiWidgets.value(window));
    m_pluginGuiWindowOf.insert(widget, window);

    using H = VeskGuiPluginHelper;
    const auto intSlot = qOverload<int>(&H::widgetValueChanged);
    const auto textSlot = qOverload<QString>(&H::widgetValueChanged);
    if (auto *slider = qobject_cast<QSlider *>(widget)) {
        // sliderMoved fires only while the user drags, so values set from code are not reported.
        connect(slider, &QSlider::sliderMoved, this, intSlot);
    } else if (auto *combo = qobject_cast<QComboBox *>(widget)) {
        if (combo->isEditable()) {
            connect(combo, &QComboBox::editTextChanged, this, textSlot);
        } else {
            // Index first, then text.
            connect(combo, qOverload<int>(&QComboBox::activated), this, intSlot);
            connect(combo, &QComboBox::textActivated, this, textSlot);
        }
    } else if (auto *check = qobject_cast<QCheckBox *>(widget)) {
        // The int state is turned into a bool by widgetValueChangedBool: only Checked gives true,
        // and partly checked gives false.
        connect(check, &QCheckBox::stateChanged, this, &H::widgetValueChangedBool);
    } else if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
        connect(button, &QAbstractButton::clicked, this, &H::widgetButtonPressed);
    } else if (auto *line = qobject_cast<QLineEdit *>(widget)) {
        // textEdited covers user edits only; setText from code is not reported.
        connect(line, &QLineEdit::textEdited, this, textSlot);
    } else if (auto *spin = qobject_cast<QSpinBox *>(widget)) {
        connect(spin, qOverload<int>(&QSpinBox::valueChanged), this, intSlot);
    } else if (auto *list = qobject_cast<QListWidget *>(widget)) {
        connect(list, &QListWidget::itemChanged, this, &H::widgetItemChanged);
    } else if (auto *plain = qobject_cast<QPlainTextEdit *>(widget)) {
        connect(plain, &QPlainTextEdit::textChanged, this, &H::widgetPlainTextChanged);
    } else if (auto *text = qobject_cast<QTextEdit *>(widget)) {
        connect(text, &QTextEdit::textChanged, this, &H::widgetTextChanged);
        if (auto *browser = qobject_cast<QTextBrowser *>(widget)) {
            // Links leave only for the schemes the program opens anywhere.
            browser->setOpenExternalLinks(false);
            browser->setOpenLinks(false);
            // The settings window's own links ("settingspanel://<page>") open its pages.
            connect(browser, &QTextBrowser::anchorClicked, browser, [](const QUrl &url) {
                if (vesk_chatLinkAllowed(url) || url.scheme() == QLatin1String("settingspanel"))
                    QDesktopServices::openUrl(url);
            });
        }
    } else if (auto *dateTime = qobject_cast<QDateTimeEdit *>(widget)) {
        connect(dateTime, &QDateTimeEdit::dateTimeChanged, this, &H::widgetDateTimeChanged);
    }
}

// The plug-in name is not used; the window is found by receiver and GUI name alone. Closing it
// goes through eventFilter and pluginGuiClosing, and then the window deletes itself.
void VeskGuiPluginHelper::closePluginGui(QString, QString guiName, VeskGuiEventsReceiver *receiver)
{
    if (QWidget *window = pluginGuiWindows.value(PluginGuiKey(receiver, guiName)))
        window->close();
}

// Finds a form widget by its full name plugin_gui_widget, searching the registered window's
// descendants. Returns null when no window is registered or no child has that name.
QWidget *VeskGuiPluginHelper::pluginGuiWidget(const QString &pluginName, const QString &guiName,
                                              const QString &widgetName, VeskGuiEventsReceiver *receiver) const
{
    QWidget *window = pluginGuiWindows.value(PluginGuiKey(receiver, guiName));
    if (!window)
        return nullptr;
    return window->findChild<QWidget *>(pluginName + QLatin1Char('_') + guiName + QLatin1Char('_') + widgetName);
}

// Sets the widget from a value of the matching type and ignores any other type. The blocker keeps
// this from being echoed back as a plugin_gui_changed_widget_value signal.
void VeskGuiPluginHelper::guiPluginSetWidgetValue(QString pluginName, QString guiName, QString widgetName,
                                                  VeskGuiEventsReceiver *receiver, VeskArg value)
{
    QWidget *widget = pluginGuiWidget(pluginName, guiName, widgetName, receiver);
    if (!widget)
        return;
    const bool isInt = holds(value, VeskArg::Int);
    const bool isString = holds(value, VeskArg::String);
    // Setting a value is never reported back.
    const QSignalBlocker blocker(widget);
    if (auto *slider = qobject_cast<QSlider *>(widget)) {
        if (isInt)
            slider->setValue(value.toInt());
    } else if (auto *combo = qobject_cast<QComboBox *>(widget)) {
        if (isInt) {
            combo->setCurrentIndex(value.toInt());
        } else if (isString && combo->isEditable()) {
            combo->setEditText(value.toString());
        } else if (isString) {
            // Matched exactly and with case. Text that is not found leaves the selection as it
            // was.
            const int index = combo->findText(value.toString(), Qt::MatchExactly | Qt::MatchCaseSensitive);
            if (index >= 0)
                combo->setCurrentIndex(index);
        }
    } else if (auto *bar = qobject_cast<QProgressBar *>(widget)) {
        if (isInt)
            bar->setValue(value.toInt());
    } else if (auto *check = qobject_cast<QCheckBox *>(widget)) {
        if (holds(value, VeskArg::Bool))
            check->setCheckState(value.toBool() ? Qt::Checked : Qt::Unchecked);
    } else if (auto *label = qobject_cast<QLabel *>(widget)) {
        if (isString)
            label->setText(value.toString());
    } else if (auto *line = qobject_cast<QLineEdit *>(widget)) {
        if (isString)
            line->setText(value.toString());
    } else if (auto *spin = qobject_cast<QSpinBox *>(widget)) {
        if (isInt)
            spin->setValue(value.toInt());
    } else if (auto *plain = qobject_cast<QPlainTextEdit *>(widget)) {
        if (isString) {
            // Selecting everything first makes the insert replace the whole text. The string is
            // taken as HTML in the rich text edit below and as plain text here.
            plain->selectAll();
            plain->insertPlainText(value.toString());
        }
    } else if (auto *text = qobject_cast<QTextEdit *>(widget)) {
        if (isString) {
            text->selectAll();
            text->insertHtml(value.toString());
        }
    } else if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
        if (isString)
            button->setText(value.toString());
    } else if (auto *list = qobject_cast<QListWidget *>(widget)) {
        if (isInt)
            list->setCurrentRow(value.toInt());
    }
}

// Applies one attribute to a widget of a registered form. An empty widget name addresses the
// window itself, where only Show (whatever the value) and StyleSheet apply. A non-empty name with
// no such widget does nothing.
void VeskGuiPluginHelper::guiPluginSetWidgetAttribute(QString pluginName, QString guiName, QString widgetName,
                                                      VeskGuiEventsReceiver *receiver, int attribute, VeskArg value)
{
    QWidget *window = pluginGuiWindows.value(PluginGuiKey(receiver, guiName));
    if (!window)
        return;
    QWidget *widget = pluginGuiWidget(pluginName, guiName, widgetName, receiver);
    if (!widget) {
        if (!widgetName.isEmpty())
            return;
        if (attribute == VeskGuiWidgetAttribute::Show)
            window->show();
        else if (attribute == VeskGuiWidgetAttribute::StyleSheet && holds(value, VeskArg::String))
            setPluginGuiStyleSheet(window, value.toString());
        return;
    }
    const bool isBool = holds(value, VeskArg::Bool);
    const bool isInt = holds(value, VeskArg::Int);
    const bool isString = holds(value, VeskArg::String);
    switch (attribute) {
    case VeskGuiWidgetAttribute::Show:
        if (!isBool)
            return;
        // The enclosing stack page is raised before showing, so a widget on a hidden page becomes
        // visible. Hiding leaves the stack as it is.
        if (value.toBool())
            raiseStackPage(widget);
        widget->setVisible(value.toBool());
        return;
    case VeskGuiWidgetAttribute::Enabled:
        if (isBool)
            widget->setEnabled(value.toBool());
        return;
    case VeskGuiWidgetAttribute::Icon: {
        if (!isString)
            return;
        const QString path = value.toString();
        if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
            button->setIcon(QIcon(path));
        } else if (auto *label = qobject_cast<QLabel *>(widget)) {
            // Labels get a picture scaled to their current size, while buttons and surfaces get an
            // icon.
            showLabelPicture(label, path);
        } else if (auto *surface = qobject_cast<VeskVideoSurface *>(widget)) {
            QIcon icon(path);
            surface->setIcon(icon);
        }
        return;
    }
    case VeskGuiWidgetAttribute::Content:
        setPluginGuiItems(widget, value);
        return;
    case VeskGuiWidgetAttribute::Maximum:
    case VeskGuiWidgetAttribute::Minimum: {
        const bool maximum = attribute == VeskGuiWidgetAttribute::Maximum;
        // A progress bar accepts only a maximum; a minimum sent to it is ignored.
        if (auto *bar = qobject_cast<QProgressBar *>(widget)) {
            if (maximum && isInt)
                bar->setMaximum(value.toInt());
        } else if (auto *spin = qobject_cast<QSpinBox *>(widget)) {
            if (isInt)
                maximum ? spin->setMaximum(value.toInt()) : spin->setMinimum(value.toInt());
        } else if (auto *dateTime = qobject_cast<QDateTimeEdit *>(widget)) {
            // Date limits come as ISO strings, such as "2020-01-31T12:00:00"; an unparsable string
            // changes nothing.
            const QDateTime limit = QDateTime::fromString(value.toString(), Qt::ISODate);
            if (isString && limit.isValid())
                maximum ? dateTime->setMaximumDateTime(limit) : dateTime->setMinimumDateTime(limit);
        }
        return;
    }
    case VeskGuiWidgetAttribute::Checked:
        // Any button, check boxes included; for a button that is not checkable, setChecked has no
        // effect.
        if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
            if (isBool)
                button->setChecked(value.toBool());
        }
        return;
    case VeskGuiWidgetAttribute::ItemCheckState: {
        auto *list = qobject_cast<QListWidget *>(widget);
        if (!list)
            return;
        if (isBool) {
            const Qt::CheckState state = value.toBool() ? Qt::Checked : Qt::Unchecked;
            for (int row = 0; row < list->count(); ++row)
                list->item(row)->setCheckState(state);
        } else if (holds(value, VeskArg::ArgList) && allOf(value.toArgList(), VeskArg::Bool)) {
            const QList<VeskArg> states = value.toArgList();
            const QPointer<QListWidget> guard(list);
            // Each change is reported, and its receiver may take the list away.
            for (int row = 0; guard && row < list->count() && row < states.size(); ++row)
                list->item(row)->setCheckState(states.at(row).toBool() ? Qt::Checked : Qt::Unchecked);
        }
        return;
    }
    case VeskGuiWidgetAttribute::Focus:
        if (!isBool)
            return;
        if (value.toBool())
            widget->setFocus(Qt::OtherFocusReason);
        else
            widget->clearFocus();
        return;
    case VeskGuiWidgetAttribute::StyleSheet:
        // The sheet goes on the whole form window, whichever widget was named.
        if (isString)
            setPluginGuiStyleSheet(window, value.toString());
        return;
    default:
        return;
    }
}

// Fills a widget's items from one argument. A combo box gets its string list in place of its
// items. A list widget gets the strings appended, each item checked. A tree takes a flat list. A
// directory chooser takes [file, label]. Any other widget or argument type is ignored.
void VeskGuiPluginHelper::setPluginGuiItems(QWidget *widget, const VeskArg &value)
{
    if (auto *combo = qobject_cast<QComboBox *>(widget)) {
        if (!holds(value, VeskArg::StringList))
            return;
        combo->clear();
        combo->insertItems(0, value.toStringList());
    } else if (auto *list = qobject_cast<QListWidget *>(widget)) {
        if (!holds(value, VeskArg::StringList))
            return;
        const QPointer<QListWidget> guard(list);
        for (const QString &text : vesk_constRange(value.toStringList())) {
            if (!guard)
                return;
            auto *item = new QListWidgetItem(text, list);
            // Reported as a change of the list.
            item->setCheckState(Qt::Checked);
        }
    } else if (auto *tree = qobject_cast<QTreeWidget *>(widget)) {
        if (!holds(value, VeskArg::ArgList))
            return;
        // Tree layout: first the column count, then that many header strings, then the cells row
        // by row. Example: [2, "Name", "Size", "a", "1", "b", "2"] has 7 entries, so rows = 6 / 2
        // − 1 = 2.
        const QList<VeskArg> cells = value.toArgList();
        if (cells.isEmpty() || !holds(cells.first(), VeskArg::Int))
            return;
        const int columns = cells.first().toInt();
        if (columns < 1 || cells.size() < 1 + columns || !allOf(cells.mid(1), VeskArg::String))
            return;
        QStringList labels;
        for (int i = 1; i <= columns; ++i)
            labels << cells.at(i).toString();
        tree->setHeaderLabels(labels);
        // Integer division drops a trailing incomplete row: six entries with two columns give 5 /
        // 2 − 1 = 1 row. The tree is not cleared, so the rows are added to any already there.
        const int rows = (cells.size() - 1) / columns - 1;
        for (int row = 0; row < rows; ++row) {
            auto *item = new QTreeWidgetItem(tree);
            for (int column = 0; column < columns; ++column)
                item->setText(column, cells.at(1 + columns * (row + 1) + column).toString());
        }
    } else if (auto *chooser = qobject_cast<VeskFileChoose *>(widget)) {
        if (!holds(value, VeskArg::StringList))
            return;
        const QStringList texts = value.toStringList();
        // Entries after the second are ignored.
        if (texts.size() < 2)
            return;
        chooser->setFile(texts.at(0));
        chooser->setLabel(texts.at(1));
    }
}

// Loads a style sheet for a form window. A name ending in ".css" is used as a path as it stands.
// Otherwise the theme directory is tried, then the built-in resources, so "dark" becomes themeDir
// + "dark.css", or ":/dark.css" when that file does not exist.
void VeskGuiPluginHelper::setPluginGuiStyleSheet(QWidget *window, const QString &name)
{
    const QString themeDir = VeskSettingsManager::getInstance()->getCurrentThemeDir();
    QString path = name;
    if (!name.endsWith(QLatin1String(".css"))) {
        path = themeDir + name + QStringLiteral(".css");
        if (!QFile::exists(path))
            path = QStringLiteral(":/") + name + QStringLiteral(".css");
    }
    QFile file(path);
    // An unreadable file leaves the window's current sheet in place.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    QString sheet = QString::fromUtf8(file.readAll());
    sheet.replace(QLatin1String("$$THEME_PATH$$"), themeDir);
    // Runs after the theme path is put in, so backslashes in the theme directory become forward
    // slashes too.
    sheet.replace(QLatin1Char('\\'), QLatin1Char('/'));
    VeskGuiUtils::fillColors(sheet);
    window->setStyleSheet(sheet);
}

// Reports a change only for a registered widget whose name splits on "_" into exactly three parts:
// plugin, GUI and widget. A widget named "p_g_my_button" gives four parts and is never reported.
// The receiver goes along as a void pointer.
void VeskGuiPluginHelper::emitPluginGuiChangedWidgetValue(QObject *widget, VeskArg value)
{
    const auto found = pluginGuiWidgets.constFind(widget);
    if (!widget || found == pluginGuiWidgets.constEnd())
        return;
    const QStringList parts = widget->objectName().split(QLatin1Char('_'), Qt::KeepEmptyParts);
    if (parts.size() != 3)
        return;
    plugin->signalEmit(QStringLiteral("plugin_gui_changed_widget_value"),
                       {VeskArg(parts.at(0)), VeskArg(parts.at(1)), VeskArg(parts.at(2)),
                        VeskArg(static_cast<void *>(found.value())), value});
}

// Looks up the receiver and window before telling the plug-in, because the call out may delete
// them. A false from vesk_callOut returns at once without touching the tables. Otherwise the
// entries are dropped. It always returns false, so the close is never stopped.
bool VeskGuiPluginHelper::pluginGuiClosing(QObject *watched)
{
    VeskGuiEventsReceiver *receiver = pluginGuiWidgets.value(watched);
    QWidget *window = m_pluginGuiWindowOf.value(watched);
    // The GUI name is the second part of the name; a name without "_" gives an empty string.
    const QString guiName = watched->objectName().split(QLatin1Char('_'), Qt::KeepEmptyParts).value(1);
    // The plug-in hearing of it may end the GUI plug-in, and this helper with it.
    if (!vesk_callOut(this, [&] { emitPluginGuiChangedWidgetValue(watched, VeskArg("close")); }))
        return false;
    // A second window under the same key keeps what is its own.
    const PluginGuiKey key(receiver, guiName);
    if (pluginGuiWindows.value(key) == window)
        pluginGuiWindows.remove(key);
    VeskVideoSurface *surface = VeskVideoSurface::getSurface(guiName, receiver);
    // Only a surface inside this window is removed, so one belonging to a newer window under the
    // same name stays.
    if (surface && window && window->isAncestorOf(surface))
        VeskVideoSurface::removeSurface(guiName, receiver);
    forgetPluginGui(window);
    return false;
}

// Drops every widget mapped to this window from both widget tables, and every key whose window it
// is. It runs on close and again on destruction; the second run finds nothing left.
void VeskGuiPluginHelper::forgetPluginGui(QWidget *window)
{
    for (auto it = m_pluginGuiWindowOf.begin(); it != m_pluginGuiWindowOf.end();) {
        if (it.value() == window) {
            pluginGuiWidgets.remove(it.key());
            it = m_pluginGuiWindowOf.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = pluginGuiWindows.begin(); it != pluginGuiWindows.end();)
        it = it.value() == window ? pluginGuiWindows.erase(it) : std::next(it);
}

// This and the slots below forward sender() and the new value, converted to a VeskArg, to
// emitPluginGuiChangedWidgetValue.
void VeskGuiPluginHelper::widgetValueChanged(int value)
{
    emitPluginGuiChangedWidgetValue(sender(), VeskArg(value));
}

void VeskGuiPluginHelper::widgetValueChanged(QString value)
{
    emitPluginGuiChangedWidgetValue(sender(), VeskArg(value));
}

void VeskGuiPluginHelper::widgetValueChangedBool(int value)
{
    emitPluginGuiChangedWidgetValue(sender(), VeskArg(value == Qt::Checked));
}

// Reports clicked's checked flag; for a button that is not checkable, every click reports false.
void VeskGuiPluginHelper::widgetButtonPressed(bool checked)
{
    emitPluginGuiChangedWidgetValue(sender(), VeskArg(checked));
}

void VeskGuiPluginHelper::widgetItemChanged(QListWidgetItem *item)
{
    auto *list = qobject_cast<QListWidget *>(sender());
    if (!list || !item)
        return;
    // Each item change is reported as [text, row, checked].
    const int row = list->row(item);
    if (row < 0)
        return;
    emitPluginGuiChangedWidgetValue(
        list,
        VeskArg(QList<VeskArg>({VeskArg(item->text()), VeskArg(row), VeskArg(item->checkState() == Qt::Checked)})));
}

void VeskGuiPluginHelper::widgetPlainTextChanged()
{
    if (auto *edit = qobject_cast<QPlainTextEdit *>(sender()))
        emitPluginGuiChangedWidgetValue(edit, VeskArg(edit->toPlainText()));
}

void VeskGuiPluginHelper::widgetTextChanged()
{
    // Reports plain text even though values are set into this widget as HTML.
    if (auto *edit = qobject_cast<QTextEdit *>(sender()))
        emitPluginGuiChangedWidgetValue(edit, VeskArg(edit->toPlainText()));
}

void VeskGuiPluginHelper::widgetDateTimeChanged(QDateTime value)
{
    emitPluginGuiChangedWidgetValue(sender(), VeskArg(value.toString(Qt::ISODate)));
}

void VeskGuiPluginHelper::videoClipResized(int width, int height)
{
    // Reported as a two-string list, for example ["640", "480"].
    emitPluginGuiChangedWidgetValue(sender(), VeskArg(QStringList({QString::number(width), QString::number(height)})));
}

// Transfers ---------------------------------------------------------------------------------

void VeskGuiPluginHelper::transferClickStop(QString id)
{
    // Forwards the transfer id as the plug-in signal "transfer_manager_stopped".
    plugin->signalEmit(QStringLiteral("transfer_manager_stopped"), {VeskArg(id)});
}

void VeskGuiPluginHelper::transferStopped(QList<VeskArg> args, QString id)
{
    // Adds an action that calls selectTransfer with the id, then an empty list, after the caller's
    // arguments, and sends them out as the core signal "post_notification".
    args << VeskArg(
        VeskPluginAction(plugin, static_cast<VeskPluginAction::Member>(&VeskGuiPlugin::selectTransfer), {VeskArg(id)}))
         << VeskArg(QList<VeskArg>());
    // Called only for what it does before the private instance is read on the next line; its
    // result is unused.
    VeskPluginManager::getInstance();
    VeskPluginManagerPrivate::instance->emitCoreSignal(QStringLiteral("post_notification"), args);
}

// Advertisements --------------------------------------------------------------------------

void VeskGuiPluginHelper::advertiseReceived(const QList<VeskArg> &args)
{
    // Expects the account at index 0, the page URL at 2, and a string and three ints at 1, 3, 4
    // and 5.
    VeskAccountConnection *account = args.at(0).toAccount();
    if (!account)
        return;
    const QString id = account->getUid().toLower();
    const QString protocol = account->getProtocolName().toLower();
    // Once an advertisement has been shown, only the same account (uid and protocol compared in
    // lower case) may show more.
    if (!advertiseAccountId.isEmpty() && (advertiseAccountId != id || advertiseProtocol != protocol))
        return;
    if (!VeskAdvertiseWindow::mayShow(QUrl(args.at(2).toString()))) {
        qWarning() << "advertisement refused: its page is neither https nor on this machine";
        return;
    }
    // Recorded only after the page has passed the check, so a refused one does not lock the
    // account in.
    advertiseAccountId = id;
    advertiseProtocol = protocol;
    new VeskAdvertiseWindow(args.at(1).toString(), args.at(2).toString(), args.at(3).toInt(), args.at(4).toInt(),
                            args.at(5).toInt());
}

// The quit sequence.

std::function<void()> VeskGuiPluginHelper::quitEventLoop = [] { QCoreApplication::quit(); };

// Steps: an optional confirmation, telling the plug-in manager that the application is quitting,
// then either asking for the exit status or setting every account offline, stopping UPnP, hiding
// the windows and starting the logout wait. Declining at any question restores the state, so a
// later quit can start over.
void VeskGuiPluginHelper::prepareApplicationQuit(bool askConfirmation, bool restart)
{
    // Both would share the one wait and its counter.
    if (quitRunning) {
        qDebug() << "VeskGuiPluginHelper: a quit is already under way; request ignored";
        return;
    }
    quitRunning = true;
    if (askConfirmation && readCheck(QStringLiteral("exit_confirm"))) {
        QMessageBox::StandardButton answer = QMessageBox::Cancel;
        if (!vesk_callOut(this, [&] {
                answer = VeskMessageBox::question(
                    QCoreApplication::translate("translation", "Exit", "nc"),
                    QCoreApplication::translate("translation", "Do you want to exit?", "nc"),
                    QMessageBox::StandardButtons(QMessageBox::Yes | QMessageBox::Cancel), QMessageBox::Yes);
            }))
            return;
        if (answer != QMessageBox::Yes) {
            quitRunning = false;
            return;
        }
    }

    // Kept so that a quit cancelled at the status window restores the earlier restart choice.
    const bool earlierWish = restartWish;
    restartWish = restart;
    VeskPluginManager::getInstance();
    VeskPluginManagerPrivate *manager = VeskPluginManagerPrivate::instance;
    // Before any offline presence: from here on the accounts keep the presence to restore.
    if (!vesk_callOut(this, [manager] { manager->appQuitting(); }))
        return;

    const QList<VeskAccountConnection *> loggedIn = VeskAccountManager::getInstance()->getLoggedInAccounts();
    if (!loggedIn.isEmpty()) {
        if (readCheck(QStringLiteral("ask_exit_status"))) {
            // A status window left from an earlier attempt is replaced.
            delete statusWindow;
            statusWindow = new VeskStatusWindow;
            const QPointer<VeskStatusWindow> window(statusWindow);
            int result = 0;
            // exec runs modally; a result of 0 means the user cancelled.
            if (!vesk_callOut(this, [&] { result = window->exec(); }))
                return;
            if (result == 0) {
                // The quit is abandoned as a whole: presences are remembered again.
                if (window)
                    window->deleteLater();
                statusWindow = nullptr;
                restartWish = earlierWish;
                if (VeskPluginManagerPrivate::instance)
                    VeskPluginManagerPrivate::instance->quitting = false;
                quitRunning = false;
                return;
            }
            // The window may have been deleted during exec; the pointer is cleared so the
            // destructor does not delete it again.
            if (!window)
                statusWindow = nullptr;
        } else {
            const QPointer<VeskGuiPluginHelper> alive(this);
            setAccountsOffline(loggedIn);
            if (!alive)
                return;
        }
    }

    VeskUpnp::getInstance()->quit();
    // Hidden at once, so the program looks closed while logouts are still being waited for.
    for (QWidget *widget : vesk_constRange(QApplication::topLevelWidgets())) {
        if (!widget->isHidden())
            widget->hide();
    }
    // The wait starts on the next pass of the event loop, after the hides above have been handled.
    QTimer::singleShot(0, this, &VeskGuiPluginHelper::waitForLogout);
}

// Reads both settings in one call, then sets each account still registered to Unavailable, with
// either its current description or the stored logout description. Stops at the first call out
// that fails.
void VeskGuiPluginHelper::setAccountsOffline(const QList<VeskAccountConnection *> &accounts)
{
    const QHash<QString, VeskField> stored = VeskSettingsManagerPrivate::getInstance()->readGlobalSettings(
        {VeskField::comboBox(QString(), QStringLiteral("logout_description"), {}, {}, QString()),
         VeskField::checkBox(QString(), QStringLiteral("keep_description_on_exit"), false)});
    const QString logoutDescription = stored.value(QStringLiteral("logout_description")).getSelectedLabel();
    const bool keepDescription = stored.value(QStringLiteral("keep_description_on_exit")).isChecked();
    VeskAccountManager *manager = VeskAccountManager::getInstance();
    for (VeskAccountConnection *account : accounts) {
        // An earlier account's protocol may have taken this one away.
        if (!manager->getAccounts().contains(account))
            continue;
        const QString description = keepDescription ? account->getPresence().getDescription() : logoutDescription;
        if (!vesk_callOut(this, [&] { account->setPresence(VeskPresence::Unavailable, description); }))
            return;
    }
}

// Polls until no account is logged in or the poll count reaches logoutPollLimit. Example: with a
// limit of 3, the fourth call quits even if accounts are still online.
void VeskGuiPluginHelper::waitForLogout()
{
    if (VeskAccountManager::getInstance()->getLoggedInAccounts().isEmpty() || logoutPollCount == logoutPollLimit) {
        appQuit();
        return;
    }
    // Counted after scheduling, so the equality test above stops the polling at exactly the limit.
    QTimer::singleShot(VeskTimeScale::interval(logoutPollInterval), this, &VeskGuiPluginHelper::waitForLogout);
    ++logoutPollCount;
}

// Stops both timers, cuts every receiver of the tray icon's activation signal, and disables the
// roster view. It writes chat geometry and the roster's groups before the plug-ins unload, then
// leaves the event loop through quitEventLoop when one is set.
void VeskGuiPluginHelper::appQuit()
{
    autoAwayTimer->stop();
    cleanUpTimer->stop();
    if (VeskNotificationModule *notifications = VeskNotificationModule::existingInstance()) {
        if (VeskTrayIcon *tray = notifications->getTrayIcon())
            disconnect(tray, SIGNAL(activated(QSystemTrayIcon::ActivationReason)), nullptr, nullptr);
    }
    if (rosterView)
        rosterView->setEnabled(false);

    storeChatGeometry();
    if (VeskRosterPrivate *roster = VeskRosterPrivate::instance)
        roster->writeGroupsAndMetas();

    // Unloading tells every plug-in, this one among the receivers: it may not survive.
    const QPointer<VeskGuiPluginHelper> alive(this);
    if (VeskPluginManagerPrivate *manager = VeskPluginManagerPrivate::instance)
        manager->unloadAllPlugins();
    // quitRunning is cleared only when the helper has outlived the unload.
    if (alive)
        quitRunning = false;
    if (quitEventLoop)
        quitEventLoop();
}

// Stores each chat window's geometry under geometry/<protocol>/<buddy id>/x, y, width, height and
// maximized, plus the last chat size, in one write. Hidden windows give their last geometry.
// QRect's right edge is inclusive: left 10 and right 409 give a width of 400.
void VeskGuiPluginHelper::storeChatGeometry()
{
    QList<VeskField> fields;
    const auto spin = [](const QString &key, int value) {
        return VeskField::spinBox(QString(), key, std::numeric_limits<int>::max(), std::numeric_limits<int>::min(),
                                  value);
    };
    if (VeskChatManager *chats = VeskChatManager::instance) {
        for (VeskChatWindow *window : vesk_constRange(chats->getExistingChatWindows())) {
            const VeskBuddy buddy = window->getBuddy();
            VeskAccountConnection *account = buddyAccount(buddy);
            // Without an account there is no protocol to name the window by.
            if (!account)
                continue;
            VeskChatWindowPrivate *widget = window->d;
            const QRect rect = widget->isHidden() ? widget->lastGeometry() : VeskGuiUtils::place(widget);
            const QString prefix =
                QStringLiteral("geometry/") + account->getProtocolName() + QLatin1Char('/') + buddyId(buddy);
            fields << spin(prefix + QStringLiteral("/x"), rect.left())
                   << spin(prefix + QStringLiteral("/y"), rect.top())
                   << spin(prefix + QStringLiteral("/width"), rect.right() - rect.left() + 1)
                   << spin(prefix + QStringLiteral("/height"), rect.bottom() - rect.top() + 1)
                   << VeskField::checkBox(QString(), prefix + QStringLiteral("/maximized"), widget->isMaximized());
        }
    }
    const QSize last = VeskChatWindowPrivate::lastSize();
    // Stored only when both sides are at least 1, so an empty size does not overwrite the saved
    // one.
    if (last.width() >= 1 && last.height() >= 1) {
        fields << spin(QStringLiteral("last_chat_width"), last.width())
               << spin(QStringLiteral("last_chat_height"), last.height());
    }
    VeskSettingsManagerPrivate::getInstance()->writeGlobalSettings(fields);
}

void VeskGuiPluginHelper::copyToClipboard(const QString &text)
{
    // Sets the clipboard proper, not the X11 selection.
    QApplication::clipboard()->setText(text, QClipboard::Clipboard);
}
