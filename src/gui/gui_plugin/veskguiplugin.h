#pragma once

#include "vesk_gui_plugin_export.h"

#include "veskarg.h"
#include "veskbuddycontact.h"
#include "veskcallout.h"
#include "veskplugin.h"
#include "veskpluginrosterhandler.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

class QTranslator;
class QWidget;
class VeskAction;
class VeskContextMenu;
class VeskService;
class VeskAccountConnection;
class VeskAddAccountDialog;
class VeskChatWindow;
class VeskGuiPluginHelper;

// The built-in plug-in "__VeskPluginGui": it joins the bus to the user interface. Made
// once per process by getInstance, after the core and roster plug-ins exist; it enters
// the plug-in table itself, since no loader owns it. Receivers take the owner's id and
// the dispatcher's working list and never look at the id; actions take only the list.
// Everything that needs Qt (signals, timers, the first window) lives in the helper.
class VESK_GUI_PLUGIN_EXPORT VeskGuiPlugin : public VeskPlugin, public VeskPluginRosterHandler
{
public:
    static VeskGuiPlugin *getInstance();
    // Leaves the plug-in table and every bus connection, and resets instance.
    ~VeskGuiPlugin() override;

    QString name() const override;
    QString icon(int size) const override;
    QString author() const override;
    QString description() const override;
    int version() const override;
    QString web() const override;
    QString email() const override;
    VeskPluginRosterHandler *getRosterHandler() const override;

    bool load() override;
    void unload() override;

    VeskPluginAction customBuddyRead() override;
    VeskPluginAction customBuddyActivated() override;
    VeskPluginAction customBuddyRename() override;

    // Links from the command line or a second start.
    void openChat(const QString &link);
    void openSettings(QList<VeskArg> &args);
    void updateRosterFilters();
    void importArchive(QList<VeskArg> &args);
    void changeDefaultFontAction(QList<VeskArg> &args);
    // Tries the rules of one kind with a sample about a buddy the user has.
    void testNotification(const QString &kind);
    void quitApplication(QList<VeskArg> &args);
    void updateTray();
    void associateJve(QList<VeskArg> &args);
    void installExtensionAction(QList<VeskArg> &args);
    void updateAutoHideStatus(bool on);

    // Puts the stored chat rooms and conferences of the loaded profile back into the roster.
    void readCustomItems();

    // Actions.
    void customBuddyReadAction(QList<VeskArg> &args);
    void customBuddyActivatedAction(QList<VeskArg> &args);
    void renameBuddyAction(QList<VeskArg> &args);
    void openChatWindowAction(QList<VeskArg> &args);
    void openArchiveChatWindow(QList<VeskArg> &args);
    void openArchive(QList<VeskArg> &args);
    void sendAlertActionChatWindow(QList<VeskArg> &args);
    void openNewEmail(QList<VeskArg> &args);
    void composeMail(QList<VeskArg> &args);

    // Receivers of core and roster signals.
    void pluginLoaded(const QString &source, QList<VeskArg> &args);
    void pluginUnloaded(const QString &source, QList<VeskArg> &args);
    void showContextMenu(const QString &source, QList<VeskArg> &args);
    void postNotificationModule(const QString &source, QList<VeskArg> &args);
    void updatePluginGui(const QString &source, QList<VeskArg> &args);
    void protocolLoaded(const QString &source, QList<VeskArg> &args);
    void accountEnabled(const QString &source, QList<VeskArg> &args);
    void accountDisabled(const QString &source, QList<VeskArg> &args);
    void protocolUnloaded(const QString &source, QList<VeskArg> &args);
    void messageAboutToSend(const QString &source, QList<VeskArg> &args);
    void conferenceMessageAboutToSend(const QString &source, QList<VeskArg> &args);
    void conferencePrivateMessageAboutToSend(const QString &source, QList<VeskArg> &args);
    void messageRead(const QString &source, QList<VeskArg> &args);
    void registerAccount(const QString &source, QList<VeskArg> &args);
    void buddyAdded(const QString &source, QList<VeskArg> &args);
    void buddyUpdate(const QString &source, QList<VeskArg> &args);
    void buddyRemoved(const QString &source, QList<VeskArg> &args);
    void addBuddyToParent(const QString &source, QList<VeskArg> &args);
    void removeBuddyFromParent(const QString &source, QList<VeskArg> &args);
    void appInitialized(const QString &source, QList<VeskArg> &args);

    // Receivers of every protocol's signals.
    void alertReceived(const QString &source, QList<VeskArg> &args);
    void typingNotifyReceived(const QString &source, QList<VeskArg> &args);
    void messageReceived(const QString &source, QList<VeskArg> &args);
    void messageSent(const QString &source, QList<VeskArg> &args);
    void accPubdirReceived(const QString &source, QList<VeskArg> &args);
    void pubdirSearchResult(const QString &source, QList<VeskArg> &args);
    void lastActivityReceived(const QString &source, QList<VeskArg> &args);
    void accountLoggedIn(const QString &source, QList<VeskArg> &args);
    void accountLoggedOut(const QString &source, QList<VeskArg> &args);
    void accountPresenceChanged(const QString &source, QList<VeskArg> &args);
    void accountAvatarReceived(const QString &source, QList<VeskArg> &args);
    void accountAuthorizationError(const QString &source, QList<VeskArg> &args);
    void newEmail(const QString &source, QList<VeskArg> &args);
    void openEmail(const QString &source, QList<VeskArg> &args);
    void conferenceStarted(const QString &source, QList<VeskArg> &args);
    void conferenceMessageReceived(const QString &source, QList<VeskArg> &args);
    void conferenceTopicChanged(const QString &source, QList<VeskArg> &args);
    void conferenceBuddyJoined(const QString &source, QList<VeskArg> &args);
    void conferenceBuddyLeft(const QString &source, QList<VeskArg> &args);
    void conferenceBuddyChanged(const QString &source, QList<VeskArg> &args);
    void conferencePrivilegesChanged(const QString &source, QList<VeskArg> &args);
    void conferenceReceivedGroups(const QString &source, QList<VeskArg> &args);
    void conferenceReceivedRooms(const QString &source, QList<VeskArg> &args);
    void conferenceReceivedMyRooms(const QString &source, QList<VeskArg> &args);
    void conferenceReceivedNicks(const QString &source, QList<VeskArg> &args);
    void conferenceReceivedUsers(const QString &source, QList<VeskArg> &args);
    void conferenceInvited(const QString &source, QList<VeskArg> &args);
    void advertiseReceived(const QString &source, QList<VeskArg> &args);
    void systemMessageReceived(const QString &source, QList<VeskArg> &args);

    // Receivers of the signals of plug-ins with windows or file transfers.
    void loadPluginGui(const QString &source, QList<VeskArg> &args);
    void closePluginGui(const QString &source, QList<VeskArg> &args);
    void guiPluginSetWidgetValue(const QString &source, QList<VeskArg> &args);
    void guiPluginSetWidgetAttribute(const QString &source, QList<VeskArg> &args);
    void transfersManagerStart(const QString &source, QList<VeskArg> &args);
    void transfersManagerSetTotalSize(const QString &source, QList<VeskArg> &args);
    void transfersManagerSetCurrentSize(const QString &source, QList<VeskArg> &args);
    void transfersManagerSetCurrentFile(const QString &source, QList<VeskArg> &args);
    void transfersManagerSetStatus(const QString &source, QList<VeskArg> &args);

    // Shows the tool-bar entries of loaded plug-ins in a chat window.
    void updateChatWindowMenus(VeskChatWindow *window);

    // Menus and chat-window tool bars.
    // Runs a protocol's service for [Buddy, Service] or [Pointer chat window, Service].
    void startService(QList<VeskArg> &args);
    // The GUI plug-in's own entries of a new chat window, before other plug-ins see it.
    void chatWindowCreated(VeskChatWindow *window);
    void attachWindow(QList<VeskArg> &args);
    void quickFindAction(QList<VeskArg> &args);
    // The entries about one contact; inMeta leaves out "Rename" (the meta has its own).
    void addBuddyMenu(VeskContextMenu *menu, const VeskBuddy &buddy, bool inMeta);

    // Asks for one text and sends it to each selected contact in turn (the roster menu's
    // "Send multi message"); other kinds of entries are left out.
    void sendMultiMessageAction(QList<VeskArg> &args);
    // The action of an ended transfer's notification: selects the transfer [String id] again.
    void selectTransfer(QList<VeskArg> &args);
    // Actions of the buddy, roster and accounts menus.
    void notifyWhenAvailable(QList<VeskArg> &args);
    void addTemporaryContacts(QList<VeskArg> &args);
    void addAccount(QList<VeskArg> &args);
    void editAccount(QList<VeskArg> &args);
    void manageAccounts(QList<VeskArg> &args);

    // The presence menus the main window shows under its status button, its tray icon and
    // its accounts button; the caller owns the result and offers it to the plug-ins.
    // With more than one enabled account, account (when enabled) is offered first.
    VeskContextMenu *generateStatusMenu(const QString &menuId, const QString &description,
                                        VeskAccountConnection *account);
    VeskContextMenu *generateAccountsMenu();
    // The user's own presence and description, from those menus.
    void quickSetPresence(QList<VeskArg> &args);
    void setAccountPresence(QList<VeskArg> &args);
    void setDisabledAccountPresence(QList<VeskArg> &args);
    void removeDescription(QList<VeskArg> &args);
    void setCustomDescription(QList<VeskArg> &args);
    void muteSounds(QList<VeskArg> &args);
    // The main window offers its menus to the plug-ins as this plug-in's
    // "context_menu_requested".
    using VeskPlugin::signalEmit;
    // The main window's own notices (mute) go out as this plug-in's.
    using VeskPlugin::postNotification;

    // Rooms and conferences.
    void startConferenceAction(QList<VeskArg> &args);
    void inviteToConferenceAction(QList<VeskArg> &args);
    void addConferenceToRosterAction(QList<VeskArg> &args);
    void openConferenceChatWindowAction(QList<VeskArg> &args);
    void openChatRoom(QList<VeskArg> &args);
    void removeChatRoom(QList<VeskArg> &args);

    // Actions on roster entries, from the roster menus, the buddy menu and chat windows.
    void editBuddyAction(QList<VeskArg> &args);
    void editBuddyActionChatWindow(QList<VeskArg> &args);
    void addDelBuddyActionChatWindow(QList<VeskArg> &args);
    void removeBuddyAction(QList<VeskArg> &args);
    void upGroupAction(QList<VeskArg> &args);
    void downGroupAction(QList<VeskArg> &args);
    void changeBuddyGroupAction(QList<VeskArg> &args);
    void changeBuddyTagsAction(QList<VeskArg> &args);
    void createMeta(QList<VeskArg> &args);
    void removeMeta(QList<VeskArg> &args);
    void openAvatar(QList<VeskArg> &args);
    void copyDescription(QList<VeskArg> &args);
    void openLink(QList<VeskArg> &args);

    // The public directory.
    void searchInPubdirAction(QList<VeskArg> &args);
    void searchInPubdirActionChatWindow(QList<VeskArg> &args);
    void fillContactsInfoAction(QList<VeskArg> &args);

    VeskGuiPluginHelper *helper;
    // Set while the dialog runs.
    QPointer<VeskAddAccountDialog> addAccountDialog;
    QHash<QString, QTranslator *> translators;
    QHash<QString, QString> serviceMenus;
    QList<VeskBuddyContact> fillQueue;
    bool guiReady = false;
    QString pendingLink;
    bool autoHideStatus = false;

    // One box of server notices per account: later notices join its text, the latest
    // this many of them.
    static constexpr int maxSystemNotices = 20;
    struct SystemNotices
    {
        VeskLifeWatch account;
        QPointer<QWidget> box;
        QStringList texts;
    };
    QHash<VeskAccountConnection *, SystemNotices> systemNotices;
    void showSystemMessage(VeskAccountConnection *account, const QString &text);

    static VeskGuiPlugin *instance;

    // The web address web() answers.
    static const char *const webAddress;

    // The package chosen by installExtensionAction: argument 0 String, its path (empty when
    // the choice was cancelled).
    void chosenExtensionToInstall(QList<VeskArg> &args);

protected:
    VeskGuiPlugin();

private:
    friend class VeskGuiPluginHelper;

    // Menus and chat-window tool bars.
    VeskPluginAction menuAction(void (VeskGuiPlugin::*member)(QList<VeskArg> &));
    // The entries the roster menus of that id always get, after every plug-in's.
    void addStandardEntries(VeskContextMenu *menu);
    void addCustomEntries(VeskContextMenu *menu);
    // The chat-window entry of a service, and the tool bar it goes to.
    VeskAction serviceToAction(const VeskService &service, QString &menuName);
    void addDelBuddyActionUpdate(VeskChatWindow *window, const VeskBuddy &buddy);
    // The description entries of the presence menus, for one account or (null) for all.
    void addDescriptionEntries(VeskContextMenu *menu, VeskAccountConnection *account);

    // Opens the link kept by openChat once start-up is complete.
    void openChatNow();
    void removeTranslator(const QString &pluginId);
    // Whether the buddy's chat messages stay out of the archive.
    bool isArchiveBlocked(const VeskBuddy &buddy) const;

    // A link's "/add_contact" or "/set_status" for the accounts of its scheme, after the user
    // agreed to the change it names.
    void runLinkCommand(const QString &command, const QString &query, const QList<VeskAccountConnection *> &accounts);
    // Roster and account events.
    void contactUpdated(VeskBuddyContact contact, bool presenceChange, const VeskPresence &previous);
    void presenceChanged(const VeskBuddyContact &contact, const VeskPresence &previous);
    void hideFromBuddy(const VeskBuddyContact &contact, bool hide);
    void autoHide(const VeskBuddyContact &contact);
    void saveDescriptionInArchive(const VeskBuddyContact &contact);
    void postLoggedInNotify(VeskAccountConnection *account);
    void updateChatWindowAccounts();
    // Opens the contact's chat: the action of every notification about a contact.
    VeskPluginAction contactAction();
    // False when the roster holds a conference entry of these contacts already; with add
    // set, an entry is made otherwise.
    bool addConferenceToRoster(const QList<VeskArg> &buddies, bool add);
    // Asks the directory for the first contact of the fill queue.
    void requestNextFill();
};
