#pragma once

#include "vesk_gui_main_window_export.h"

#include "veskaction.h"
#include "veskbackgroundwriter.h"
#include "veskbuddy.h"
#include "veskcallout.h"

#include <QHash>
#include <QIcon>
#include <QList>
#include <QMainWindow>
#include <QNetworkCookie>
#include <QPoint>
#include <QRect>
#include <QSet>
#include <QSystemTrayIcon>
#include <QPointer>
#include <QSize>
#include <QTime>

class QAction;
class QActionGroup;
class QItemSelection;
class QBoxLayout;
class QButtonGroup;
class QLabel;
class QLineEdit;
class QKeyEvent;
class QKeySequence;
class QFile;
class QMenu;
class QNetworkAccessManager;
class QNetworkReply;
class QPushButton;
class QShortcut;
class QTimeLine;
class QTimer;
class QToolButton;
class QUrl;
class QWebView;
class VeskAccountConnection;
class VeskAvatarQuickSetWidget;
class VeskBuddy;
class VeskChatManager;
class VeskActionGuard;
class VeskContextMenu;
class VeskGuiPlugin;
class VeskMainSearchWidget;
class VeskNotificationModule;
class VeskPubdirSearchDialog;
class VeskRosterView;

// The application's central window, built from the theme's form "MainWindow" through the
// library's form-loader plug-in; the form's widgets are found by their "MainWindow_" names.
// Its geometry and look live in the loaded profile's global settings.
class VESK_GUI_MAIN_WINDOW_EXPORT VeskMainWindowPrivate : public QMainWindow
{
    Q_OBJECT

public:
    static const int maxDisplayedDescription = 25;
    // The kind of presence icon clicked.
    enum StatusIcon { Tray = 0, Button = 1 };

    Q_INVOKABLE explicit VeskMainWindowPrivate(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    VeskMainWindowPrivate(const VeskMainWindowPrivate &) = delete;
    VeskMainWindowPrivate &operator=(const VeskMainWindowPrivate &) = delete;
    ~VeskMainWindowPrivate() override;

    // Wires the loaded form; called once, right after loading it.
    void initWindow();
    // Shows the window the way it was left: docked at an edge, or on the desktop.
    void show();
    // Keeps the geometry, then hides.
    void hide();
    // Called when a profile is unloaded; the profile is still loaded then.
    void clear();
    void readSettings();
    void writeSettings();
    // Keeps the window's button off the task bar (X11: _NET_WM_STATE_SKIP_TASKBAR).
    void removeFromTaskbar();
    // The panel shown in place of an empty roster: the main account and how its login went.
    void showFirstLogin();

    bool eventFilter(QObject *watched, QEvent *event) override;

    // Plug-in entries (what the facade forwards): a tool button, or an entry of the menu
    // "MainWindow_Menu<menu>"; an equal entry is added once.
    void addAction(const VeskAction &action);
    void removeAction(const VeskAction &action);
    void addMenuAction(const VeskAction &action, const QString &menu);
    void removeMenuAction(const VeskAction &action);

    QPoint storedPosition() const { return m_position; }
    QSize storedSize() const { return m_size; }
    QSize toolbarIconSize() const { return m_toolbarIconSize; }
    QSize defaultToolbarIconSize() const { return m_defaultToolbarIconSize; }
    VeskMainSearchWidget *searchWidget() const { return m_searchWidget; }
    QTimer *cursorTimer() const { return m_cursorTimer; }
    // Alternates the presence icons while an account reconnects or messages wait.
    QTimer *blinkTimer() const { return m_presenceTimer; }
    QTimeLine *slideAnimation() const { return m_slide; }
    bool autoHide() const { return m_autoHide; }
    bool snap() const { return m_snap; }
    int snapSize() const { return m_snapSize; }
    bool showMailStatus() const { return m_showMailStatus; }
    bool showTypingStatus() const { return m_showTypingStatus; }
    bool maxPresence() const { return m_maxPresence; }
    bool unifiedPresence() const { return m_unifiedPresence; }
    bool trayUnifiedPresence() const { return m_trayUnifiedPresence; }
    bool clearFilterAfterActivating() const { return m_clearFilterAfterActivating; }
    // The web-mail view while it takes the roster's place; null while the roster is shown.
    QWebView *mailView() const { return m_mailView; }
    VeskAccountConnection *mailAccount() const { return m_mailAccount; }
    // The new-mail notice per account: the address of its newest mail.
    QHash<VeskAccountConnection *, QString> newMails() const { return m_newMails; }
    // The network manager of the web-mail view's pages; made with the first view.
    QNetworkAccessManager *mailNetwork() const { return m_mailNetwork; }
    // Moves the last slide-in back; a tray click sets it to now.
    void setLastSlideIn(const QTime &time) { m_lastSlideIn = time; }
    // For benchmarks, which weigh the unread file's writing against none: off, it is not written.
    static void setUnreadFileWritten(bool written);
    // Returns once "unread.txt" on disk holds the last state.
    void waitForUnreadFile();

public slots:
    void reload();
    void reloadShortcuts();
    void updateProfiles();
    void updateProfiles(const QString &);
    void loadStyleSheets(const QString &folder);
    void windowFlagsChanged();
    void checkCursor();

    // What the GUI plug-in's helper connects; the later parts of the window fill them.
    void protocolChanged(const QString &name);
    void accountPresenceChanged(VeskAccountConnection *account);
    void accountAvatarChanged(VeskAccountConnection *account);
    void showRoster();
    void updateFilterTabs();
    // Opens the settings window (made and wired on first use) on a section, if one is named.
    void showSettingsManager(const QString &section);
    void showSettingsManager();
    void filterTimeout();
    void focusOnSearch();
    void readMessage(const VeskBuddy &buddy);
    void unreadMessage(const VeskBuddy &buddy);
    void composeMail(const QUrl &url);
    void openMail(VeskAccountConnection *account, const QString &address, const QByteArray &cookie);
    void newMail(VeskAccountConnection *account, QString address);
    // Opens web mail (checked, no view yet) or closes the view (whatever checked says).
    void openEmailDialog(bool checked = true);
    void openChoosenEmail();
    void composeContactMail();
    // Makes the window the desktop's handler of "mailto" links.
    void setMailHandler();
    void typingNotify(VeskAccountConnection *account, int state);
    // Asks the GUI plug-in for a new accounts menu and offers it to the plug-ins.
    void accountsMenuChanged();

signals:
    void switchProfile(const QString &profileName);

protected slots:
    // Every presence icon: the status buttons and the tray icons, shared or per account.
    void setPresenceIcon();
    // The status button or a per-account button: serves what waits, else the status menu.
    void menuClicked();
    void systrayActivated(QSystemTrayIcon::ActivationReason reason);
    // The status line's text becomes every enabled account's description.
    void setStatus();
    void showHideDescriptions();
    void muteUnmute();
    // The menu bar shown or hidden (Ctrl+Alt+M), the choice kept.
    void showMenu();
    void quitApp();
    void accountsAction(QAction *action);
    void logoutAll();
    void setAvatar(const QString &path);
    void switchToProfile(QAction *action);
    void changePassword();
    void addBuddyDialog();
    void editBuddy();
    void removeContacts();
    void newChat();
    void openChats();
    void openTransfers();
    void openLastClosedChat();
    void openArchive();
    void showAbout();
    void licensesClicked();
    void pluginUnloaded(const QString &id);
    void gemiusTimeout();
    void filterClicked();
    void setFilter();
    void switchFilter();
    void switchToNextFilter();
    void switchToPreviousFilter();
    void setSorting();
    void setDisplay();
    void manageFilters();
    void updateActions(const QItemSelection &selected, const QItemSelection &deselected);
    void updateFilterAndFocus(const QString &text);
    void activatedSearchWgt(const QString &text);
    void hideFilter();
    void closeOrClear();
    void editPubdirInfo();
    // Links clicked in the web-mail view, and the attachment downloads they start.
    void linkClicked(const QUrl &url);
    void networkMetaDataChanged();
    void downloadProgress(qint64 received, qint64 total);
    void networkReplyFinished();
    void transferClickStop(const QString &id);

protected:
    void elideStatus();
    void updateTooltip();
    void customEvent(QEvent *event) override;
    // Takes the model: fills the accounts menu from it, the previous model and entries gone.
    void showAccountsMenu(VeskContextMenu *menu);
    // Takes the model: runs it as a menu at the status button and runs the chosen entry.
    void showMenu(VeskContextMenu *menu);
    void closeEvent(QCloseEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private slots:
    void animateWindow(int x);
    void actionTriggered();
    void menuActionTriggered();
    void animateWindowFinished();

private:
    void showWindow();
    void hideWindow();
    void storeGeometry();
    void createShortcuts();
    // A window-wide shortcut; registered with the shortcuts manager when it has an action name.
    QShortcut *addShortcut(const QKeySequence &key, const char *slot, const char *actionName = nullptr,
                           bool ambiguousToo = false);
    void createDisplayMenu(int mode);
    // Ticks the live sorter chain's entry of the sort menu.
    void checkCurrentSorter();
    // Clicks the tab at that position of the group; nothing when there is none.
    void clickTab(int position);
    // Decides whether a key typed into the roster or the window goes to the quick search.
    bool routeKey(QKeyEvent *event);
    void runCommand(const QString &command, const QString &first, const QString &second);
    void createMenus();
    void createMenuShortcuts();
    void setGuiForAccountsState();
    // The status line's description and the avatar the accounts share, from the accounts
    // there are now.
    void showAccountsStatus();
    // True when it opened a chat; a null account stands for the shared icon.
    bool presenceIconActivated(StatusIcon icon, VeskAccountConnection *account);
    // The status line's own events; they always go on to the line.
    void statusFieldEvent(QEvent *event);
    // Messages left unread at the end of the last run, kept in the profile's "unread.txt".
    void readUnread();
    // Writes once the event loop turns, however many changes came meanwhile.
    void writeUnread();
    void flushUnread();
    // Opens the chats the last run left unread for that account.
    void getUnread(VeskAccountConnection *account);
    // The account a presence icon's key (uid, blank, protocol) names; null for any other key.
    static VeskAccountConnection *accountOfKey(const QString &key);
    void emailOpened(VeskAccountConnection *account);
    // Launches web mail of the account through its protocol with the text.
    void launchMail(VeskAccountConnection *account, const QString &text);
    // Takes out the waiting mail notices (one account's, or all with a null account) and
    // launches each.
    void launchWaitingMail(VeskAccountConnection *account);
    // The mail icon for a presence icon while that account (any, when null) has a notice.
    QString mailIconPath(VeskAccountConnection *account) const;
    // Moves what the reply holds to its file; false, with the reply aborted, when the
    // write fails.
    bool drainDownload(QNetworkReply *reply);
    void finishDownload(QNetworkReply *reply);
    void chooseMailAccount(QAction *action);
    // The mail view's page, cookie jar and link handling.
    void createMailView();
    void closeMailView();
    // The view's own key events: the copy key copies its selection. True when consumed.
    bool mailViewEvent(QEvent *event);
    // The view, the downloads and their network go with the window.
    void endMail();
    // A password asked through the modal seam; false when cancelled.
    bool askPassword(const QString &title, QString *answer);

    // A plug-in's entry: the action, its receiver's plug-in id taken when it was added, and
    // the guard that tells whether that receiver still runs.
    struct PluginEntry
    {
        VeskAction action;
        QString pluginId;
        VeskActionGuard *guard = nullptr;
    };
    // Union of all screens; right() and bottom() are the last column and row.
    static QRect desktopRect();

    QMenu *m_accountsMenu = nullptr;
    VeskRosterView *m_rosterView = nullptr;
    QWidget *m_toolbar = nullptr;
    QWidget *m_tabs = nullptr;
    QTime m_lastSlideIn;
    bool m_autoHide = false;
    bool m_snap = false;
    QTimeLine *m_slide = nullptr;
    QTimer *m_cursorTimer = nullptr;
    int m_snapSize = 25;
    bool m_maxPresence = false;
    bool m_unifiedPresence = false;
    bool m_trayUnifiedPresence = false;
    VeskGuiPlugin *m_guiPlugin = nullptr;
    // The dialog lives until the end of the process unless someone ends it first.
    QPointer<QObject> m_pubdirDialog;
    VeskChatManager *m_chatManager = nullptr;
    VeskNotificationModule *m_notificationModule = nullptr;
    QWidget *m_rosterPlacement = nullptr;
    QWidget *m_avatarPlacement = nullptr;
    QWidget *m_firstLoginFrame = nullptr;
    QWidget *m_descriptionFrame = nullptr;
    QWidget *m_statusPlacement = nullptr;
    QToolButton *m_statusButton = nullptr;
    QToolButton *m_emailButton = nullptr;
    QAction *m_sortAction = nullptr;
    QAction *m_filterAction = nullptr;
    QAction *m_displayAction = nullptr;
    VeskMainSearchWidget *m_searchWidget = nullptr;
    QAction *m_removeContactsAction = nullptr;
    QAction *m_addContactAction = nullptr;
    QSize m_size {-1, -1};
    QPoint m_position {0, 0};
    QPointer<QWidget> m_aboutWindow;
    QLineEdit *m_status = nullptr;
    QPushButton *m_statusApply = nullptr;
    QBoxLayout *m_tabsLayout = nullptr;
    QButtonGroup *m_filterButtons = nullptr;
    VeskAvatarQuickSetWidget *m_avatar = nullptr;
    QTimer *m_audienceTimer = nullptr;
    QTimer *m_presenceTimer = nullptr;
    QMenu *m_profilesMenu = nullptr;
    QToolButton *m_searchButton = nullptr;
    QToolButton *m_addButton = nullptr;
    QHash<QString, QToolButton *> m_presenceButtons;
    QSize m_defaultToolbarIconSize {-1, -1};
    VeskContextMenu *m_accountsMenuModel = nullptr;
    QSize m_toolbarIconSize {-1, -1};
    bool m_clearFilterAfterActivating = true;
    bool m_showMailStatus = true;
    bool m_showTypingStatus = false;
    // A profile switched away from wrote its geometry; the next load reads its own.
    bool m_settingsPending = false;
    bool m_skipTaskbarPending = false;
    QHash<QToolButton *, PluginEntry> m_toolbarEntries;
    QHash<QAction *, PluginEntry> m_menuEntries;
    QActionGroup *m_profileActions = nullptr;
    // The description in full; the status line shows it elided.
    QString m_fullDescription;
    bool m_blinkPhase = true;
    QHash<VeskBuddy, int> m_unreadCounts;
    // Accounts with a contact typing, each watched: one that goes leaves no mark behind.
    QHash<VeskAccountConnection *, VeskLifeWatch> m_typingAccounts;
    QSet<QString> m_trayIconKeys;
    QString m_lastClickedKey;
    // A line of "unread.txt": contact id, account uid, protocol name and count.
    struct UnreadEntry
    {
        QString buddyId;
        QString accountUid;
        QString protocolName;
        int count = 0;
        bool operator==(const UnreadEntry &other) const
        {
            return buddyId == other.buddyId && accountUid == other.accountUid && protocolName == other.protocolName;
        }
    };
    QList<UnreadEntry> m_pendingUnread;
    bool m_unreadWriteQueued = false;
    VeskBackgroundWriter m_unreadWriter;
    // The loaded profile's file is read at the first reload that finds it loaded.
    bool m_unreadToRead = true;
    // A profile that went may have left its description; the next one shows its own.
    bool m_accountsStatusToShow = false;
    // The status line's own context menu runs; its focus changes are not the user's.
    bool m_statusContextMenu = false;

    QHash<VeskAccountConnection *, QString> m_newMails;
    QWebView *m_mailView = nullptr;
    QNetworkAccessManager *m_mailNetwork = nullptr;
    QIcon m_mailButtonIcon;
    VeskAccountConnection *m_mailAccount = nullptr;
    QList<QNetworkCookie> m_mailCookies;
    QRect m_rosterGeometry;
    // A running attachment download: its open target file, transfer id, the file's error
    // text once a write has failed, and whether the user stopped it.
    struct Download
    {
        QFile *file = nullptr;
        QString id;
        QString writeError;
        bool stopped = false;
    };
    QHash<QNetworkReply *, Download> m_downloads;
    // Replies whose save dialog runs: their finish waits for the answer.
    QSet<QNetworkReply *> m_askingDownloads;
};
