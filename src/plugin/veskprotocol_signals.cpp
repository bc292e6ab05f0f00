// The bus signals of a protocol and the emitters of the protocol base.
#include "veskprotocol.h"

#include "veskprotocol_p.h"
#include "vesksendticket.h"
#include "veskxmlnode.h"

// Argument types are listed in emission order, and each emitter below must pass its values in
// exactly this order. Without XML there are 38 entries; with XML the two XML signals sit between
// "new_mail_sig" (33rd) and "advertise_received", which moves from 34th to 36th.
QList<VeskProtocolPrivate::BusSignal> VeskProtocolPrivate::busSignals(bool xmlProtocol)
{
    // These short aliases keep each row of the table readable.
    const VeskArg::Type account = VeskArg::Account;
    const VeskArg::Type text = VeskArg::String;
    const VeskArg::Type number = VeskArg::Int;
    // For example, "typing_notify" is (account, text, number, text), which matches
    // typingNotifyReceived passing the state cast to int in third place.
    QList<BusSignal> table = {
        {QStringLiteral("message_received"), {account, text, text, text, text, text}},
        {QStringLiteral("message_sent"), {account, text, text, text}},
        {QStringLiteral("typing_notify"), {account, text, number, text}},
        {QStringLiteral("alert_received"), {account, text, text}},
        {QStringLiteral("account_logged_in"), {account}},
        {QStringLiteral("account_logged_out"), {account}},
        {QStringLiteral("account_resource_changed"), {account, text}},
        {QStringLiteral("account_authorization_error"), {account}},
        {QStringLiteral("account_presence_changed"), {account}},
        {QStringLiteral("account_avatar_set"), {account}},
        {QStringLiteral("account_avatar_received"), {account}},
        {QStringLiteral("account_avatar_set_error"), {account, text}},
        {QStringLiteral("account_avatar_removed"), {account}},
        {QStringLiteral("pubdir_account_data_received"), {account, VeskArg::FieldList}},
        {QStringLiteral("pubdir_account_data_removed"), {account}},
        {QStringLiteral("pubdir_account_data_edited"), {account}},
        {QStringLiteral("pubdir_search_result_received"), {account, number, VeskArg::FieldList, VeskArg::Bool}},
        {QStringLiteral("last_activity_received"), {account, text, number}},
        {QStringLiteral("conference_started"), {account, text, text, text, text, VeskArg::StringList}},
        {QStringLiteral("conference_message_received"), {account, text, text, text, text, VeskArg::TextFormatList}},
        {QStringLiteral("conference_message_sent"), {account, text, text}},
        {QStringLiteral("conference_topic_changed"), {account, text, text}},
        {QStringLiteral("conference_buddy_joined"), {account, text, text, number, text}},
        {QStringLiteral("conference_buddy_left"), {account, text, text, text}},
        {QStringLiteral("conference_buddy_changed"), {account, text, text, number}},
        {QStringLiteral("conference_privileges_changed"), {account, text, number}},
        {QStringLiteral("conference_received_user_list"), {account, text, number, VeskArg::ArgList}},
        {QStringLiteral("conference_received_rooms"), {account, text, VeskArg::ArgList}},
        {QStringLiteral("conference_received_groups"), {account, text, VeskArg::ArgList}},
        {QStringLiteral("conference_received_my_rooms"), {account, VeskArg::ArgList}},
        {QStringLiteral("conference_received_my_nicks"), {account, VeskArg::StringList}},
        {QStringLiteral("conference_invited"), {account, text}},
        {QStringLiteral("new_mail_sig"), {account, text, text, text, text}},
    };
    // The XML pair is added only here, after the common signals and before the last five, to keep
    // that registration order.
    if (xmlProtocol) {
        table.append({QStringLiteral("xml_protocol_on_node"), {account, VeskArg::XmlNode}});
        table.append({QStringLiteral("xml_protocol_node_sent"), {account, VeskArg::XmlNode}});
    }
    // "p2p_request_address" is the only signal in the table whose first argument is not an
    // account.
    table.append({
        {QStringLiteral("advertise_received"), {account, text, text, number, number, number}},
        {QStringLiteral("system_message_received"), {account, text}},
        {QStringLiteral("open_mail_sig"), {account, text, VeskArg::ByteArray}},
        {QStringLiteral("p2p_request_address"), {text, number}},
        {QStringLiteral("user_version_checked"), {account, text, text, number}},
    });
    return table;
}

namespace {
// Wraps the image between markers: "a.png" becomes "image>a.png<image".
QString imageMessage(const QString &image)
{
    return QStringLiteral("image>%1<image").arg(image);
}
} // namespace

void VeskProtocol::imageReceived(VeskAccountConnection *connection, const QString &from, const QString &image,
                                 const QString &stamp, const QString &resource)
{
    // A received image travels as an ordinary "message_received" whose text is the wrapped image
    // and whose extra argument is empty.
    messageReceived(connection, from, imageMessage(image), stamp, resource, QString());
}

void VeskProtocol::imageSent(VeskAccountConnection *connection, const QString &to, const QString &image,
                             const QString &resource)
{
    // A sent image goes through messageSent, so it also reports the current send ticket.
    messageSent(connection, to, imageMessage(image), resource);
}

void VeskProtocol::messageReceived(VeskAccountConnection *connection, const QString &from, const QString &text,
                                   const QString &stamp, const QString &resource, const QString &extra)
{
    // The six arguments follow the table: connection, sender, text, stamp, resource, extra.
    signalEmit(QStringLiteral("message_received"),
               {VeskArg(connection), VeskArg(from), VeskArg(text), VeskArg(stamp), VeskArg(resource), VeskArg(extra)});
}

void VeskProtocol::messageSent(VeskAccountConnection *connection, const QString &to, const QString &text,
                               const QString &resource)
{
    // Before any receiver: a plug-in may hold the announcement, but the message went.
    VeskSendTicket::reportCurrent();
    // The ticket of this thread's send is reported first; outside any send the current ticket is 0
    // and reporting does nothing.
    signalEmit(QStringLiteral("message_sent"), {VeskArg(connection), VeskArg(to), VeskArg(text), VeskArg(resource)});
}

void VeskProtocol::typingNotifyReceived(VeskAccountConnection *connection, const QString &from,
                                        VeskProtocol::TypingNotify state, const QString &resource)
{
    // The enum is cast to int because the table declares a number in this place.
    signalEmit(QStringLiteral("typing_notify"),
               {VeskArg(connection), VeskArg(from), VeskArg(static_cast<int>(state)), VeskArg(resource)});
}

void VeskProtocol::alertReceived(VeskAccountConnection *connection, const QString &from, const QString &resource)
{
    signalEmit(QStringLiteral("alert_received"), {VeskArg(connection), VeskArg(from), VeskArg(resource)});
}

void VeskProtocol::emailReceived(VeskAccountConnection *connection, const QString &from, const QString &subject,
                                 const QString &text, const QString &address)
{
    // The emitter's name differs from the signal, which is "new_mail_sig", with four text
    // arguments after the account.
    signalEmit(QStringLiteral("new_mail_sig"),
               {VeskArg(connection), VeskArg(from), VeskArg(subject), VeskArg(text), VeskArg(address)});
}

void VeskProtocol::emailOpened(VeskAccountConnection *connection, const QString &text, const QByteArray &data)
{
    // The raw data goes as a byte array, matching the third type in the table.
    signalEmit(QStringLiteral("open_mail_sig"), {VeskArg(connection), VeskArg(text), VeskArg(data)});
}

void VeskProtocol::accountPresenceChanged(VeskAccountConnection *connection)
{
    signalEmit(QStringLiteral("account_presence_changed"), {VeskArg(connection)});
}

void VeskProtocol::accountAvatarSetError(VeskAccountConnection *connection, const QString &text)
{
    signalEmit(QStringLiteral("account_avatar_set_error"), {VeskArg(connection), VeskArg(text)});
}

void VeskProtocol::accountAvatarRemoved(VeskAccountConnection *connection)
{
    signalEmit(QStringLiteral("account_avatar_removed"), {VeskArg(connection)});
}

void VeskProtocol::accountPubdirInfoReceived(VeskAccountConnection *connection, const QList<VeskField> &fields)
{
    signalEmit(QStringLiteral("pubdir_account_data_received"), {VeskArg(connection), VeskArg(fields)});
}

void VeskProtocol::accountPubdirInfoRemoved(VeskAccountConnection *connection)
{
    signalEmit(QStringLiteral("pubdir_account_data_removed"), {VeskArg(connection)});
}

void VeskProtocol::accountPubdirInfoEdited(VeskAccountConnection *connection)
{
    signalEmit(QStringLiteral("pubdir_account_data_edited"), {VeskArg(connection)});
}

void VeskProtocol::pubdirSearchResultReceived(VeskAccountConnection *connection, int count, const QList<VeskArg> &rows,
                                              bool more)
{
    QList<VeskField> fields;
    // All rows are flattened into one field list, so row boundaries are lost in the signal: two
    // rows of three fields give six fields. The count is passed on unchanged, not derived from the
    // rows.
    for (const VeskArg &row : rows)
        fields += row.toFieldList();
    signalEmit(QStringLiteral("pubdir_search_result_received"),
               {VeskArg(connection), VeskArg(count), VeskArg(fields), VeskArg(more)});
}

void VeskProtocol::lastActivityReceived(VeskAccountConnection *connection, const QString &id, int seconds)
{
    signalEmit(QStringLiteral("last_activity_received"), {VeskArg(connection), VeskArg(id), VeskArg(seconds)});
}

void VeskProtocol::xmlNodeSent(VeskAccountConnection *connection, const VeskXmlNode &node)
{
    // The table holds this signal only when the protocol is XML.
    signalEmit(QStringLiteral("xml_protocol_node_sent"), {VeskArg(connection), VeskArg(node)});
}

void VeskProtocol::conferenceStarted(VeskAccountConnection *connection, const QString &id, const QString &nick,
                                     const QString &room, const QString &extra, const QStringList &members)
{
    signalEmit(QStringLiteral("conference_started"),
               {VeskArg(connection), VeskArg(id), VeskArg(nick), VeskArg(room), VeskArg(extra), VeskArg(members)});
}

void VeskProtocol::conferenceMessageReceived(VeskAccountConnection *connection, const QString &id,
                                             const QString &sender, const QString &text, const QString &stamp,
                                             const QList<VeskTextFormat> &formats)
{
    signalEmit(QStringLiteral("conference_message_received"),
               {VeskArg(connection), VeskArg(id), VeskArg(sender), VeskArg(text), VeskArg(stamp), VeskArg(formats)});
}

void VeskProtocol::conferenceMessageSent(VeskAccountConnection *connection, const QString &id, const QString &text)
{
    signalEmit(QStringLiteral("conference_message_sent"), {VeskArg(connection), VeskArg(id), VeskArg(text)});
}

void VeskProtocol::conferenceTopicChanged(VeskAccountConnection *connection, const QString &id, const QString &topic)
{
    signalEmit(QStringLiteral("conference_topic_changed"), {VeskArg(connection), VeskArg(id), VeskArg(topic)});
}

void VeskProtocol::conferenceBuddyJoined(VeskAccountConnection *connection, const QString &id,
                                         const QString &participant, VeskConferenceUserStatus::Status status,
                                         const QString &extra)
{
    // The participant's status goes out as an int, matching the number in
    // "conference_buddy_joined".
    signalEmit(
        QStringLiteral("conference_buddy_joined"),
        {VeskArg(connection), VeskArg(id), VeskArg(participant), VeskArg(static_cast<int>(status)), VeskArg(extra)});
}

void VeskProtocol::conferenceBuddyLeft(VeskAccountConnection *connection, const QString &id, const QString &participant,
                                       const QString &extra)
{
    signalEmit(QStringLiteral("conference_buddy_left"),
               {VeskArg(connection), VeskArg(id), VeskArg(participant), VeskArg(extra)});
}

void VeskProtocol::conferenceBuddyChanged(VeskAccountConnection *connection, const QString &id,
                                          const QString &participant, VeskConferenceUserStatus::Status status)
{
    signalEmit(QStringLiteral("conference_buddy_changed"),
               {VeskArg(connection), VeskArg(id), VeskArg(participant), VeskArg(static_cast<int>(status))});
}

void VeskProtocol::conferencePrivilegesChanged(VeskAccountConnection *connection, const QString &id, int privileges)
{
    // The privileges are passed as a plain int, with no cast.
    signalEmit(QStringLiteral("conference_privileges_changed"),
               {VeskArg(connection), VeskArg(id), VeskArg(privileges)});
}

void VeskProtocol::conferenceReceivedRooms(VeskAccountConnection *connection, const QString &text,
                                           const QList<VeskArg> &rooms)
{
    // Each room is an argument of its own inside one argument list.
    signalEmit(QStringLiteral("conference_received_rooms"), {VeskArg(connection), VeskArg(text), VeskArg(rooms)});
}

void VeskProtocol::conferenceReceivedGroups(VeskAccountConnection *connection, const QString &parent,
                                            const QList<VeskArg> &groups)
{
    signalEmit(QStringLiteral("conference_received_groups"), {VeskArg(connection), VeskArg(parent), VeskArg(groups)});
}

void VeskProtocol::conferenceReceivedMyRooms(VeskAccountConnection *connection, const QList<VeskArg> &rooms)
{
    signalEmit(QStringLiteral("conference_received_my_rooms"), {VeskArg(connection), VeskArg(rooms)});
}

void VeskProtocol::conferenceReceivedMyNicks(VeskAccountConnection *connection, const QStringList &nicks)
{
    signalEmit(QStringLiteral("conference_received_my_nicks"), {VeskArg(connection), VeskArg(nicks)});
}

void VeskProtocol::conferenceListedUsers(VeskAccountConnection *connection, const QString &id,
                                         VeskConferenceUserStatus::Status status, const QList<VeskArg> &users)
{
    // The signal name differs from the method's, and its order is id, status as int, then users.
    signalEmit(QStringLiteral("conference_received_user_list"),
               {VeskArg(connection), VeskArg(id), VeskArg(static_cast<int>(status)), VeskArg(users)});
}

void VeskProtocol::conferenceInvited(VeskAccountConnection *connection, const QString &id)
{
    signalEmit(QStringLiteral("conference_invited"), {VeskArg(connection), VeskArg(id)});
}
