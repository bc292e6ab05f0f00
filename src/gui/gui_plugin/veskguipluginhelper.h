#pragma once

#include "vesk_gui_plugin_export.h"

#include "veskarg.h"
#include "veskbuddy.h"
#include "veskbuddycontact.h"
#include "veskpresence.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QSystemTrayIcon>
#include <QUrl>

#include <functional>

class QAction;
class QCheckBox;
class QShortcut;
class QContextMenuEvent;
class QEvent;
class QPoint;
class QListWidgetItem;
class QMenu;
class QSplashScreen;
class QTimer;
class QWidget;
class VeskAccountConnection;
class VeskChatWindow;
class VeskChatWindowPrivate;
class VeskContextMenu;
class VeskGuiEventsReceiver;
class VeskGuiPlugin;
class VeskPlugin;
class VeskRosterView;
class VeskStatusWindow;
class VeskTrayIcon;

// The Qt half of the GUI plug-in: the Qt signals through which bus events reach the
// windows, the periodic timers, the deferred roster refresh and the choice of the first
// window after start-up. One per plug-in, made and deleted by it.
class VESK_GUI_PLUGIN_EXPORT VeskGuiPluginHelper : public QObject
{
    Q_OBJECT

public:
    explicit VeskGuiPluginHelper(VeskGuiPlugin *plugin);
    ~VeskGuiPluginHelper() override;

    // Called at start-up and after every profile load; wires the window (and the accounts
    // tab, search dialog, roster view and chat manager) to the helper's signals again.
    void setMainWindow(QWidget *window);
    // Schedules one refresh of the roster view for any number of roster changes.
    void updateRosterView();
    // The first window after start-up.
    void allPluginsLoaded();
    bool needRestart() const { return restartWish; }

    // Watches the roster view for its menus.
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Runs the entry behind an action chosen in a menu built from that model; an entry of a
    // plug-in no longer loaded runs nothing.
    void callActionCallback(QAction *chosen, VeskContextMenu *menu);

    // Account events: the account's own tray icon, the login-failed window, the one
    // status window (for one account, or for all with null).
    void accountEnabled(const QString &id, const QString &protocol);
    void accountDisabled(const QString &id, const QString &protocol);
    void loginFailed(VeskAccountConnection *account);
    void setDescriptionWindow(VeskAccountConnection *account);
    // Routes the icon's clicks to the main window, once however often it is asked.
    void wireTrayIcon(VeskTrayIcon *tray);
    // Puts the text on the clipboard.
    void copyToClipboard(const QString &text);

    // The icon whose menu is asked for; the main window sets it. Null once the icon is gone.
    QPointer<VeskTrayIcon> trayIcon;
    // The application's splash screen; finished on the first window shown. It deletes itself
    // when closed.
    QPointer<QSplashScreen> splash;
    QWidget *mainWindow = nullptr;
    // Guarded: the main window that places the view may take it along when it goes.
    QPointer<VeskRosterView> rosterView;
    QMenu *trayMenu = nullptr;
    QTimer *cleanUpTimer = nullptr;
    QTimer *autoAwayTimer = nullptr;
    bool rosterUpdatePending = false;
    QHash<VeskAccountConnection *, VeskPresence> autoAwayTable;
    QHash<VeskAccountConnection *, VeskPresence> dndTable;
    VeskGuiPlugin *plugin;
    VeskStatusWindow *statusWindow = nullptr;
    int logoutPollCount = 0;
    bool restartWish = false;

    // Intervals before VeskTimeScale.
    static const int cleanUpInterval = 120000;
    static const int autoAwayInterval = 2000;
    static const int rosterRefreshDelay = 300;

signals:
    void readMessage(VeskBuddy buddy);
    void unreadMessage(VeskBuddy buddy);
    void updatePluginSettingsUiSig(VeskPlugin *plugin);
    void openSettingsWindowSig(QString page);
    void setShowMainWindow(bool show);
    void protocolLoaded(QString name);
    void protocolUnloaded(QString name);
    void accountLoggedIn(VeskAccountConnection *account);
    void accountLoggedOut(VeskAccountConnection *account);
    void accountPresenceChanged(VeskAccountConnection *account);
    void accountAvatarChanged(VeskAccountConnection *account);
    void pubdirSearchResultReceived(QList<VeskArg> args);
    void lastActivityReceived(QList<VeskArg> args);
    void showRoster();
    void updateFilters();
    void composeMail(QUrl url);
    void openMail(VeskAccountConnection *account, QString address, QByteArray cookie);
    void newMail(VeskAccountConnection *account, QString text);
    void pluginUnloaded(QString id);
    void typingNotify(VeskAccountConnection *account, int state);

public slots:
    void prepareApplicationQuit(bool askConfirmation = true, bool restart = false);
    void showTrayMenu(VeskContextMenu *menu);
    void trayMenuAboutToHide();
    void appQuit();
    void addChatRoomToRoster(QString name, QString id);
    void emitChatWindowCreated(VeskChatWindow *window);
    void widgetValueChanged(int value);
    void widgetValueChanged(QString value);
    void widgetValueChangedBool(int value);
    void widgetButtonPressed(bool checked);
    void widgetItemChanged(QListWidgetItem *item);
    void widgetPlainTextChanged();
    void widgetTextChanged();
    void widgetDateTimeChanged(QDateTime value);
    void videoClipResized(int width, int height);
    void transferClickStop(QString id);
    void transferStopped(QList<VeskArg> args, QString id);
    void statusWindowClosed();
    void timeout();
    void showMainWindow();
    void cleanUnused();
    void updateTray();
    void updateRosterViewNow();
    void manageAccounts();
    void quickFindInChat();
    void addAttachChatWindow(VeskChatWindow *window);
    void quickFindClosed(QObject *object);
    void waitForLogout();
    void sendNextMultiMessage();

protected:
    friend class VeskGuiPlugin;

    // Sends the text to the contacts one at a time, one every multiMessageInterval, in
    // their order; a timer of its own carries the recipients still to be served.
    void sendMultiMessages(const QList<VeskBuddyContact> &contacts, const QString &text, const QString &subject);

    // Between two messages of a multi-message, before VeskTimeScale.
    static const int multiMessageInterval = 200;

private:
    // Finishes the splash screen on the first window shown, once; answers whether this helper
    // survived the events that finishing runs.
    [[nodiscard]] bool finishSplash(QWidget *window);
    void connectWindows();

    bool m_windowSetBefore = false;

    // Windows of plug-in GUIs, transfers and advertisements.
public:
    using PluginGuiKey = QPair<VeskGuiEventsReceiver *, QString>;
    // Every widget of an open plug-in window, the window included, to the window's receiver.
    QHash<QObject *, VeskGuiEventsReceiver *> pluginGuiWidgets;
    // The window last opened under a receiver and a GUI name.
    QHash<PluginGuiKey, QWidget *> pluginGuiWindows;
    // The account of the first accepted advertisement, by id and protocol: it never dangles.
    QString advertiseAccountId;
    QString advertiseProtocol;

private:
    friend class VeskGuiPlugin;

    void loadPluginGui(QString pluginName, QString guiName, VeskGuiEventsReceiver *receiver);
    void closePluginGui(QString pluginName, QString guiName, VeskGuiEventsReceiver *receiver);
    void guiPluginSetWidgetValue(QString pluginName, QString guiName, QString widgetName,
                                 VeskGuiEventsReceiver *receiver, VeskArg value);
    void guiPluginSetWidgetAttribute(QString pluginName, QString guiName, QString widgetName,
                                     VeskGuiEventsReceiver *receiver, int attribute, VeskArg value);
    // Tells the window's plug-in of a change; only widgets named plug-in_GUI_widget report.
    void emitPluginGuiChangedWidgetValue(QObject *widget, VeskArg value);
    void advertiseReceived(const QList<VeskArg> &args);

    // Reports a plug-in window closing and forgets it; answers false, so the close goes on.
    bool pluginGuiClosing(QObject *watched);
    void watchPluginGuiWidget(QWidget *widget, QWidget *window);
    // The widget of the window named plug-in_GUI_widget, or null.
    QWidget *pluginGuiWidget(const QString &pluginName, const QString &guiName, const QString &widgetName,
                             VeskGuiEventsReceiver *receiver) const;
    void setPluginGuiStyleSheet(QWidget *window, const QString &name);
    void setPluginGuiItems(QWidget *widget, const VeskArg &value);
    // The roster view's menus: made from its selection, then shown once every plug-in
    // has had its say.
    bool rosterMenuRequested(QContextMenuEvent *event);
    void showRosterMenu(VeskContextMenu *model, const QPoint &position);
    static void runChosenEntry(QAction *chosen, VeskContextMenu *menu);
    // The "Send" sub-menu and the entries of the services of the buddy's protocol.
    void addServicesToMenu(VeskContextMenu *menu, const VeskBuddy &buddy);

    // Quick find: one window at a time, searching the conversation of one chat window.
    void quickFind(VeskChatWindow *window);
    // Runs QWebView::findText on the searched chat, when it still exists.
    void findInChat(const QString &text, int flags);
    QPointer<QWidget> quickFindWindow;
    QPointer<VeskChatWindowPrivate> quickFindChat;
    QPointer<QCheckBox> quickFindHighlight;
    QPointer<QCheckBox> quickFindCase;
    QPointer<QCheckBox> quickFindBackward;
    QPointer<QCheckBox> quickFindWrap;

    // Drops what the registries still hold of a window that is going.
    void forgetPluginGui(QWidget *window);

    // The window of each registered widget, so a window's entries go with it.
    QHash<QObject *, QWidget *> m_pluginGuiWindowOf;
public:
    // What appQuit calls last to end the event loop; tests put a recorder in its place.
    static std::function<void()> quitEventLoop;
    // Set while a quit is being prepared or waited for: a second request is ignored.
    bool quitRunning = false;

    // Steps between two checks of the logout wait, and how many re-arms it allows.
    static const int logoutPollInterval = 200;
    static const int logoutPollLimit = 10;

private:
    // Offline presences for the accounts, with the description the settings ask for.
    void setAccountsOffline(const QList<VeskAccountConnection *> &accounts);
    void storeChatGeometry();
};
