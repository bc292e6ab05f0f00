// The GUI plug-in's answers to roster and account events: the roster view and open chats
// follow the roster, contacts' presence changes become notifications and archive entries,
// and each account gets its tray icon, its windows and its dialogs.

#include "veskguiplugin.h"

#include "veskaccountconnection.h"
#include "veskaccountmanager.h"
#include "veskaccountstab.h"
#include "veskaddaccountdialog.h"
#include "veskarchivebackendconversation.h"
#include "veskarchivebackendconversationentry.h"
#include "veskarchivemanager.h"
#include "veskargfit.h"
#include "veskbuddycustom.h"
#include "veskbuddyfunctions.h"
#include "veskbuddymeta.h"
#include "veskbuddyresource.h"
#include "veskbuddytemporary.h"
#include "veskcallout.h"
#include "veskchatmanager.h"
#include "veskchatmanager_p.h"
#include "veskchats.h"
#include "veskchatwindow.h"
#include "veskchatwindow_p.h"
#include "veskconferencechatmanager.h"
#include "veskconstrange.h"
#include "veskfield.h"
#include "veskguipluginhelper.h"
#include "veskpluginmanager.h"
#include "veskprotocol.h"
#include "veskroster.h"
#include "veskrostermodel.h"
#include "veskrosterview.h"
#include "vesksettingsmanager.h"
#include "vesktimescale.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QStringList>

namespace {

using T = VeskArg::Type;

// Builds a checkbox field with an empty section name, the given key and byDefault, has the
// settings manager read that field back from the global settings, and returns whether the result
// is checked.
bool settingOn(const QString &key, bool byDefault)
{
    return VeskSettingsManager::getInstance()
        ->readGlobalSetting(VeskField::checkBox(QString(), key, byDefault))
        .isChecked();
}

// An attribute that is missing or not a Bool counts as false.
bool attribOn(const VeskBuddyContact &contact, const QString &name)
{
    const VeskArg value = contact.getAttrib(name);
    // The type test comes first, so an attribute stored as a string or number never reaches toBool
    // and always yields false.
    return value.getType() == VeskArg::Bool && value.toBool();
}

// Only the Unavailable flag counts as offline, so Away, Extra and any other flag are treated as
// online everywhere this helper is used.
bool isOffline(const VeskPresence &presence)
{
    return presence.getFlag() == VeskPresence::Unavailable;
}

// The burst of presences that comes with every login stays out of notifications and the
// archive. The login time is a time of day: the span is taken across midnight too.
bool inLoginQuietPeriod(const VeskAccountConnection *account)
{
    // The quiet span in milliseconds, before VeskTimeScale::interval adjusts it.
    static const int quietPeriod = 3000;
    static const int day = 24 * 60 * 60 * 1000;
    const QTime login = account->getLoginTime();
    // An invalid login time, for example before any login, also counts as quiet, so nothing is
    // posted or archived.
    if (!login.isValid())
        return true;
    // The double modulo maps a negative span into 0..day-1. Example: login at 23:59:59.000 and now
    // 00:00:01.000 gives msecsTo = -86398000, then -86398000 % day = -86398000, plus day = 2000,
    // and 2000 % day = 2000 ms, which is inside the quiet span.
    const int since = ((login.msecsTo(QTime::currentTime()) % day) + day) % day;
    return since <= VeskTimeScale::interval(quietPeriod);
}

QString tr(const char *text, const char *comment)
{
    // Every string in this file is looked up under the single context "translation", and the
    // second argument serves as the disambiguation comment.
    return QCoreApplication::translate("translation", text, comment);
}

} // namespace

VeskPluginAction VeskGuiPlugin::contactAction()
{
    // Wraps openChatWindowAction as an action bound to this plug-in. Contact notifications carry
    // it, together with the contact as the action's argument.
    return VeskPluginAction(this, static_cast<VeskPluginAction::Member>(&VeskGuiPlugin::openChatWindowAction));
}

void VeskGuiPlugin::buddyAdded(const QString &, QList<VeskArg> &args)
{
    if (!vesk_argsFit("VeskGuiPlugin::buddyAdded", args, {T::Buddy}))
        return;
    const VeskBuddy buddy = args.at(0).toBuddy();
    // The model is updated before the chat window and the roster view are, so both of them already
    // see the new buddy.
    VeskRosterModel::getInstance()->addBuddy(buddy);
    if (VeskChatManagerPrivate::instance)
        VeskChatManagerPrivate::instance->updateChatWindow(buddy);
    // This looks up the window again after updateChatWindow, because that call may have moved the
    // conversation onto the new buddy. The add or delete buddy action is then refreshed for
    // whatever buddy the window now shows.
    if (VeskChatWindow *window = VeskChatManager::instance ? VeskChatManager::instance->getChatWindow(buddy) : nullptr)
        addDelBuddyActionUpdate(window, window->getBuddy());
    helper->updateRosterView();
    // A false result from vesk_callOut ends the handler at once, so none of the later steps run.
    // The same pattern recurs throughout this file.
    if (!vesk_callOut(helper, [this] { emit helper->showRoster(); }))
        return;
    // Only real contacts get their description archived and their hide state brought in line.
    // Meta, custom and temporary buddies stop here.
    if (buddy.getType() != VeskBuddy::Contact)
        return;
    const VeskBuddyContact contact(buddy);
    saveDescriptionInArchive(contact);
    if (autoHideStatus)
        autoHide(contact);
}

void VeskGuiPlugin::buddyUpdate(const QString &, QList<VeskArg> &args)
{
    if (!vesk_argsFit("VeskGuiPlugin::buddyUpdate", args, {T::Buddy}))
        return;
    const VeskBuddy buddy = args.at(0).toBuddy();
    if (buddy.getType() == VeskBuddy::Contact) {
        const VeskBuddyContact contact(buddy);
        VeskPresence previous;
        // The third argument is optional. When it is absent or is not a Presence, previous stays
        // default-constructed and therefore invalid, and presenceChanged is then skipped in
        // contactUpdated.
        if (args.size() >= 3 && args.at(2).getType() == VeskArg::Presence)
            previous = args.at(2).toPresence();
        // presenceChange is true whenever at least three arguments arrived, even if the third one
        // is not a Presence.
        if (!vesk_callOut(helper, [&] { contactUpdated(contact, args.size() >= 3, previous); }))
            return;
    } else if (buddy.getType() == VeskBuddy::Custom) {
        // Custom buddies only need the roster's own update. Other non-contact types go straight to
        // the model update below.
        VeskRoster::getInstance()->updateCustom(VeskBuddyCustom(buddy));
    }
    // A receiver before this one may have changed the list.
    if (args.isEmpty() || args.at(0).getType() != VeskArg::Buddy)
        return;
    // The buddy is read from args again rather than reused, so the model gets the value as it
    // stands after contactUpdated.
    VeskRosterModel::getInstance()->updateBuddy(args.at(0).toBuddy());
    helper->updateRosterView();
}

// contact is taken by value because removeAttrib below changes it.
void VeskGuiPlugin::contactUpdated(VeskBuddyContact contact, bool presenceChange, const VeskPresence &previous)
{
    VeskAccountConnection *account = contact.getAccount();
    const VeskPresence presence = contact.getPresence();

    if (!isOffline(presence) && attribOn(contact, QStringLiteral("notify_when_available"))) {
        // The attribute is removed before the notification is posted, so the request fires once,
        // on the first presence update that shows the contact online.
        contact.removeAttrib(QStringLiteral("notify_when_available"));
        if (!vesk_callOut(helper, [&] {
                postNotification(QStringLiteral("info_notify"), contact.getDisplay(), tr("Is now available", "nc"),
                                 contact.getAvatarPath(), QString(), contactAction(), {VeskArg(VeskBuddy(contact))});
            }))
            return;
    }
    if (autoHideStatus && !vesk_callOut(helper, [&] { autoHide(contact); }))
        return;

    // Presence notifications and archive entries require all of the following: a known account,
    // the login burst already over, a valid new presence, a real presence update with a valid
    // previous value, and our own account not being offline.
    if (account && !inLoginQuietPeriod(account) && presence.isValid() && presenceChange && previous.isValid()
        && !isOffline(account->getPresence()))
        presenceChanged(contact, previous);

    // The window of a contact in a meta contact follows the member that is online.
    if (!VeskChatManager::instance)
        return;
    // Only a contact that already has an open chat window goes on to the meta-contact handling
    // below.
    VeskChatWindow *window = VeskChatManager::instance->getChatWindow(contact);
    if (!window)
        return;
    const VeskBuddy parent = contact.getParent();
    if (parent.getType() == VeskBuddy::Meta && settingOn(QStringLiteral("change_buddy_meta_on_offline"), true)) {
        // getCurrentBuddy picks the member to follow. The window is moved only when that member is
        // a valid contact, is online, has no window of its own, and the private manager exists.
        const VeskBuddyContact member(VeskBuddyMeta(parent).getCurrentBuddy());
        if (member.isValid() && !isOffline(member.getPresence()) && !VeskChatManager::instance->getChatWindow(member)
            && VeskChatManagerPrivate::instance) {
            VeskChatManagerPrivate::instance->replaceBuddy(contact, member);
            // After replaceBuddy the window belongs to the member, so it is fetched again under
            // that buddy. If the lookup fails, buddyChanged is skipped.
            window = VeskChatManager::instance->getChatWindow(member);
        }
    }
    if (window)
        window->d->buddyChanged();
}

void VeskGuiPlugin::presenceChanged(const VeskBuddyContact &contact, const VeskPresence &previous)
{
    VeskAccountConnection *account = contact.getAccount();
    const VeskPresence presence = contact.getPresence();
    const QString description = presence.getDescription();
    VeskSettingsManager *settings = VeskSettingsManager::getInstance();
    // The contact's avatar is used when it has one, otherwise the theme's default avatar.png.
    QString icon = contact.getAvatarPath();
    if (icon.isEmpty())
        icon = settings->getCurrentThemeDir() + QStringLiteral("icons/avatar.png");

    // When add_to_archive_presences is off, only a new description is logged, through
    // saveDescriptionInArchive's duplicate check. When it is on, every change is logged as
    // "Display" or as "Display: description".
    if (!isArchiveBlocked(contact)) {
        if (!settingOn(QStringLiteral("add_to_archive_presences"), false)) {
            saveDescriptionInArchive(contact);
        } else if (VeskArchiveManager *archive = VeskArchiveManager::getInstance()) {
            const QString text = description.isEmpty()
                ? presence.getDisplay()
                : QStringLiteral("%1: %2").arg(presence.getDisplay(), description);
            archive->addPresenceChange(contact.getId(), account->getUid(), account->getProtocolName(), text,
                                       QDateTime::currentDateTimeUtc(), QString());
        }
    }
    // Archiving above still happens for a contact whose notifications are disabled; only the
    // popups below are skipped.
    if (attribOn(contact, QStringLiteral("disable_notifications")))
        return;

    const QString display = contact.getDisplay();
    QString title = display;
    // When two or more roster entries share this display name, the id is appended. Example: two
    // contacts both shown as "Ann" give a title like "Ann\n(<id>)".
    if (VeskRoster::getInstance()->getBuddiesWithDisplayName(display, nullptr).size() > 1)
        title += QStringLiteral("\n(") + contact.getId() + QLatin1Char(')');

    const QString iconPath =
        settings->getCurrentRosterThemeDir() + QStringLiteral("icons/") + contact.getPresenceIcon();
    // The image>path<image markers put the contact's roster-theme presence icon into the
    // notification text.
    const QString text = description.isEmpty()
        ? tr("is now: image>%1<image %2", "contact changed presence to").arg(iconPath, presence.getDisplay())
        : tr("is now: image>%1<image %2 - %3", "contact changed presence")
              .arg(iconPath, presence.getDisplay(), description);

    const int now = presence.getFlag();
    const int before = previous.getFlag();
    const QList<VeskArg> buddyArgs {VeskArg(VeskBuddy(contact))};
    // Every notification built here shares the title, text, icon, chat action and the contact as
    // argument. Only the kind changes.
    const auto post = [&](const QString &kind) {
        return vesk_callOut(helper,
                            [&] { postNotification(kind, title, text, icon, QString(), contactAction(), buddyArgs); });
    };
    // Going from offline to anything else counts as connected. Going from anything to offline
    // counts as went offline. Otherwise Away, or Extra with the id "xa", counts as went away.
    if (now != VeskPresence::Unavailable && before == VeskPresence::Unavailable) {
        if (!post(QStringLiteral("buddy_connected")))
            return;
    } else if (now == VeskPresence::Unavailable && before != VeskPresence::Unavailable) {
        // The went-offline notice and the last_online_time stamp are only produced while our
        // account is logged in. The stamp is local time in Qt::TextDate form.
        if (account->isLoggedIn()) {
            if (!post(QStringLiteral("buddy_went_offline")))
                return;
            if (!vesk_callOut(helper, [&] {
                    VeskRoster::getInstance()->updateContactAttrib(
                        contact, QStringLiteral("last_online_time"),
                        VeskArg(QDateTime::currentDateTime().toString(Qt::TextDate)));
                }))
                return;
        }
    } else if (now == VeskPresence::Away || (now == VeskPresence::Extra && presence.getId() == QLatin1String("xa"))) {
        if (!post(QStringLiteral("buddy_went_away")))
            return;
    }
    // This is posted in addition to any kind above whenever the presences differ. For example,
    // Unavailable to Available yields buddy_connected followed by buddy_changed_status.
    if (presence != previous)
        post(QStringLiteral("buddy_changed_status"));
}

void VeskGuiPlugin::buddyRemoved(const QString &, QList<VeskArg> &args)
{
    if (!vesk_argsFit("VeskGuiPlugin::buddyRemoved", args, {T::Buddy}))
        return;
    const VeskBuddy buddy = args.at(0).toBuddy();
    // The model and the view lose the buddy first. What follows only concerns an open chat window.
    VeskRosterModel::getInstance()->removeBuddy(buddy);
    helper->updateRosterView();
    VeskChatManager *chats = VeskChatManager::instance;
    VeskChatWindow *window = chats ? chats->getChatWindow(buddy) : nullptr;
    if (!window)
        return;
    VeskAccountConnection *account = buddyAccount(buddy);
    // Without a usable account the window is closed, because no conversation can continue.
    if (!account || !account->isEnabled()) {
        chats->removeChatWindow(window);
        return;
    }
    VeskRoster *roster = VeskRoster::getInstance();
    VeskBuddy counterpart;
    if (buddy.getType() == VeskBuddy::Contact) {
        // The conversation stays open with a contact that is no longer in the roster.
        VeskProtocol *protocol = account->getProtocol();
        if (!protocol)
            return;
        const QString id = VeskBuddyContact(buddy).getId();
        if (!vesk_callOut(helper, [&] {
                // The removed contact is replaced by an offline temporary contact with the same id
                // on the same account. updateChatWindow below then moves the window to it.
                counterpart = roster->addTemporaryContact(
                    account, id, protocol->createPresenceWithFlag(VeskPresence::Unavailable, QString()));
            }))
            return;
    } else if (buddy.getType() == VeskBuddy::Temporary) {
        // A removed temporary contact hands its window to the roster contact with the same id,
        // when one exists, for example after it was added to the roster.
        counterpart = roster->getContactById(VeskBuddyTemporary(buddy).getId(), account);
    }
    if (!counterpart.isValid() || !VeskChatManagerPrivate::instance)
        return;
    VeskChatManagerPrivate::instance->updateChatWindow(counterpart);
    // The add or delete buddy action is refreshed for the buddy the window shows after the switch.
    if (VeskChatWindow *replaced = chats->getChatWindow(counterpart))
        addDelBuddyActionUpdate(replaced, replaced->getBuddy());
}

void VeskGuiPlugin::addBuddyToParent(const QString &, QList<VeskArg> &args)
{
    if (!vesk_argsFit("VeskGuiPlugin::addBuddyToParent", args, {T::Buddy, T::Buddy}))
        return;
    // Argument 0 is handed to the model as the buddy and argument 1 as the parent.
    VeskRosterModel::getInstance()->addBuddyToParent(args.at(0).toBuddy(), args.at(1).toBuddy());
}

void VeskGuiPlugin::removeBuddyFromParent(const QString &, QList<VeskArg> &args)
{
    if (!vesk_argsFit("VeskGuiPlugin::removeBuddyFromParent", args, {T::Buddy, T::Buddy}))
        return;
    VeskRosterModel::getInstance()->removeBuddyFromParent(args.at(0).toBuddy(), args.at(1).toBuddy());
}

void VeskGuiPlugin::lastActivityReceived(const QString &, QList<VeskArg> &args)
{
    if (!vesk_argsFit("VeskGuiPlugin::lastActivityReceived", args, {T::Account, T::String, T::Int}))
        return;
    // The whole argument list, account, string and int, is forwarded unchanged to the helper's
    // signal.
    emit helper->lastActivityReceived(args);
}

void VeskGuiPlugin::hideFromBuddy(const VeskBuddyContact &contact, bool hide)
{
    VeskAccountConnection *account = contact.getAccount();
    VeskProtocol *protocol = account ? account->getProtocol() : nullptr;
    // This does nothing when the contact has no account, the account has no protocol, or the
    // protocol offers no "hide" service.
    if (!protocol || !protocol->hasService(QStringLiteral("hide")))
        return;
    VeskPluginAction action = protocol->getService(QStringLiteral("hide")).getAction();
    QList<VeskArg> hideArgs {VeskArg(VeskBuddy(contact)), VeskArg(hide)};
    // The service action receives the contact followed by the flag: true hides, false unhides.
    action(hideArgs);
}

// Asks only when the contact's state differs: the service's own attribute change comes
// back as a contact signal, which would ask again.
void VeskGuiPlugin::autoHide(const VeskBuddyContact &contact)
{
    // Offline contacts are hidden and online ones unhidden. Example: a contact goes offline while
    // hide_status is false, so hideFromBuddy(contact, true) runs; a later update while still
    // offline finds hide_status true and does nothing.
    const bool hide = isOffline(contact.getPresence());
    if (attribOn(contact, QStringLiteral("hide_status")) != hide)
        hideFromBuddy(contact, hide);
}

void VeskGuiPlugin::saveDescriptionInArchive(const VeskBuddyContact &contact)
{
    const QString description = contact.getPresence().getDescription();
    // Nothing is logged for an empty description or while add_to_archive_descriptions is off,
    // which is its default.
    if (description.isEmpty() || !settingOn(QStringLiteral("add_to_archive_descriptions"), false))
        return;
    VeskArchiveManager *archive = VeskArchiveManager::getInstance();
    VeskAccountConnection *account = contact.getAccount();
    if (!archive || !account)
        return;
    // Only the single newest presence-log entry is fetched. A description equal to that entry's
    // message is not logged again, so repeated updates with the same text produce one entry.
    const VeskArchiveBackendConversation last = archive->getLastEntriesForBuddy(
        contact.getId(), account->getUid(), account->getProtocolName(), VeskArchiveBackendConversation::PresenceLog, 1);
    const QList<VeskArchiveBackendConversationEntry *> entries = last.getEntries();
    if (!entries.isEmpty() && entries.last()->getMessage() == description)
        return;
    archive->addPresenceChange(contact.getId(), account->getUid(), account->getProtocolName(), description,
                               QDateTime::currentDateTimeUtc(), QString());
}

void VeskGuiPlugin::postLoggedInNotify(VeskAccountConnection *account)
{
    VeskSettingsManager *settings = VeskSettingsManager::getInstance();
    const VeskPresence presence = account->getPresence();
    const QString description = presence.getDescription();
    // The account's own avatar is used when it has one, otherwise the theme's default avatar.png,
    // as for contacts.
    QString icon = account->getCurrentAvatarPath();
    if (icon.isEmpty())
        icon = settings->getCurrentThemeDir() + QStringLiteral("icons/avatar.png");
    const QString iconPath = settings->getCurrentRosterThemeDir() + QStringLiteral("icons/") + presence.getIcon();
    const QString text = description.isEmpty()
        ? tr("logged in image>%1<image (%2)", "account logged in").arg(iconPath, presence.getDisplay())
        : tr("logged in image>%1<image (%2 - %3)", "account logged in")
              .arg(iconPath, presence.getDisplay(), description);
    // The alias goes through a "%1" translation so the title can be reworded. The notification
    // carries an empty action and no arguments.
    postNotification(QStringLiteral("logged_in"), tr("%1", "account logged in").arg(account->getAlias()), text, icon,
                     QString(), VeskPluginAction(), {});
}

void VeskGuiPlugin::notifyWhenAvailable(QList<VeskArg> &args)
{
    if (!vesk_argsFit("VeskGuiPlugin::notifyWhenAvailable", args, {T::Buddy, T::Bool}))
        return;
    const VeskBuddyContact contact(args.at(0).toBuddy());
    const bool wait = args.at(1).toBool();
    if (!contact.isValid())
        return;
    // For a member of a meta contact, the flag is set or cleared on every valid contact in that
    // meta instead of on the one given. contactUpdated later clears it only on the member that
    // comes online.
    QList<VeskBuddyContact> contacts {contact};
    const VeskBuddy parent = contact.getParent();
    if (parent.getType() == VeskBuddy::Meta) {
        contacts.clear();
        for (const VeskBuddy &member : vesk_constRange(VeskBuddyMeta(parent).getBuddies())) {
            const VeskBuddyContact memberContact(member);
            if (memberContact.isValid())
                contacts << memberContact;
        }
    }
    for (VeskBuddyContact &each : contacts) {
        if (wait)
            each.setAttrib(QStringLiteral("notify_when_available"), VeskArg(true));
        else
            each.removeAttrib(QStringLiteral("notify_when_available"));
    }
}

void VeskGuiPlugin::addTemporaryContacts(QList<VeskArg> &)
{
    // This does nothing until a roster view exists.
    if (helper->rosterView)
        helper->rosterView->addTemporaryContacts();
}

void VeskGuiPlugin::updateAutoHideStatus(bool on)
{
    // The flag is stored first, so buddyAdded and contactUpdated already follow the new setting
    // while this loop runs.
    autoHideStatus = on;
    // Each hide call may run other code. A dead helper ends the whole loop, while a dead account
    // only skips its remaining buddies.
    const VeskLifeWatch alive = vesk_watch(helper);
    VeskRoster *roster = VeskRoster::getInstance();
    for (VeskAccountConnection *account : vesk_constRange(VeskAccountManager::getInstance()->getAccounts())) {
        const VeskLifeWatch accountAlive = vesk_watch(account);
        for (const VeskBuddy &buddy : vesk_constRange(roster->getBuddiesForAccount(account))) {
            const VeskBuddyContact contact(buddy);
            if (contact.isValid())
                hideFromBuddy(contact, on);
            if (!alive.isAlive())
                return;
            if (!accountAlive.isAlive())
                break;
        }
    }
}

// Accounts.

void VeskGuiPlugin::accountEnabled(const QString &, QList<VeskArg> &args)
{
    if (!vesk_argsFit("VeskGuiPlugin::accountEnabled", args, {T::Account}))
        return;
    // Only the uid and the protocol name reach the helper, not the connection pointer.
    if (VeskAccountConnection *account = args.at(0).toAccount())
        helper->accountEnabled(account->getUid(), account->getProtocolName());
}

void VeskGuiPlugin::accountDisabled(const QString &, QList<VeskArg> &args)
{
    if (!vesk_argsFit("VeskGuiPlugin::accountDisabled", args, {T::Account}))
        return;
    VeskAccountConnection *account = args.at(0).toAccount();
    if (!account)
        return;
    // The connection is freed after this; its address may come back for another account.
    helper->autoAwayTable.remove(account);
    helper->dndTable.remove(account);
    // The tables are cleared before this call, because a vesk_callOut failure here returns early.
    if (!vesk_callOut(helper, [&] { helper->accountDisabled(account->getUid(), account->getProtocolName()); }))
        return;
    VeskConferenceChatManager *rooms = VeskConferenceChatManager::instance;
    if (!rooms)
        return;
    // The account's conference windows are collected before any room is removed. Each room named
    // by listConferences is then closed if its window is among them.
    const QList<VeskConferenceChatWindow *> windows = rooms->getConferencesForAccount(account);
    for (const QString &room : vesk_constRange(rooms->listConferences())) {
        if (windows.contains(rooms->getConferenceChatWindow(room)))
            rooms->removeConference(room);
    }
}

void VeskGuiPlugin::accountLoggedIn(const QString &, QList<VeskArg> &args)
{
    if (!vesk_argsFit("VeskGuiPlugin::accountLoggedIn", args, {T::Account}))
        return;
    VeskAccountConnection *account = args.at(0).toAccount();
    if (!account)
        return;
    // Each step below can run other code that ends the account. The watch stops the sequence of
    // login notice, signal, chats registration and window update as soon as that happens.
    const VeskLifeWatch accountAlive = vesk_watch(account);
    if (!vesk_callOut(helper, [&] { postLoggedInNotify(account); }) || !accountAlive.isAlive())
        return;
    if (!vesk_callOut(helper, [&] { emit helper->accountLoggedIn(account); }) || !accountAlive.isAlive())
        return;
    if (VeskChats::instance)
        VeskChats::instance->addAccount(account);
    // Every open chat window refreshes its account choices after the chats list changes.
    updateChatWindowAccounts();
}

void VeskGuiPlugin::accountLoggedOut(const QString &, QList<VeskArg> &args)
{
    if (!vesk_argsFit("VeskGuiPlugin::accountLoggedOut", args, {T::Account}))
        return;
    VeskAccountConnection *account = args.at(0).toAccount();
    if (!account)
        return;
    const VeskLifeWatch accountAlive = vesk_watch(account);
    // Logout runs in the same order as login, minus the notice: signal first, then the chats list,
    // then the windows.
    if (!vesk_callOut(helper, [&] { emit helper->accountLoggedOut(account); }) || !accountAlive.isAlive())
        return;
    if (VeskChats::instance)
        VeskChats::instance->removeAccount(account);
    updateChatWindowAccounts();
}

void VeskGuiPlugin::updateChatWindowAccounts()
{
    if (!VeskChatManager::instance)
        return;
    // Iterates over a const copy of the window list, so updateAccounts cannot disturb the
    // traversal.
    for (VeskChatWindow *window : vesk_constRange(VeskChatManager::instance->getExistingChatWindows()))
        window->updateAccounts();
}

void VeskGuiPlugin::accountPresenceChanged(const QString &, QList<VeskArg> &args)
{
    if (!vesk_argsFit("VeskGuiPlugin::accountPresenceChanged", args, {T::Account}))
        return;
    VeskAccountConnection *account = args.at(0).toAccount();
    const VeskLifeWatch accountAlive = vesk_watch(account);
    // The signal is emitted for every presence change. The roster is only touched when the account
    // itself is now offline.
    if (!vesk_callOut(helper, [&] { emit helper->accountPresenceChanged(account); }) || !accountAlive.isAlive())
        return;
    VeskProtocol *protocol = account->getProtocol();
    if (!protocol || !isOffline(account->getPresence()))
        return;
    // Going offline marks each valid contact of the account with the protocol's Unavailable
    // presence and an empty resource. The loop stops if any call ends the helper or the account.
    const VeskPresence offline = protocol->createPresenceWithFlag(VeskPresence::Unavailable, QString());
    VeskRoster *roster = VeskRoster::getInstance();
    for (const VeskBuddy &buddy : vesk_constRange(roster->getBuddiesForAccount(account))) {
        const VeskBuddyContact contact(buddy);
        if (!contact.isValid())
            continue;
        if (!vesk_callOut(helper, [&] { roster->updateContactPresence(contact, offline, VeskBuddyResource()); })
            || !accountAlive.isAlive())
            return;
    }
}

void VeskGuiPlugin::accountAvatarReceived(const QString &, QList<VeskArg> &args)
{
    if (!vesk_argsFit("VeskGuiPlugin::accountAvatarReceived", args, {T::Account}))
        return;
    // The account pointer is emitted as is, even if it is null.
    emit helper->accountAvatarChanged(args.at(0).toAccount());
}

void VeskGuiPlugin::accountAuthorizationError(const QString &, QList<VeskArg> &args)
{
    if (!vesk_argsFit("VeskGuiPlugin::accountAuthorizationError", args, {T::Account}))
        return;
    if (VeskAccountConnection *account = args.at(0).toAccount())
        helper->loginFailed(account);
}

void VeskGuiPlugin::addAccount(QList<VeskArg> &args)
{
    if (!vesk_argsFit("VeskGuiPlugin::addAccount", args, {T::Plugin}))
        return;
    // The entry may outlive its protocol (a quit or a profile switch unloads it): the pointer
    // is only compared with the registered protocols, never followed on its own.
    VeskPlugin *chosen = args.at(0).toPlugin();
    VeskProtocol *protocol = nullptr;
    for (VeskProtocol *registered : vesk_constRange(VeskPluginManager::getInstance()->getRegisteredProtocols()))
        if (static_cast<VeskPlugin *>(registered) == chosen)
            protocol = registered;
    // At most one add-account dialog is open at a time. A second request while one exists is
    // ignored.
    if (!protocol || addAccountDialog)
        return;
    // An optional second String argument is passed to the dialog as its configuration, otherwise
    // an empty string.
    const QString configuration =
        args.size() >= 2 && args.at(1).getType() == VeskArg::String ? args.at(1).toString() : QString();
    // The QPointer becomes null if the dialog deletes itself, so addAccountDialog never holds a
    // freed dialog.
    QPointer<VeskAddAccountDialog> dialog =
        new VeskAddAccountDialog(protocol, configuration, VeskAccountsTab::getInstance(), Qt::Sheet);
    addAccountDialog = dialog;
    // The dialog deletes itself when it finishes; the modal loop may end the plug-in too.
    if (vesk_callOut(helper, [&] { dialog->exec(); }))
        addAccountDialog = nullptr;
}

void VeskGuiPlugin::editAccount(QList<VeskArg> &args)
{
    if (!vesk_argsFit("VeskGuiPlugin::editAccount", args, {T::Account}))
        return;
    // A null account is ignored. Otherwise the accounts tab opens its editor for it.
    if (VeskAccountConnection *account = args.at(0).toAccount())
        VeskAccountsTab::getInstance()->editAccount(account);
}

void VeskGuiPlugin::manageAccounts(QList<VeskArg> &)
{
    // The settings window is opened on the section whose name is the translated "Accounts".
    emit helper->openSettingsWindowSig(tr("Accounts", "account managment section name"));
}
