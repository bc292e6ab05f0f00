#pragma once

#include "vesk_gui_plugin_export.h"

#include "veskarg.h"
#include "veskbuddy.h"
#include "veskpresence.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QSystemTrayIcon>
#include <QUrl>

class QEvent;
class QListWidgetItem;
class QMenu;
class QSplashScreen;
class QTimer;
class QWidget;
class VeskAccountConnection;
class VeskChatWindow;
class VeskContextMenu;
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

    // Puts the text on the clipboard.
    void copyToClipboard(const QString &text);

    VeskTrayIcon *trayIcon = nullptr;
    // The application's splash screen; finished on the first window shown.
    QSplashScreen *splash = nullptr;
    QWidget *mainWindow = nullptr;
    // Guarded: the main window that places the view may take it along when it goes.
    QPointer<VeskRosterView> rosterView;
    QMenu *trayMenu = nullptr;
    QTimer *cleanUpTimer = nullptr;
    QTimer *autoAwayTimer = nullptr;
    bool rosterUpdatePending = false;
    // The windows of plug-in GUIs and their bookkeeping.
    QHash<QString, QWidget *> pluginGuis;
    QHash<QWidget *, QString> pluginGuiNames;
    QHash<VeskAccountConnection *, VeskPresence> autoAwayTable;
    QHash<VeskAccountConnection *, VeskPresence> dndTable;
    VeskGuiPlugin *plugin;
    VeskStatusWindow *statusWindow = nullptr;
    VeskAccountConnection *advertiseAccount = nullptr;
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

private:
    // Finishes the splash screen on the first window shown.
    void finishSplash(QWidget *window);
    void connectWindows();

    bool m_windowSetBefore = false;
};
