/*
 * Receives the bus signals of the core, the roster, protocols and other plug-ins, and turns them
 * into windows, notifications, archive entries and roster changes; it also carries out the actions
 * of menus, notifications and links. getInstance builds the single object, enters it into the
 * plug-in manager's table, connects its fixed subscriptions in load and restores its custom roster
 * items, while the protocol and service subscriptions are connected later, as each protocol or
 * plug-in announces itself. Receivers check their argument lists with vesk_argsFit and hand the
 * work to managers, windows or the helper, whose signals reach the main window. Calls that may end
 * the plug-in or an account run through vesk_callOut, and the steps after them are skipped when
 * that object is gone. A link from outside waits in pendingLink until app_initialized, and contact
 * details are filled through fillQueue with one public-directory search at a time.
 */
#include "veskguiplugin.h"

#include "veskaccountconnection.h"
#include "veskaccountmanager.h"
#include "veskaccountstab.h"
#include "veskarchivemanager.h"
#include "veskarchivewindow.h"
#include "veskargfit.h"
#include "veskbuddycustom.h"
#include "veskbuddydialog.h"
#include "veskbuddyfunctions.h"
#include "veskbuddygroup.h"
#include "veskbuddymeta.h"
#include "veskbuddytemporary.h"
#include "veskcallout.h"
#include "veskchangegroupwindow.h"
#include "veskchangetagswindow.h"
#include "veskchatmanager.h"
#include "veskchatmanager_p.h"
#include "veskchats.h"
#include "veskchatwindow.h"
#include "veskchatwindow_p.h"
#include "veskconferencechatmanager.h"
#include "veskconferencechatwindow.h"
#include "veskconferencechatwindow_p.h"
#include "veskconstrange.h"
#include "veskdesktopassociations.h"
#include "veskextensions.h"
#include "veskfield.h"
#include "veskformat.h"
#include "veskguieventsreceiver.h"
#include "veskguipluginhelper.h"
#include "veskguiutils.h"
#include "veskmessagebox.h"
#include "veskmessagestamp.h"
#include "veskmodalrunner.h"
#include "vesknotificationmodule.h"
#include "veskpluginmanager.h"
#include "veskpluginmanager_p.h"
#include "veskpubdiraccountreceivedevent.h"
#include "veskpubdirsearchdialog.h"
#include "veskregistrationwizard.h"
#include "veskroster.h"
#include "veskroster_p.h"
#include "veskrosterview.h"
#include "vesksettingsmanager.h"
#include "vesktransfersmanager.h"
#include "veskuiloader.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDialog>
#include <QFontMetrics>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QMetaObject>
#include <QPointer>
#include <QRegularExpression>
#include <QTextEdit>
#include <QTranslator>
#include <QUrl>

#include <algorithm>

#include <memory>

namespace {

// The bus id this plug-in registers and answers under; the destructor removes the manager's entry
// for it only while that entry is still this object.
const QString guiId = QStringLiteral("__VeskPluginGui");
// The sender id of core signals such as plugin_loaded and app_initialized in the fixed
// subscription table of load().
const QString coreId = QStringLiteral("__VeskPluginCore");
// The sender id of the roster's add, remove, change and child signals, which keep the roster view
// current.
const QString rosterId = QStringLiteral("__VeskPluginRoster");
const QString mainProtocolId = QStringLiteral("VeskNet");
// The plug-in id compared in pluginLoaded: only that plug-in has its quitVesk() signal wired to
// the helper's quit preparation.
const QString updaterId = QStringLiteral("VeskPluginLoader.Updater");

using Slot = VeskPlugin::Slot;

// Casts a VeskGuiPlugin member function to the bus's Slot type, so the subscription tables can
// list plain member pointers.
template<typename Member> Slot slot(Member member)
{
    return static_cast<Slot>(member);
}

// One row of a subscription table: the bus signal's name and the member that receives it, passed
// together to slotConnect.
struct Subscription
{
    const char *signal;
    Slot receiver;
};

// A catalogue whose bytes are its own: the plug-in's library, where the resource lives,
// may be released while the catalogue is still installed.
class OwnedTranslator : public QTranslator
{
public:
    // Reads the whole catalogue into m_data and loads from that buffer; QTranslator::load with raw
    // data does not copy it, so the bytes must outlive the translator. False when the file cannot
    // be opened or the data is not a catalogue.
    bool loadCopy(const QString &path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        m_data = file.readAll();
        return load(reinterpret_cast<const uchar *>(m_data.constData()), m_data.size());
    }

private:
    // The catalogue's bytes, kept for as long as the translator lives, because the loaded
    // translations point into them.
    QByteArray m_data;
};

// The signals connected for every protocol in protocolLoaded; the three public-directory data
// signals share one receiver, which forwards an account's fields to the account editor.
QList<Subscription> protocolSubscriptions()
{
    using P = VeskGuiPlugin;
    return {
        {"alert_received", slot(&P::alertReceived)},
        {"typing_notify", slot(&P::typingNotifyReceived)},
        {"message_received", slot(&P::messageReceived)},
        {"message_sent", slot(&P::messageSent)},
        {"pubdir_account_data_received", slot(&P::accPubdirReceived)},
        {"pubdir_account_data_removed", slot(&P::accPubdirReceived)},
        {"pubdir_account_data_edited", slot(&P::accPubdirReceived)},
        {"pubdir_search_result_received", slot(&P::pubdirSearchResult)},
        {"last_activity_received", slot(&P::lastActivityReceived)},
        {"account_logged_in", slot(&P::accountLoggedIn)},
        {"account_logged_out", slot(&P::accountLoggedOut)},
        {"account_presence_changed", slot(&P::accountPresenceChanged)},
        {"account_avatar_received", slot(&P::accountAvatarReceived)},
        {"account_authorization_error", slot(&P::accountAuthorizationError)},
        {"new_mail_sig", slot(&P::newEmail)},
        {"open_mail_sig", slot(&P::openEmail)},
        {"conference_started", slot(&P::conferenceStarted)},
        {"conference_message_received", slot(&P::conferenceMessageReceived)},
        {"conference_topic_changed", slot(&P::conferenceTopicChanged)},
        {"conference_buddy_joined", slot(&P::conferenceBuddyJoined)},
        {"conference_buddy_left", slot(&P::conferenceBuddyLeft)},
        {"conference_buddy_changed", slot(&P::conferenceBuddyChanged)},
        {"conference_privileges_changed", slot(&P::conferencePrivilegesChanged)},
        {"conference_received_groups", slot(&P::conferenceReceivedGroups)},
        {"conference_received_rooms", slot(&P::conferenceReceivedRooms)},
        {"conference_received_my_rooms", slot(&P::conferenceReceivedMyRooms)},
        {"conference_received_my_nicks", slot(&P::conferenceReceivedNicks)},
        {"conference_received_user_list", slot(&P::conferenceReceivedUsers)},
        {"conference_invited", slot(&P::conferenceInvited)},
    };
}

// Added to protocolSubscriptions only for the protocol whose id equals mainProtocolId.
QList<Subscription> mainProtocolSubscriptions()
{
    using P = VeskGuiPlugin;
    return {
        {"advertise_received", slot(&P::advertiseReceived)},
        {"system_message_received", slot(&P::systemMessageReceived)},
    };
}

// Connected for a plug-in in pluginLoaded when it offers the "gui" service; these calls reach the
// helper's plug-in GUI functions.
QList<Subscription> guiSubscriptions()
{
    using P = VeskGuiPlugin;
    return {
        {"load_plugin_gui", slot(&P::loadPluginGui)},
        {"close_plugin_gui", slot(&P::closePluginGui)},
        {"gui_plugin_set_widget_value", slot(&P::guiPluginSetWidgetValue)},
        {"gui_plugin_set_widget_attribute", slot(&P::guiPluginSetWidgetAttribute)},
    };
}

// Connected for a plug-in offering the "transfers" service; each forwards to VeskTransfersManager
// by transfer id.
QList<Subscription> transfersSubscriptions()
{
    using P = VeskGuiPlugin;
    return {
        {"transfer_manager_start", slot(&P::transfersManagerStart)},
        {"transfer_manager_set_total_size", slot(&P::transfersManagerSetTotalSize)},
        {"transfer_manager_set_current_size", slot(&P::transfersManagerSetCurrentSize)},
        {"transfer_manager_set_current_file", slot(&P::transfersManagerSetCurrentFile)},
        {"transfer_manager_set_status", slot(&P::transfersManagerSetStatus)},
    };
}

// A global check box's state, with byDefault as the value when the setting was never written.
bool readCheck(const QString &key, bool byDefault = false)
{
    return VeskSettingsManager::getInstance()
        ->readGlobalSetting(VeskField::checkBox(QString(), key, byDefault))
        .isChecked();
}

// A global radio button's state; unset reads as false.
bool readRadio(const QString &key)
{
    return VeskSettingsManager::getInstance()
        ->readGlobalSetting(VeskField::radioButton(QString(), key, false))
        .isChecked();
}

// A global line edit's text; an unset value reads as an empty string.
QString readLine(const QString &key)
{
    return VeskSettingsManager::getInstance()
        ->readGlobalSetting(VeskField::lineEdit(QString(), key, QString(), 32767))
        .getText();
}

// True only for a contact whose attribute holds a boolean true; a missing attribute, another type,
// or a non-contact buddy gives false.
bool contactAttrib(const VeskBuddy &buddy, const QString &name)
{
    if (buddy.getType() != VeskBuddy::Contact)
        return false;
    const VeskArg value = VeskBuddyContact(buddy).getAttrib(name);
    return value.getType() == VeskArg::Bool && value.toBool();
}

// Only a window the chat manager still lists is trusted: a tool-bar entry may outlive it.
VeskChatWindow *listedChatWindow(void *pointer)
{
    // The pointer is only compared with the listed windows, never dereferenced before a match, so
    // a stale value simply yields nullptr.
    if (!pointer || !VeskChatManager::instance)
        return nullptr;
    for (VeskChatWindow *window : vesk_constRange(VeskChatManager::instance->getExistingChatWindows())) {
        if (window == pointer)
            return window;
    }
    return nullptr;
}

// A mail sender longer than 20 characters is cut to 27 and marked; a surrogate pair stays whole.
QString shortSender(const QString &sender)
{
    if (sender.size() <= 20)
        return sender;
    // For a 30-character sender, cut is 27 and the result is the first 27 characters plus "...";
    // when character 27 opens a surrogate pair the cut moves to 26.
    int cut = qMin(27, sender.size());
    if (cut < sender.size() && sender.at(cut - 1).isHighSurrogate())
        --cut;
    return sender.left(cut) + QStringLiteral("...");
}

// The notification icon of a buddy: its avatar, the theme's avatar, else its presence's icon.
QString notificationIcon(const VeskBuddy &buddy)
{
    // The theme directory ends in a separator, as the "icons/..." paths are joined to it directly.
    const QString themeDir = VeskSettingsManager::getInstance()->getCurrentThemeDir();
    QString icon = buddyAvatarPath(buddy);
    if (icon.isEmpty())
        icon = themeDir + QStringLiteral("icons/avatar.png");
    // Covers both an avatar path that names a file that is gone and a theme without its avatar
    // picture.
    if (!QFile::exists(icon))
        icon = themeDir + QStringLiteral("icons/") + buddyPresence(buddy).getIcon();
    return icon;
}

// A room member outside the roster: shown through a handle the roster never holds.
class DetachedTemporary : public VeskBuddyTemporary
{
public:
    // Built with an empty group, so the member belongs to no roster group.
    DetachedTemporary(VeskAccountConnection *account, const QString &id, const VeskPresence &presence)
        : VeskBuddyTemporary(account, id, presence, VeskBuddyGroup())
    { }
};

// The member rule of room events: the roster's entry, else a detached temporary contact.
VeskBuddy conferenceMember(VeskAccountConnection *account, const QString &id)
{
    const VeskBuddy known = VeskRoster::getInstance()->getContactById(id, account);
    if (known.isValid())
        return known;
    // Left default-constructed when the account or its protocol is missing, so the member still
    // gets a presence value.
    VeskPresence offline;
    if (account && account->getProtocol())
        offline = account->getProtocol()->createPresenceWithFlag(VeskPresence::Unavailable, QString());
    // Returned as a VeskBuddy copy; a new detached handle is made on every call for an id the
    // roster does not know.
    return DetachedTemporary(account, id, offline);
}

VeskConferenceChatWindow *conferenceWindow(const QString &id)
{
    // Null when no window for that conference id exists; every room receiver below checks it.
    return VeskConferenceChatManager::getInstance()->getConferenceChatWindow(id);
}

QString translated(const char *text, const char *comment)
{
    // Looks the text up in the "translation" context, the context of the other texts of this
    // plug-in.
    return QCoreApplication::translate("translation", text, comment);
}

// A stored "buddies" list: the account id, the protocol name, then the member ids.
QStringList storedConference(const VeskBuddyCustom &entry)
{
    // An attribute of another type than a string list reads as an empty list, which every caller
    // treats as no conference.
    const VeskArg value = entry.getAttrib(QStringLiteral("buddies"));
    return value.getType() == VeskArg::StringList ? value.toStringList() : QStringList();
}

// Two lists name one conference when account and protocol agree and the ids are the same
// set: entries written elsewhere keep the ids in the order the room had them.
bool sameConference(QStringList a, QStringList b)
{
    // Fewer than three items means no member ids at all, so such a list never matches.
    if (a.size() < 3 || b.size() < 3 || a.at(0) != b.at(0) || a.at(1) != b.at(1))
        return false;
    a = a.mid(2);
    b = b.mid(2);
    // Sorting before removeDuplicates brings repeats side by side: {"a","b"} and {"b","a","b"}
    // both become {"a","b"} and match.
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    a.removeDuplicates();
    b.removeDuplicates();
    return a == b;
}

// The links the buddy menu hands to the desktop; the system's own schemes are handled inside.
bool isOpenableLink(const QUrl &url)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("ftp")
        || scheme == QLatin1String("mailto");
}

// A picture the user's own data holds: a regular file inside the data root that reads as an
// image. A server's path, or anything else, is not handed to the desktop.
bool isOwnPicture(const QString &path)
{
    // canonicalFilePath resolves links and "..", and is empty for a path that does not exist,
    // which the checks below reject.
    const QString root = QFileInfo(VeskSettingsManager::getInstance()->getVeskDataDir()).canonicalFilePath();
    const QFileInfo file(QFileInfo(path).canonicalFilePath());
    // The "/" after the root keeps a sibling such as "/home/u/data2" from matching a root of
    // "/home/u/data".
    if (root.isEmpty() || !file.exists() || !file.isFile() || !file.filePath().startsWith(root + QLatin1Char('/')))
        return false;
    QImageReader reader(file.filePath());
    // The format is taken from the bytes, so a file named ".png" that holds something else is
    // refused.
    reader.setDecideFormatFromContent(true);
    return reader.canRead();
}

using T = VeskArg::Type;
// Short names for the argument types used in the vesk_argsFit lists below.
constexpr T Account = VeskArg::Account;
constexpr T Buddy = VeskArg::Buddy;
constexpr T Int = VeskArg::Int;
constexpr T String = VeskArg::String;

} // namespace

// Set by getInstance and cleared in the destructor only when it still points at the object being
// destroyed.
VeskGuiPlugin *VeskGuiPlugin::instance = nullptr;
const char *const VeskGuiPlugin::webAddress = "https://vesk.example.org/team";

// Returns the single plug-in, building it on the first call.
VeskGuiPlugin *VeskGuiPlugin::getInstance()
{
    if (instance)
        return instance;
    auto *plugin = new VeskGuiPlugin;
    // Set before load(), so a getInstance call made during load or readCustomItems returns this
    // object instead of building a second one.
    instance = plugin;
    // Before load(): the manager takes registrations only from plug-ins in its table, and
    // the roster takes custom items only from owners found there.
    VeskPluginManager::getInstance();
    VeskPluginManagerPrivate::instance->pluginsById.insert(plugin->name(), plugin);
    plugin->load();
    // Runs after load(), so the restored roster items are reported to receivers that are already
    // connected.
    plugin->readCustomItems();
    return plugin;
}

VeskGuiPlugin::VeskGuiPlugin()
    : helper(nullptr)
{
    // Service name to menu name: "picsend" and "transfers" go to the "send" menu, "voip" and
    // "video" to the "chat" menu.
    serviceMenus.insert(QStringLiteral("picsend"), QStringLiteral("send"));
    serviceMenus.insert(QStringLiteral("voip"), QStringLiteral("chat"));
    serviceMenus.insert(QStringLiteral("video"), QStringLiteral("chat"));
    serviceMenus.insert(QStringLiteral("transfers"), QStringLiteral("send"));
    // Made last; the destructor deletes it first, before the manager drops this plug-in's
    // receivers.
    helper = new VeskGuiPluginHelper(this);
}

VeskGuiPlugin::~VeskGuiPlugin()
{
    delete helper;
    helper = nullptr;
    // The manager may be gone already at shutdown, so its table is touched only while its instance
    // exists.
    if (VeskPluginManagerPrivate *manager = VeskPluginManagerPrivate::instance) {
        manager->removeSignalReceiver(this);
        // Removes the table entry only when it is this object, leaving an entry that another
        // object took over.
        if (manager->pluginsById.value(guiId) == this)
            manager->pluginsById.remove(guiId);
    }
    if (instance == this)
        instance = nullptr;
}

QString VeskGuiPlugin::name() const
{
    return guiId;
}

QString VeskGuiPlugin::icon(int) const
{
    return QString();
}

QString VeskGuiPlugin::author() const
{
    return QStringLiteral("VeskTeam");
}

QString VeskGuiPlugin::description() const
{
    return QString();
}

int VeskGuiPlugin::version() const
{
    return 1;
}

QString VeskGuiPlugin::web() const
{
    return QLatin1String(webAddress);
}

QString VeskGuiPlugin::email() const
{
    return QString();
}

// The plug-in is its own roster handler; const_cast only drops the const of this accessor.
VeskPluginRosterHandler *VeskGuiPlugin::getRosterHandler() const
{
    return const_cast<VeskGuiPlugin *>(this);
}

// Registers the signals this plug-in sends, then connects the fixed subscriptions; returns false
// when a connection fails.
bool VeskGuiPlugin::load()
{
    // The signal shape a plug-in receives: a pointer and two integers; the payload types are
    // checked by the bus against these lists.
    signalRegister(QStringLiteral("context_menu_requested"), {VeskArg::Pointer, Int, Int});
    signalRegister(QStringLiteral("chat_window_created"), {VeskArg::Pointer});
    signalRegister(QStringLiteral("plugin_gui_changed_widget_value"),
                   {String, String, String, VeskArg::Pointer, VeskArg::Undefined});
    signalRegister(QStringLiteral("transfer_manager_stopped"), {String});

    using P = VeskGuiPlugin;
    // Sender id and subscription pairs, connected in this order; several roster signals share
    // buddyAdded, buddyRemoved or buddyUpdate.
    const QList<QPair<QString, Subscription>> fixed = {
        {coreId, {"plugin_loaded", slot(&P::pluginLoaded)}},
        {coreId, {"plugin_unloaded", slot(&P::pluginUnloaded)}},
        {guiId, {"context_menu_requested", slot(&P::showContextMenu)}},
        {coreId, {"post_notification", slot(&P::postNotificationModule)}},
        {coreId, {"update_plugin_gui", slot(&P::updatePluginGui)}},
        {coreId, {"protocol_loaded", slot(&P::protocolLoaded)}},
        {coreId, {"account_enabled", slot(&P::accountEnabled)}},
        {coreId, {"account_disabled", slot(&P::accountDisabled)}},
        {coreId, {"protocol_unloaded", slot(&P::protocolUnloaded)}},
        {coreId, {"message_about_to_send", slot(&P::messageAboutToSend)}},
        {coreId, {"conference_message_about_to_send", slot(&P::conferenceMessageAboutToSend)}},
        {coreId, {"conference_private_message_about_to_send", slot(&P::conferencePrivateMessageAboutToSend)}},
        {coreId, {"message_read", slot(&P::messageRead)}},
        {coreId, {"register_account", slot(&P::registerAccount)}},
        {rosterId, {"contact_added", slot(&P::buddyAdded)}},
        {rosterId, {"temporary_added", slot(&P::buddyAdded)}},
        {rosterId, {"group_added", slot(&P::buddyAdded)}},
        {rosterId, {"meta_added", slot(&P::buddyAdded)}},
        {rosterId, {"custom_added", slot(&P::buddyAdded)}},
        {rosterId, {"custom_changed", slot(&P::buddyUpdate)}},
        {rosterId, {"contact_removed", slot(&P::buddyRemoved)}},
        {rosterId, {"temporary_removed", slot(&P::buddyRemoved)}},
        {rosterId, {"custom_removed", slot(&P::buddyRemoved)}},
        {rosterId, {"group_removed", slot(&P::buddyRemoved)}},
        {rosterId, {"meta_removed", slot(&P::buddyRemoved)}},
        {rosterId, {"meta_child_added", slot(&P::addBuddyToParent)}},
        {rosterId, {"group_child_added", slot(&P::addBuddyToParent)}},
        {rosterId, {"meta_child_removed", slot(&P::removeBuddyFromParent)}},
        {rosterId, {"group_child_removed", slot(&P::removeBuddyFromParent)}},
        {rosterId, {"contact_changed", slot(&P::buddyUpdate)}},
        {rosterId, {"contact_renamed", slot(&P::buddyUpdate)}},
        {rosterId, {"contact_presence_changed", slot(&P::buddyUpdate)}},
        {rosterId, {"group_renamed", slot(&P::buddyUpdate)}},
        {rosterId, {"meta_renamed", slot(&P::buddyUpdate)}},
        {rosterId, {"contact_sunscription_changed", slot(&P::buddyUpdate)}},
        {rosterId, {"contact_avatar_changed", slot(&P::buddyUpdate)}},
        {rosterId, {"contact_attrib_changed", slot(&P::buddyUpdate)}},
        {coreId, {"app_initialized", slot(&P::appInitialized)}},
    };
    bool connected = true;
    // Stops at the first failed connection, so the rows after it are not attempted and load
    // reports failure.
    for (const auto &entry : fixed) {
        connected = slotConnect(entry.first, QLatin1String(entry.second.signal), entry.second.receiver);
        if (!connected)
            break;
    }
    // Read even when a connection failed, so the field always holds the setting's current value
    // after load.
    autoHideStatus = readCheck(QStringLiteral("auto_hide_status"));
    return connected;
}

void VeskGuiPlugin::unload() { }

// Wraps customBuddyReadAction as an action the roster can run for this plug-in's stored items.
VeskPluginAction VeskGuiPlugin::customBuddyRead()
{
    return VeskPluginAction(this, static_cast<VeskPluginAction::Member>(&VeskGuiPlugin::customBuddyReadAction));
}

VeskPluginAction VeskGuiPlugin::customBuddyActivated()
{
    return VeskPluginAction(this, static_cast<VeskPluginAction::Member>(&VeskGuiPlugin::customBuddyActivatedAction));
}

VeskPluginAction VeskGuiPlugin::customBuddyRename()
{
    return VeskPluginAction(this, static_cast<VeskPluginAction::Member>(&VeskGuiPlugin::renameBuddyAction));
}

// Restores this plug-in's custom roster items by passing each stored item to the read action.
void VeskGuiPlugin::readCustomItems()
{
    // Called for its side effect: it makes sure the roster and its private part exist before the
    // instance is read.
    VeskRoster::getInstance();
    VeskRosterPrivate *roster = VeskRosterPrivate::instance;
    if (!roster)
        return;
    VeskPluginAction read = customBuddyRead();
    // Only items stored under this plug-in's name are read back.
    for (const VeskBuddyCustom &item : vesk_constRange(roster->readCustomBuddyList(name()))) {
        QList<VeskArg> args {VeskArg(VeskBuddy(item))};
        read(args);
    }
}

void VeskGuiPlugin::customBuddyReadAction(QList<VeskArg> &args)
{
    if (!vesk_argsFit("VeskGuiPlugin::customBuddyReadAction", args, {Buddy}))
        return;
    // A stored item of another sub type than a room or a conference is dropped here, never
    // re-added.
    const VeskBuddyCustom item(args.at(0).toBuddy());
    const QString subType = item.getSubType();
    if (subType != QLatin1String("chat_room") && subType != QLatin1String("conference"))
        return;
    QString iconPath = item.getPresenceIconPath();
    // A stored item without an icon gets "chat.png", the icon addConferenceToRoster gives new
    // conferences.
    if (iconPath.isEmpty())
        iconPath = QStringLiteral("chat.png");
    // Re-adds the item under its parent's display name, owned by this plug-in, keeping its
    // attributes and description.
    VeskRoster::getInstance()->addCustom(item.getDisplay(), item.getParent().getDisplay(), subType, name(),
                                         item.getAttribs(), item.getDescription(), iconPath, QString());
}

// Runs when the user activates a custom item: a room is entered, a stored conference started
// again.
void VeskGuiPlugin::customBuddyActivatedAction(QList<VeskArg> &args)
{
    if (!vesk_argsFit("VeskGuiPlugin::customBuddyActivatedAction", args, {Buddy}))
        return;
    const VeskBuddyCustom item(args.at(0).toBuddy());
    const QString subType = item.getSubType();
    if (subType == QLatin1String("chat_room")) {
        const VeskArg room = item.getAttrib(QStringLiteral("room_id"));
        // A room item without a string "room_id" does nothing.
        if (room.getType() == String)
            VeskChats::getInstance()->enterRoom(room.toString());
    } else if (subType == QLatin1String("conference")) {
        // The list holds the account uid, the protocol name and the member ids, as written by
        // addConferenceToRoster.
        const QStringList stored = storedConference(item);
        if (stored.size() < 3)
            return;
        // The account is looked up by uid and protocol, so a removed account leaves the activation
        // without effect.
        VeskAccountConnection *account = VeskAccountManager::getInstance()->getAccount(stored.at(0), stored.at(1));
        if (account && account->getProtocol())
            account->getProtocol()->startConference(account, stored.mid(2));
    }
}

// Starts renaming in the roster view; the view decides which entry, so the arguments are unused.
void VeskGuiPlugin::renameBuddyAction(QList<VeskArg> &)
{
    if (helper->rosterView)
        helper->rosterView->rename();
}

void VeskGuiPlugin::openChatWindowAction(QList<VeskArg> &args)
{
    // An alert's notification carries the alert text after the buddy.
    if (args.size() == 2 && args.at(1).getType() != VeskArg::String)
        return;
    // Together with the check above, accepts one buddy, or a buddy followed by a string; an empty
    // list, more items or another first type do nothing.
    if (args.isEmpty() || args.size() > 2 || args.at(0).getType() != VeskArg::Buddy)
        return;
    const VeskBuddy buddy = args.at(0).toBuddy();
    if (!buddy.isValid() || !VeskChatManager::instance)
        return;
    // bringToFrontWithTab also selects the chat's tab when windows are tabbed.
    if (VeskChatWindow *window = VeskChatManager::instance->createChatWindow(buddy))
        VeskChatWindow::bringToFrontWithTab(window);
}

void VeskGuiPlugin::openArchiveChatWindow(QList<VeskArg> &args)
{
    if (!vesk_argsFit("VeskGuiPlugin::openArchiveChatWindow", args, {VeskArg::Pointer}))
        return;
    // The pointer comes from a tool-bar entry, so it is matched against the listed windows before
    // use.
    if (VeskChatWindow *window = listedChatWindow(args.at(0).toPointer()))
        VeskArchiveWindow::getInstance()->openBuddyArchive(window->getBuddy());
}

void VeskGuiPlugin::openArchive(QList<VeskArg> &args)
{
    if (!vesk_argsFit("VeskGuiPlugin::openArchive", args, {Buddy}))
        return;
    VeskArchiveWindow::getInstance()->openBuddyArchive(args.at(0).toBuddy());
}

void VeskGuiPlugin::sendAlertActionChatWindow(QList<VeskArg> &args)
{
    if (!vesk_argsFit("VeskGuiPlugin::sendAlertActionChatWindow", args, {VeskArg::Pointer}))
        return;
    // A window already closed yields null and the alert is not sent.
    VeskChatWindow *window = listedChatWindow(args.at(0).toPointer());
    if (!window)
        return;
    // A non-contact buddy gives an invalid contact, which the check below rejects.
    const VeskBuddyContact contact(window->getBuddy());
    VeskAccountConnection *account = buddyAccount(contact);
    if (!contact.isValid() || !account || !account->getProtocol())
        return;
    // Sent to the contact's active resource by name.
    account->getProtocol()->sendAlert(account, contact.getId(), contact.getActiveResource().getName());
}

void VeskGuiPlugin::openNewEmail(QList<VeskArg> &args)
{
    // Bound by newEmail as account and mail address; any other shape does nothing.
    if (args.size() != 2 || args.at(0).getType() != Account || args.at(1).getType() != String)
        return;
    // The notification may outlive its account, or the account be switched off meanwhile.
    VeskAccountConnection *account = args.at(0).toAccount();
    // The account must still be listed by the manager before it is dereferenced for its state and
    // protocol.
    if (!account || !VeskAccountManager::getInstance()->getAccounts().contains(account) || !account->isEnabled()
        || !account->getProtocol())
        return;
    account->getProtocol()->launchMail(account, args.at(1).toString());
}

void VeskGuiPlugin::composeMail(QList<VeskArg> &args)
{
    if (!vesk_argsFit("VeskGuiPlugin::composeMail", args, {String}))
        return;
    // The address is the path: a "?" or "&" in it adds no header.
    QUrl url;
    // With DecodedMode the text is taken literally: "a?subject=x" becomes the path, not a query.
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(args.at(0).toString(), QUrl::DecodedMode);
    emit helper->composeMail(url);
}

// True when archiving chats is off globally (default on), or when the contact carries a true
// "archive_blocked" attribute.
bool VeskGuiPlugin::isArchiveBlocked(const VeskBuddy &buddy) const
{
    if (!readCheck(QStringLiteral("add_to_archive_chats"), true))
        return true;
    return contactAttrib(buddy, QStringLiteral("archive_blocked"));
}

void VeskGuiPlugin::openSettings(QList<VeskArg> &)
{
    // An empty page name opens the settings window without choosing a page.
    emit helper->openSettingsWindowSig(QString());
}

void VeskGuiPlugin::updateRosterFilters()
{
    emit helper->updateFilters();
}

void VeskGuiPlugin::importArchive(QList<VeskArg> &)
{
    (new VeskRegistrationWizard(VeskRegistrationWizard::Import))->show();
}

void VeskGuiPlugin::changeDefaultFontAction(QList<VeskArg> &)
{
    // The dialog starts at the application font, so cancelling leaves everything unchanged.
    QFontDialog dialog(QApplication::font());
    if (VeskModalRunner::run(&dialog) != QDialog::Accepted)
        return;
    const QFont font = dialog.currentFont();
    QApplication::setFont(font);
    // Stored as QFont::toString text under "font", written only after the dialog was accepted.
    VeskSettingsManager::getInstance()->writeGlobalSetting(
        VeskField::lineEdit(QString(), QStringLiteral("font"), font.toString(), 32767, QString()));
}

// Posts a notification of the given kind with a real buddy, so activating it opens a chat like a
// real one.
void VeskGuiPlugin::testNotification(const QString &kind)
{
    VeskBuddy buddy;
    if (VeskChatManager::instance) {
        // The loop keeps the buddy of the last listed chat window.
        for (VeskChatWindow *window : vesk_constRange(VeskChatManager::instance->getExistingChatWindows()))
            buddy = window->getBuddy();
    }
    if (!buddy.isValid()) {
        // Without an open chat, the first buddy of the last account that has any buddies is used.
        for (VeskAccountConnection *account : vesk_constRange(VeskAccountManager::getInstance()->getAccounts())) {
            const QList<VeskBuddy> buddies = VeskRoster::getInstance()->getBuddiesForAccount(account);
            if (!buddies.isEmpty())
                buddy = buddies.first();
        }
    }
    // With no buddy anywhere no test is shown.
    if (!buddy.isValid())
        return;
    // The time in the user's language, as the rest of the title.
    const QString title = QCoreApplication::translate("translation", "test %1", "test")
                              .arg(QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat));
    postNotification(
        kind, title, QCoreApplication::translate("translation", "test notification message", "test"),
        VeskSettingsManager::getInstance()->getCurrentThemeDir() + QStringLiteral("icons/avatar.png"), QString(),
        VeskPluginAction(this, static_cast<VeskPluginAction::Member>(&VeskGuiPlugin::openChatWindowAction)),
        {VeskArg(buddy)});
}

void VeskGuiPlugin::updateTray()
{
    helper->updateTray();
}

void VeskGuiPlugin::removeTranslator(const QString &pluginId)
{
    // take() removes the entry from the map, so a second call for the same id finds nothing.
    if (QTranslator *translator = translators.take(pluginId)) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
}

// Called when a plug-in loads: wires the updater's quit, installs the plug-in's catalogue and
// connects receivers for its services.
void VeskGuiPlugin::pluginLoaded(const QString &, QList<VeskArg> &args)
{
    if (!vesk_argsFit("VeskGuiPlugin::pluginLoaded", args, {String, VeskArg::ServiceList, VeskArg::StringList}))
        return;
    const QString id = args.at(0).toString();
    VeskPlugin *plugin = VeskPluginManager::getInstance()->getPluginByName(id);
    if (plugin && id == updaterId) {
        auto *notifier = dynamic_cast<QObject *>(plugin);
        // Checked first because the old-style connect with a missing signal only fails with a
        // warning at run time.
        if (notifier && notifier->metaObject()->indexOfSignal("quitVesk()") >= 0)
            QObject::connect(notifier, SIGNAL(quitVesk()), helper, SLOT(prepareApplicationQuit()));
    }
    // Drops a catalogue from an earlier load of the same id, so a reload does not leave two
    // installed.
    removeTranslator(id);
    if (plugin) {
        // The catalogue is a resource named after the plug-in, for example ":/Name_pl_PL.qm" for a
        // plug-in called "Name".
        const QString catalogue = QStringLiteral(":/") + plugin->name() + QStringLiteral("_pl_PL.qm");
        if (QFile::exists(catalogue)) {
            auto *translator = new OwnedTranslator;
            if (translator->loadCopy(catalogue)) {
                QCoreApplication::installTranslator(translator);
                translators.insert(id, translator);
            } else {
                // A file that is not a catalogue leaves no translator behind.
                delete translator;
            }
        }
    }
    for (const VeskService &service : vesk_constRange(args.at(1).toServiceList())) {
        QList<Subscription> subscriptions;
        // Only the "gui" and "transfers" services bring receivers; any other service leaves the
        // list empty.
        if (service.getService() == QLatin1String("gui"))
            subscriptions = guiSubscriptions();
        else if (service.getService() == QLatin1String("transfers"))
            subscriptions = transfersSubscriptions();
        for (const Subscription &subscription : qAsConst(subscriptions))
            slotConnect(id, QLatin1String(subscription.signal), subscription.receiver);
    }
    if (VeskChatManager::instance) {
        // Open chat windows rebuild their menus, so the new plug-in's entries appear in them.
        for (VeskChatWindow *window : vesk_constRange(VeskChatManager::instance->getExistingChatWindows()))
            updateChatWindowMenus(window);
    }
}

// Undoes pluginLoaded for the plug-in: its catalogue, its tool-bar entries and actions in chat
// windows, then tells the helper.
void VeskGuiPlugin::pluginUnloaded(const QString &, QList<VeskArg> &args)
{
    if (!vesk_argsFit("VeskGuiPlugin::pluginUnloaded", args, {String, VeskArg::ServiceList}))
        return;
    const QString id = args.at(0).toString();
    removeTranslator(id);
    if (VeskChatManager::instance) {
        const QList<VeskService> services = args.at(1).toServiceList();
        for (VeskChatWindow *window : vesk_constRange(VeskChatManager::instance->getExistingChatWindows())) {
            // Tool-bar entries are keyed by service name, so each service the plug-in offered is
            // removed from every window.
            for (const VeskService &service : services)
                window->removeToolbarAction(service.getService());
            window->d->removePluginActions(id);
        }
    }
    // Emitted last, after the windows no longer refer to the plug-in's actions.
    emit helper->pluginUnloaded(id);
}

void VeskGuiPlugin::protocolLoaded(const QString &, QList<VeskArg> &args)
{
    if (!vesk_argsFit("VeskGuiPlugin::protocolLoaded", args, {String, VeskArg::Plugin}))
        return;
    VeskPlugin *protocol = args.at(1).toPlugin();
    if (!protocol)
        return;
    const QString id = protocol->getPluginId();
    // The windows that hear of it may end the plug-in (and its helper with it).
    if (!vesk_callOut(helper, [&] { emit helper->protocolLoaded(args.at(0).toString()); }))
        return;
    // Every protocol gets the common list; the main protocol also gets the advertise and system
    // message receivers.
    QList<Subscription> subscriptions = protocolSubscriptions();
    if (id == mainProtocolId)
        subscriptions += mainProtocolSubscriptions();
    for (const Subscription &subscription : qAsConst(subscriptions))
        slotConnect(id, QLatin1String(subscription.signal), subscription.receiver);
}

void VeskGuiPlugin::protocolUnloaded(const QString &, QList<VeskArg> &args)
{
    if (!vesk_argsFit("VeskGuiPlugin::protocolUnloaded", args, {String, String}))
        return;
    // The second argument, not the first, is the one passed to the helper.
    emit helper->protocolUnloaded(args.at(1).toString());
}

// Marks the GUI ready and runs a link that came in before it was.
void VeskGuiPlugin::appInitialized(const QString &, QList<VeskArg> &)
{
    // Set first, so a link that arrives from now on is opened at once by openChat.
    guiReady = true;
    // The pending link is opened only if the helper outlived allPluginsLoaded.
    if (vesk_callOut(helper, [this] { helper->allPluginsLoaded(); }))
        openChatNow();
}

void VeskGuiPlugin::registerAccount(const QString &, QList<VeskArg> &)
{
    (new VeskRegistrationWizard(VeskRegistrationWizard::Registration))->show();
}

void VeskGuiPlugin::postNotificationModule(const QString &, QList<VeskArg> &args)
{
    if (!vesk_argsFit("VeskGuiPlugin::postNotificationModule", args,
                      {String, String, String, String, String, VeskArg::PluginAction, VeskArg::ArgList}))
        return;
    // The seven arguments are passed in order: kind, title, text, two icons, the action and its
    // arguments.
    VeskNotificationModule::getInstance()->postNotification(
        args.at(0).toString(), args.at(1).toString(), args.at(2).toString(), args.at(3).toString(),
        args.at(4).toString(), args.at(5).toPluginAction(), args.at(6).toArgList());
}

// The receivers below check their lists; what they do is added with the features they serve.

void VeskGuiPlugin::updatePluginGui(const QString &, QList<VeskArg> &args)
{
    if (!vesk_argsFit("VeskGuiPlugin::updatePluginGui", args, {VeskArg::Plugin}))
        return;
    emit helper->updatePluginSettingsUiSig(args.at(0).toPlugin());
}

// Sends the message for the core, then gives an unknown recipient a temporary roster entry.
void VeskGuiPlugin::messageAboutToSend(const QString &, QList<VeskArg> &args)
{
    if (!vesk_argsFit("VeskGuiPlugin::messageAboutToSend", args, {Account, String, String, String}))
        return;
    VeskAccountConnection *account = args.at(0).toAccount();
    if (!account)
        return;
    const QString to = args.at(1).toString();
    // The protocol may take the account away while it writes.
    if (!vesk_callOut(account,
                      [&] { account->sendMessage(to, args.at(2).toString(), args.at(3).toString(), QString()); }))
        return;
    VeskRoster *roster = VeskRoster::getInstance();
    // An empty recipient, one already in the roster, or an account without protocol adds nothing.
    if (to.isEmpty() || roster->getContactById(to, account).isValid() || !account->getProtocol())
        return;
    // The temporary contact starts as unavailable until the protocol reports otherwise.
    roster->addTemporaryContact(account, to,
                                account->getProtocol()->createPresenceWithFlag(VeskPresence::Unavailable, QString()));
}

void VeskGuiPlugin::conferenceMessageAboutToSend(const QString &, QList<VeskArg> &args)
{
    if (!vesk_argsFit("VeskGuiPlugin::conferenceMessageAboutToSend", args,
                      {Account, String, String, VeskArg::TextFormatList}))
        return;
    VeskAccountConnection *account = args.at(0).toAccount();
    if (!account)
        return;
    const QString id = args.at(1).toString();
    const QString text = args.at(2).toString();
    // After the call out the account may be gone, so the steps below run only when it survived.
    if (!vesk_callOut(account, [&] { account->sendConferenceMessage(id, text, args.at(3).toTextFormatList()); }))
        return;
    // A protocol with feature 0x02 shows the line itself, when the room echoes it.
    VeskProtocol *protocol = account->getProtocol();
    if (protocol && (protocol->protocolFeatures() & 0x02))
        return;
    // Shown in the room's window only when the protocol does not echo it; without an open window
    // the line is not shown.
    if (VeskConferenceChatWindow *window = conferenceWindow(id))
        window->sentMessage(text);
}

// Sends a private message inside a room and shows it in a one-to-one chat with the recipient.
void VeskGuiPlugin::conferencePrivateMessageAboutToSend(const QString &, QList<VeskArg> &args)
{
    if (!vesk_argsFit("VeskGuiPlugin::conferencePrivateMessageAboutToSend", args,
                      {Account, String, String, String, VeskArg::TextFormatList}))
        return;
    VeskAccountConnection *account = args.at(0).toAccount();
    if (!account)
        return;
    const QString recipient = args.at(2).toString();
    const QString text = args.at(3).toString();
    if (!vesk_callOut(account, [&] {
            account->sendPrivateConferenceMessage(args.at(1).toString(), recipient, text,
                                                  args.at(4).toTextFormatList());
        }))
        return;
    VeskRoster *roster = VeskRoster::getInstance();
    // An unknown recipient becomes a temporary contact, so the private chat has a buddy to open.
    VeskBuddy buddy = roster->getContactById(recipient, account);
    if (!buddy.isValid() && account->getProtocol())
        buddy = roster->addTemporaryContact(
            account, recipient, account->getProtocol()->createPresenceWithFlag(VeskPresence::Unavailable, QString()));
    if (!buddy.isValid() || !VeskChatManager::instance)
        return;
    // An open chat is reused; otherwise one is created for the recipient.
    VeskChatWindow *window = VeskChatManager::instance->getChatWindow(buddy);
    if (!window)
        window = VeskChatManager::instance->createChatWindow(buddy);
    if (window)
        window->appendText(text, VeskChatWindow::MyMessage, QString(), true);
}

void VeskGuiPlugin::messageRead(const QString &, QList<VeskArg> &args)
{
    if (!vesk_argsFit("VeskGuiPlugin::messageRead", args, {Buddy}))
        return;
    // The tray hears of the read message only when it counts unread messages, a setting that
    // defaults to on.
    if (readCheck(QStringLiteral("notify_about_new_messages_in_tray"), true))
        emit helper->readMessage(args.at(0).toBuddy());
}

// Notifies an alert from a roster contact, unless the contact turned notifications off.
void VeskGuiPlugin::alertReceived(const QString &, QList<VeskArg> &args)
{
    if (!vesk_argsFit("VeskGuiPlugin::alertReceived", args, {Account, String, String}))
        return;
    VeskAccountConnection *account = args.at(0).toAccount();
    const QString id = args.at(1).toString();
    if (!account || id.isEmpty())
        return;
    // Alerts from outside the roster are not shown.
    const VeskBuddy buddy = VeskRoster::getInstance()->getContactById(id, account);
    if (buddy.getType() != VeskBuddy::Contact || contactAttrib(buddy, QStringLiteral("disable_notifications")))
        return;
    // The second action argument is the alert text, which openChatWindowAction accepts after the
    // buddy.
    postNotification(
        QStringLiteral("alert_received_notify"), buddy.getDisplay(),
        QCoreApplication::translate("translation", "alert received", "nc"), buddyAvatarPath(buddy), QString(),
        VeskPluginAction(this, static_cast<VeskPluginAction::Member>(&VeskGuiPlugin::openChatWindowAction)),
        {VeskArg(buddy),
         VeskArg(QCoreApplication::translate("translation", "alert received", "alert received from contact"))});
}

// Passes a typing state to the helper and the open chat, and posts a typing notification.
void VeskGuiPlugin::typingNotifyReceived(const QString &, QList<VeskArg> &args)
{
    if (!vesk_argsFit("VeskGuiPlugin::typingNotifyReceived", args, {Account, String, Int, String}))
        return;
    VeskAccountConnection *account = args.at(0).toAccount();
    const QString id = args.at(1).toString();
    // State 0 means typing started; any other value is shown as typing stopped.
    const int state = args.at(2).toInt();
    if (!account || id.isEmpty())
        return;
    const VeskBuddy buddy = VeskRoster::getInstance()->getContactById(id, account);
    // Emitted even for a sender outside the roster; the chat window part below needs a valid
    // buddy.
    emit helper->typingNotify(account, state);
    // The main window may have closed the chat meanwhile: look it up after the call out.
    if (buddy.isValid() && VeskChatManager::instance) {
        if (VeskChatWindow *window = VeskChatManager::instance->getChatWindow(buddy))
            window->typingNotify(static_cast<VeskProtocol::TypingNotify>(state));
    }
    // Posted for an unknown sender too, with an empty title.
    postNotification(
        state == 0 ? QStringLiteral("typing_started_notify") : QStringLiteral("typing_stoped_notify"),
        buddy.isValid() ? buddy.getDisplay() : QString(),
        state == 0 ? QCoreApplication::translate("translation", "is typing...", "notification")
                   : QCoreApplication::translate("translation", "stopped typing", "notification"),
        QString(), QString(),
        VeskPluginAction(this, static_cast<VeskPluginAction::Member>(&VeskGuiPlugin::openChatWindowAction)),
        {VeskArg(buddy)});
}

// Handles an incoming message: finds or creates the buddy, counts it unread, shows its chat, hands
// it to the chat manager, archives it and notifies.
void VeskGuiPlugin::messageReceived(const QString &, QList<VeskArg> &args)
{
    if (!vesk_argsFit("VeskGuiPlugin::messageReceived", args, {Account, String, String, String, String, String}))
        return;
    VeskAccountConnection *account = args.at(0).toAccount();
    QString sender = args.at(1).toString();
    const QString text = args.at(2).toString();
    const QString stamp = args.at(3).toString();
    // An empty text or sender is dropped before any setting is read.
    if (!account || text.isEmpty() || sender.isEmpty())
        return;
    // A participant of a chat room writes as "room/nick".
    QString privateChatId;
    if (sender.contains(QLatin1Char('/'))) {
        // For "room@host/anna" the private chat id becomes "room@host" and the sender "anna"; text
        // after a second "/" is not kept.
        const QStringList parts = sender.split(QLatin1Char('/'));
        privateChatId = parts.at(0);
        sender = parts.at(1);
    }
    VeskRoster *roster = VeskRoster::getInstance();
    VeskBuddy buddy = roster->getContactById(sender, account);
    // Settings are read once here, before the window and archive steps use them.
    const bool unifiedMeta = readCheck(QStringLiteral("unified_meta_history"));
    const bool showText = readCheck(QStringLiteral("notify_show_message"), true);
    const bool bringToFront = readRadio(QStringLiteral("chat_bring_to_front"));
    const bool countUnread = readCheck(QStringLiteral("notify_about_new_messages_in_tray"), true);
    const bool showChat = readCheck(QStringLiteral("chat_show"), true);
    const bool showMinimised = readRadio(QStringLiteral("show_minimalized_chat_window"));
    const bool denyChats = readCheck(QStringLiteral("chats_deny"));
    // A sender the roster does not know is added as an unavailable temporary contact.
    if (!buddy.isValid()) {
        VeskProtocol *protocol = account->getProtocol();
        if (!protocol)
            return;
        buddy = roster->addTemporaryContact(account, sender,
                                            protocol->createPresenceWithFlag(VeskPresence::Unavailable, QString()));
        if (!buddy.isValid())
            return;
    }
    // With "chats_deny" on, a message from a temporary contact stops here, after that contact was
    // added, and before it is counted, shown or archived.
    if (buddy.getType() == VeskBuddy::Temporary && denyChats)
        return;
    if (countUnread) {
        // Counted before the chat is shown, so the tray sees the new count with the unread signal.
        buddy.setUnreadMessages(buddy.unreadMessages() + 1);
        emit helper->unreadMessage(buddy);
    }
    const QString ownName = readLine(QStringLiteral("chat_nick"));
    const QString icon = notificationIcon(buddy);

    QString kind;
    // The notification kind depends on the chat: focused gives "message_received", open but
    // unfocused gives "message_received_background", none gives "message_received_initial" and a
    // window is created.
    VeskChatWindow *window = VeskChatManager::instance ? VeskChatManager::instance->getChatWindow(buddy) : nullptr;
    if (window) {
        kind = window->hasFocus() ? QStringLiteral("message_received") : QStringLiteral("message_received_background");
    } else {
        kind = QStringLiteral("message_received_initial");
        if (VeskChatManager::instance)
            window = VeskChatManager::instance->createChatWindow(buddy);
    }
    if (window) {
        // Set on every message that came as "room/nick", so the chat knows the room to answer
        // through.
        if (!privateChatId.isEmpty())
            window->d->setPrivateChatId(privateChatId);
        if (showChat) {
            // A window already visible is only shown, never minimised again.
            if (showMinimised && !window->isVisible())
                window->showMinimized();
            else
                window->show();
            if (bringToFront)
                window->bringToFront();
        }
    }
    // The chat manager gets the text, stamp and the two remaining arguments even when no window
    // could be made.
    if (VeskChatManagerPrivate::instance)
        VeskChatManagerPrivate::instance->messageReceived(buddy, text, stamp, args.at(4).toString(),
                                                          args.at(5).toString());

    VeskArchiveManager *archive = VeskArchiveManager::getInstance();
    if (archive && !isArchiveBlocked(buddy)) {
        // The time comes from the message's stamp, not from the local clock.
        const QDateTime time = messageStampTime(stamp);
        const VeskBuddy parent = buddyParent(buddy);
        // With unified meta history, every member's messages go to one archive under the meta
        // contact's name and "META", written with the user's nick or a translated "me".
        if (parent.getType() == VeskBuddy::Meta && unifiedMeta) {
            archive->addMessage(parent.getDisplay(),
                                ownName.isEmpty() ? QCoreApplication::translate("translation", "me", "nc") : ownName,
                                QStringLiteral("META"), text, VeskArchiveBackendConversationEntry::Received, time,
                                QString());
        } else {
            archive->addMessage(sender, account->getUid(), account->getProtocolName(), text,
                                VeskArchiveBackendConversationEntry::Received, time, QString());
        }
    }

    // Matches text that holds an "image>...<image" part; such a message is announced as a new
    // image when message text is shown.
    static const QRegularExpression picture(QStringLiteral("image>([^>]*)<image"));
    QString notice;
    if (!showText)
        notice = QCoreApplication::translate("translation", "New message", "new message received from contact");
    else if (picture.match(text).hasMatch())
        notice = QCoreApplication::translate("translation", "New image", "new image received from contact");
    else
        notice = text;
    // Checked last, so a muted contact still gets its chat, count and archive entry.
    if (contactAttrib(buddy, QStringLiteral("disable_notifications")))
        return;
    postNotification(
        kind, buddy.getDisplay(), notice, icon, QString(),
        VeskPluginAction(this, static_cast<VeskPluginAction::Member>(&VeskGuiPlugin::openChatWindowAction)),
        {VeskArg(buddy)});
}

// Archives a sent message, shows it in the recipient's chat and posts a "message sent"
// notification.
void VeskGuiPlugin::messageSent(const QString &, QList<VeskArg> &args)
{
    if (!vesk_argsFit("VeskGuiPlugin::messageSent", args, {Account, String, String, String}))
        return;
    VeskAccountConnection *account = args.at(0).toAccount();
    const QString to = args.at(1).toString();
    const QString text = args.at(2).toString();
    if (!account || to.isEmpty())
        return;
    const VeskBuddy buddy = VeskRoster::getInstance()->getContactById(to, account);
    // Only recipients in the roster are handled; an unknown id does nothing.
    if (!buddy.isValid())
        return;
    VeskAccountConnection *owner = buddyAccount(buddy);
    // The icon is the user's own avatar from the buddy's account, with the theme's avatar as a
    // fallback below.
    QString icon = owner ? owner->getCurrentAvatarPath() : QString();

    // Archived first, so the line shown stands for a message that is kept.
    VeskArchiveManager *archive = VeskArchiveManager::getInstance();
    if (archive && !isArchiveBlocked(buddy)) {
        const VeskBuddy parent = buddyParent(buddy);
        if (parent.getType() == VeskBuddy::Meta && readCheck(QStringLiteral("unified_meta_history"))) {
            const QString ownName = readLine(QStringLiteral("chat_nick"));
            // The meta form mirrors messageReceived, so both directions land in the same archive
            // conversation.
            archive->addMessage(parent.getDisplay(),
                                ownName.isEmpty() ? QCoreApplication::translate("translation", "me", "nc") : ownName,
                                QStringLiteral("META"), text, VeskArchiveBackendConversationEntry::Sent, QDateTime(),
                                QString());
        } else {
            // A null QDateTime is passed as the time of a sent message.
            archive->addMessage(to, account->getUid(), account->getProtocolName(), text,
                                VeskArchiveBackendConversationEntry::Sent, QDateTime(), QString());
        }
    }
    if (VeskChatManager::instance) {
        VeskChatWindow *window = VeskChatManager::instance->getChatWindow(buddy);
        if (!window)
            window = VeskChatManager::instance->createChatWindow(buddy);
        if (window)
            window->appendText(text, VeskChatWindow::MyMessage, QString(), true);
    }
    if (icon.isEmpty())
        icon = VeskSettingsManager::getInstance()->getCurrentThemeDir() + QStringLiteral("icons/avatar.png");
    // Posted with an empty action and no arguments, so activating it does nothing.
    postNotification(QStringLiteral("message_sent"), buddy.getDisplay(),
                     QCoreApplication::translate("translation", "message sent", "nc"), icon, QString(),
                     VeskPluginAction(), {});
}

// Forwards an account's public-directory data to the open account editor; with no editor open the
// data is dropped.
void VeskGuiPlugin::accPubdirReceived(const QString &, QList<VeskArg> &args)
{
    if (!vesk_argsFit("VeskGuiPlugin::accPubdirReceived", args, {Account}))
        return;
    QObject *editor = VeskAccountsTab::getInstance()->getAccEdit();
    if (!editor)
        return;
    QList<VeskField> fields;
    // The field list is optional; with one argument the editor gets an empty list.
    if (args.size() == 2 && args.at(1).getType() == VeskArg::FieldList)
        fields = args.at(1).toFieldList();
    VeskPubdirAccountReceivedEvent event(args.at(0).toAccount(), fields);
    // sendEvent delivers synchronously, so the event on the stack lives long enough.
    QCoreApplication::sendEvent(editor, &event);
}

// Uses a result for the head of fillQueue when it answers that contact, then forwards every result
// to the helper.
void VeskGuiPlugin::pubdirSearchResult(const QString &, QList<VeskArg> &args)
{
    if (!vesk_argsFit("VeskGuiPlugin::pubdirSearchResult", args, {Account, Int, VeskArg::FieldList, VeskArg::Bool}))
        return;
    const QList<VeskField> result = args.at(2).toFieldList();
    if (!fillQueue.isEmpty() && !result.isEmpty()) {
        // Only the head of the queue is ever awaited; requestNextFill searches one contact at a
        // time.
        const VeskBuddyContact contact = fillQueue.first();
        const QString text = result.first().getText();
        VeskAccountConnection *account = contact.getAccount();
        VeskProtocol *protocol = account ? account->getProtocol() : nullptr;
        const QString id = contact.getId();
        // The whole id, not a part of it: a search for "1" must not fill "123".
        const auto same = [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; };
        // Ids are compared whole and without case, directly and through the protocol's full-id
        // form in both directions.
        const bool awaited = !text.isEmpty()
            && (same(text, id)
                || (protocol && (same(protocol->toFullId(text), id) || same(text, protocol->toFullId(id)))));
        if (awaited) {
            // Directory field ids mapped to the stored field names: "first" and "GIVEN" both fill
            // "first", "last" and "FAMILY" fill "surname", "c" fills "city"; any other field is
            // ignored.
            static const QHash<QString, QString> stored = {{QStringLiteral("first"), QStringLiteral("first")},
                                                           {QStringLiteral("GIVEN"), QStringLiteral("first")},
                                                           {QStringLiteral("last"), QStringLiteral("surname")},
                                                           {QStringLiteral("FAMILY"), QStringLiteral("surname")},
                                                           {QStringLiteral("c"), QStringLiteral("city")}};
            QList<VeskField> fields = contact.getExtraInfo();
            for (const VeskField &field : result) {
                const QString key = stored.value(field.getId());
                if (key.isEmpty())
                    continue;
                const VeskField value = VeskField::lineEdit(QString(), key, field.getText(), 32767, QString());
                // An existing field of the same name is replaced, so a second fill does not add a
                // duplicate.
                const auto at = std::find_if(fields.begin(), fields.end(),
                                             [&key](const VeskField &known) { return known.getId() == key; });
                if (at == fields.end())
                    fields << value;
                else
                    *at = value;
            }
            // Out of the queue first: the roster's announcement may bring the next result.
            fillQueue.removeFirst();
            // When the update ends the plug-in, neither the next search nor the helper's signal
            // may run.
            if (!vesk_callOut(helper, [&] { VeskRoster::getInstance()->updateContact(contact, fields); }))
                return;
            // The next contact is searched only after a matching result; an unrelated result
            // leaves the queue waiting.
            requestNextFill();
        }
    }
    emit helper->pubdirSearchResultReceived(args);
}

// Posts a mail notification whose action opens the mail at the given address, and tells the
// helper.
void VeskGuiPlugin::newEmail(const QString &, QList<VeskArg> &args)
{
    if (!vesk_argsFit("VeskGuiPlugin::newEmail", args, {Account, String, String, String, String}))
        return;
    VeskAccountConnection *account = args.at(0).toAccount();
    const QString address = args.at(4).toString();
    const QString iconDir = QStringLiteral(":/windows/");
    // The title is the shortened sender; the body joins the second and third arguments with a line
    // break.
    postNotification(QStringLiteral("email_notify"), shortSender(args.at(1).toString()),
                     args.at(2).toString() + QLatin1Char('\n') + args.at(3).toString(),
                     iconDir + QStringLiteral("notify/mail_ico.png"), iconDir + QStringLiteral("notify/mail_ico2.png"),
                     VeskPluginAction(this, static_cast<VeskPluginAction::Member>(&VeskGuiPlugin::openNewEmail),
                                      {VeskArg(account), VeskArg(address)}),
                     {});
    emit helper->newMail(account, address);
}

void VeskGuiPlugin::openEmail(const QString &, QList<VeskArg> &args)
{
    if (!vesk_argsFit("VeskGuiPlugin::openEmail", args, {Account, String, VeskArg::ByteArray}))
        return;
    emit helper->openMail(args.at(0).toAccount(), args.at(1).toString(), args.at(2).toByteArray());
}

// Shows an existing window for the conference id, or creates one with members resolved through
// conferenceMember.
void VeskGuiPlugin::conferenceStarted(const QString &, QList<VeskArg> &args)
{
    if (!vesk_argsFit("VeskGuiPlugin::conferenceStarted", args,
                      {Account, String, String, String, String, VeskArg::StringList}))
        return;
    VeskAccountConnection *account = args.at(0).toAccount();
    const QString id = args.at(1).toString();
    if (VeskConferenceChatWindow *window = conferenceWindow(id)) {
        window->show();
        return;
    }
    QList<VeskBuddy> members;
    // Members outside the roster become detached temporaries, so the roster gains no entries from
    // a room.
    for (const QString &member : vesk_constRange(args.at(5).toStringList()))
        members << conferenceMember(account, member);
    VeskConferenceChatManager::getInstance()->createConferenceChatWindow(
        account, id, args.at(2).toString(), args.at(3).toString(), args.at(4).toString(), members);
}

void VeskGuiPlugin::conferenceMessageReceived(const QString &, QList<VeskArg> &args)
{
    if (!vesk_argsFit("VeskGuiPlugin::conferenceMessageReceived", args,
                      {Account, String, String, String, String, VeskArg::TextFormatList}))
        return;
    const QString id = args.at(1).toString();
    VeskConferenceChatWindow *window = conferenceWindow(id);
    if (!window)
        return;
    const QString sender = args.at(2).toString();
    const QString text = args.at(3).toString();
    const QString stamp = args.at(4).toString();
    const QList<VeskTextFormat> formats = args.at(5).toTextFormatList();
    // A "system" sender is shown with an empty buddy and posts no notification.
    if (sender == QLatin1String("system")) {
        window->receivedMessage(VeskBuddy(), text, stamp, formats);
        return;
    }
    const VeskBuddy member = conferenceMember(args.at(0).toAccount(), sender);
    // Whatever the window does with the line, it is asked about its focus only if it stayed.
    const bool stayed = vesk_callOut(window->d, [&] { window->receivedMessage(member, text, stamp, formats); });
    // A window that closed counts as unfocused, giving the background kind.
    const bool focused = stayed && window->hasFocus();
    postNotification(
        focused ? QStringLiteral("conf_message_received") : QStringLiteral("conf_message_bg_received"),
        member.getDisplay(), translated("New message", "new message received from contact"), QString(), QString(),
        VeskPluginAction(this, static_cast<VeskPluginAction::Member>(&VeskGuiPlugin::openConferenceChatWindowAction)),
        {VeskArg(id)});
}

void VeskGuiPlugin::conferenceTopicChanged(const QString &, QList<VeskArg> &args)
{
    if (!vesk_argsFit("VeskGuiPlugin::conferenceTopicChanged", args, {Account, String, String}))
        return;
    if (VeskConferenceChatWindow *window = conferenceWindow(args.at(1).toString()))
        window->setTopic(args.at(2).toString());
}

void VeskGuiPlugin::conferenceBuddyJoined(const QString &, QList<VeskArg> &args)
{
    if (!vesk_argsFit("VeskGuiPlugin::conferenceBuddyJoined", args, {Account, String, String, Int, String}))
        return;
    if (VeskConferenceChatWindow *window = conferenceWindow(args.at(1).toString()))
        window->addBuddy(conferenceMember(args.at(0).toAccount(), args.at(2).toString()), args.at(3).toInt(),
                         args.at(4).toString());
}

void VeskGuiPlugin::conferenceBuddyLeft(const QString &, QList<VeskArg> &args)
{
    if (!vesk_argsFit("VeskGuiPlugin::conferenceBuddyLeft", args, {Account, String, String, String}))
        return;
    if (VeskConferenceChatWindow *window = conferenceWindow(args.at(1).toString()))
        window->removeBuddy(conferenceMember(args.at(0).toAccount(), args.at(2).toString()), args.at(3).toString());
}

void VeskGuiPlugin::conferenceBuddyChanged(const QString &, QList<VeskArg> &args)
{
    if (!vesk_argsFit("VeskGuiPlugin::conferenceBuddyChanged", args, {Account, String, String, Int}))
        return;
    if (VeskConferenceChatWindow *window = conferenceWindow(args.at(1).toString()))
        window->changeBuddy(conferenceMember(args.at(0).toAccount(), args.at(2).toString()), args.at(3).toInt());
}

void VeskGuiPlugin::conferencePrivilegesChanged(const QString &, QList<VeskArg> &args)
{
    if (!vesk_argsFit("VeskGuiPlugin::conferencePrivilegesChanged", args, {Account, String, Int}))
        return;
    if (VeskConferenceChatWindow *window = conferenceWindow(args.at(1).toString()))
        window->changePrivileges(args.at(2).toInt());
}

void VeskGuiPlugin::conferenceReceivedGroups(const QString &, QList<VeskArg> &args)
{
    if (!vesk_argsFit("VeskGuiPlugin::conferenceReceivedGroups", args, {Account, String, VeskArg::ArgList}))
        return;
    // Room lists go to the chat rooms dialog, not to a conference window.
    VeskChats::getInstance()->listGroups(args.at(1).toString(), args.at(2).toArgList());
}

void VeskGuiPlugin::conferenceReceivedRooms(const QString &, QList<VeskArg> &args)
{
    if (!vesk_argsFit("VeskGuiPlugin::conferenceReceivedRooms", args, {Account, String, VeskArg::ArgList}))
        return;
    VeskChats::getInstance()->listRooms(args.at(1).toString(), args.at(2).toArgList());
}

void VeskGuiPlugin::conferenceReceivedMyRooms(const QString &, QList<VeskArg> &args)
{
    if (!vesk_argsFit("VeskGuiPlugin::conferenceReceivedMyRooms", args, {Account, VeskArg::ArgList}))
        return;
    VeskChats::getInstance()->listMyRooms(args.at(1).toArgList());
}

void VeskGuiPlugin::conferenceReceivedNicks(const QString &, QList<VeskArg> &args)
{
    if (!vesk_argsFit("VeskGuiPlugin::conferenceReceivedNicks", args, {Account, VeskArg::StringList}))
        return;
    VeskChats::getInstance()->listNicks(args.at(1).toStringList());
}

void VeskGuiPlugin::conferenceReceivedUsers(const QString &, QList<VeskArg> &args)
{
    if (!vesk_argsFit("VeskGuiPlugin::conferenceReceivedUsers", args, {Account, String, Int, VeskArg::ArgList}))
        return;
    if (VeskConferenceChatWindow *window = conferenceWindow(args.at(1).toString()))
        window->showUsers(args.at(2).toInt(), args.at(3).toArgList());
}

void VeskGuiPlugin::conferenceInvited(const QString &, QList<VeskArg> &args)
{
    if (!vesk_argsFit("VeskGuiPlugin::conferenceInvited", args, {Account, String}))
        return;
    VeskChats::getInstance()->conferenceInvited(args.at(0).toAccount(), args.at(1).toString());
}

void VeskGuiPlugin::advertiseReceived(const QString &, QList<VeskArg> &args)
{
    if (!vesk_argsFit("VeskGuiPlugin::advertiseReceived", args, {Account, String, String, Int, Int, Int}))
        return;
    // Handed to the helper with the whole argument list after the check.
    helper->advertiseReceived(args);
}

void VeskGuiPlugin::systemMessageReceived(const QString &, QList<VeskArg> &args)
{
    if (!vesk_argsFit("VeskGuiPlugin::systemMessageReceived", args, {Account, String}))
        return;
    // Shown on the next turn of the event loop: no modal loop inside the network dispatch.
    VeskAccountConnection *account = args.at(0).toAccount();
    // The watch tells whether the account still exists when the queued call runs.
    const VeskLifeWatch watch = vesk_watch(account);
    const QString text = args.at(1).toString();
    // Queued on the helper, so deleting the helper drops the call, and this plug-in is not used
    // after it.
    QMetaObject::invokeMethod(
        helper,
        [this, account, watch, text] {
            // A null account is allowed and shown; a non-null one only while it still lives.
            if (!account || watch.isAlive())
                showSystemMessage(account, text);
        },
        Qt::QueuedConnection);
}

// Collects system messages in one box per account, keeping only the newest texts.
void VeskGuiPlugin::showSystemMessage(VeskAccountConnection *account, const QString &text)
{
    // Drops entries whose box is gone or hidden, or whose account has died; the null-account entry
    // is kept while its box is visible.
    for (auto it = systemNotices.begin(); it != systemNotices.end();) {
        if (!it->box || !it->box->isVisible() || (it.key() && !it->account.isAlive()))
            it = systemNotices.erase(it);
        else
            ++it;
    }
    // A box the user closed may wait for its deletion: it takes no more.
    SystemNotices &notices = systemNotices[account];
    // A new box is made only when the account has none, and its text list starts empty.
    if (!notices.box) {
        auto *box =
            new QMessageBox(QMessageBox::Warning, QCoreApplication::translate("translation", "system message", "nc"),
                            QString(), QMessageBox::Ok);
        box->setTextFormat(Qt::PlainText);
        box->setDefaultButton(QMessageBox::Ok);
        // The box deletes itself when closed; the guarded pointer then reads null and the entry is
        // pruned later.
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setObjectName(QStringLiteral("VeskSystemMessage"));
        notices.account = vesk_watch(account);
        notices.box = box;
        notices.texts.clear();
    }
    notices.texts.append(text);
    // Only the last maxSystemNotices texts are kept; older ones are dropped from the front.
    while (notices.texts.size() > maxSystemNotices)
        notices.texts.removeFirst();
    auto *box = static_cast<QMessageBox *>(notices.box.data());
    // The texts are shown as plain text, separated by a blank line.
    box->setText(notices.texts.join(QStringLiteral("\n\n")));
    box->show();
}

void VeskGuiPlugin::loadPluginGui(const QString &, QList<VeskArg> &args)
{
    if (!vesk_argsFit("VeskGuiPlugin::loadPluginGui", args, {String, String, VeskArg::Pointer}))
        return;
    // The pointer is cast to the receiver type without a check; the helper is given it as passed.
    helper->loadPluginGui(args.at(0).toString(), args.at(1).toString(),
                          static_cast<VeskGuiEventsReceiver *>(args.at(2).toPointer()));
}

void VeskGuiPlugin::closePluginGui(const QString &, QList<VeskArg> &args)
{
    if (!vesk_argsFit("VeskGuiPlugin::closePluginGui", args, {String, String, VeskArg::Pointer}))
        return;
    helper->closePluginGui(args.at(0).toString(), args.at(1).toString(),
                           static_cast<VeskGuiEventsReceiver *>(args.at(2).toPointer()));
}

void VeskGuiPlugin::guiPluginSetWidgetValue(const QString &, QList<VeskArg> &args)
{
    if (!vesk_argsFit("VeskGuiPlugin::guiPluginSetWidgetValue", args,
                      {String, String, String, VeskArg::Pointer, VeskArg::Undefined}))
        return;
    helper->guiPluginSetWidgetValue(args.at(0).toString(), args.at(1).toString(), args.at(2).toString(),
                                    static_cast<VeskGuiEventsReceiver *>(args.at(3).toPointer()), args.at(4));
}

void VeskGuiPlugin::guiPluginSetWidgetAttribute(const QString &, QList<VeskArg> &args)
{
    if (!vesk_argsFit("VeskGuiPlugin::guiPluginSetWidgetAttribute", args,
                      {String, String, String, VeskArg::Pointer, Int, VeskArg::Undefined}))
        return;
    helper->guiPluginSetWidgetAttribute(args.at(0).toString(), args.at(1).toString(), args.at(2).toString(),
                                        static_cast<VeskGuiEventsReceiver *>(args.at(3).toPointer()),
                                        args.at(4).toInt(), args.at(5));
}

void VeskGuiPlugin::transfersManagerStart(const QString &, QList<VeskArg> &args)
{
    // Transfer receivers identify each transfer by the string id of their first argument.
    if (!vesk_argsFit("VeskGuiPlugin::transfersManagerStart", args, {String, String, VeskArg::Bool}))
        return;
    VeskTransfersManager::getInstance()->start(args.at(0).toString(), args.at(1).toString(), args.at(2).toBool());
}

void VeskGuiPlugin::transfersManagerSetTotalSize(const QString &, QList<VeskArg> &args)
{
    if (!vesk_argsFit("VeskGuiPlugin::transfersManagerSetTotalSize", args, {String, VeskArg::UInt64}))
        return;
    VeskTransfersManager::getInstance()->setTotalSize(args.at(0).toString(), args.at(1).toUInt64());
}

void VeskGuiPlugin::transfersManagerSetCurrentSize(const QString &, QList<VeskArg> &args)
{
    if (!vesk_argsFit("VeskGuiPlugin::transfersManagerSetCurrentSize", args, {String, VeskArg::UInt64}))
        return;
    // The bytes moved since the previous report.
    VeskTransfersManager::getInstance()->appendCurrentSize(args.at(0).toString(), args.at(1).toUInt64());
}

void VeskGuiPlugin::transfersManagerSetCurrentFile(const QString &, QList<VeskArg> &args)
{
    if (!vesk_argsFit("VeskGuiPlugin::transfersManagerSetCurrentFile", args, {String, String, VeskArg::UInt64}))
        return;
    VeskTransfersManager::getInstance()->setCurrentFile(args.at(0).toString(), args.at(1).toString(),
                                                        args.at(2).toUInt64());
}

void VeskGuiPlugin::transfersManagerSetStatus(const QString &, QList<VeskArg> &args)
{
    if (!vesk_argsFit("VeskGuiPlugin::transfersManagerSetStatus", args, {String, Int, String}))
        return;
    const int status = args.at(1).toInt();
    // Values outside Waiting..Completed are logged and dropped instead of cast to the enum.
    if (status < VeskTransferStatus::Waiting || status > VeskTransferStatus::Completed) {
        qWarning() << "VeskGuiPlugin::transfersManagerSetStatus ignored the unknown status" << status;
        return;
    }
    VeskTransfersManager::getInstance()->setStatus(args.at(0).toString(), static_cast<VeskTransferStatus::Type>(status),
                                                   args.at(2).toString());
}

void VeskGuiPlugin::selectTransfer(QList<VeskArg> &args)
{
    if (!vesk_argsFit("VeskGuiPlugin::selectTransfer", args, {String}))
        return;
    VeskTransfersManager::getInstance()->select(args.at(0).toString());
}

// Asks for one text to send to many contacts, with a subject when any recipient's protocol
// supports one.
void VeskGuiPlugin::sendMultiMessageAction(QList<VeskArg> &args)
{
    using Part = VeskUILoader::Part;
    // The form is built from "MultiMessage" as a QDialog, with the named child widgets and their
    // classes listed.
    QWidget *form =
        VeskUILoader::getInstance()->loadUIWithParts(QStringLiteral("MultiMessage"), QDialog::staticMetaObject,
                                                     {Part {"MultiMessage_Text", &QTextEdit::staticMetaObject},
                                                      Part {"MultiMessage_Subject", &QLineEdit::staticMetaObject},
                                                      Part {"MultiMessage_SubjectLabel", &QLabel::staticMetaObject},
                                                      Part {"MultiMessage_Label", &QLabel::staticMetaObject}});
    if (!form)
        return;
    // Owned here, so every return below destroys the dialog.
    std::unique_ptr<QDialog> dialog(static_cast<QDialog *>(form));
    auto *textEdit = dialog->findChild<QTextEdit *>(QStringLiteral("MultiMessage_Text"));
    auto *subjectEdit = dialog->findChild<QLineEdit *>(QStringLiteral("MultiMessage_Subject"));
    auto *subjectLabel = dialog->findChild<QLabel *>(QStringLiteral("MultiMessage_SubjectLabel"));
    auto *names = dialog->findChild<QLabel *>(QStringLiteral("MultiMessage_Label"));

    QList<VeskBuddyContact> recipients;
    QString joined;
    bool subjectPossible = false;
    // Arguments that are not valid contacts are skipped; the label lists the display names in
    // order.
    for (const VeskArg &arg : qAsConst(args)) {
        if (arg.getType() != Buddy)
            continue;
        const VeskBuddyContact contact(arg.toBuddy());
        if (!contact.isValid())
            continue;
        recipients << contact;
        if (!joined.isEmpty())
            joined += QStringLiteral(", ");
        joined += contact.getDisplay();
        VeskAccountConnection *account = contact.getAccount();
        VeskProtocol *protocol = account ? account->getProtocol() : nullptr;
        // One recipient whose protocol supports subjects is enough to show the subject field.
        if (protocol && (protocol->protocolFeatures() & VeskProtocolFeatures::MessageSubject))
            subjectPossible = true;
    }
    subjectEdit->setVisible(subjectPossible);
    subjectLabel->setVisible(subjectPossible);
    // Display names may come from the contacts themselves.
    names->setTextFormat(Qt::PlainText);
    names->setText(joined);

    int result = QDialog::Rejected;
    // The plug-in may be gone when the dialog returns; its helper goes with it.
    if (!vesk_callOut(helper, [&] { result = VeskModalRunner::run(dialog.get()); }))
        return;
    // Read only after the call out proved the helper, and with it this plug-in, still exist.
    const QString text = textEdit->toPlainText();
    if (result != QDialog::Accepted || text.isEmpty())
        return;
    // The subject is passed only when the field was shown; otherwise an empty string.
    helper->sendMultiMessages(recipients, text, subjectPossible ? subjectEdit->text() : QString());
}

// Links from outside, the quit action, associations and extension packages.

namespace {

// The longest value, in UTF-16 units, a link may carry in any of its items.
const int linkValueLimit = 255;

// A link comes from any web page: a value that could hide what the question shows, or
// store what the user never saw, stops it.
bool linkValueFits(const QString &what, const QString &value)
{
    // A value that singleLineText would change holds control characters or line breaks, so it is
    // refused.
    if (value.size() <= linkValueLimit && singleLineText(value) == value)
        return true;
    qWarning() << "VeskGuiPlugin: a link's" << what << "holds control characters or is too long; link ignored";
    return false;
}

// The items of a link's query, "key=value" joined by "&"; items without "=" are skipped.
QHash<QString, QString> linkItems(const QString &query)
{
    // "ggid=123&nick=Ann&x" gives {ggid: 123, nick: Ann}; "a=b=c" keeps only "b" for "a"; a
    // repeated key keeps its last value.
    QHash<QString, QString> items;
    for (const QString &item : vesk_constRange(query.split(QLatin1Char('&')))) {
        const QStringList parts = item.split(QLatin1Char('='));
        if (parts.size() >= 2)
            items.insert(parts.at(0), parts.at(1));
    }
    return items;
}

// The account uids for the question text, each HTML-escaped as the question is rich text.
QString accountList(const QList<VeskAccountConnection *> &accounts)
{
    QStringList names;
    for (VeskAccountConnection *account : accounts)
        names << account->getUid().toHtmlEscaped();
    return names.join(QStringLiteral(", "));
}

} // namespace

// Keeps the link and opens it now only when the GUI is ready; otherwise appInitialized opens it.
void VeskGuiPlugin::openChat(const QString &link)
{
    pendingLink = link;
    if (guiReady)
        openChatNow();
}

void VeskGuiPlugin::openChatNow()
{
    const QString link = pendingLink;
    QString protocolName;
    QString contactId;
    QString message;

    if (link.startsWith(QLatin1String("vesk://"))) {
        QString rest = link;
        rest.remove(QStringLiteral("vesk://"));
        const QStringList parts = rest.split(QLatin1Char('|'));
        if (parts.size() >= 2 && parts.at(0) == QLatin1String("chat")) {
            contactId = parts.at(1);
            protocolName = mainProtocolId;
        }
    } else if (link.startsWith(QLatin1String("mailto:"))) {
        emit helper->composeMail(QUrl(link));
        return;
    } else if (link.contains(QLatin1Char(':'))) {
        // Only the text between the first and second ":" is kept as the rest.
        const QStringList parts = link.split(QLatin1Char(':'));
        const QString scheme = parts.at(0);
        QString rest = parts.at(1);
        QString command;
        QString query;
        QList<VeskAccountConnection *> commandAccounts;
        // Every account whose protocol URL equals the scheme is considered; a later one overwrites
        // protocolName and contactId.
        for (VeskAccountConnection *account : vesk_constRange(VeskAccountManager::getInstance()->getAccounts())) {
            VeskProtocol *protocol = account->getProtocol();
            const QString url = protocol ? protocol->getProtocolUrl() : QString();
            if (url.isEmpty() || url != scheme)
                continue;
            protocolName = account->getProtocolName();
            // For the one protocol name singled out here, a "//" form is read as "id?text=message"
            // and the loop ends.
            if (protocolName == QLatin1String("gadu") && rest.contains(QLatin1String("//"))) {
                rest.remove(QStringLiteral("//"));
                const QStringList pieces = rest.split(QLatin1Char('?'));
                contactId = pieces.at(0);
                if (pieces.size() >= 2)
                    message = QString(pieces.at(1)).remove(QStringLiteral("text="));
                break;
            }
            const QStringList pieces = rest.split(QLatin1Char('?'));
            // Without "?" the rest is a contact id; with it, the part before is a command and the
            // accounts are gathered to run it together.
            if (pieces.size() == 1) {
                contactId = rest;
            } else {
                command = pieces.at(0);
                query = pieces.at(1);
                commandAccounts << account;
            }
        }
        if (!commandAccounts.isEmpty())
            runLinkCommand(command, query, commandAccounts);
    }

    // A command link usually leaves contactId empty and ends here after its command ran.
    if (protocolName.isEmpty() || contactId.isEmpty() || !linkValueFits(QStringLiteral("contact id"), contactId))
        return;
    // "proto_assign_" plus the protocol name holds "disabled", "ask" or the uid of the account
    // that opens such links.
    const QString assigned = VeskSettingsManager::getInstance()
                                 ->readGlobalSetting(VeskField::comboBox(
                                     QString(), QStringLiteral("proto_assign_") + protocolName, {}, {}, QString()))
                                 .getSelectedId();
    // An unset or disabled assignment opens nothing.
    if (assigned.isEmpty() || assigned == QLatin1String("disabled"))
        return;
    if (assigned == QLatin1String("ask")) {
        // "ask" lets the chat manager ask which account to use.
        if (VeskChatManagerPrivate::instance)
            VeskChatManagerPrivate::instance->newChat(protocolName, contactId);
        return;
    }
    VeskAccountConnection *account = VeskAccountManager::getInstance()->getAccount(assigned, protocolName);
    if (!account || !account->getProtocol())
        return;
    VeskRoster *roster = VeskRoster::getInstance();
    VeskBuddy buddy = roster->getContactById(contactId, account);
    // An id outside the roster becomes an unavailable temporary contact.
    if (!buddy.isValid()) {
        const VeskPresence offline =
            account->getProtocol()->createPresenceWithFlag(VeskPresence::Unavailable, QString());
        buddy = roster->addTemporaryContact(account, contactId, offline);
    }
    if (!buddy.isValid() || !VeskChatManager::instance)
        return;
    VeskChatWindow *window = VeskChatManager::instance->createChatWindow(buddy);
    // The new window was announced on the bus, whose receivers may have closed it again.
    if (!window || !VeskChatManager::instance->getExistingChatWindows().contains(window))
        return;
    window->show();
    // A false result means the window went while being raised, so the input is not touched.
    if (!VeskChatWindow::bringToFrontWithTab(window))
        return;
    // A page's text waits in the input for the user; a link never sends on its own.
    if (!message.isEmpty())
        window->d->setInputText(message);
}

// Asks the user before a link adds a contact or sets a status on the listed accounts, then applies
// it to those still present.
void VeskGuiPlugin::runLinkCommand(const QString &command, const QString &query,
                                   const QList<VeskAccountConnection *> &accounts)
{
    const QHash<QString, QString> items = linkItems(query);
    QString question;
    if (command == QLatin1String("/add_contact")) {
        // "ggid" is required; a link without it asks nothing.
        const QString id = items.value(QStringLiteral("ggid"));
        const QString nick = items.value(QStringLiteral("nick"));
        if (id.isEmpty())
            return;
        // All five values the add may store are checked, even the ones left empty.
        for (const char *key : {"ggid", "nick", "firstname", "surname", "phone"}) {
            if (!linkValueFits(QLatin1String(key), items.value(QLatin1String(key))))
                return;
        }
        // Every value is HTML-escaped, so a link cannot put markup into the question.
        question = QCoreApplication::translate("translation", "A link asks to add the contact %1 (%2) on: %3. Add it?",
                                               "link from outside")
                       .arg(id.toHtmlEscaped(), nick.toHtmlEscaped(), accountList(accounts));
    } else if (command == QLatin1String("/set_status")) {
        const QString status = items.value(QStringLiteral("status"));
        const QString description = items.value(QStringLiteral("description"));
        if (!linkValueFits(QStringLiteral("status"), status)
            || !linkValueFits(QStringLiteral("description"), description))
            return;
        // An empty status asks only about the description; otherwise both are named.
        question = status.isEmpty()
            ? QCoreApplication::translate("translation", "A link asks to set the description \"%1\" on: %2. Set it?",
                                          "link from outside")
                  .arg(description.toHtmlEscaped(), accountList(accounts))
            : QCoreApplication::translate(
                  "translation", "A link asks to set the status %1 with the description \"%2\" on: %3. Set it?",
                  "link from outside")
                  .arg(status.toHtmlEscaped(), description.toHtmlEscaped(), accountList(accounts));
    } else {
        // Any other command is ignored without a question.
        return;
    }

    QMessageBox::StandardButton answer = QMessageBox::No;
    // No default button: the change is the page's wish, not yet the user's.
    if (!vesk_callOut(helper, [&] {
            answer = VeskMessageBox::question(
                QCoreApplication::translate("translation", "Link", "link from outside"), question,
                QMessageBox::StandardButtons(QMessageBox::Yes | QMessageBox::No), QMessageBox::NoButton);
        }))
        return;
    if (answer != QMessageBox::Yes)
        return;

    for (VeskAccountConnection *account : accounts) {
        // Accounts may have gone while the question was open, or through an earlier one's change.
        if (!VeskAccountManager::getInstance()->getAccounts().contains(account) || !account->getProtocol())
            continue;
        if (command == QLatin1String("/set_status")) {
            const QString status = items.value(QStringLiteral("status"));
            const QString description = items.value(QStringLiteral("description"));
            // An empty status keeps the account's current presence id and changes only its
            // description.
            if (status.isEmpty())
                account->setPresence(account->getPresence().getId(), description);
            else
                account->setPresence(status == QLatin1String("hidden") ? QStringLiteral("invisible") : status,
                                     description);
            continue;
        }
        const QString nick = items.value(QStringLiteral("nick"));
        VeskRoster *roster = VeskRoster::getInstance();
        // Added as an unavailable contact with the link's nick; the extra fields are written
        // below.
        const VeskBuddyContact contact =
            roster->addContact(account, items.value(QStringLiteral("ggid")), nick,
                               account->getProtocol()->createPresenceWithFlag(VeskPresence::Unavailable, QString()),
                               QString(), QString(), VeskSubscriptionType());
        if (!contact.isValid())
            continue;
        QList<VeskField> fields;
        // Stored field name paired with the link item it comes from; empty items are left out.
        const QList<QPair<const char *, const char *>> extra {
            {"phone", "phone"}, {"first", "firstname"}, {"surname", "surname"}};
        for (const auto &field : extra) {
            const QString value = items.value(QLatin1String(field.second));
            if (!value.isEmpty())
                fields << VeskField::lineEdit(QString(), QLatin1String(field.first), value, 32767);
        }
        // The contact keeps the group it was added to and has no tags.
        roster->updateContact(contact, nick, buddyParent(contact).getDisplay(), QString(), fields, QStringList());
    }
}

void VeskGuiPlugin::quitApplication(QList<VeskArg> &)
{
    // The two flags are passed to the helper as they stand.
    helper->prepareApplicationQuit(true, false);
}

void VeskGuiPlugin::associateJve(QList<VeskArg> &)
{
    // The program's own path is written into the desktop entries, so the files open this
    // executable.
    VeskDesktopAssociations::writeExtensionAssociations(QCoreApplication::applicationFilePath());
}

void VeskGuiPlugin::installExtensionAction(QList<VeskArg> &)
{
    // The chosen file is passed to chosenExtensionToInstall; the dialog starts in the home
    // directory with only ".jve" files listed.
    VeskMessageBox::chooseFileToOpen(
        VeskPluginAction(this, static_cast<VeskPluginAction::Member>(&VeskGuiPlugin::chosenExtensionToInstall)),
        QCoreApplication::translate("translation", "choose file", "nc"), QDir::homePath(),
        QCoreApplication::translate("translation", "Extensions", "file choose filter name")
            + QStringLiteral(" (*.jve)"));
}

void VeskGuiPlugin::chosenExtensionToInstall(QList<VeskArg> &args)
{
    if (args.isEmpty() || args.at(0).getType() != String)
        return;
    const QString path = args.at(0).toString();
    // The extension is installed from that single path; an empty path does nothing.
    if (!path.isEmpty())
        VeskExtensions::getInstance()->installExtensions({path}, false);
}

// Rooms and conferences.

void VeskGuiPlugin::startConferenceAction(QList<VeskArg> &args)
{
    QStringList ids;
    // Ids of every valid buddy argument are collected; other arguments are skipped.
    for (const VeskArg &arg : qAsConst(args)) {
        if (arg.getType() != Buddy)
            continue;
        const QString id = buddyId(arg.toBuddy());
        if (!id.isEmpty())
            ids << id;
    }
    // The first argument must itself be a buddy, as its account is the one that starts the
    // conference.
    if (ids.isEmpty() || args.first().getType() != Buddy)
        return;
    VeskAccountConnection *account = buddyAccount(args.first().toBuddy());
    if (account && account->getProtocol())
        account->getProtocol()->startConference(account, ids);
}

void VeskGuiPlugin::inviteToConferenceAction(QList<VeskArg> &args)
{
    if (!vesk_argsFit("VeskGuiPlugin::inviteToConferenceAction", args, {Buddy, String}))
        return;
    const VeskBuddyContact contact(args.at(0).toBuddy());
    VeskAccountConnection *account = contact.getAccount();
    if (!contact.isValid() || !account || !account->getProtocol())
        return;
    const QString room = args.at(1).toString();
    const QString id = contact.getId();
    // The participant's role.
    const auto participant = static_cast<VeskConferenceUserStatus::Status>(4);
    // The protocol is checked again after the grant, because the call out may end the account's
    // protocol.
    if (!vesk_callOut(account, [&] { account->getProtocol()->grantBuddyConference(account, room, id, participant); })
        || !account->getProtocol())
        return;
    account->getProtocol()->inviteToConference(account, room, id);
}

void VeskGuiPlugin::addConferenceToRosterAction(QList<VeskArg> &args)
{
    // With add set, the conference is written to the roster unless it is there already.
    addConferenceToRoster(args, true);
}

// True when the listed contacts form a conference the roster does not hold yet; with add set, also
// writes it.
bool VeskGuiPlugin::addConferenceToRoster(const QList<VeskArg> &buddies, bool add)
{
    QString accountId;
    QString protocolName;
    QStringList ids;
    QStringList names;
    for (const VeskArg &arg : buddies) {
        if (arg.getType() != Buddy)
            continue;
        const VeskBuddyContact contact(arg.toBuddy());
        if (!contact.isValid())
            continue;
        // Account and protocol come from the first valid contact with an account; later contacts
        // do not change them.
        if (ids.isEmpty() && contact.getAccount()) {
            accountId = contact.getAccount()->getUid();
            protocolName = contact.getAccount()->getProtocolName();
        }
        ids << contact.getId();
        names << contact.getDisplay();
    }
    if (ids.isEmpty())
        return false;
    // Sorted, so the same members give the same stored list whatever order they came in.
    std::sort(ids.begin(), ids.end());
    const QStringList stored = QStringList {accountId, protocolName} + ids;
    VeskRoster *roster = VeskRoster::getInstance();
    for (const VeskBuddyCustom &entry : vesk_constRange(roster->getCustomBuddiesByOwner(name()))) {
        // An entry with the same account, protocol and member set counts as this conference and
        // stops the add.
        if (entry.getSubType() == QLatin1String("conference") && sameConference(storedConference(entry), stored))
            return false;
    }
    if (add) {
        // Added to the "Chats" group, titled "Conference", with the member names as description.
        roster->addCustom(translated("Conference", "nc"), translated("Chats", "group name"),
                          QStringLiteral("conference"), name(), {{QStringLiteral("buddies"), VeskArg(stored)}},
                          names.join(QStringLiteral(", ")), QStringLiteral("chat.png"), QString());
    }
    return true;
}

void VeskGuiPlugin::openConferenceChatWindowAction(QList<VeskArg> &args)
{
    if (!vesk_argsFit("VeskGuiPlugin::openConferenceChatWindowAction", args, {String}))
        return;
    if (VeskConferenceChatWindow *window = conferenceWindow(args.at(0).toString()))
        window->show();
}

void VeskGuiPlugin::openChatRoom(QList<VeskArg> &args)
{
    if (!vesk_argsFit("VeskGuiPlugin::openChatRoom", args, {String}))
        return;
    VeskChats::getInstance()->enterRoom(args.at(0).toString());
}

void VeskGuiPlugin::removeChatRoom(QList<VeskArg> &args)
{
    // Only a single buddy argument is accepted; the custom entry is then removed from the roster.
    if (args.size() != 1 || args.at(0).getType() != Buddy)
        return;
    const VeskBuddyCustom item(args.at(0).toBuddy());
    if (item.isValid())
        VeskRoster::getInstance()->removeCustom(item);
}

// Actions on roster entries.

void VeskGuiPlugin::editBuddyAction(QList<VeskArg> &args)
{
    if (!vesk_argsFit("VeskGuiPlugin::editBuddyAction", args, {Buddy}))
        return;
    const VeskBuddy buddy = args.at(0).toBuddy();
    // Only roster contacts can be edited; other buddy types do nothing.
    if (buddy.getType() == VeskBuddy::Contact)
        VeskBuddyDialog::editBuddyDialog(VeskBuddyContact(buddy), helper->mainWindow);
}

void VeskGuiPlugin::editBuddyActionChatWindow(QList<VeskArg> &args)
{
    if (!vesk_argsFit("VeskGuiPlugin::editBuddyActionChatWindow", args, {VeskArg::Pointer}))
        return;
    // A window already closed yields null and nothing is edited.
    VeskChatWindow *window = listedChatWindow(args.at(0).toPointer());
    if (!window)
        return;
    const VeskBuddy buddy = window->getBuddy();
    if (buddy.getType() == VeskBuddy::Contact)
        VeskBuddyDialog::editBuddyDialog(VeskBuddyContact(buddy), helper->mainWindow);
}

void VeskGuiPlugin::addDelBuddyActionChatWindow(QList<VeskArg> &args)
{
    if (!vesk_argsFit("VeskGuiPlugin::addDelBuddyActionChatWindow", args, {VeskArg::Pointer}))
        return;
    VeskChatWindow *window = listedChatWindow(args.at(0).toPointer());
    if (!window)
        return;
    const VeskBuddy buddy = window->getBuddy();
    if (buddy.getType() == VeskBuddy::Contact) {
        const VeskBuddyContact contact(buddy);
        // The display name is turned into one line fitted to the message box's font before it is
        // escaped.
        const QString shown =
            VeskGuiUtils::singleLineRemoteText(contact.getDisplay(), QFontMetrics(QApplication::font("QMessageBox")));
        // The box is a call out: after it only the handle is used, which the roster checks.
        const QMessageBox::StandardButton answer = VeskMessageBox::question(
            translated("Removing contact", "message box title"),
            translated("Do you want to remove contact %1?", "removing contact from list confirmation")
                .arg(shown.toHtmlEscaped()),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        if (answer == QMessageBox::Yes)
            VeskRoster::getInstance()->removeContact(contact);
    } else if (buddy.getType() == VeskBuddy::Temporary) {
        // A temporary contact is offered for adding instead of removal.
        VeskBuddyDialog::addTemporaryBuddy(VeskBuddyTemporary(buddy), helper->mainWindow);
    }
}

void VeskGuiPlugin::removeBuddyAction(QList<VeskArg> &)
{
    // The roster view removes its own selection; the arguments are unused.
    if (helper->rosterView)
        helper->rosterView->removeContacts();
}

void VeskGuiPlugin::upGroupAction(QList<VeskArg> &args)
{
    if (!vesk_argsFit("VeskGuiPlugin::upGroupAction", args, {Buddy}))
        return;
    const VeskBuddyGroup group(args.at(0).toBuddy());
    if (!group.isValid())
        return;
    // The view is refreshed after the move, so the new group order shows at once.
    VeskRoster::getInstance()->upGroup(group);
    helper->updateRosterView();
}

void VeskGuiPlugin::downGroupAction(QList<VeskArg> &args)
{
    if (!vesk_argsFit("VeskGuiPlugin::downGroupAction", args, {Buddy}))
        return;
    const VeskBuddyGroup group(args.at(0).toBuddy());
    if (!group.isValid())
        return;
    VeskRoster::getInstance()->downGroup(group);
    helper->updateRosterView();
}

namespace {

// Buddy arguments that are valid, in order; everything else is dropped.
QList<VeskBuddy> validBuddies(const QList<VeskArg> &args)
{
    QList<VeskBuddy> buddies;
    for (const VeskArg &arg : args) {
        if (arg.getType() == VeskArg::Buddy && arg.toBuddy().isValid())
            buddies << arg.toBuddy();
    }
    return buddies;
}

} // namespace

void VeskGuiPlugin::changeBuddyGroupAction(QList<VeskArg> &args)
{
    // The window gets the buddies and is not kept here.
    new VeskChangeGroupWindow(validBuddies(args));
}

void VeskGuiPlugin::changeBuddyTagsAction(QList<VeskArg> &args)
{
    new VeskChangeTagsWindow(validBuddies(args));
}

// Joins the valid contacts into one meta contact named after the first, in the first contact's
// group.
void VeskGuiPlugin::createMeta(QList<VeskArg> &args)
{
    QList<VeskBuddyContact> contacts;
    for (const VeskBuddy &buddy : vesk_constRange(validBuddies(args))) {
        const VeskBuddyContact contact(buddy);
        if (contact.isValid())
            contacts << contact;
    }
    if (contacts.isEmpty())
        return;
    // The first contact's name and group are used for every member.
    const QString meta = contacts.first().getDisplay();
    const QString group = buddyGroup(contacts.first()).getDisplay();
    VeskRoster *roster = VeskRoster::getInstance();
    for (const VeskBuddyContact &contact : qAsConst(contacts))
        roster->updateContact(contact, contact.getDisplay(), group, meta, contact.getExtraInfo(), contact.getTags());
    // The meta contacts are exported once, after all members were updated.
    if (VeskRosterPrivate::instance)
        VeskRosterPrivate::instance->exportMetaContacts();
}

// Moves every member of each meta contact back to the meta's group, outside any meta contact.
void VeskGuiPlugin::removeMeta(QList<VeskArg> &args)
{
    VeskRoster *roster = VeskRoster::getInstance();
    for (const VeskBuddy &buddy : vesk_constRange(validBuddies(args))) {
        const VeskBuddyMeta meta(buddy);
        if (!meta.isValid())
            continue;
        // Taken before the first move: the meta contact goes with its last member.
        const QString group = meta.getGroup().getDisplay();
        for (const VeskBuddy &member : vesk_constRange(meta.getBuddies())) {
            const VeskBuddyContact contact(member);
            if (contact.isValid())
                roster->updateContact(contact, contact.getDisplay(), group, QString(), contact.getExtraInfo(),
                                      contact.getTags());
        }
    }
    if (VeskRosterPrivate::instance)
        VeskRosterPrivate::instance->exportMetaContacts();
}

void VeskGuiPlugin::openAvatar(QList<VeskArg> &args)
{
    if (!vesk_argsFit("VeskGuiPlugin::openAvatar", args, {String}))
        return;
    QString path = args.at(0).toString();
    // "a//b///c" becomes "a/b/c"; the loop repeats because one replace pass can leave a new "//".
    while (path.contains(QLatin1String("//")))
        path.replace(QLatin1String("//"), QLatin1String("/"));
    // Only a picture inside the user's data directory is opened by the desktop.
    if (isOwnPicture(path))
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void VeskGuiPlugin::copyDescription(QList<VeskArg> &args)
{
    // Any other argument shape copies nothing.
    if (args.size() == 1 && args.at(0).getType() == String)
        helper->copyToClipboard(args.at(0).toString());
}

void VeskGuiPlugin::openLink(QList<VeskArg> &args)
{
    if (args.size() != 1 || args.at(0).getType() != String)
        return;
    const QUrl url(args.at(0).toString());
    // Only web, FTP and mail links reach the desktop; anything else is ignored.
    if (isOpenableLink(url))
        QDesktopServices::openUrl(url);
}

// The public directory.

void VeskGuiPlugin::searchInPubdirAction(QList<VeskArg> &args)
{
    if (!vesk_argsFit("VeskGuiPlugin::searchInPubdirAction", args, {Buddy}))
        return;
    // The dialog searches for the buddy passed in; its type is not checked here.
    VeskPubdirSearchDialog::getInstance()->searchForBuddy(args.at(0).toBuddy());
}

void VeskGuiPlugin::searchInPubdirActionChatWindow(QList<VeskArg> &args)
{
    if (!vesk_argsFit("VeskGuiPlugin::searchInPubdirActionChatWindow", args, {VeskArg::Pointer}))
        return;
    if (VeskChatWindow *window = listedChatWindow(args.at(0).toPointer()))
        VeskPubdirSearchDialog::getInstance()->searchForBuddy(window->getBuddy());
}

void VeskGuiPlugin::fillContactsInfoAction(QList<VeskArg> &args)
{
    // A new request replaces any contacts still waiting from an earlier one.
    fillQueue.clear();
    for (const VeskBuddy &buddy : vesk_constRange(validBuddies(args))) {
        const VeskBuddyContact contact(buddy);
        if (contact.isValid())
            fillQueue << contact;
    }
    // Only the head is searched; pubdirSearchResult asks for the next one after its answer.
    requestNextFill();
}

// Sends the public-directory search for the first queued contact that can still be searched.
void VeskGuiPlugin::requestNextFill()
{
    // A contact whose account went meanwhile can never be answered.
    while (!fillQueue.isEmpty() && (!fillQueue.first().getAccount() || !fillQueue.first().getAccount()->getProtocol()))
        fillQueue.removeFirst();
    if (fillQueue.isEmpty())
        return;
    const VeskBuddyContact contact = fillQueue.first();
    // The search uses the contact's id as is; pubdirSearchResult compares the answer with it.
    contact.getAccount()->getProtocol()->searchPubdir(contact.getAccount(), contact.getId());
}
