// The conference service "c": groups and rooms, entering and leaving, participants with
// their roles, room messages echoed to every member, private messages, topics,
// invitations, kicks and grants, the lists and the service's errors.
#include "veskconstrange.h"
#include "veskd_p.h"

#include <QDateTime>

namespace {

// Roles as the wire numbers them.
const int RoleOwner = 1;
// As the a value of a kick-or-grant target, this number removes the member instead of giving it a
// role; see conferencePresence.
const int RoleBanned = 4;
// Given to a joining account that has no entry in room.roles, and to an actor that is not in the
// room.
const int RoleNone = 0;

// Builds the service's error reply, with the code as an attribute. The callers here use 404 for an
// unknown room, 403 for a banned account, 409 for a nick that is taken and 410 for a room name
// that is already used.
VeskdElement serviceError(const QString &from, const QString &code)
{
    return VeskdElement::make(QStringLiteral("iq"),
                              {{QStringLiteral("from"), from},
                               {QStringLiteral("type"), QStringLiteral("error")},
                               {QStringLiteral("code"), code}});
}

// One entry of an l list; each list reply the service sends is made of these.
VeskdElement listItem(const QVector<QPair<QString, QString>> &attributes)
{
    return VeskdElement::make(QStringLiteral("i"), attributes);
}

} // namespace

bool VeskdPrivate::isConferenceAddress(const QString &to) const
{
    // True for the service itself or for any address whose part before the first '/' ends in "@c",
    // e.g. "room3@c/~bob".
    return to == QLatin1String("c") || to.section(QLatin1Char('/'), 0, 0).endsWith(QLatin1String("@c"));
}

QString VeskdPrivate::userId(const QString &account) const
{
    const QString suffix = QLatin1Char('@') + domain;
    return account.endsWith(suffix) ? account.left(account.size() - suffix.size()) : account;
}

// Finds the member by a linear search on connection index. The pointer points into room.members,
// so any later change to that list can leave it dangling.
VeskdRoomMember *VeskdPrivate::member(VeskdRoom &room, int i)
{
    for (VeskdRoomMember &m : room.members) {
        if (m.connection == i)
            return &m;
    }
    return nullptr;
}

// except defaults to -1, which matches no connection, so by default every member gets the stanza,
// the sender included.
void VeskdPrivate::toMembers(const VeskdRoom &room, const VeskdElement &stanza, int except)
{
    for (const VeskdRoomMember &m : room.members) {
        if (m.connection != except)
            send(m.connection, stanza);
    }
}

VeskdElement VeskdPrivate::participantPresence(const VeskdRoom &room, const VeskdRoomMember &m) const
{
    // The nick is encoded inside the address, while a carries the raw wire role number.
    VeskdElement p = VeskdElement::make(QStringLiteral("p"),
                                        {{QStringLiteral("f"), room.id + QLatin1Char('/') + VeskdText::encode(m.nick)},
                                         {QStringLiteral("a"), QString::number(m.role)}});
    return p;
}

// The order matters. The newcomer first gets the optional room description, then one presence for
// each current member. It is appended before the broadcast, so it gets its own presence last. The
// topic comes at the very end.
void VeskdPrivate::joinRoom(int i, VeskdRoom &room, const QString &nick, bool confirm)
{
    const QString account = connections[i]->account;
    // The role comes from room.roles, so a grant made earlier, or one made with setRoomRole, still
    // holds after leaving and entering again.
    VeskdRoomMember joined {i, nick, room.roles.value(account, RoleNone)};
    // confirm is false when the room is created, because conferencePresence has already sent its
    // own reply.
    if (confirm) {
        send(i,
             VeskdElement::make(QStringLiteral("iq"),
                                {{QStringLiteral("from"), room.id},
                                 {QStringLiteral("n"), VeskdText::encode(room.name)},
                                 {QStringLiteral("cn"), VeskdText::encode(room.group)},
                                 {QStringLiteral("x"), QString::number(room.flags)}}));
    }
    for (const VeskdRoomMember &m : qAsConst(room.members))
        send(i, participantPresence(room, m));
    room.members.append(joined);
    toMembers(room, participantPresence(room, joined));
    if (!room.topic.isEmpty()) {
        VeskdElement m = VeskdElement::make(QStringLiteral("m"), {{QStringLiteral("f"), room.id}});
        m.append(VeskdElement::make(QStringLiteral("subject"), {}, VeskdText::encode(room.topic)));
        send(i, m);
    }
}

void VeskdPrivate::leaveRoom(VeskdRoom &room, int i, const VeskdElement &extra)
{
    // Only the first entry for connection i is removed; if the connection is not in the room,
    // nothing is sent.
    for (int k = 0; k < room.members.size(); ++k) {
        if (room.members.at(k).connection != i)
            continue;
        // The member is removed before the broadcast, so toMembers no longer reaches the one who
        // leaves.
        const VeskdRoomMember gone = room.members.takeAt(k);
        VeskdElement p = VeskdElement::make(
            QStringLiteral("p"), {{QStringLiteral("f"), room.id + QLatin1Char('/') + VeskdText::encode(gone.nick)}});
        if (!extra.isNull()) {
            // The copy is taken before extra is appended, so the leaver gets kick with extra's r
            // reason and never kickinfo; the others get kickinfo. Both copies end with s
            // unavailable.
            VeskdElement own = p;
            own.append(VeskdElement::make(QStringLiteral("kick"),
                                          {{QStringLiteral("r"), extra.attribute(QStringLiteral("r"))}}));
            own.append(VeskdElement::make(QStringLiteral("s"), {}, QStringLiteral("unavailable")));
            send(i, own);
            p.append(extra);
        }
        p.append(VeskdElement::make(QStringLiteral("s"), {}, QStringLiteral("unavailable")));
        toMembers(room, p);
        return;
    }
}

// Presence to the service creates a room. Presence to a room is checked in this order: type d
// deletes the room (owner only), s unavailable leaves it, an x/i target kicks or grants, and
// anything else enters it.
void VeskdPrivate::conferencePresence(int i, const VeskdElement &p)
{
    const QString to = p.attribute(QStringLiteral("to"));
    const QString account = connections[i]->account;
    if (to == QLatin1String("c")) {
        // Creating a named room, or starting an unnamed one.
        const QString name = p.attribute(QStringLiteral("n"));
        for (const VeskdRoom &room : qAsConst(rooms)) {
            // Only a non-empty name must be unique, so rooms without a name never clash.
            if (!name.isEmpty() && room.name == name) {
                send(i, serviceError(QStringLiteral("c"), QStringLiteral("410")));
                return;
            }
        }
        VeskdRoom room;
        // Ids count up from nextRoom, so the first room created is room1@c.
        room.id = QStringLiteral("room%1@c").arg(nextRoom++);
        room.name = name;
        room.group = p.attribute(QStringLiteral("p"));
        room.flags = p.attribute(QStringLiteral("x")).toInt();
        room.owner = account;
        // The creator is recorded as owner in roles, so joinRoom below gives it role 1.
        room.roles.insert(account, RoleOwner);
        rooms.insert(room.id, room);
        // A chosen nick is stored with a leading '~'. Without one, the account's user id serves as
        // the nick.
        const QString nick = p.hasAttribute(QStringLiteral("nick"))
            ? QLatin1Char('~') + p.attribute(QStringLiteral("nick"))
            : userId(account);
        // The reply echoes the request's id, so the client can match the new room id to its
        // request.
        send(i,
             VeskdElement::make(QStringLiteral("p"),
                                {{QStringLiteral("id"), p.attribute(QStringLiteral("id"))},
                                 {QStringLiteral("f"), room.id},
                                 {QStringLiteral("a"), QString::number(RoleOwner)}}));
        // The member must be added to the copy held in the hash, not to the local room.
        joinRoom(i, rooms[room.id], nick, false);
        return;
    }
    const QString roomId = to.section(QLatin1Char('/'), 0, 0);
    const auto found = rooms.find(roomId);
    if (found == rooms.end()) {
        send(i, serviceError(roomId, QStringLiteral("404")));
        return;
    }
    VeskdRoom &room = *found;
    if (p.attribute(QStringLiteral("type")) == QLatin1String("d")) {
        // A delete request from anyone other than the owner is dropped with no error.
        if (room.owner != account)
            return;
        // Iterates a copy, because leaveRoom removes entries from room.members as it goes. Each
        // remaining member hears of every departure.
        const QList<VeskdRoomMember> members = room.members;
        for (const VeskdRoomMember &m : members)
            leaveRoom(room, m.connection, VeskdElement());
        rooms.erase(found);
        return;
    }
    if (p.child(QStringLiteral("s")).text == QLatin1String("unavailable")) {
        leaveRoom(room, i, VeskdElement());
        return;
    }
    const VeskdElement target = p.child(QStringLiteral("x")).child(QStringLiteral("i"));
    if (!target.isNull()) {
        // Kicks and grants: owners and administrators (wire 1, 2, 5) only.
        const VeskdRoomMember *actor = member(room, i);
        const int actorRole = actor ? actor->role : RoleNone;
        // Roles 1, 2 and 5 may act. Anyone else, including an actor who is not in the room, is
        // refused with only a log entry.
        if (actorRole != RoleOwner && actorRole != 2 && actorRole != 5) {
            logEntry(i, VeskdLogEntry::In, VeskdLogEntry::Event, "room command refused");
            return;
        }
        const QString nick = target.attribute(QStringLiteral("i"));
        const int role = target.attribute(QStringLiteral("a")).toInt();
        for (VeskdRoomMember &m : room.members) {
            // The target matches by room nick or by its account's user id. Only the first member
            // that matches is acted on, since both branches return.
            if (m.nick != nick && userId(connections[m.connection]->account) != nick)
                continue;
            if (role == RoleBanned) {
                // The ban is stored only when ex is positive. Otherwise this is a plain kick and
                // the account may enter again.
                if (target.attribute(QStringLiteral("ex")).toInt() > 0)
                    room.banned.insert(connections[m.connection]->account);
                // Copied first, because m points into room.members, which leaveRoom shrinks.
                const int gone = m.connection;
                leaveRoom(room, gone,
                          VeskdElement::make(
                              QStringLiteral("kickinfo"),
                              {{QStringLiteral("r"), VeskdText::encode(target.attribute(QStringLiteral("rs")))}}));
            } else {
                m.role = role;
                // Also stored in room.roles, so the role outlasts this visit.
                room.roles.insert(connections[m.connection]->account, role);
                VeskdElement announce = VeskdElement::make(QStringLiteral("p"), {{QStringLiteral("f"), room.id}});
                VeskdElement x = VeskdElement::make(QStringLiteral("x"));
                x.append(listItem(
                    {{QStringLiteral("i"), VeskdText::encode(m.nick)}, {QStringLiteral("a"), QString::number(role)}}));
                // Every member, the target included, gets the new role as a p/x/i announcement.
                toMembers(room, announce.append(x));
            }
            return;
        }
        return;
    }
    // Entering.
    if (member(room, i))
        return;
    if (room.banned.contains(account)) {
        send(i, serviceError(room.id, QStringLiteral("403")));
        return;
    }
    const QString chosen = to.section(QLatin1Char('/'), 1);
    // "room1@c/bob" gives the nick "~bob", and "room1@c" gives the user id, e.g. "ann".
    const QString nick = chosen.isEmpty() ? userId(account) : QLatin1Char('~') + chosen;
    for (const VeskdRoomMember &m : qAsConst(room.members)) {
        if (m.nick == nick) {
            send(i, serviceError(room.id, QStringLiteral("409")));
            return;
        }
    }
    // Nicks registered with type 6 requests are kept without '~', so the chosen part of the
    // address is compared. A nick that the entering account registered itself stays free for it.
    for (auto it = registeredNicks.constBegin(); it != registeredNicks.constEnd(); ++it) {
        if (it.key() != account && !chosen.isEmpty() && it.value().contains(chosen)) {
            send(i, serviceError(room.id, QStringLiteral("409")));
            return;
        }
    }
    joinRoom(i, room, nick, true);
}

// Only members may send. An unknown room or a sender who is not a member is logged and dropped.
// The first of inv, subject and b that is present decides what the message does.
void VeskdPrivate::conferenceMessage(int i, const VeskdElement &m)
{
    const QString to = m.attribute(QStringLiteral("to"));
    const QString roomId = to.section(QLatin1Char('/'), 0, 0);
    const auto found = rooms.find(roomId);
    VeskdRoomMember *sender = found == rooms.end() ? nullptr : member(*found, i);
    if (!sender) {
        logEntry(i, VeskdLogEntry::In, VeskdLogEntry::Event, "room message outside a room");
        return;
    }
    VeskdRoom &room = *found;
    const QString from = room.id + QLatin1Char('/') + VeskdText::encode(sender->nick);
    const VeskdElement invitation = m.child(QStringLiteral("x")).child(QStringLiteral("inv"));
    if (!invitation.isNull()) {
        VeskdElement out = VeskdElement::make(QStringLiteral("m"), {{QStringLiteral("f"), room.id}});
        VeskdElement x = VeskdElement::make(QStringLiteral("x"));
        // The invitation names the sender by its user id, not by its room nick. It goes to every
        // connection of the invited account.
        x.append(VeskdElement::make(QStringLiteral("inv"),
                                    {{QStringLiteral("f"), VeskdText::encode(userId(connections[i]->account))}}));
        out.append(x);
        for (int j : vesk_constRange(connectionsOf(fullId(invitation.attribute(QStringLiteral("to"))))))
            send(j, out);
        return;
    }
    const VeskdElement subject = m.child(QStringLiteral("subject"));
    if (!subject.isNull()) {
        // The topic is stored decoded and the subject is forwarded as it arrived; joinRoom encodes
        // the stored form again for newcomers.
        room.topic = VeskdText::decode(subject.text);
        VeskdElement out = VeskdElement::make(QStringLiteral("m"), {{QStringLiteral("f"), room.id}});
        out.append(VeskdElement::make(QStringLiteral("subject"), {}, subject.text));
        toMembers(room, out);
        return;
    }
    const VeskdElement b = m.child(QStringLiteral("b"));
    if (b.isNull())
        return;
    VeskdElement out = VeskdElement::make(QStringLiteral("m"), {{QStringLiteral("f"), from}});
    const QString nick = to.section(QLatin1Char('/'), 1);
    // No nick after '/' means a message to the whole room.
    if (nick.isEmpty()) {
        out.append(b);
        toMembers(room, out); // the sender gets its own copy
        return;
    }
    // tp p marks a private message; f still carries the sender's room address.
    out.setAttribute(QStringLiteral("tp"), QStringLiteral("p"));
    out.append(b);
    for (const VeskdRoomMember &target : qAsConst(room.members)) {
        // Both the raw and the decoded form are compared, because stored nicks are plain while
        // addresses carry them encoded. Every member with that nick gets a copy, and the sender
        // gets none unless it names itself.
        if (target.nick == nick || target.nick == VeskdText::decode(nick))
            send(target.connection, out);
    }
}

// The answer echoes to and type. A request to a room serves only type 4. A request to the service
// picks by type: 1 lists groups under p, 2 lists rooms in group p, 3 looks a room up by name, 6
// and 7 handle the nick registry, and 8 lists the requester's own rooms.
void VeskdPrivate::conferenceIq(int i, const VeskdElement &iq)
{
    const QString to = iq.attribute(QStringLiteral("to"));
    const QString type = iq.attribute(QStringLiteral("type"));
    const QString account = connections[i]->account;
    VeskdElement l = VeskdElement::make(QStringLiteral("l"));
    VeskdElement answer =
        VeskdElement::make(QStringLiteral("iq"), {{QStringLiteral("from"), to}, {QStringLiteral("type"), type}});
    if (to != QLatin1String("c")) {
        const auto found = rooms.constFind(to);
        if (type != QLatin1String("4") || found == rooms.constEnd()) {
            send(i, serviceError(to, QStringLiteral("404")));
            return;
        }
        const QString k = iq.attribute(QStringLiteral("k"));
        answer.setAttribute(QStringLiteral("k"), k);
        for (auto it = found->roles.constBegin(); it != found->roles.constEnd(); ++it) {
            // k is compared as text against each role, so k "2" lists the accounts that hold role
            // 2, in or out of the room.
            if (QString::number(it.value()) != k)
                continue;
            QString nick = userId(it.key());
            for (const VeskdRoomMember &m : found->members) {
                // If an account is in the room on several connections, the nick of the last one
                // found wins.
                if (connections[m.connection]->account == it.key())
                    nick = m.nick;
            }
            // e and r stay empty, s is the current time and a is the owner's user id.
            l.append(listItem({{QStringLiteral("i"), userId(it.key())},
                               {QStringLiteral("n"), VeskdText::encode(nick)},
                               {QStringLiteral("e"), QString()},
                               {QStringLiteral("r"), QString()},
                               {QStringLiteral("s"), QString::number(QDateTime::currentSecsSinceEpoch())},
                               {QStringLiteral("a"), userId(found->owner)}}));
        }
        send(i, answer.append(l));
        return;
    }
    if (type == QLatin1String("1")) {
        const QString parent = iq.attribute(QStringLiteral("p"));
        answer.setAttribute(QStringLiteral("p"), parent);
        for (const VeskdGroup &group : qAsConst(groups)) {
            if (group.parent == parent)
                l.append(listItem({{QStringLiteral("i"), group.id},
                                   {QStringLiteral("n"), VeskdText::encode(group.name)},
                                   {QStringLiteral("f"), QString::number(group.flags)}}));
        }
    } else if (type == QLatin1String("2")) {
        const QString group = iq.attribute(QStringLiteral("p"));
        answer.setAttribute(QStringLiteral("p"), group);
        for (const VeskdRoom &room : qAsConst(rooms)) {
            if (room.group == group)
                l.append(listItem({{QStringLiteral("i"), room.id},
                                   {QStringLiteral("n"), VeskdText::encode(room.name)},
                                   {QStringLiteral("x"), QString::number(room.flags)},
                                   {QStringLiteral("c"), QString::number(room.members.size())}}));
        }
    } else if (type == QLatin1String("3")) {
        const QString name = iq.attribute(QStringLiteral("n"));
        for (const VeskdRoom &room : qAsConst(rooms)) {
            // Returns the first room in hash order whose name matches. An empty n can therefore
            // match a room that has no name.
            if (room.name == name) {
                send(i,
                     VeskdElement::make(QStringLiteral("iq"),
                                        {{QStringLiteral("from"), QStringLiteral("c")},
                                         {QStringLiteral("type"), type},
                                         {QStringLiteral("id"), iq.attribute(QStringLiteral("id"))},
                                         {QStringLiteral("i"), room.id}}));
                return;
            }
        }
        send(i, serviceError(QStringLiteral("c"), QStringLiteral("404")));
        return;
    } else if (type == QLatin1String("6") || type == QLatin1String("7")) {
        // Type 6 changes the registry and then, like type 7, returns the requester's list. k "u"
        // unregisters the nick; any other k registers it unless another account holds it.
        if (type == QLatin1String("6")) {
            const QString nick = VeskdText::decode(iq.attribute(QStringLiteral("n")));
            if (iq.attribute(QStringLiteral("k")) == QLatin1String("u")) {
                registeredNicks[account].removeAll(nick);
            } else {
                for (auto it = registeredNicks.constBegin(); it != registeredNicks.constEnd(); ++it) {
                    if (it.key() != account && it.value().contains(nick)) {
                        send(i, serviceError(QStringLiteral("c"), QStringLiteral("409")));
                        return;
                    }
                }
                // Keeps each account's list free of duplicates.
                if (!registeredNicks[account].contains(nick))
                    registeredNicks[account].append(nick);
            }
        }
        // value() yields an empty list for an account with no entry.
        for (const QString &nick : registeredNicks.value(account))
            l.append(listItem({{QStringLiteral("n"), VeskdText::encode(nick)}}));
    } else if (type == QLatin1String("8")) {
        for (const VeskdRoom &room : qAsConst(rooms)) {
            if (room.owner == account)
                l.append(
                    listItem({{QStringLiteral("i"), room.id}, {QStringLiteral("n"), VeskdText::encode(room.name)}}));
        }
    } else {
        // Unknown types get no reply, only a log entry.
        logEntry(i, VeskdLogEntry::In, VeskdLogEntry::Event, "conference request not served");
        return;
    }
    send(i, answer.append(l));
}

void VeskdPrivate::conferenceClosed(int i)
{
    // Called when connection i goes away. It leaves every room it is in, and the rooms it owns
    // stay behind with no members.
    for (VeskdRoom &room : rooms)
        leaveRoom(room, i, VeskdElement());
}

// ---- the public face ----

void Veskd::addConferenceGroup(const QString &id, const QString &name, const QString &parent, int flags)
{
    // Groups added here are what type 1 requests list.
    d->groups.append({id, name, parent, flags});
}

void Veskd::addConferenceRoom(const QString &id, const QString &name, const QString &group, int flags)
{
    VeskdRoom room;
    room.id = id;
    room.name = name;
    room.group = group;
    room.flags = flags;
    // A room added here has no owner and no roles, and it replaces any room with the same id.
    d->rooms.insert(id, room);
}

void Veskd::setRoomRole(const QString &room, const QString &account, int wireRole)
{
    // Creates an empty room entry if the id is unknown.
    d->rooms[room].roles.insert(d->fullId(account), wireRole);
}

void Veskd::banFromRoom(const QString &room, const QString &account)
{
    d->rooms[room].banned.insert(d->fullId(account));
}

QStringList Veskd::roomMembers(const QString &room) const
{
    QStringList nicks;
    // value() gives an empty room for an unknown id. Nicks come in join order, in their stored
    // form with '~'.
    for (const VeskdRoomMember &m : d->rooms.value(room).members)
        nicks.append(m.nick);
    return nicks;
}

QString Veskd::roomTopic(const QString &room) const
{
    return d->rooms.value(room).topic;
}

QStringList Veskd::roomIds() const
{
    QStringList ids = d->rooms.keys();
    // Sorted, because hash order is arbitrary.
    ids.sort();
    return ids;
}
