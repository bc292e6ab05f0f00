/*
 * Room administration for the conference window. changePrivileges turns the protocol's privilege
 * bits into a room menu on the admin button and a context menu on the member list. Their slots
 * send kick, grant, delete and user-list requests for m_roomId through the account's protocol,
 * addressing members by the ids stored on the selected list entries. The kick and users forms are
 * loaded on demand, and showUsers fills the users tree from the protocol's reply. A VeskNet
 * account is offered the room for its favorites; any other account is offered a roster entry, and
 * only while no matching entry exists.
 */
#include "veskconferencechatwindow_p.h"

#include "veskaccountconnection.h"
#include "veskbuddycontact.h"
#include "veskbuddycustom.h"
#include "veskchats.h"
#include "veskconstrange.h"
#include "veskfield.h"
#include "veskmessagebox.h"
#include "veskprotocol.h"
#include "veskroster.h"
#include "vesksettingsmanager.h"
#include "veskuiloader.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QSpinBox>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>

namespace {

// Looks the text up in the "translation" context, so the same source text and comment always give
// the same result; usersTypeChanged relies on this to match combo texts.
QString translated(const char *text, const char *comment)
{
    return QCoreApplication::translate("translation", text, comment);
}

// Owner tag for roster entries made here; addConferenceToRoster looks for duplicates only among
// entries with this owner.
const char *const RosterOwner = "__VeskPluginGui";

// The kinds of the users form and the role each asks the room for.
struct UsersKind
{
    const char *text;
    VeskConferenceUserStatus::Status role;
};
// The combo box lists these in this order; usersTypeChanged finds the role by comparing translated
// texts, not by index.
const UsersKind UsersKinds[] = {
    {"Admins", VeskConferenceUserStatus::Admin},
    {"Owners", VeskConferenceUserStatus::Owner},
    {"Banned", VeskConferenceUserStatus::Banned},
    {"Banned globaly", VeskConferenceUserStatus::BannedGlobally},
};

// Finds a child widget by object name. A null form or a missing child gives nullptr, so every
// caller tests the result.
template<typename T> T *part(QWidget *form, const char *name)
{
    return form ? form->findChild<T *>(QLatin1String(name)) : nullptr;
}

} // namespace

// Rebuilds both menus from scratch on every call. The topic frame is only hidden here when
// ShowTopic is missing; it is shown only by setTopic.
void VeskConferenceChatWindowPrivate::changePrivileges(int privileges)
{
    if (m_topicFrame && !(privileges & VeskConferencePrivileges::ShowTopic))
        m_topicFrame->hide();
    // Deleting the old menu deletes the actions parented to it, so the three action pointers are
    // cleared before the new ones are made.
    delete m_roomMenu;
    m_roomMenu = nullptr;
    m_loggingAction = nullptr;
    m_favoritesAction = nullptr;
    m_rosterAction = nullptr;

    VeskAccountConnection *acc = account();
    QList<QAction *> actions;
    // Actions start out parented to the window, so if no admin button exists they can still be
    // deleted together below.
    const auto add = [this, &actions](const char *text, void (VeskConferenceChatWindowPrivate::*slot)()) {
        auto *action = new QAction(translated(text, "nc"), this);
        connect(action, &QAction::triggered, this, slot);
        actions << action;
        return action;
    };
    // The label follows m_logging, so a rebuild while logging still offers to stop it.
    m_loggingAction =
        add(m_logging ? "stop logging" : "start logging", &VeskConferenceChatWindowPrivate::toggleLogging);
    if (acc && acc->getProtocolName() == QLatin1String("VeskNet")) {
        // Reads the ids of the favorite rooms; a room already among them gets no favorites action.
        const QStringList favorites = VeskSettingsManager::getInstance()
                                          ->readGlobalSetting(VeskField::comboBox(
                                              QString(), QStringLiteral("chats/favorites"), {}, {}, QString()))
                                          .getComboBoxIds();
        if (!favorites.contains(m_roomId))
            m_favoritesAction = add("add room to favorites", &VeskConferenceChatWindowPrivate::addRoomToFavorites);
    } else if (addConferenceToRoster(false)) {
        m_rosterAction = add("add conference to roster", &VeskConferenceChatWindowPrivate::addConferenceToRosterSlot);
    }
    if (privileges & VeskConferencePrivileges::DeleteRoom)
        add("delete room", &VeskConferenceChatWindowPrivate::deleteRoom);
    if (privileges & VeskConferencePrivileges::ListUsers)
        add("list users", &VeskConferenceChatWindowPrivate::listUsers);
    if (privileges & VeskConferencePrivileges::ChangeTopic)
        add("change topic", &VeskConferenceChatWindowPrivate::changeTopic);

    // Reparenting the actions to the menu lets the next call's delete of m_roomMenu remove them
    // too.
    if (m_adminButton) {
        m_roomMenu = new QMenu(this);
        for (QAction *action : qAsConst(actions)) {
            action->setParent(m_roomMenu);
            m_roomMenu->addAction(action);
        }
        m_adminButton->setMenu(m_roomMenu);
        m_adminButton->setPopupMode(QToolButton::InstantPopup);
        m_adminButton->show();
    } else {
        // Without an admin button nothing can trigger these actions; they are deleted and the
        // pointers cleared so toggleLogging and the add slots never touch freed actions.
        qDeleteAll(actions);
        m_loggingAction = m_favoritesAction = m_rosterAction = nullptr;
    }

    if (!m_members)
        return;
    // Deleting a QAction removes it from the widget, so earlier member actions are gone before the
    // new set is added.
    qDeleteAll(m_members->actions());
    const QString iconDir = VeskSettingsManager::getInstance()->getCurrentThemeDir();
    const auto member = [this, &iconDir](const char *text, const char *icon,
                                         void (VeskConferenceChatWindowPrivate::*slot)()) {
        auto *action = new QAction(QIcon(iconDir + QLatin1String(icon)), translated(text, "vesk chats"), this);
        m_members->addAction(action);
        connect(action, &QAction::triggered, this, slot);
    };
    if (privileges & VeskConferencePrivileges::Kick)
        member("Kick", "icons/delbuddy.png", &VeskConferenceChatWindowPrivate::kickBuddy);
    if (privileges & VeskConferencePrivileges::GrantAdmin) {
        member("Remove privileges", "icons/editbuddy.png", &VeskConferenceChatWindowPrivate::revokeAdmin);
        member("Grant admin", "icons/editbuddy.png", &VeskConferenceChatWindowPrivate::grantAdmin);
    }
    if (privileges & VeskConferencePrivileges::GrantOwner)
        member("Grant owner", "icons/editbuddy.png", &VeskConferenceChatWindowPrivate::grantOwner);
    // With ActionsContextMenu, a right click on the list shows exactly the actions added above.
    m_members->setContextMenuPolicy(Qt::ActionsContextMenu);
}

// MemberEntry answers Qt::UserRole with the participant's id, so this gives one id per selected
// entry. It is empty when nothing is selected or there is no member list.
QStringList VeskConferenceChatWindowPrivate::selectedIds() const
{
    QStringList ids;
    if (m_members)
        for (QListWidgetItem *entry : vesk_constRange(m_members->selectedItems()))
            ids << entry->data(Qt::UserRole).toString();
    return ids;
}

void VeskConferenceChatWindowPrivate::kickBuddy()
{
    VeskAccountConnection *acc = account();
    if (!acc || !acc->getProtocol())
        return;
    // The privileges decide the path. With neither KickWithReason nor KickPlain, each selected
    // member is kicked at once with an empty reason and 0 seconds; otherwise a form asks for the
    // values.
    const int privileges = acc->getProtocol()->conferencePrivileges(m_roomId);
    const bool withReason = privileges & VeskConferencePrivileges::KickWithReason;
    const bool withTime = privileges & VeskConferencePrivileges::KickPlain;
    if (!withReason && !withTime) {
        for (const QString &id : vesk_constRange(selectedIds())) {
            // A request may end the account.
            if (!(acc = account()))
                return;
            // The account was re-read just above, so getProtocol is called on a live account for
            // each id.
            acc->getProtocol()->kickFromConference(acc, m_roomId, id, QString(), 0);
        }
        return;
    }
    // Any earlier kick form is deleted first, so only one is open at a time.
    delete m_kickForm;
    m_kickForm = VeskUILoader::getInstance()->loadUI(QStringLiteral("ConferenceKick"));
    if (!m_kickForm)
        return;
    // Closing the form deletes it, both after a kick and when the user closes it.
    m_kickForm->setAttribute(Qt::WA_DeleteOnClose);
    m_kickReason = part<QLineEdit>(m_kickForm, "ConferenceKick_Reason");
    m_kickTime = part<QSpinBox>(m_kickForm, "ConferenceKick_Time");
    if (QAbstractButton *kick = part<QAbstractButton>(m_kickForm, "ConferenceKick_Kick"))
        connect(kick, &QAbstractButton::clicked, this, &VeskConferenceChatWindowPrivate::kickClicked);
    // Fields the room does not support are hidden together with their labels, so kickClicked reads
    // them from hidden widgets.
    if (!withReason) {
        if (m_kickReason)
            m_kickReason->hide();
        if (QLabel *label = part<QLabel>(m_kickForm, "ConferenceKick_ReasonLabel"))
            label->hide();
    }
    if (!withTime) {
        if (m_kickTime)
            m_kickTime->hide();
        if (QLabel *label = part<QLabel>(m_kickForm, "ConferenceKick_TimeLabel"))
            label->hide();
    }
    m_kickForm->show();
}

void VeskConferenceChatWindowPrivate::kickClicked()
{
    if (!m_kickForm)
        return;
    const QString reason = m_kickReason ? m_kickReason->text() : QString();
    // The spin box counts minutes: 5 becomes 300 seconds. Without a spin box the time is 0.
    const int seconds = m_kickTime ? m_kickTime->value() * 60 : 0;
    // Held in a QPointer so the close below is skipped if the form was deleted while the requests
    // ran.
    QPointer<QWidget> form = m_kickForm;
    for (const QString &id : vesk_constRange(selectedIds())) {
        VeskAccountConnection *acc = account();
        if (!acc || !acc->getProtocol())
            break;
        acc->getProtocol()->kickFromConference(acc, m_roomId, id, reason, seconds);
    }
    if (form)
        form->close();
}

// Sends the same role for every selected member, re-reading the account before each request and
// stopping once it is gone.
void VeskConferenceChatWindowPrivate::grant(int role)
{
    for (const QString &id : vesk_constRange(selectedIds())) {
        VeskAccountConnection *acc = account();
        if (!acc || !acc->getProtocol())
            return;
        acc->getProtocol()->grantBuddyConference(acc, m_roomId, id, VeskConferenceUserStatus::Status(role));
    }
}

void VeskConferenceChatWindowPrivate::revokeAdmin()
{
    grant(0);
}

void VeskConferenceChatWindowPrivate::grantAdmin()
{
    grant(VeskConferenceUserStatus::Admin);
}

void VeskConferenceChatWindowPrivate::grantOwner()
{
    grant(VeskConferenceUserStatus::Owner);
}

void VeskConferenceChatWindowPrivate::deleteRoom()
{
    // The question box waits for an answer, and the window may be deleted meanwhile; the QPointer
    // shows whether this object still exists afterwards. The default button is No.
    QPointer<VeskConferenceChatWindowPrivate> self(this);
    const QMessageBox::StandardButton answer = VeskMessageBox::question(
        translated("Delete room", "message box title"), translated("Do you want to delete room ?", "nc"),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (!self || answer != QMessageBox::Yes)
        return;
    VeskAccountConnection *acc = account();
    if (!acc || !acc->getProtocol())
        return;
    acc->getProtocol()->deleteMyRoom(acc, m_roomId);
    // The delete request may itself delete this window, hence the second check before closing.
    if (self)
        close();
}

void VeskConferenceChatWindowPrivate::listUsers()
{
    // The users form is loaded once and kept. Later calls only show it again and ask for the
    // current kind anew.
    if (!m_usersForm) {
        m_usersForm = VeskUILoader::getInstance()->loadUI(QStringLiteral("ConferenceAdmin"));
        if (!m_usersForm)
            return;
        m_usersKind = part<QComboBox>(m_usersForm, "ConferenceAdmin_UsersType");
        m_usersTree = part<QTreeWidget>(m_usersForm, "ConferenceAdmin_List");
        if (m_usersKind) {
            for (const UsersKind &kind : UsersKinds)
                m_usersKind->addItem(translated(kind.text, "nc"));
            // Changing the kind sends a new list request through usersTypeChanged.
            connect(m_usersKind, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                    [this] { usersTypeChanged(m_usersKind->currentText()); });
        }
    }
    m_usersForm->show();
    if (m_usersKind)
        usersTypeChanged(m_usersKind->currentText());
}

// Maps the displayed text back to a role by translating each entry and comparing. A text that
// matches none sends nothing.
void VeskConferenceChatWindowPrivate::usersTypeChanged(QString kind)
{
    VeskAccountConnection *acc = account();
    if (!acc || !acc->getProtocol())
        return;
    for (const UsersKind &entry : UsersKinds)
        if (translated(entry.text, "nc") == kind) {
            acc->getProtocol()->listUsers(acc, m_roomId, entry.role);
            return;
        }
}

// The users list is flat, six values per user: name-like columns 0 and 1, expiry seconds, column
// 3, a time in epoch seconds, and column 5. A trailing incomplete group is ignored, so 13 values
// give two rows.
void VeskConferenceChatWindowPrivate::showUsers(int, QList<VeskArg> users)
{
    if (!m_usersTree)
        return;
    QList<QTreeWidgetItem *> items;
    for (int at = 0; at + 6 <= users.size(); at += 6) {
        const QString expire = users.at(at + 2).toString();
        QString expireText = expire;
        // A positive expiry is shown as days, hours and minutes: 90061 seconds gives "1d 1h 1m".
        // Empty, zero or non-numeric text is shown as received.
        const int seconds = int(expire.toUInt());
        if (!expire.isEmpty() && seconds > 0)
            expireText = translated("%1d %2h %3m", "expire time")
                             .arg(seconds / 86400)
                             .arg(seconds % 86400 / 3600)
                             .arg(seconds % 3600 / 60);
        const QString time =
            QDateTime::fromSecsSinceEpoch(users.at(at + 4).toString().toLongLong()).toString(Qt::TextDate);
        items << new QTreeWidgetItem(QStringList {users.at(at).toString(), users.at(at + 1).toString(), expireText,
                                                  users.at(at + 3).toString(), time, users.at(at + 5).toString()});
    }
    // The tree is cleared only after the new rows are built, then filled in locale-aware order of
    // the first column.
    m_usersTree->clear();
    std::sort(items.begin(), items.end(), [](QTreeWidgetItem *a, QTreeWidgetItem *b) {
        return QString::localeAwareCompare(a->text(0), b->text(0)) < 0;
    });
    m_usersTree->addTopLevelItems(items);
}

void VeskConferenceChatWindowPrivate::addRoomToFavorites()
{
    VeskChats::getInstance()->addToFavorites(m_roomId, m_roomName);
    // Deleting the action removes it from the room menu, so the room cannot be added twice from
    // this window.
    delete m_favoritesAction;
    m_favoritesAction = nullptr;
}

// Builds the key list: the account uid and protocol name of the first valid contact, if it has an
// account, then each contact's id in member order. Two contacts a and b on account U of protocol P
// give [U, P, a, b]. Returns false when there is no roster or a conference entry owned by
// RosterOwner has exactly these keys in this order. Otherwise it returns true, and adds the entry
// only when add is true.
bool VeskConferenceChatWindowPrivate::addConferenceToRoster(bool add)
{
    QStringList keys;
    QStringList names;
    for (const VeskBuddy &member : qAsConst(m_initialMembers)) {
        const VeskBuddyContact contact(member);
        if (!contact.isValid())
            continue;
        VeskAccountConnection *owner = contact.getAccount();
        // The account prefix is taken only while keys is empty. If the first valid contact has no
        // account, its id is added first and no prefix is ever added.
        if (keys.isEmpty() && owner)
            keys << owner->getUid() << owner->getProtocolName();
        keys << contact.getId();
        names << contact.getDisplay();
    }
    VeskRoster *roster = VeskRoster::getInstance();
    if (!roster)
        return false;
    for (const VeskBuddyCustom &entry : vesk_constRange(roster->getCustomBuddiesByOwner(QLatin1String(RosterOwner))))
        if (entry.getSubType() == QLatin1String("conference")
            && entry.getAttrib(QStringLiteral("buddies")).toStringList() == keys)
            return false;
    if (add)
        roster->addCustom(translated("Conference", "nc"), translated("Chats", "group name"),
                          QStringLiteral("conference"), QLatin1String(RosterOwner),
                          {{QStringLiteral("buddies"), VeskArg(keys)}}, names.join(QStringLiteral(", ")),
                          QStringLiteral("chat.png"), QString());
    return true;
}

void VeskConferenceChatWindowPrivate::addConferenceToRosterSlot()
{
    // The action is removed only when an entry was actually added. A duplicate found meanwhile
    // leaves it in place.
    if (addConferenceToRoster(true)) {
        delete m_rosterAction;
        m_rosterAction = nullptr;
    }
}
