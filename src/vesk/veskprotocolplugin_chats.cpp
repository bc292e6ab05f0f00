// Chat-room traffic from the conference service: room presence, room messages, topics,
// invitations, the service's lists and the confirmation of a room entered.
#include "veskprotocolplugin.h"

#include "veskaccountconnection.h"
#include "veskaccountmanager.h"
#include "veskconstrange.h"
#include "veskemaillauncher.h"
#include "veskformat.h"
#include "veskmessagebox.h"
#include "vesknetdefaults.h"
#include "veskprotocolplugin_p.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QTimer>

namespace {

// Bounds on what a room or a reply may make us keep or carry.
const int maxParticipants = 5000;
// At most this many items of a service list are turned into arguments; later items are not read.
const int maxListItems = 10000;
// Longest inviter name shown in the invitation question, after it is cut to one line.
const int maxInviterLength = 64;

// Translates with the disambiguation "chats"; callers pass texts marked with QT_TRANSLATE_NOOP, so
// the texts are still collected for translation.
QString chatsText(const char *text)
{
    return QCoreApplication::translate("translation", text, "chats");
}

// Maps a 1-based font number to a family: "1" gives Arial and "10" Verdana, while zero, anything
// above 10 or a non-number gives an empty family.
QString fontFamily(const QString &number)
{
    static const char *const families[] = {"Arial",          "Comic Sans", "Courier New", "Impact",
                                           "Lucida Console", "Sans-serif", "Tahoma",      "Times New Roman",
                                           "Trebuchet MS",   "Verdana"};
    bool ok = false;
    const int n = number.toInt(&ok);
    return ok && n >= 1 && n <= int(std::size(families)) ? QLatin1String(families[n - 1]) : QString();
}

// The format of a room message's "b": the colour travels as blue, green, red.
VeskTextFormat receivedFormat(const VeskXmlNode &b)
{
    static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]{6}$"));
    VeskTextFormat format;
    format.start = 0;
    format.length = b.getData().size();
    // Size and style are the plain numbers of "s" and "f"; a missing or non-numeric attribute
    // gives 0.
    format.size = b.getAttribute(QStringLiteral("s")).toInt();
    format.style = b.getAttribute(QStringLiteral("f")).toInt();
    // Example: c "0000FF" becomes "#FF0000", its first and last pairs swapped to read red, green,
    // blue; "12345" or "zz0000" give "#000000".
    const QString c = b.getAttribute(QStringLiteral("c"));
    // The colour reaches a style attribute of the chat view: six hex digits or black.
    format.color = hex.match(c).hasMatch() ? QLatin1Char('#') + (c.mid(4, 2) + c.mid(2, 2) + c.mid(0, 2)).toUpper()
                                           : QStringLiteral("#000000");
    format.family = fontFamily(b.getAttribute(QStringLiteral("n")));
    return format;
}

// Removes every copy of the nick, so a nick added again afterwards appears once.
void removeAll(QStringList &list, const QString &nick)
{
    list.removeAll(nick);
}

} // namespace

// The room's present nicks as kept by roomPresenceReceived, or an empty list when the account has
// no room tables or the room is unknown.
QStringList VeskProtocolPlugin::roomParticipants(VeskAccountConnection *connection, const QString &room) const
{
    const VeskNetRoomTables *entry = roomsOf(connection);
    return entry ? entry->conferenceUsers.value(room) : QStringList();
}

// Dispatches by element name: "p" to presence, "m" to message, "iq" to service reply; other names
// and a null connection are ignored.
void VeskProtocolPlugin::parseChatsNode(const VeskXmlNode &node, VeskAccountConnection *connection)
{
    if (!connection)
        return;
    const QString name = node.name();
    if (name == QLatin1String("p"))
        roomPresenceReceived(node, connection);
    else if (name == QLatin1String("m"))
        roomMessageReceived(node, connection);
    else if (name == QLatin1String("iq"))
        roomServiceReplyReceived(node, connection);
}

// Three kinds of presence: one with an "id" answers our creation or start request, one from a bare
// room address announces a role change, and one from "room/nick" reports a participant joining,
// being kicked or leaving.
void VeskProtocolPlugin::roomPresenceReceived(const VeskXmlNode &node, VeskAccountConnection *connection)
{
    const QString from = node.getAttribute(QStringLiteral("f"));
    // guard.alive() is checked after each outside call below, and handling stops as soon as it
    // reports false.
    const StreamGuard guard(this, connection);
    if (node.hasAttribute(QStringLiteral("id"))) {
        // The reply to a creation or start request: from is the new room.
        const QString id = node.getAttribute(QStringLiteral("id"));
        VeskNetRoomTables &entry = rooms(connection);
        // Our own entry in the new room is stored with the value 895, with the nick from the
        // request or, when the request left none, the account uid.
        entry.roomPrivileges.insert(from, 895);
        // The request's entries are done with: taken out, so a reply flood leaves nothing behind.
        const QString nick = entry.pendingNicks.contains(id) ? entry.pendingNicks.take(id) : connection->getUid();
        entry.roomNicks.insert(from, nick);
        // A request that recorded no room name gives an empty name.
        const QString roomName = entry.pendingRoomNames.take(id);
        // The started room lists only our own nick.
        conferenceStarted(connection, from, nick, roomName, QString(), {nick});
        if (!guard.alive())
            return;
        conferenceBuddyChanged(connection, from, nick, idToStatus(node.getAttribute(QStringLiteral("a")).toInt()));
        if (!guard.alive())
            return;
        // Users chosen with the request were kept under its id; they are invited only now that the
        // room address is known, one at a time, stopping if the guard reports false.
        const QStringList invited = rooms(connection).conferenceUsers.take(id);
        for (const QString &user : invited) {
            inviteToConference(connection, from, user);
            if (!guard.alive())
                return;
        }
        return;
    }
    // Without a sender address no room can be found, so the presence is dropped.
    if (from.isEmpty())
        return;
    // A room we hold no nick in has no own nick: an empty nick is not ours.
    const auto isOwnNick = [&](const QString &room, const QString &nick) {
        const VeskNetRoomTables *entry = roomsOf(connection);
        return entry && entry->roomNicks.contains(room) && entry->roomNicks.value(room) == nick;
    };
    // "room/nick" splits into exactly two parts; a bare room address, or one with a second slash
    // such as "r@s/a/b", takes the role-change branch.
    const QStringList parts = from.split(QLatin1Char('/'));
    if (parts.size() != 2) {
        // A role changed, announced by the room.
        const VeskXmlNode item = node.getChild(QStringLiteral("x/i"));
        if (item.isNull())
            return;
        const QString nick = decodeString(item.getAttribute(QStringLiteral("i")));
        const VeskConferenceUserStatus::Status role = idToStatus(item.getAttribute(QStringLiteral("a")).toInt());
        // A change of our own role also updates our privileges in the room, before the participant
        // is reported changed.
        if (isOwnNick(from, nick)) {
            setConferencePrivileges(connection, from, role);
            if (!guard.alive())
                return;
        }
        conferenceBuddyChanged(connection, from, nick, role);
        return;
    }
    const QString room = parts.at(0);
    const QString nick = decodeString(parts.at(1));
    const QString extra = node.getAttribute(QStringLiteral("l"));
    // An "a" attribute marks a participant present; its number becomes a role through idToStatus.
    if (node.hasAttribute(QStringLiteral("a"))) {
        QStringList &present = rooms(connection).conferenceUsers[room];
        // A nick that joins again is moved to the end instead of listed twice; once
        // maxParticipants nicks are stored a new nick is not kept, though its join is still
        // reported.
        removeAll(present, nick);
        if (present.size() < maxParticipants)
            present.append(nick);
        VeskConferenceUserStatus::Status role = idToStatus(node.getAttribute(QStringLiteral("a")).toInt());
        // A role number of 0 with "z" equal to "1" is raised to status 1.
        if (int(role) == 0 && node.getAttribute(QStringLiteral("z")) == QLatin1String("1"))
            role = VeskConferenceUserStatus::Status(1);
        conferenceBuddyJoined(connection, room, nick, role, extra);
        if (!guard.alive())
            return;
        // Asked after the join is reported, so our privileges follow our own reported role.
        if (isOwnNick(room, nick))
            setConferencePrivileges(connection, room, role);
        return;
    }
    // kick and kickinfo are handled independently: a presence with both adds two system lines, and
    // either may be followed by the leave handling below.
    const VeskXmlNode kick = node.getChild(QStringLiteral("kick"));
    if (!kick.isNull()) {
        // With "r" the text addresses us and gives the decoded reason; without it the text names
        // the kicked nick.
        const QString text = kick.hasAttribute(QStringLiteral("r"))
            ? chatsText(QT_TRANSLATE_NOOP("translation", "You have been kicked. Reason: %1"))
                  .arg(decodeString(kick.getAttribute(QStringLiteral("r"))))
            : chatsText(QT_TRANSLATE_NOOP("translation", "Buddy %1 have been kicked")).arg(nick);
        conferenceMessageReceived(connection, room, QStringLiteral("system"), text, QString(), {});
        if (!guard.alive())
            return;
    }
    const VeskXmlNode kickInfo = node.getChild(QStringLiteral("kickinfo"));
    if (!kickInfo.isNull()) {
        // One arg call: a "%2" inside the nick stays as it is.
        const QString text = kickInfo.hasAttribute(QStringLiteral("r"))
            ? chatsText(QT_TRANSLATE_NOOP("translation", "Buddy %1 have been kicked. Reason: %2"))
                  .arg(nick, decodeString(kickInfo.getAttribute(QStringLiteral("r"))))
            : chatsText(QT_TRANSLATE_NOOP("translation", "Buddy %1 have been kicked")).arg(nick);
        conferenceMessageReceived(connection, room, QStringLiteral("system"), text, QString(), {});
        if (!guard.alive())
            return;
    }
    // Only a status of exactly "unavailable" removes the nick and reports it left; the room's list
    // is kept even when it becomes empty.
    if (node.getChild(QStringLiteral("s")).getData() == QLatin1String("unavailable")) {
        VeskNetRoomTables &entry = rooms(connection);
        const auto found = entry.conferenceUsers.find(room);
        if (found != entry.conferenceUsers.end())
            removeAll(*found, nick);
        conferenceBuddyLeft(connection, room, nick, extra);
    }
}

// Three kinds of room message: one with an "x" child, an invitation when it holds "inv"; one from
// a bare room address, a topic change when it holds "subject"; one from "room/nick" with its text
// in "b".
void VeskProtocolPlugin::roomMessageReceived(const VeskXmlNode &node, VeskAccountConnection *connection)
{
    const QString from = node.getAttribute(QStringLiteral("f"));
    const VeskXmlNode x = node.getChild(QStringLiteral("x"));
    // Any "x" child ends handling here, even without "inv", so such a message shows no text.
    if (!x.isNull()) {
        if (!x.getChild(QStringLiteral("inv")).isNull())
            askToJoin(connection, from,
                      decodeString(x.getChild(QStringLiteral("inv")).getAttribute(QStringLiteral("f"))));
        return;
    }
    const QStringList parts = from.split(QLatin1Char('/'));
    if (parts.size() != 2) {
        const VeskXmlNode subject = node.getChild(QStringLiteral("subject"));
        if (!subject.isNull())
            conferenceTopicChanged(connection, from, decodeString(subject.getData()));
        return;
    }
    const VeskXmlNode b = node.getChild(QStringLiteral("b"));
    if (b.isNull())
        return;
    const QString room = parts.at(0);
    const QString nick = decodeString(parts.at(1));
    const QString text = decodeString(b.getData());
    // A "tp" attribute makes it a private message from the participant, delivered to "room/nick"
    // as an ordinary message without formatting; otherwise it goes to the room with the format of
    // "b".
    if (node.hasAttribute(QStringLiteral("tp")))
        messageReceived(connection, room + QLatin1Char('/') + nick, text, QString(), QString(), QString());
    else
        conferenceMessageReceived(connection, room, nick, text, QString(), {receivedFormat(b)});
}

// Asks the user, without blocking, whether to join a room they were invited to; the box's action
// calls joinConference with the account and room.
void VeskProtocolPlugin::askToJoin(VeskAccountConnection *connection, const QString &room, const QString &inviter)
{
    // Without a launcher no question can be scheduled, so the invitation is ignored.
    if (!launcher)
        return;
    const QPair<VeskAccountConnection *, QString> key(connection, room);
    // One question per room at a time: a flood of invitations opens no flood of boxes.
    if (invitationBoxes.contains(key))
        return;
    // The null placeholder holds the room's slot from now until the box exists, so invitations
    // arriving in that gap are ignored too.
    invitationBoxes.insert(key, nullptr);
    const QString who = leftWhole(singleLineText(inviter), maxInviterLength);
    // Never inside the stanza's handling: a box's event loop there would read the stream on.
    QTimer::singleShot(0, launcher, [this, key, who] {
        VeskAccountConnection *connection = key.first;
        // The account may be gone by the time the timer fires; its key is then freed and no box is
        // shown.
        if (!VeskAccountManager::getInstance()->getAccounts().contains(connection)) {
            invitationBoxes.remove(key);
            return;
        }
        QMessageBox *box = VeskMessageBox::showWithoutBlocking(
            QMessageBox::Question, chatsText(QT_TRANSLATE_NOOP("translation", "Conference")),
            chatsText(QT_TRANSLATE_NOOP("translation", "User %1 invites you to conference. Do you want to join?"))
                .arg(who),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes,
            VeskPluginAction(this, static_cast<VeskPluginAction::Member>(&VeskProtocolPlugin::joinConference),
                             {VeskArg(connection), VeskArg(key.second)}),
            connection);
        // When no box is created the key is freed, so a later invitation can ask again.
        if (!box) {
            invitationBoxes.remove(key);
            return;
        }
        invitationBoxes.insert(key, box);
        // When the box is destroyed its key is freed, so a later invitation to that room can ask
        // again.
        QObject::connect(box, &QObject::destroyed, launcher, [this, key] { invitationBoxes.remove(key); });
    });
}

// Sorts an iq into a reply of the conference service or a room's answer to our entering it.
void VeskProtocolPlugin::roomServiceReplyReceived(const VeskXmlNode &node, VeskAccountConnection *connection)
{
    const QString from = node.getAttribute(QStringLiteral("from"));
    const QString type = node.getAttribute(QStringLiteral("type"));
    // A service reply comes from the service address itself, or from "x@<service>" carrying both
    // "k" and "type"; for example "room@<service>" without "k" is read as a room's answer.
    const bool serviceReply = from == VeskNetDefaults::conferenceService()
        || (from.endsWith(QLatin1Char('@') + VeskNetDefaults::conferenceService())
            && node.hasAttribute(QStringLiteral("k")) && node.hasAttribute(QStringLiteral("type")));
    if (!serviceReply) {
        // The confirmation of a room entered, or its refusal.
        if (type == QLatin1String("error")) {
            displayError(connection, node.getAttribute(QStringLiteral("code")));
            // A refused room loses any stored privilege entry.
            if (VeskNetRoomTables *entry = roomTables.value(connection))
                entry->roomPrivileges.remove(from);
            return;
        }
        VeskNetRoomTables &entry = rooms(connection);
        // The entered room is stored with the value 17, and its nick is the one kept in roomNicks,
        // or empty when none was kept.
        entry.roomPrivileges.insert(from, 17);
        conferenceStarted(connection, from, entry.roomNicks.value(from),
                          decodeString(node.getAttribute(QStringLiteral("n"))),
                          decodeString(node.getAttribute(QStringLiteral("cn"))), QStringList());
        return;
    }

    // Each item adds its attributes in order; a child that is no element adds empty strings.
    const auto flatList = [&node](const QStringList &attributes, const QSet<QString> &coded) {
        QList<VeskArg> list;
        const QList<VeskXmlNode> items = node.getChild(QStringLiteral("l")).getChildNodes();
        // Example: two items read with i, n and f give six arguments, i1, n1, f1, i2, n2, f2, with
        // both names decoded; items past maxListItems are not read.
        for (int i = 0; i < items.size() && i < maxListItems; ++i) {
            for (const QString &attribute : attributes) {
                const QString value = items.at(i).getAttribute(attribute);
                list.append(VeskArg(coded.contains(attribute) ? decodeString(value) : value));
            }
        }
        return list;
    };
    const QString n = QStringLiteral("n");
    // The type picks the list: 1 groups and 2 rooms, both with the "p" attribute; 4 the users of
    // the room in from, with the status from "k"; 8 our rooms; 6 or 7 our nicks.
    if (type == QLatin1String("1")) {
        conferenceReceivedGroups(connection, node.getAttribute(QStringLiteral("p")),
                                 flatList({QStringLiteral("i"), n, QStringLiteral("f")}, {n}));
    } else if (type == QLatin1String("2")) {
        conferenceReceivedRooms(connection, node.getAttribute(QStringLiteral("p")),
                                flatList({QStringLiteral("i"), n, QStringLiteral("x"), QStringLiteral("c")}, {n}));
    } else if (type == QLatin1String("4")) {
        const QString r = QStringLiteral("r");
        conferenceListedUsers(
            connection, from, idToStatus(node.getAttribute(QStringLiteral("k")).toInt()),
            flatList({QStringLiteral("i"), n, QStringLiteral("e"), r, QStringLiteral("s"), QStringLiteral("a")},
                     {n, r}));
    } else if (type == QLatin1String("8")) {
        conferenceReceivedMyRooms(connection, flatList({QStringLiteral("i"), n}, {n}));
    } else if (type == QLatin1String("6") || type == QLatin1String("7")) {
        QStringList nicks;
        for (const VeskArg &nick : vesk_constRange(flatList({n}, {n})))
            nicks.append(nick.toString());
        conferenceReceivedMyNicks(connection, nicks);
    } else if (type == QLatin1String("3")) {
        // The request's pending nick is taken out in any case, and a missing one gives an empty
        // nick; the room to enter comes from "i".
        const QString id = node.getAttribute(QStringLiteral("id"));
        const QString nick = rooms(connection).pendingNicks.take(id);
        enterConference(connection, node.getAttribute(QStringLiteral("i")), nick);
    } else if (type == QLatin1String("error")) {
        // A service error is only shown; no table is changed.
        displayError(connection, node.getAttribute(QStringLiteral("code")));
    }
}
