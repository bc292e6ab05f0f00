// The roster's context menus: their trigger, the standard entries, the contact entries and
// services, and the running of a chosen entry; the status, accounts and tray menus and the
// presence actions behind their entries.

#include "veskguiplugin.h"
#include "veskguipluginhelper.h"

#include "veskaccountconnection.h"
#include "veskaccountinfo.h"
#include "veskaccountmanager.h"
#include "veskargfit.h"
#include "veskaudio.h"
#include "veskbuddycustom.h"
#include "veskbuddyfunctions.h"
#include "veskbuddygroup.h"
#include "veskbuddymeta.h"
#include "veskcallout.h"
#include "veskchatwindow.h"
#include "veskconferencechatmanager.h"
#include "veskconstrange.h"
#include "veskcontextmenu.h"
#include "veskcontextmenubuilder.h"
#include "veskcontextmenuevent.h"
#include "veskfield.h"
#include "veskformat.h"
#include "veskmodalrunner.h"
#include "vesknotificationmodule.h"
#include "veskpluginmanager.h"
#include "veskpluginrosterhandler.h"
#include "veskpointerplacement_p.h"
#include "veskprotocol.h"
#include "veskroster_p.h"
#include "veskrosteritem.h"
#include "veskrostermodel.h"
#include "veskrosterview.h"
#include "veskservice.h"
#include "vesksettingsmanager.h"
#include "veskshortcutsmanager.h"
#include "vesktrayicon.h"

#include <QAbstractProxyModel>
#include <QAction>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QFile>
#include <QItemSelectionModel>
#include <QMainWindow>
#include <QMenu>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <functional>

namespace {

// The role under which the roster model stores each row's buddy type as an int;
// rosterMenuRequested compares it with VeskBuddy's types.
const int buddyTypeRole = Qt::UserRole + 1;
// The id that addServicesToMenu gives the Send submenu and that showRosterMenu looks up to drop
// the submenu when it is empty.
const char sendSubmenuId[] = "buddy_send_submenu";

QString tr(const char *text, const char *comment)
{
    return QCoreApplication::translate("translation", text, comment);
}

// Text from outside as a menu label: one line, and no mnemonic of its own.
QString remoteLabel(const QString &text)
{
    return singleLineText(text).replace(QLatin1Char('&'), QLatin1String("&&"));
}

QString themeIcon(const char *path)
{
    return VeskSettingsManager::getInstance()->getCurrentThemeDir() + QLatin1String(path);
}

QString presenceIcon(const VeskBuddy &buddy)
{
    // Joins the roster theme's icon directory and the icon name of the buddy's presence.
    return VeskSettingsManager::getInstance()->getCurrentRosterThemeDir() + QStringLiteral("icons/")
        + buddyPresence(buddy).getIcon();
}

QString shortcutText(const char *name)
{
    // Answers an empty text when there is no shortcuts manager, which leaves the entry without a
    // shortcut.
    VeskShortcutsManager *shortcuts = VeskShortcutsManager::getInstance();
    return shortcuts ? shortcuts->getShortcutForAction(QString::fromLatin1(name)) : QString();
}

// Whether the plug-in is still in the plug-in table: an entry or a service of one that
// went while a menu was open points into nothing.
bool inPluginTable(const VeskPlugin *plugin)
{
    // A null plug-in is never in the table. Otherwise, each loaded name is resolved and compared
    // by pointer only, so a dangling pointer is never followed.
    if (!plugin)
        return false;
    VeskPluginManager *manager = VeskPluginManager::getInstance();
    for (const QString &name : vesk_constRange(manager->getLoadedPluginNames())) {
        if (manager->getPluginByName(name) == plugin)
            return true;
    }
    return false;
}

QString rosterThemeIcon(const QString &name)
{
    return VeskSettingsManager::getInstance()->getCurrentRosterThemeDir() + QStringLiteral("icons/") + name;
}

// A description as an entry shows it: one line of at most 20 characters ("..." where it
// was cut, never inside a surrogate pair), and no mnemonic of its own.
QString descriptionLabel(const QString &description)
{
    const QString line = singleLineText(description);
    // For example, a 25-character line becomes its first 20 characters plus "...", 23 in all; a
    // line of exactly 20 is kept whole.
    QString shown = line.size() > 20 ? leftWhole(line, 20) + QStringLiteral("...") : line;
    return shown.replace(QLatin1Char('&'), QLatin1String("&&"));
}

bool settingChecked(const char *key, bool byDefault)
{
    // Reads one global checkbox setting, answering byDefault when it was never stored.
    return VeskSettingsManager::getInstance()
        ->readGlobalSetting(VeskField::checkBox(QString(), QLatin1String(key), byDefault))
        .isChecked();
}

// A presence chosen from a menu keeps the account's description unless the user said not to.
QString keptDescription(const VeskAccountConnection *account)
{
    // The default is true, so the description is kept unless the setting was turned off.
    return settingChecked("keep_description_on_status_change", true) ? account->getPresence().getDescription()
                                                                     : QString();
}

// The account of an entry when it is still enabled: a menu built before the account was
// disabled or removed holds a pointer to nothing, which is only compared, never followed.
VeskAccountConnection *enabledAccount(const VeskArg &arg)
{
    if (arg.getType() != VeskArg::Account || !arg.toAccount())
        return nullptr;
    VeskAccountConnection *account = arg.toAccount();
    return VeskAccountManager::getInstance()->getAccounts().contains(account) ? account : nullptr;
}

// Sets a presence on each account in turn. Every change is a call out that may take later
// accounts away: those are skipped. presenceFor answers the id and description to set, or
// an empty id to leave the account alone.
void setPresences(const QList<VeskAccountConnection *> &accounts,
                  const std::function<QPair<QString, QString>(VeskAccountConnection *)> &presenceFor)
{
    // A watch is taken on every account before the first change, so an account removed by an
    // earlier change is seen as dead.
    QList<QPair<VeskAccountConnection *, VeskLifeWatch>> watched;
    for (VeskAccountConnection *account : accounts)
        watched.append(qMakePair(account, vesk_watch(account)));
    for (const auto &entry : qAsConst(watched)) {
        // Accounts that went during an earlier setPresence are skipped without calling
        // presenceFor.
        if (!entry.second.isAlive())
            continue;
        const QPair<QString, QString> presence = presenceFor(entry.first);
        // An empty id from presenceFor leaves that account untouched.
        if (!presence.first.isEmpty())
            entry.first->setPresence(presence.first, presence.second);
    }
}

} // namespace

// ---- Dispatch and standard entries

void VeskGuiPlugin::showContextMenu(const QString &, QList<VeskArg> &args)
{
    // Expects the menu pointer and the x and y of the request, in that order.
    if (!vesk_argsFit("VeskGuiPlugin::showContextMenu", args, {VeskArg::Pointer, VeskArg::Int, VeskArg::Int}))
        return;
    auto *menu = static_cast<VeskContextMenu *>(args.at(0).toPointer());
    if (!menu)
        return;
    const QString id = menu->getId();
    const int x = args.at(1).toInt();
    const int y = args.at(2).toInt();
    // The accounts and status menus go to the main window as a context-menu event; the accounts
    // menu is sent with -1, -1 instead of the given coordinates.
    if (id == QLatin1String("accounts_menu") || id == QLatin1String("vesk_status_menu")) {
        VeskContextMenuEvent event(menu, id == QLatin1String("accounts_menu") ? -1 : x,
                                   id == QLatin1String("accounts_menu") ? -1 : y);
        // With no main window to receive the event, the menu is deleted here, because the receiver
        // of this call owns it.
        if (helper->mainWindow)
            QCoreApplication::sendEvent(helper->mainWindow, &event);
        else
            delete menu;
        return;
    }
    if (id == QLatin1String("vesk_tray_menu")) {
        // The tray menu goes to showTrayMenu, which positions it by the icon and deletes it
        // afterwards.
        helper->showTrayMenu(menu);
        return;
    }
    // Roster menus get the plug-in's standard entries first and are then delivered to the roster
    // view as a context-menu event at the given position.
    addStandardEntries(menu);
    VeskContextMenuEvent event(menu, x, y);
    QCoreApplication::sendEvent(VeskRosterView::getInstance(), &event);
}

VeskPluginAction VeskGuiPlugin::menuAction(void (VeskGuiPlugin::*member)(QList<VeskArg> &))
{
    // Converts a plug-in member of the usual handler shape into the generic member type that
    // VeskPluginAction stores with this plug-in as receiver.
    return VeskPluginAction(this, static_cast<VeskPluginAction::Member>(member));
}

void VeskGuiPlugin::addStandardEntries(VeskContextMenu *menu)
{
    const QString id = menu->getId();
    // The selection is the menu's action data, one buddy argument per selected row, as
    // rosterMenuRequested built it.
    const QList<VeskArg> selection = menu->getActionData();
    const QList<VeskArg> none;
    const QString delIcon = themeIcon("icons/delbuddy.png");
    const char *removeComment = "remove contact from list";

    if (id == QLatin1String("roster_contact_items")) {
        menu->addSeparator();
        // Per-contact entries only when exactly one row is selected.
        if (selection.size() == 1)
            addBuddyMenu(menu, selection.first().toBuddy(), false);
        QSet<VeskAccountConnection *> accounts;
        int contacts = 0;
        bool allInGroups = true;
        // Invalid contacts are skipped and not counted, so contacts can end up smaller than the
        // selection size.
        for (const VeskArg &arg : selection) {
            const VeskBuddyContact contact(arg.toBuddy());
            if (!contact.isValid())
                continue;
            ++contacts;
            accounts.insert(contact.getAccount());
            if (contact.getParent().getType() != VeskBuddy::Group)
                allInGroups = false;
        }
        int features = 0;
        // Protocol features are read only when all valid contacts share a single account with a
        // protocol; otherwise features stays 0 and no conference entry appears.
        if (accounts.size() == 1 && *accounts.begin() && (*accounts.begin())->getProtocol())
            features = (*accounts.begin())->getProtocol()->protocolFeatures();
        const bool conferences = features & VeskProtocolFeatures::Conferences;
        // For example, three contacts on one account with Conferences get "Start conference". A
        // single contact gets it only when the protocol also has SingleBuddyConference.
        if (conferences && (selection.size() > 1 || (features & VeskProtocolFeatures::SingleBuddyConference)))
            menu->addAction(tr("Start conference", "nc"), themeIcon("icons/chats.png"),
                            menuAction(&VeskGuiPlugin::startConferenceAction), selection);
        // "Add conference to roster" needs several contacts and is offered only when
        // addConferenceToRoster(selection, false) returns true.
        if (conferences && selection.size() > 1 && addConferenceToRoster(selection, false))
            menu->addAction(tr("Add conference to roster", "nc"), themeIcon("icons/chats_members.png"),
                            menuAction(&VeskGuiPlugin::addConferenceToRosterAction), selection);
        if (selection.size() > 1)
            menu->addAction(tr("Send multi message", "nc"), QString(),
                            menuAction(&VeskGuiPlugin::sendMultiMessageAction), selection);
        menu->addAction(tr("Change tags", "change contact tags"), QString(),
                        menuAction(&VeskGuiPlugin::changeBuddyTagsAction), selection);
        menu->addAction(tr("Change group", "change group in roster"), QString(),
                        menuAction(&VeskGuiPlugin::changeBuddyGroupAction), selection);
        // The entry carries no data, so runChosenEntry passes it the menu's action data, that is,
        // the whole selection.
        menu->addAction(tr("Remove", removeComment), delIcon, menuAction(&VeskGuiPlugin::removeBuddyAction), none);
        menu->addAction(tr("Fill contacts info from pubdir", "nc"), QString(),
                        menuAction(&VeskGuiPlugin::fillContactsInfoAction), selection);
        // A meta contact needs several rows that are all valid contacts and all have a group as
        // parent.
        if (selection.size() > 1 && allInGroups && contacts == selection.size())
            menu->addAction(tr("Create meta contact from selected", "create grouped contact from selected items"),
                            QString(), menuAction(&VeskGuiPlugin::createMeta), selection);
    } else if (id == QLatin1String("roster_meta_items")) {
        if (selection.size() == 1) {
            const VeskBuddyMeta meta(selection.first().toBuddy());
            const VeskBuddy current = meta.getCurrentBuddy();
            // This header at position 0 has an empty action and shows the meta's current member
            // with the meta's presence icon.
            menu->insertAction(0, remoteLabel(current.getDisplay()), presenceIcon(meta), VeskPluginAction(), none);
            menu->insertSeparator(1);
            // inMeta is true here, so addBuddyMenu adds no Rename; the meta's own Rename is added
            // just below.
            addBuddyMenu(menu, current, true);
            menu->addSeparator();
            menu->addAction(tr("Rename", "change contact name"), QString(),
                            menuAction(&VeskGuiPlugin::renameBuddyAction), none);
            menu->addAction(tr("Split", "split meta contacts"), QString(), menuAction(&VeskGuiPlugin::removeMeta),
                            selection);
            menu->addAction(tr("Remove", removeComment), delIcon, menuAction(&VeskGuiPlugin::removeBuddyAction), none);
            menu->addSeparator();
            // Every member except the current one gets a submenu with its services and its contact
            // entries.
            for (const VeskBuddy &member : vesk_constRange(meta.getBuddies())) {
                if (member == current)
                    continue;
                const QString name = remoteLabel(member.getDisplay());
                auto *submenu = new VeskContextMenu(name, name, presenceIcon(member), none);
                helper->addServicesToMenu(submenu, member);
                addBuddyMenu(submenu, member, true);
                menu->addMenu(submenu);
            }
        } else {
            // With several metas selected, only Split and Remove are offered, both acting on the
            // whole selection.
            menu->addAction(tr("Split", "split meta contacts"), QString(), menuAction(&VeskGuiPlugin::removeMeta),
                            selection);
            menu->addAction(tr("Remove", removeComment), delIcon, menuAction(&VeskGuiPlugin::removeBuddyAction), none);
        }
    } else if (id == QLatin1String("roster_tmp_contact_items")) {
        menu->addAction(tr("Add", "add contact"), themeIcon("icons/addbudy.png"),
                        menuAction(&VeskGuiPlugin::addTemporaryContacts), none);
        menu->addSeparator();
        menu->addAction(tr("Remove", removeComment), delIcon, menuAction(&VeskGuiPlugin::removeBuddyAction), none);
    } else if (id == QLatin1String("roster_group_items")) {
        // Group entries need exactly one selected group; otherwise the menu gets nothing here.
        if (selection.size() != 1)
            return;
        const VeskBuddyGroup group(selection.first().toBuddy());
        menu->addAction(tr("Rename", "change group name"), QString(), menuAction(&VeskGuiPlugin::renameBuddyAction),
                        none);
        VeskRosterPrivate *roster = VeskRosterPrivate::instance;
        // The roster may not exist, and then neither Up nor Down is offered.
        if (roster && roster->canMoveUpGroup(group))
            menu->addAction(tr("Up", "change group position"), QString(), menuAction(&VeskGuiPlugin::upGroupAction),
                            none);
        if (roster && roster->canMoveDownGroup(group))
            menu->addAction(tr("Down", "change group position"), QString(), menuAction(&VeskGuiPlugin::downGroupAction),
                            none);
    } else if (id == QLatin1String("roster_custom_items")) {
        addCustomEntries(menu);
    }
}

void VeskGuiPlugin::addCustomEntries(VeskContextMenu *menu)
{
    const QList<VeskArg> selection = menu->getActionData();
    const QList<VeskArg> none;
    const QString removeLabel = tr("Remove", "remove contact from list");
    const VeskPluginAction plainRemove = menuAction(&VeskGuiPlugin::removeBuddyAction);
    menu->addAction(tr("Change group", "change group in roster"), QString(),
                    menuAction(&VeskGuiPlugin::changeBuddyGroupAction), selection);
    // Finds the owning plug-in by the item's owner id and answers its roster handler, or null when
    // the plug-in is not loaded or has no handler.
    auto handlerOf = [](const VeskBuddyCustom &custom) -> VeskPluginRosterHandler * {
        VeskPlugin *owner = VeskPluginManager::getInstance()->getPluginByName(custom.getOwnerId());
        return owner ? owner->getRosterHandler() : nullptr;
    };
    if (selection.size() == 1) {
        const VeskBuddyCustom custom(selection.first().toBuddy());
        VeskPluginRosterHandler *handler = custom.isValid() ? handlerOf(custom) : nullptr;
        // Without a handler, "Change group" is the only entry for a single item.
        if (!handler)
            return;
        const QList<VeskArg> entry {VeskArg(VeskBuddy(custom))};
        const VeskPluginAction remove = handler->customBuddyRemove();
        // The owner's remove action gets the item itself. Otherwise the plain remove gets no data
        // and falls back to the menu's selection.
        if (remove.isValid())
            menu->addAction(removeLabel, QString(), remove, entry);
        else
            menu->addAction(removeLabel, QString(), plainRemove, none);
        const VeskPluginAction rename = handler->customBuddyRename();
        if (rename.isValid())
            menu->addAction(tr("Rename", "remove contact from list"), QString(), rename, entry);
        return;
    }
    // For example, two items owned by A and one by B give owners = {A, B}, and each item then gets
    // its own Remove entry. Two items both owned by A give a single entry carrying both items with
    // A's action.
    VeskPluginAction remembered;
    QList<VeskArg> removal;
    QSet<QString> owners;
    for (const VeskArg &arg : selection) {
        const VeskBuddyCustom custom(arg.toBuddy());
        VeskPluginRosterHandler *handler = custom.isValid() ? handlerOf(custom) : nullptr;
        if (!handler || !handler->customBuddyRemove().isValid())
            continue;
        remembered = handler->customBuddyRemove();
        removal.append(VeskArg(VeskBuddy(custom)));
        owners.insert(custom.getOwnerId());
    }
    if (owners.size() == 1) {
        // With one owner, the remembered action is that owner's, and removal holds every item it
        // can remove.
        menu->addAction(removeLabel, QString(), remembered, removal);
    } else if (owners.size() > 1) {
        // With several owners, one Remove entry is added per selected item that has a handler,
        // using the handler's action or else the plain remove.
        for (const VeskArg &arg : selection) {
            const VeskBuddyCustom custom(arg.toBuddy());
            VeskPluginRosterHandler *handler = custom.isValid() ? handlerOf(custom) : nullptr;
            if (!handler)
                continue;
            const VeskPluginAction remove = handler->customBuddyRemove();
            if (remove.isValid())
                menu->addAction(removeLabel, QString(), remove, {VeskArg(VeskBuddy(custom))});
            else
                menu->addAction(removeLabel, QString(), plainRemove, none);
        }
    } else {
        // When no item has an owner that can remove it, only the plain remove is offered, acting
        // on the selection.
        menu->addAction(removeLabel, QString(), plainRemove, none);
    }
}

// ---- Contact entries and services

void VeskGuiPlugin::addBuddyMenu(VeskContextMenu *menu, const VeskBuddy &buddy, bool inMeta)
{
    const QList<VeskArg> none;
    const QList<VeskArg> self {VeskArg(buddy)};
    VeskAction *entry = nullptr;
    // Rename is left out inside a meta's menus, where the meta's own Rename applies.
    if (!inMeta) {
        entry = menu->addAction(tr("Rename", "change contact name"), QString(),
                                menuAction(&VeskGuiPlugin::renameBuddyAction), none);
        entry->setShortcut(shortcutText("rename"));
    }
    entry = menu->addAction(tr("Edit", "edit contact information"), themeIcon("icons/editbuddy.png"),
                            menuAction(&VeskGuiPlugin::editBuddyAction), self);
    entry->setShortcut(shortcutText("edit contact"));
    entry = menu->addAction(tr("History", "contact conversation archive"), themeIcon("icons/archive.png"),
                            menuAction(&VeskGuiPlugin::openArchive), self);
    entry->setShortcut(shortcutText("open archive"));

    const VeskBuddyContact contact(buddy);
    if (contact.isValid()) {
        // Only the first field with id email counts. The loop stops there even when its text is
        // empty, and so offers no mail entry.
        for (const VeskField &field : vesk_constRange(contact.getExtraInfo())) {
            if (field.getId() != QLatin1String("email"))
                continue;
            if (!field.getText().isEmpty()) {
                entry = menu->addAction(tr("Compose mail", "nc"), themeIcon("small.mail.png"),
                                        menuAction(&VeskGuiPlugin::composeMail), {VeskArg(field.getText())});
                entry->setShortcut(shortcutText("Compose mail"));
            }
            break;
        }
        if (!contact.getAvatarPath().isEmpty())
            menu->addAction(tr("Open avatar", "context menu"), QString(), menuAction(&VeskGuiPlugin::openAvatar),
                            {VeskArg(contact.getAvatarPath())});
        const VeskPresence presence = contact.getPresence();
        // Offered only for an unavailable contact. The second argument is the new wish, so a
        // contact already marked as waiting gets false, which cancels.
        if (presence.getFlag() == VeskPresence::Unavailable) {
            const bool waiting = contact.getAttribs().contains(QStringLiteral("notify_when_available"));
            menu->addAction(waiting ? tr("Cancel notify when user become available", "context menu")
                                    : tr("Notify when user become available", "context menu"),
                            QString(), menuAction(&VeskGuiPlugin::notifyWhenAvailable),
                            {VeskArg(VeskBuddy(contact)), VeskArg(!waiting)});
        }
        const QString description = presence.getDescription();
        if (!description.isEmpty()) {
            menu->addAction(tr("Copy description", "copy description to clipboard "), themeIcon("icons/copydesc.png"),
                            menuAction(&VeskGuiPlugin::copyDescription), {VeskArg(description)});
            // Only the schemes the client opens get an entry.
            static const QRegularExpression link(QStringLiteral(
                "^(((http://)|(https://)|(ftp://)|(mailto:))[\\w\\-\\.&=\\?;:#\\(\\)/@~%\\$,\\]\\[\\+]*)"));
            static const QRegularExpression www(QStringLiteral("^(www\\.[\\w\\-\\.&=\\?;:#\\(\\)/@~%\\$,\\]\\[\\+]*)"));
            static const QRegularExpression space(QStringLiteral("\\s"));
            for (const QString &word : vesk_constRange(description.split(space))) {
                QString target;
                if (link.match(word).hasMatch())
                    target = word;
                else if (www.match(word).hasMatch())
                    target = QStringLiteral("http://") + word;
                if (target.isEmpty())
                    continue;
                // Only the label is cut to 20 characters plus "..."; the entry opens the whole
                // target.
                const QString shown = word.size() > 20 ? word.left(20) + QStringLiteral("...") : word;
                menu->addAction(
                    tr("Open link %1", "open web page, %1 = url").arg(remoteLabel(shown), 0, QLatin1Char(' ')),
                    QString(), menuAction(&VeskGuiPlugin::openLink), {VeskArg(target)});
            }
        }
        VeskAccountConnection *account = contact.getAccount();
        VeskProtocol *protocol = account ? account->getProtocol() : nullptr;
        VeskConferenceChatManager *conferences = VeskConferenceChatManager::instance;
        if (protocol && conferences && (protocol->protocolFeatures() & VeskProtocolFeatures::Conferences)) {
            for (const QString &room : vesk_constRange(conferences->listConferences())) {
                // Rooms where the protocol reports no privileges for this contact's account get no
                // invite entry.
                if (!protocol->conferencePrivileges(room))
                    continue;
                menu->addAction(tr("Invite to conference %1", "conferences")
                                    .arg(remoteLabel(conferences->getConferenceName(room)), 0, QLatin1Char(' ')),
                                themeIcon("icons/chats.png"), menuAction(&VeskGuiPlugin::inviteToConferenceAction),
                                {VeskArg(buddy), VeskArg(room)});
            }
        }
    }
    // "Search in pubdir" is added for every buddy type, valid contact or not.
    menu->addAction(tr("Search in pubdir", "search in pubdir in roster"), themeIcon("icons/search.png"),
                    menuAction(&VeskGuiPlugin::searchInPubdirAction), self);
}

void VeskGuiPluginHelper::addServicesToMenu(VeskContextMenu *menu, const VeskBuddy &buddy)
{
    // The Send submenu is created and attached before the protocol is checked, so it may stay
    // empty; showRosterMenu removes it in that case.
    auto *send =
        new VeskContextMenu(QLatin1String(sendSubmenuId), tr("Send", "send submenu"), QString(), {VeskArg(buddy)});
    menu->addMenu(send);
    VeskAccountConnection *account = buddyAccount(buddy);
    VeskProtocol *protocol = account ? account->getProtocol() : nullptr;
    if (!protocol)
        return;
    // For a meta, services run on its current member.
    const VeskBuddy target = buddy.getType() == VeskBuddy::Meta ? VeskBuddyMeta(buddy).getCurrentBuddy() : buddy;
    for (const VeskService &service : vesk_constRange(protocol->getServices())) {
        if (!service.isValid())
            continue;
        const QString id = service.getService();
        QString label;
        VeskContextMenu *into = menu;
        // Four known service ids get fixed labels; picture and file sending go into Send, and
        // every other service goes straight into the menu under its own display text.
        if (id == QLatin1String("voip")) {
            label = tr("Start voice chat", "context menu action");
        } else if (id == QLatin1String("video")) {
            label = tr("Start video chat", "context menu action");
        } else if (id == QLatin1String("picsend")) {
            label = tr("Picture", "context menu action");
            into = send;
        } else if (id == QLatin1String("transfers")) {
            label = tr("File", "context menu action");
            into = send;
        } else {
            label = remoteLabel(service.getDisplay());
        }
        // A service with no label, which can only be an unknown one with empty display text, is
        // skipped.
        if (label.isEmpty())
            continue;
        // The entry carries the target buddy and the service, matching the first layout
        // startService accepts.
        into->addAction(label, service.getIcon(), plugin->menuAction(&VeskGuiPlugin::startService),
                        {VeskArg(target), VeskArg(service)});
    }
}

VeskAction VeskGuiPlugin::serviceToAction(const VeskService &service, QString &menuName)
{
    // Services not listed in serviceMenus go to the tool bar's "menu".
    menuName = serviceMenus.value(service.getService(), QStringLiteral("menu"));
    return VeskAction(service.getDisplay(), service.getIcon(), menuAction(&VeskGuiPlugin::startService),
                      {VeskArg(service)});
}

void VeskGuiPlugin::startService(QList<VeskArg> &args)
{
    // The second argument must be the service. The first is either a buddy or a non-null
    // chat-window pointer, whose buddy is used.
    if (args.size() < 2 || args.at(1).getType() != VeskArg::Service)
        return;
    VeskBuddy buddy;
    if (args.at(0).getType() == VeskArg::Buddy)
        buddy = args.at(0).toBuddy();
    else if (args.at(0).getType() == VeskArg::Pointer && args.at(0).toPointer())
        buddy = static_cast<VeskChatWindow *>(args.at(0).toPointer())->getBuddy();
    else
        return;
    const VeskBuddyContact contact(buddy);
    // Only valid contacts with an account can start a service.
    if (!contact.isValid() || !contact.getAccount())
        return;
    VeskProtocol *protocol =
        VeskPluginManager::getInstance()->getProtocolByName(contact.getAccount()->getProtocolName());
    if (!protocol)
        return;
    // The service is looked up again by id from the account's current protocol, so a service
    // withdrawn since the menu was built is not run.
    const VeskService service = protocol->getService(args.at(1).toService().getService());
    if (!service.isValid() || !inPluginTable(service.getAction().getReceiver()))
        return;
    // The service's action receives only the contact, not the service argument.
    QList<VeskArg> call {VeskArg(VeskBuddy(contact))};
    service.getAction()(call);
}

// ---- The roster view's menus

bool VeskGuiPluginHelper::rosterMenuRequested(QContextMenuEvent *event)
{
    VeskRosterView *view = rosterView;
    QItemSelectionModel *selectionModel = view ? view->selectionModel() : nullptr;
    if (!selectionModel)
        return false;
    const QModelIndexList rows = selectionModel->selectedRows();
    if (rows.isEmpty())
        return false;
    // The kind is taken from the first row, and every other row is compared with it to detect a
    // mixed selection.
    const int kind = rows.first().data(buddyTypeRole).toInt();
    QList<VeskArg> selection;
    bool mixed = false;
    bool group = false;
    VeskBuddy first;
    for (const QModelIndex &row : rows) {
        QModelIndex index = row;
        // Rows may come through a proxy model; they are mapped to the source so that itemOf can
        // find the roster item.
        if (auto *proxy = qobject_cast<const QAbstractProxyModel *>(index.model()))
            index = proxy->mapToSource(index);
        const VeskRosterItem *item = VeskRosterModel::itemOf(index);
        // A row without an item contributes an empty buddy, which still counts in the selection.
        const VeskBuddy buddy = item ? item->getBuddy() : VeskBuddy();
        if (selection.isEmpty())
            first = buddy;
        selection.append(VeskArg(buddy));
        if (int(buddy.getType()) != kind)
            mixed = true;
        if (buddy.getType() == VeskBuddy::Group)
            group = true;
    }
    QString id;
    // A mixed selection containing a group gets roster_multiple_type_items, and any other mixture
    // gets roster_meta_and_contact_items.
    if (mixed) {
        id = group ? QStringLiteral("roster_multiple_type_items") : QStringLiteral("roster_meta_and_contact_items");
    } else {
        switch (kind) {
        case VeskBuddy::Group:
            id = QStringLiteral("roster_group_items");
            break;
        case VeskBuddy::Meta:
            id = QStringLiteral("roster_meta_items");
            break;
        case VeskBuddy::Contact:
            id = QStringLiteral("roster_contact_items");
            break;
        case VeskBuddy::Temporary:
            id = QStringLiteral("roster_tmp_contact_items");
            break;
        case VeskBuddy::Custom:
            id = QStringLiteral("roster_custom_items");
            break;
        default:
            // An unknown kind answers false, so the event is treated as not handled.
            return false;
        }
    }
    auto *menu = new VeskContextMenu(id, QString(), QString(), selection);
    // Services are added only for a single contact or meta.
    if ((kind == VeskBuddy::Contact || kind == VeskBuddy::Meta) && rows.size() == 1)
        addServicesToMenu(menu, first);
    // The menu travels as an untyped pointer with the global position; showContextMenu is one
    // receiver, and it takes over the menu.
    plugin->signalEmit(
        QStringLiteral("context_menu_requested"),
        {VeskArg(static_cast<void *>(menu)), VeskArg(event->globalPos().x()), VeskArg(event->globalPos().y())});
    // true tells the caller the request was handled, even though the menu is shown later by
    // whichever receiver takes it.
    return true;
}

void VeskGuiPluginHelper::showRosterMenu(VeskContextMenu *model, const QPoint &position)
{
    // The empty Send submenu is detached before the check below, so a menu whose only content was
    // that submenu counts as empty.
    if (VeskContextMenu *send = model->getSubmenu(QLatin1String(sendSubmenuId))) {
        if (send->isEmpty()) {
            model->removeAction(send);
            delete send;
        }
    }
    // An empty model is deleted without showing anything.
    if (model->isEmpty()) {
        delete model;
        return;
    }
    QMenu *menu = VeskContextMenuBuilder::build(model, nullptr);
    menu->move(position);
    QPointer<QMenu> guard(menu);
    // The helper may go while the menu is open; nothing below touches it.
    QAction *chosen = VeskModalRunner::runMenu(menu, position);
    // The entry runs only while the built menu still exists, because the chosen QAction belongs to
    // it.
    if (guard)
        runChosenEntry(chosen, model);
    // The model is deleted in every case after the run, so entries must not outlive this call.
    delete model;
    if (guard)
        menu->deleteLater();
}

void VeskGuiPluginHelper::callActionCallback(QAction *chosen, VeskContextMenu *menu)
{
    // Another name for runChosenEntry, used by the tray menu.
    runChosenEntry(chosen, menu);
}

void VeskGuiPluginHelper::runChosenEntry(QAction *chosen, VeskContextMenu *menu)
{
    if (!chosen)
        return;
    // Actions not built from a VeskAction, such as separators, have no entry and do nothing.
    VeskAction *entry = VeskContextMenuBuilder::entryOf(chosen);
    if (!entry)
        return;
    // A plug-in unloaded while the menu was open leaves entries that point into nothing.
    if (!inPluginTable(entry->getPluginAction().getReceiver()))
        return;
    QList<VeskArg> args = entry->getActionData();
    // An entry without data of its own gets the menu's action data, which is how Remove and Rename
    // reach the selection.
    if (args.isEmpty() && menu)
        args = menu->getActionData();
    entry->getPluginAction()(args);
}

// ---- The status and accounts menus

namespace {

// One entry per presence type of the account's protocol. Marked, each carries its type with
// the account's description and the current type is checked; otherwise the types as listed.
void addAccountPresences(VeskContextMenu *menu, VeskAccountConnection *account, const VeskPluginAction &action,
                         bool marked)
{
    VeskProtocol *protocol = account->getProtocol();
    if (!protocol)
        return;
    const VeskPresence current = account->getPresence();
    for (const VeskPresence &type : vesk_constRange(protocol->getAllPresences())) {
        // Marked entries carry a presence rebuilt with the account's current description, so
        // choosing one keeps it.
        const VeskPresence carried =
            marked ? protocol->createPresenceWithId(type.getId(), current.getDescription()) : type;
        auto *entry = new VeskAction(type.getDisplay(), rosterThemeIcon(type.getIcon()), action,
                                     {VeskArg(account), VeskArg(carried)});
        // The check mark goes only on the account's current type, and only when marked.
        entry->setChecked(marked && type.getId() == current.getId());
        menu->addAction(entry);
    }
}

} // namespace

void VeskGuiPlugin::addDescriptionEntries(VeskContextMenu *menu, VeskAccountConnection *account)
{
    // With no account, the entries carry no data, which means every logged-in account.
    const QList<VeskArg> target = account ? QList<VeskArg> {VeskArg(account)} : QList<VeskArg>();
    if (account) {
        const QString description = account->getPresence().getDescription();
        if (!description.isEmpty())
            menu->addAction(descriptionLabel(description), themeIcon("icons/close.png"),
                            menuAction(&VeskGuiPlugin::removeDescription), target);
    } else {
        // For example, logged-in descriptions "away" and "away" give a set of one, and the entry
        // shows "away". "away" and "" give a set of two and the generic label. All empty gives no
        // entry at all.
        QSet<QString> descriptions;
        bool any = false;
        for (VeskAccountConnection *loggedIn :
             vesk_constRange(VeskAccountManager::getInstance()->getLoggedInAccounts())) {
            const QString description = loggedIn->getPresence().getDescription();
            descriptions.insert(description);
            any = any || !description.isEmpty();
        }
        if (any)
            menu->addAction(descriptions.size() == 1 ? descriptionLabel(*descriptions.cbegin())
                                                     : tr("Remove description", "remove descriptive presence state"),
                            themeIcon("icons/close.png"), menuAction(&VeskGuiPlugin::removeDescription), target);
    }
    // "Set description" is always offered, for the given account or for all.
    menu->addAction(tr("Set description", "set descriptive presence state"), themeIcon("icons/writing.png"),
                    menuAction(&VeskGuiPlugin::setCustomDescription), target);
}

VeskContextMenu *VeskGuiPlugin::generateStatusMenu(const QString &menuId, const QString &description,
                                                   VeskAccountConnection *account)
{
    auto *root = new VeskContextMenu(menuId, QString(), QString(), {});
    VeskAccountManager *manager = VeskAccountManager::getInstance();
    const QList<VeskAccountConnection *> accounts = manager->getAccounts();
    const VeskPluginAction accountPresence = menuAction(&VeskGuiPlugin::setAccountPresence);
    VeskContextMenu *target = root;

    // Submenus are used only with two or more accounts. With exactly one, a flat list is built
    // below; with none, only the disabled accounts and mute entries follow.
    if (accounts.size() > 1) {
        // Only an enabled account is offered first; any other pointer is not followed.
        if (!accounts.contains(account))
            account = nullptr;
        if (account) {
            // This header has an empty action and names the account offered first.
            root->addAction(remoteLabel(account->getAlias()), rosterThemeIcon(QStringLiteral("group_expanded.png")),
                            VeskPluginAction(), {});
            addAccountPresences(root, account, accountPresence, true);
            root->addSeparator();
            addDescriptionEntries(root, account);
            root->addSeparator();
            // From here on, the shared entries go into an "All accounts" submenu instead of the
            // root.
            target = new VeskContextMenu(QStringLiteral("all_accounts"), tr("All accounts", "nc"), QString(), {});
            root->addMenu(target);
        }
        // The presences all accounts share: those of the home network, else of the first account.
        VeskProtocol *main = VeskPluginManager::getInstance()->getProtocolByName(QStringLiteral("VeskNet"));
        if (!main)
            main = accounts.first()->getProtocol();
        // Extra types are kept only when every enabled account's protocol has them; other types
        // are offered as they are.
        for (const VeskPresence &type : vesk_constRange(main ? main->getAllPresences() : QList<VeskPresence>())) {
            if (type.getFlag() == VeskPresence::Extra) {
                const bool everywhere =
                    std::all_of(accounts.cbegin(), accounts.cend(), [&type](VeskAccountConnection *each) {
                        return each->getProtocol() && each->getProtocol()->hasRequiredPresenceType(type.getId());
                    });
                if (!everywhere)
                    continue;
            }
            target->addAction(type.getDisplay(), rosterThemeIcon(type.getIcon()),
                              menuAction(&VeskGuiPlugin::quickSetPresence), {VeskArg(type.getId())});
        }
        target->addSeparator();
        addDescriptionEntries(target, nullptr);
        // Without an account offered first, each account gets its own submenu with presences and
        // description entries.
        if (!account) {
            target->addSeparator();
            for (VeskAccountConnection *each : accounts) {
                auto *submenu = new VeskContextMenu(QString(), remoteLabel(each->getAlias()),
                                                    rosterThemeIcon(each->getPresence().getIcon()), {VeskArg(each)});
                addAccountPresences(submenu, each, accountPresence, true);
                submenu->addSeparator();
                addDescriptionEntries(submenu, each);
                target->addMenu(submenu);
            }
        }
    } else if (accounts.size() == 1) {
        // With one account, the presences are unmarked: they carry the type alone, and none is
        // checked.
        addAccountPresences(root, accounts.first(), accountPresence, false);
        root->addSeparator();
        addDescriptionEntries(root, accounts.first());
    }

    target->addSeparator();
    const QList<VeskAccountInfo *> disabled = manager->getDisabledAccountsInfo();
    if (!disabled.isEmpty()) {
        auto *disabledMenu = new VeskContextMenu(QString(), tr("Disabled accounts", "menu"), QString(), {});
        for (const VeskAccountInfo *info : disabled) {
            // Disabled accounts without a protocol are left out of the menu.
            VeskProtocol *protocol = info->getProtocol();
            if (!protocol)
                continue;
            const QString protocolName = protocol->name();
            auto *submenu = new VeskContextMenu(
                QString(), remoteLabel(info->getAlias()),
                rosterThemeIcon(protocol->createPresenceWithFlag(VeskPresence::Unavailable, QString()).getIcon()), {});
            for (const VeskPresence &type : vesk_constRange(protocol->getAllPresences())) {
                // Each entry carries the account id, the protocol name and a presence built with
                // the description passed to this method.
                submenu->addAction(type.getDisplay(), rosterThemeIcon(type.getIcon()),
                                   menuAction(&VeskGuiPlugin::setDisabledAccountPresence),
                                   {VeskArg(info->getId()), VeskArg(protocolName),
                                    VeskArg(protocol->createPresenceWithId(type.getId(), description))});
            }
            disabledMenu->addMenu(submenu);
        }
        target->addMenu(disabledMenu);
    }
    // The entry passes the opposite of the stored mute state, so choosing it toggles.
    const bool muted = settingChecked("mute", false);
    target->addAction(muted ? tr("Unmute sounds", "nc") : tr("Mute sounds", "nc"), QString(),
                      menuAction(&VeskGuiPlugin::muteSounds), {VeskArg(!muted)});
    return root;
}

VeskContextMenu *VeskGuiPlugin::generateAccountsMenu()
{
    const QList<VeskArg> none;
    auto *root = new VeskContextMenu(QStringLiteral("accounts_menu"), QString(), QString(), none);
    root->addAction(tr("Manage", "manage accounts - menu"), QString(), menuAction(&VeskGuiPlugin::manageAccounts),
                    none);

    auto *add = new VeskContextMenu(QStringLiteral("add_menu"), tr("Add", "add account - menu"), QString(), none);
    const QList<VeskProtocol *> protocols = VeskPluginManager::getInstance()->getRegisteredProtocols();
    for (VeskProtocol *protocol : protocols) {
        // The protocol is passed as a plug-in pointer to addAccount.
        add->addAction(protocol->name(), protocol->icon(0), menuAction(&VeskGuiPlugin::addAccount),
                       {VeskArg(static_cast<VeskPlugin *>(protocol))});
    }
    for (VeskProtocol *protocol : protocols) {
        for (const QString &configuration : vesk_constRange(protocol->predefinedConfigurations())) {
            // A predefined configuration uses an icon from the resources when one exists, and
            // otherwise no icon.
            QString icon = QStringLiteral(":/predefined_") + configuration.toLower() + QStringLiteral(".png");
            if (!QFile::exists(icon))
                icon.clear();
            add->addAction(configuration, icon, menuAction(&VeskGuiPlugin::addAccount),
                           {VeskArg(static_cast<VeskPlugin *>(protocol)), VeskArg(configuration)});
        }
    }
    root->addMenu(add);
    root->addSeparator();

    for (VeskAccountConnection *account : vesk_constRange(VeskAccountManager::getInstance()->getAccounts())) {
        auto *submenu = new VeskContextMenu(QString(), remoteLabel(account->getAlias()),
                                            rosterThemeIcon(account->getPresence().getIcon()), {VeskArg(account)});
        VeskProtocol *protocol = account->getProtocol();
        const QString current = account->getPresence().getId();
        for (const VeskPresence &type :
             vesk_constRange(protocol ? protocol->getAllPresences() : QList<VeskPresence>())) {
            auto *entry =
                new VeskAction(type.getDisplay(), rosterThemeIcon(type.getIcon()),
                               menuAction(&VeskGuiPlugin::setAccountPresence), {VeskArg(account), VeskArg(type)});
            // Only the account's current type is checked.
            entry->setChecked(type.getId() == current);
            submenu->addAction(entry);
        }
        submenu->addSeparator();
        submenu->addAction(tr("edit", "edit account - menu"), QString(), menuAction(&VeskGuiPlugin::editAccount),
                           {VeskArg(account)});
        root->addMenu(submenu);
    }
    return root;
}

// ---- Presence actions

void VeskGuiPlugin::quickSetPresence(QList<VeskArg> &args)
{
    if (args.isEmpty() || args.first().getType() != VeskArg::String)
        return;
    const QString id = args.first().toString();
    // An account whose protocol has no such type keeps its presence.
    setPresences(VeskAccountManager::getInstance()->getAccounts(), [&id](VeskAccountConnection *account) {
        // For example, a type id known only to one protocol changes only the accounts of that
        // protocol.
        VeskProtocol *protocol = account->getProtocol();
        if (!protocol || !protocol->hasRequiredPresenceType(id))
            return qMakePair(QString(), QString());
        return qMakePair(id, keptDescription(account));
    });
}

void VeskGuiPlugin::setAccountPresence(QList<VeskArg> &args)
{
    if (args.size() < 2 || args.at(1).getType() != VeskArg::Presence)
        return;
    // A pointer to an account that is no longer enabled yields null, and nothing changes.
    VeskAccountConnection *account = enabledAccount(args.at(0));
    const QString id = args.at(1).toPresence().getId();
    // The account's protocol must still know the chosen type.
    if (!account || !account->getProtocol() || !account->getProtocol()->hasRequiredPresenceType(id))
        return;
    account->setPresence(id, keptDescription(account));
}

void VeskGuiPlugin::setDisabledAccountPresence(QList<VeskArg> &args)
{
    // Exactly three arguments are required: account id, protocol name and presence.
    if (!vesk_argsFit("VeskGuiPlugin::setDisabledAccountPresence", args,
                      {VeskArg::String, VeskArg::String, VeskArg::Presence})
        || args.size() != 3)
        return;
    const QString id = args.at(0).toString();
    const QString protocolName = args.at(1).toString();
    const VeskPresence presence = args.at(2).toPresence();
    VeskProtocol *protocol = VeskPluginManager::getInstance()->getProtocolByName(protocolName);
    // An unknown protocol or a type it lacks ends the call before anything is enabled.
    if (!protocol || !protocol->hasRequiredPresenceType(presence.getId()))
        return;
    VeskAccountManager *manager = VeskAccountManager::getInstance();
    // Enabled through the manager, so the roster, the tray and the windows hear of it; an
    // account enabled meanwhile is not announced twice.
    if (!manager->getAccount(id, protocolName))
        manager->enableAccount(id, protocolName);
    // The account is fetched again after enabling, since enableAccount can create it.
    VeskAccountConnection *account = VeskAccountManager::getInstance()->getAccount(id, protocolName);
    // The presence is set only when the account now exists and is enabled.
    if (account && account->isEnabled())
        account->setPresence(presence.getId(), presence.getDescription());
}

void VeskGuiPlugin::removeDescription(QList<VeskArg> &args)
{
    const auto cleared = [](VeskAccountConnection *account) {
        // Keeps the account's current presence id and sets an empty description.
        return qMakePair(account->getPresence().getId(), QString());
    };
    if (!args.isEmpty() && args.first().getType() == VeskArg::Account && args.first().toAccount()) {
        // An account gone since the menu was built is left alone, not taken for all.
        if (VeskAccountConnection *account = enabledAccount(args.first()))
            setPresences({account}, cleared);
        return;
    }
    // With no account argument, every logged-in account loses its description.
    setPresences(VeskAccountManager::getInstance()->getLoggedInAccounts(), cleared);
}

void VeskGuiPlugin::setCustomDescription(QList<VeskArg> &args)
{
    VeskAccountConnection *account = nullptr;
    if (!args.isEmpty() && args.first().getType() == VeskArg::Account && args.first().toAccount()) {
        // An account that is gone answers null, and no window opens for it.
        account = enabledAccount(args.first());
        if (!account)
            return;
    }
    // A null account is passed on when no account argument was given.
    helper->setDescriptionWindow(account);
}

void VeskGuiPlugin::muteSounds(QList<VeskArg> &args)
{
    if (args.isEmpty() || args.first().getType() != VeskArg::Bool)
        return;
    const bool muted = args.first().toBool();
    // Audio is muted or unmuted first, and the new state is then stored under the mute key read by
    // generateStatusMenu.
    VeskAudio::getInstance()->mute(muted);
    VeskSettingsManager::getInstance()->writeGlobalSetting(
        VeskField::checkBox(tr("mute all sounds (Ctrl+m)", "settings"), QStringLiteral("mute"), muted));
}

// ---- The tray menu

void VeskGuiPluginHelper::showTrayMenu(VeskContextMenu *model)
{
    if (!model)
        return;
    VeskNotificationModule *notifications = VeskNotificationModule::getInstance();
    // The icon that asked, unless it went meanwhile: then the main icon.
    VeskTrayIcon *icon = trayIcon;
    if (!icon || !notifications->getTrayIcons().contains(icon))
        icon = notifications->getTrayIcon();

    // Without a visible menu bar the settings are out of reach from the main window.
    auto *window = qobject_cast<QMainWindow *>(mainWindow);
    QWidget *menuBar = window ? window->menuWidget() : nullptr;
    // For example, five entries give a separator at 3, then six entries give Settings at 4.
    // Settings thus follows the separator, and the last two original entries stay last. qMax keeps
    // short menus at index 0.
    if (!menuBar || !menuBar->isVisible()) {
        model->insertSeparator(qMax(0, model->actionsCount() - 2));
        model->insertAction(qMax(0, model->actionsCount() - 2), tr("Settings", "settings action in menu"),
                            themeIcon("icons/settings.png"), plugin->menuAction(&VeskGuiPlugin::openSettings), {});
    }

    QMenu *menu = VeskContextMenuBuilder::build(model, nullptr);
    const QSize size = menu->sizeHint();
    const QRect iconRect = icon ? icon->geometry() : QRect();
    QRect frame;
    if (iconRect.isNull()) {
        // No notification area to say where the icon is: by the pointer.
        const QPoint pointer = QCursor::pos();
        frame = vesk_keepInside(QRect(pointer, size), vesk_screenAreaAt(pointer));
    } else {
        // The menu opens just below the icon. If that crosses the screen area's bottom, it moves
        // above the icon; if it crosses the right edge, its right side aligns with the icon's. It
        // is then kept inside the area.
        const QRect area = vesk_screenAreaAt(iconRect.center());
        frame = QRect(iconRect.bottomLeft() + QPoint(0, 1), size);
        if (frame.bottom() > area.bottom())
            frame.moveBottom(iconRect.top() - 1);
        if (frame.right() > area.right())
            frame.moveRight(iconRect.right());
        frame = vesk_keepInside(frame, area);
    }
    menu->move(frame.topLeft());
    // The menu window is activated before the run.
    menu->activateWindow();

    // The run and the chosen entry may take the icon, the helper or the plug-in away.
    QPointer<QMenu> menuAlive(menu);
    QPointer<VeskTrayIcon> iconAlive(icon);
    const VeskLifeWatch helperAlive = vesk_watch(this);
    QAction *chosen = VeskModalRunner::runMenu(menu, frame.topLeft());
    // The chosen entry runs only while the helper and the built menu both exist.
    if (helperAlive.isAlive() && menuAlive)
        callActionCallback(chosen, model);
    // The icon that was used loses its context menu if it still exists.
    if (iconAlive)
        iconAlive->setContextMenu(nullptr);
    // The helper's own fields are touched only while the helper is alive.
    if (helperAlive.isAlive()) {
        if (trayIcon)
            trayIcon->setContextMenu(nullptr);
        trayMenu = nullptr;
    }
    // The model and the built menu are deleted in every case once the run is over.
    delete model;
    delete menuAlive.data();
}

void VeskGuiPluginHelper::trayMenuAboutToHide()
{
    // Does nothing when no tray menu is set.
    if (!trayMenu)
        return;
    // Deletes the VeskAction attached to the tray menu's own action before the menu itself is
    // scheduled for deletion.
    delete VeskContextMenuBuilder::entryOf(trayMenu->menuAction());
    trayMenu->deleteLater();
    if (trayIcon)
        trayIcon->setContextMenu(nullptr);
    trayMenu = nullptr;
}
