// Requests to the chat-room service and the user's standing in each room: own nick,
// privileges, the room options of a new room.
#include "veskprotocolplugin.h"

#include "veskaccountconnection.h"
#include "veskaccountmanager.h"
#include "veskemaillauncher.h"
#include "veskmessagebox.h"
#include "vesknetdefaults.h"
#include "veskprotocolplugin_p.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTimer>

namespace {

// The length handed to splitEncoded for each part of a room message.
const int roomPartLength = 256;

// One checkbox of the new-room form: the untranslated label, the field id, the default state and
// the bit it adds to the "x" flags of the create request.
struct RoomOption
{
    const char *label;
    const char *id;
    bool checked;
    int flag;
};

// By default "Public" and "Anonymous" are checked. With "Public" and "Moderated" checked, the
// flags are 1 | 0x20 = 33.
const RoomOption roomOptions[] = {
    {QT_TRANSLATE_NOOP("translation", "Public"), "public_room", true, 1},
    {QT_TRANSLATE_NOOP("translation", "Permanent"), "permanent_room", false, 4},
    {QT_TRANSLATE_NOOP("translation", "Anonymous"), "anonymous_room", true, 2},
    {QT_TRANSLATE_NOOP("translation", "For members"), "for_members_room", false, 8},
    {QT_TRANSLATE_NOOP("translation", "Moderated"), "moderated_room", false, 0x20},
};

// The wire number of a font family is its index in this list plus two, found by an exact,
// case-sensitive match; an empty or unknown family gives "1". For example, "Impact" has index 2
// and gives "4".
QString fontNumber(const QString &family)
{
    static const char *const families[] = {"Comic Sans",      "Courier New",  "Impact",
                                           "Lucida Console",  "Sans-serif",   "Tahoma",
                                           "Times New Roman", "Trebuchet MS", "Verdana"};
    for (int i = 0; i < int(std::size(families)); ++i) {
        if (family == QLatin1String(families[i]))
            return QString::number(i + 2);
    }
    return QStringLiteral("1");
}

// An iq addressed to the conference service carrying the given request type; callers add the
// request's own attributes.
VeskXmlNode serviceIq(const QString &type)
{
    VeskXmlNode iq(QStringLiteral("iq"));
    iq.setAttribute(QStringLiteral("to"), VeskNetDefaults::conferenceService());
    iq.setAttribute(QStringLiteral("type"), type);
    return iq;
}

VeskXmlNode roomPresence(const QString &to)
{
    VeskXmlNode p(QStringLiteral("p"));
    p.setAttribute(QStringLiteral("to"), to);
    return p;
}

// The four format entries go out in roomTextFormat's order: font, size, style, colour. The list
// must hold at least four entries.
VeskXmlNode roomMessage(const QString &to, const QStringList &format, const QString &text)
{
    VeskXmlNode m(QStringLiteral("m"));
    m.setAttribute(QStringLiteral("to"), to);
    VeskXmlNode b = m.addChild(QStringLiteral("b"));
    b.setAttribute(QStringLiteral("n"), format.at(0));
    b.setAttribute(QStringLiteral("s"), format.at(1));
    b.setAttribute(QStringLiteral("f"), format.at(2));
    b.setAttribute(QStringLiteral("c"), format.at(3));
    b.insertData(text);
    return m;
}

} // namespace

// Only the first format counts. With none, the defaults are size 12, black, no family (so font
// "1") and style 0. The colour's byte pairs are reversed: "#112233" becomes "33" + "22" + "11" =
// "332211". Anything that is not a seven-character "#RRGGBB" value becomes "000000".
QStringList VeskProtocolPlugin::roomTextFormat(const QList<VeskTextFormat> &formats)
{
    VeskTextFormat format;
    if (formats.isEmpty()) {
        format.size = 12;
        format.color = QStringLiteral("#000000");
        format.family.clear();
        format.style = 0;
    } else {
        format = formats.first();
    }
    static const QRegularExpression colour(QStringLiteral("^#[0-9A-Fa-f]{6}$"));
    // Blue, green, red on the wire; anything but a colour goes out as black.
    const QString c = colour.match(format.color).hasMatch()
        ? format.color.mid(5, 2) + format.color.mid(3, 2) + format.color.mid(1, 2)
        : QStringLiteral("000000");
    return {fontNumber(format.family), QString::number(format.size), QString::number(format.style), c};
}

// A random decimal number below 2^31. It is drawn again while any of the account's request tables
// already uses it as a key, so each reply from the service finds exactly one pending request.
QString VeskProtocolPlugin::newRoomRequestId(VeskAccountConnection *connection)
{
    const VeskNetRoomTables &entry = rooms(connection);
    QString id;
    do {
        id = QString::number(QRandomGenerator::global()->bounded(1u << 31));
    } while (entry.pendingNicks.contains(id) || entry.pendingRoomNames.contains(id)
             || entry.conferenceUsers.contains(id));
    return id;
}

// A const look-up that creates nothing: it returns an empty string when the account has no room
// tables or has no nick for that room.
QString VeskProtocolPlugin::roomNick(VeskAccountConnection *connection, const QString &room) const
{
    const VeskNetRoomTables *entry = roomsOf(connection);
    return entry ? entry->roomNicks.value(room) : QString();
}

// The text is encoded and then split. Only when there is more than one part does each part carry
// its index, counted from 0, and the total; for three parts that is part 0, 1 and 2 with count 3
// each. A single part carries neither. Every part repeats the same format, and sending stops as
// soon as a write ends the stream.
void VeskProtocolPlugin::sendConferenceMessage(VeskAccountConnection *connection, const QString &room,
                                               const QString &text, const QList<VeskTextFormat> &formats)
{
    if (!connection)
        return;
    const QStringList format = roomTextFormat(formats);
    const QStringList parts = splitEncoded(encodeString(text), roomPartLength);
    const StreamGuard guard(this, connection);
    for (int i = 0; i < parts.size(); ++i) {
        VeskXmlNode m(QStringLiteral("m"));
        if (parts.size() > 1) {
            m.setAttribute(QStringLiteral("part"), i);
            m.setAttribute(QStringLiteral("count"), int(parts.size()));
        }
        m.setAttribute(QStringLiteral("to"), room);
        VeskXmlNode b = m.addChild(QStringLiteral("b"));
        b.setAttribute(QStringLiteral("n"), format.at(0));
        b.setAttribute(QStringLiteral("s"), format.at(1));
        b.setAttribute(QStringLiteral("f"), format.at(2));
        b.setAttribute(QStringLiteral("c"), format.at(3));
        b.insertData(parts.at(i));
        writeData(connection, m);
        if (!guard.alive())
            return;
    }
}

// A private message goes to "room/nick" with fixed format values, whatever formats are given, and
// is not split.
void VeskProtocolPlugin::sendPrivateConferenceMessage(VeskAccountConnection *connection, const QString &room,
                                                      const QString &nick, const QString &text,
                                                      const QList<VeskTextFormat> &)
{
    if (!connection)
        return;
    writeData(connection,
              roomMessage(room + QLatin1Char('/') + nick,
                          {QStringLiteral("6"), QStringLiteral("10"), QStringLiteral("0"), QStringLiteral("000000")},
                          encodeString(text)));
}

// The topic travels as an encoded "subject" child of a room message.
void VeskProtocolPlugin::setConferenceTopic(VeskAccountConnection *connection, const QString &room,
                                            const QString &topic)
{
    if (!connection)
        return;
    VeskXmlNode m(QStringLiteral("m"));
    m.setAttribute(QStringLiteral("to"), room);
    m.addChild(QStringLiteral("subject")).insertData(encodeString(topic));
    writeData(connection, m);
}

// The invitee's short id goes in "inv" under "x", together with an empty "r" element.
void VeskProtocolPlugin::inviteToConference(VeskAccountConnection *connection, const QString &room, const QString &id)
{
    if (!connection)
        return;
    VeskXmlNode m(QStringLiteral("m"));
    m.setAttribute(QStringLiteral("to"), room);
    VeskXmlNode x = m.addChild(QStringLiteral("x"));
    // A handle: the write reaches the shared node.
    x.addChild(QStringLiteral("inv")).setAttribute(QStringLiteral("to"), toShortId(id));  // clazy:exclude=writing-to-temporary
    x.addChild(QStringLiteral("r"));
    writeData(connection, m);
}

// The kicked user is named by the short form of the nick, together with action "4", the number of
// minutes in "ex" and the reason in "rs".
void VeskProtocolPlugin::kickFromConference(VeskAccountConnection *connection, const QString &room, const QString &nick,
                                            const QString &reason, int minutes)
{
    if (!connection)
        return;
    VeskXmlNode p = roomPresence(room);
    VeskXmlNode i = p.addChild(QStringLiteral("x")).addChild(QStringLiteral("i"));
    i.setAttribute(QStringLiteral("i"), toShortId(nick));
    i.setAttribute(QStringLiteral("a"), QStringLiteral("4"));
    i.setAttribute(QStringLiteral("ex"), minutes);
    i.setAttribute(QStringLiteral("rs"), reason);
    writeData(connection, p);
}

// Same stanza shape as a kick, but the action is the id that statusToId gives for the new status,
// with no duration or reason.
void VeskProtocolPlugin::grantBuddyConference(VeskAccountConnection *connection, const QString &room,
                                              const QString &nick, VeskConferenceUserStatus::Status status)
{
    if (!connection)
        return;
    VeskXmlNode p = roomPresence(room);
    VeskXmlNode i = p.addChild(QStringLiteral("x")).addChild(QStringLiteral("i"));
    i.setAttribute(QStringLiteral("i"), toShortId(nick));
    i.setAttribute(QStringLiteral("a"), statusToId(status));
    writeData(connection, p);
}

// Unlike the service requests, this iq goes to the room itself, with the status id of the users
// wanted in "k".
void VeskProtocolPlugin::listUsers(VeskAccountConnection *connection, const QString &room,
                                   VeskConferenceUserStatus::Status status)
{
    if (!connection)
        return;
    VeskXmlNode iq(QStringLiteral("iq"));
    iq.setAttribute(QStringLiteral("to"), room);
    iq.setAttribute(QStringLiteral("type"), QStringLiteral("4"));
    iq.setAttribute(QStringLiteral("k"), statusToId(status));
    writeData(connection, iq);
}

// An empty parent leaves the "p" attribute out altogether.
void VeskProtocolPlugin::conferenceListGroups(VeskAccountConnection *connection, const QString &parent)
{
    if (!connection)
        return;
    VeskXmlNode iq = serviceIq(QStringLiteral("1"));
    if (!parent.isEmpty())
        iq.setAttribute(QStringLiteral("p"), parent);
    writeData(connection, iq);
}

// Here "p" is always set, even to an empty group.
void VeskProtocolPlugin::conferenceListRooms(VeskAccountConnection *connection, const QString &group)
{
    if (!connection)
        return;
    VeskXmlNode iq = serviceIq(QStringLiteral("2"));
    iq.setAttribute(QStringLiteral("p"), group);
    writeData(connection, iq);
}

// A room containing '@' is a full address. The own nick is stored right away: the account's uid
// when no nick is given, otherwise '~' + nick. The presence goes to the room, or to "room/nick"
// when a nick is given. Anything else is a room name that the service must resolve first, so the
// nick and the name wait under a fresh request id for its answer.
void VeskProtocolPlugin::enterConference(VeskAccountConnection *connection, const QString &room, const QString &nick)
{
    if (!connection)
        return;
    if (room.contains(QLatin1Char('@'))) {
        rooms(connection).roomNicks.insert(room, nick.isEmpty() ? connection->getUid() : QLatin1Char('~') + nick);
        writeData(connection, roomPresence(nick.isEmpty() ? room : room + QLatin1Char('/') + nick));
        return;
    }
    const QString id = newRoomRequestId(connection);
    if (!nick.isEmpty())
        rooms(connection).pendingNicks.insert(id, nick);
    VeskXmlNode iq = serviceIq(QStringLiteral("3"));
    iq.setAttribute(QStringLiteral("id"), id);
    iq.setAttribute(QStringLiteral("n"), room);
    // The pending nick is stored before the write; the room name only after it, and only if the
    // stream survived it.
    const StreamGuard guard(this, connection);
    writeData(connection, iq);
    if (guard.alive())
        rooms(connection).pendingRoomNames.insert(id, room);
}

// roomTables.value creates no tables. The own privileges and nick for the room are forgotten
// before the "unavailable" status goes out.
void VeskProtocolPlugin::leaveConference(VeskAccountConnection *connection, const QString &room)
{
    if (!connection)
        return;
    if (VeskNetRoomTables *entry = roomTables.value(connection)) {
        entry->roomPrivileges.remove(room);
        entry->roomNicks.remove(room);
    }
    VeskXmlNode p = roomPresence(room);
    p.addChild(QStringLiteral("s")).insertData(QStringLiteral("unavailable"));
    writeData(connection, p);
}

// Deleting sends a presence of type "d". The leave that follows writes again, so it runs only
// while the stream lives.
void VeskProtocolPlugin::deleteMyRoom(VeskAccountConnection *connection, const QString &room)
{
    if (!connection)
        return;
    VeskXmlNode p = roomPresence(room);
    p.setAttribute(QStringLiteral("type"), QStringLiteral("d"));
    const StreamGuard guard(this, connection);
    writeData(connection, p);
    if (guard.alive())
        leaveConference(connection, room);
}

// The chosen users wait under the request id until the service answers the create request ("tp" =
// "c").
void VeskProtocolPlugin::startConference(VeskAccountConnection *connection, const QStringList &ids)
{
    if (!connection)
        return;
    const QString id = newRoomRequestId(connection);
    rooms(connection).conferenceUsers.insert(id, ids);
    VeskXmlNode p = roomPresence(VeskNetDefaults::conferenceService());
    p.setAttribute(QStringLiteral("tp"), QStringLiteral("c"));
    p.setAttribute(QStringLiteral("id"), id);
    writeData(connection, p);
}

// The own nick is kept under the request id for the answer and also under the room name at once,
// so roomNick knows it before the reply. The uid is used when no nick is given, '~' + nick
// otherwise. On the wire the nick goes out without the '~', and only when it is given.
void VeskProtocolPlugin::createConferenceRoom(VeskAccountConnection *connection, const QString &name,
                                              const QString &group, const QList<VeskField> &configuration,
                                              const QString &nick)
{
    if (!connection)
        return;
    const QString id = newRoomRequestId(connection);
    VeskNetRoomTables &entry = rooms(connection);
    const QString ownNick = nick.isEmpty() ? connection->getUid() : QLatin1Char('~') + nick;
    entry.pendingNicks.insert(id, ownNick);
    entry.pendingRoomNames.insert(id, name);
    entry.roomNicks.insert(name, ownNick);
    VeskXmlNode p = roomPresence(VeskNetDefaults::conferenceService());
    p.setAttribute(QStringLiteral("tp"), QStringLiteral("c"));
    p.setAttribute(QStringLiteral("id"), id);
    p.setAttribute(QStringLiteral("x"), roomConfigurationToFlags(configuration));
    p.setAttribute(QStringLiteral("n"), name);
    p.setAttribute(QStringLiteral("p"), group);
    if (!nick.isEmpty())
        p.setAttribute(QStringLiteral("nick"), nick);
    writeData(connection, p);
}

// Registration is service request "6" carrying the encoded nick; unregisterNick sends the same
// request with "k" = "u".
void VeskProtocolPlugin::registerNick(VeskAccountConnection *connection, const QString &nick)
{
    if (!connection)
        return;
    VeskXmlNode iq = serviceIq(QStringLiteral("6"));
    iq.setAttribute(QStringLiteral("n"), encodeString(nick));
    writeData(connection, iq);
}

void VeskProtocolPlugin::unregisterNick(VeskAccountConnection *connection, const QString &nick)
{
    if (!connection)
        return;
    VeskXmlNode iq = serviceIq(QStringLiteral("6"));
    iq.setAttribute(QStringLiteral("n"), encodeString(nick));
    iq.setAttribute(QStringLiteral("k"), QStringLiteral("u"));
    writeData(connection, iq);
}

void VeskProtocolPlugin::getRegisteredNicks(VeskAccountConnection *connection)
{
    if (connection)
        writeData(connection, serviceIq(QStringLiteral("7")));
}

void VeskProtocolPlugin::listMyRooms(VeskAccountConnection *connection)
{
    if (connection)
        writeData(connection, serviceIq(QStringLiteral("8")));
}

// One checkbox per roomOptions entry, in table order, with the label translated in the
// "translation" context.
QList<VeskField> VeskProtocolPlugin::roomConfiguration()
{
    QList<VeskField> fields;
    for (const RoomOption &option : roomOptions)
        fields.append(
            VeskField::checkBox(QCoreApplication::translate("translation", option.label, "chat room craetion"),
                                QLatin1String(option.id), option.checked));
    return fields;
}

// The bits of the checked fields whose id matches an option are OR'ed together. Unchecked fields
// and unknown ids add nothing, and a repeated field cannot set a bit twice.
int VeskProtocolPlugin::roomConfigurationToFlags(const QList<VeskField> &options) const
{
    int flags = 0;
    for (const VeskField &field : options) {
        for (const RoomOption &option : roomOptions) {
            if (field.getId() == QLatin1String(option.id) && field.isChecked())
                flags |= option.flag;
        }
    }
    return flags;
}

// Example: one account holds 895 in the room and another holds 575, so the result is 575. With no
// account in the room the value stays -1 and is returned as 0.
int VeskProtocolPlugin::conferencePrivileges(const QString &room) const
{
    // With several own accounts in the room, the least of them: a window never offers more
    // than its account may do.
    int privileges = -1;
    for (const VeskNetRoomTables *entry : roomTables) {
        const auto found = entry->roomPrivileges.constFind(room);
        if (found != entry->roomPrivileges.constEnd())
            privileges = privileges < 0 ? *found : qMin(privileges, *found);
    }
    return qMax(privileges, 0);
}

// The status is turned into the privilege value stored for this account's room; any status other
// than 2, 3 and 6 gets 17. The value is then announced through conferencePrivilegesChanged.
void VeskProtocolPlugin::setConferencePrivileges(VeskAccountConnection *connection, const QString &room,
                                                 VeskConferenceUserStatus::Status status)
{
    if (!connection)
        return;
    int value = 17;
    switch (int(status)) {
    case 2:
        value = 895;
        break;
    case 3:
        value = 575;
        break;
    case 6:
        value = 1023;
        break;
    default:
        break;
    }
    rooms(connection).roomPrivileges.insert(room, value);
    conferencePrivilegesChanged(connection, room, value);
}

// Codes 409, 411 and 412 share the nick message. Any code not listed gives an empty string, and
// displayError then shows nothing.
QString VeskProtocolPlugin::conferenceErrorText(const QString &code)
{
    const char *text = nullptr;
    if (code == QLatin1String("409") || code == QLatin1String("411") || code == QLatin1String("412"))
        text = QT_TRANSLATE_NOOP("translation", "Nick is in use, choose different nick");
    else if (code == QLatin1String("410"))
        text = QT_TRANSLATE_NOOP("translation", "Room name is in use. Choose different name");
    else if (code == QLatin1String("415"))
        text = QT_TRANSLATE_NOOP("translation", "You are in too many rooms");
    else if (code == QLatin1String("403"))
        text = QT_TRANSLATE_NOOP("translation", "You are banned");
    else if (code == QLatin1String("404"))
        text = QT_TRANSLATE_NOOP("translation", "No such room");
    else if (code == QLatin1String("413"))
        text = QT_TRANSLATE_NOOP("translation", "Too many registed nicks");
    else if (code == QLatin1String("414"))
        text = QT_TRANSLATE_NOOP("translation", "Too many created rooms");
    return text ? QCoreApplication::translate("translation", text, "chats") : QString();
}

// The box is shown from the event loop through a zero-delay timer owned by launcher. When the
// timer fires, the account must still be registered. A box for the same account and text is not
// opened again while the box stored for that pair is non-null.
void VeskProtocolPlugin::displayError(VeskAccountConnection *connection, const QString &code)
{
    const QString text = conferenceErrorText(code);
    if (text.isEmpty() || !launcher)
        return;
    // Never inside the stanza's handling: a box's event loop there would read the stream on.
    QTimer::singleShot(0, launcher, [this, connection, text] {
        if (!VeskAccountManager::getInstance()->getAccounts().contains(connection))
            return;
        const QPair<VeskAccountConnection *, QString> key(connection, text);
        if (errorBoxes.value(key))
            return;
        errorBoxes.insert(
            key,
            VeskMessageBox::showWithoutBlocking(QMessageBox::Information,
                                                QCoreApplication::translate("translation", "Conference", "chats"), text,
                                                QMessageBox::Ok, QMessageBox::Ok, VeskPluginAction(), connection));
    });
}

// The arguments are (button, connection, room). Only the Yes button leads to joining.
void VeskProtocolPlugin::joinConference(QList<VeskArg> &args)
{
    if (args.size() < 3 || args.at(0).toInt() != QMessageBox::Yes)
        return;
    VeskAccountConnection *connection = args.at(1).toAccount();
    // The question can outlive its account.
    if (!connection || !VeskAccountManager::getInstance()->getAccounts().contains(connection))
        return;
    conferenceInvited(connection, args.at(2).toString());
}
