/*
 * Implements the protocol plug-in on top of per-account session objects, which are kept in
 * m_sessions and keyed by account connection. The constructor registers presence and subscription
 * types, account settings and directory fields, and load connects to the GUI, core and P2P
 * plug-ins' signals. loginAccount creates a session and then either connects directly or starts an
 * HTTP look-up. socketReadyRead feeds received bytes to the session, and outgoing packets go
 * through sendPacket as wire bytes. endSession runs on disconnect, re-login and account disabling:
 * it retires the session and reports unacknowledged messages as not delivered. Helper objects are
 * held in QPointer lists so unload can delete whatever is still alive.
 */
#include "veskgaduprotocolnew.h"

#include "veskaccountconnection.h"
#include "veskboundedpicture.h"
#include "veskbuddycontact.h"
#include "veskcallout.h"
#include "veskconstrange.h"
#include "veskgaduaccountsession.h"
#include "veskgaduavatars.h"
#include "veskgadudcc.h"
#include "veskgaduhttp.h"
#include "veskgadumessagepackets.h"
#include "veskgadupacket.h"
#include "veskgadupubdir.h"
#include "veskmessagebox.h"
#include "veskoauth.h"
#include "veskroster.h"
#include "vesksendticket.h"

#include <QCoreApplication>
#include <QDate>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QNetworkProxy>

namespace {

// One mebibyte (1048576 bytes), the bound passed to VeskBoundedPicture::fitted for an account
// avatar.
const qint64 maxAvatarUpload = 1024 * 1024;
// Larger files are not read to be scaled down.
const qint64 maxAvatarFileSize = 64 * 1024 * 1024;
// Owner names of the plug-ins whose signals load connects to.
const QString guiPlugin = QStringLiteral("__VeskPluginGui");
const QString corePlugin = QStringLiteral("__VeskPluginCore");
const QString p2pPlugin = QStringLiteral("VeskPluginLoader.P2PCore");

QString translated(const char *text, const char *comment)
{
    return QCoreApplication::translate("translation", text, comment);
}

// A contact handed in an action's arguments; an argument of another kind gives none.
VeskBuddy buddyArg(const VeskArg &arg)
{
    return arg.getType() == VeskArg::Buddy ? arg.toBuddy() : VeskBuddy();
}

// True only for a valid contact whose account is logged in; addContact and removeContact send
// their notify packets only then.
bool contactLoggedIn(const VeskBuddyContact &contact)
{
    return contact.isValid() && contact.getAccount() && contact.getAccount()->isLoggedIn();
}

} // namespace

// Builds a combo box with field id "s" and the ids unspecified, male and female; the argument
// picks the initial selection.
VeskField veskGaduGenderChoice(const QString &selectedId)
{
    return VeskField::comboBox(
        translated("Sex", "nc"), QStringLiteral("s"),
        {QStringLiteral("unspecified"), QStringLiteral("male"), QStringLiteral("female")},
        {translated("Unspecified", "field not specified"), translated("Male", "sex"), translated("Female", "sex")},
        selectedId);
}

// Maps the wire code: "2" to male, "1" to female, and anything else, such as "0" or an empty
// string, to unspecified. updateAccountPubdirInfo writes the same codes back.
VeskField veskGaduGenderField(const QString &wireCode)
{
    return veskGaduGenderChoice(wireCode == QLatin1String("2")       ? QStringLiteral("male")
                                    : wireCode == QLatin1String("1") ? QStringLiteral("female")
                                                                     : QStringLiteral("unspecified"));
}

// Starts from NotAvailable, so an invalid presence, an unavailable one, and any extra presence
// other than "chat" or "dnd" all map to it. Away becomes Busy, and the description is carried over
// unchanged in every case.
VeskGaduStatus statusFromPresence(const VeskPresence &presence)
{
    qint32 code = VeskGaduStatus::NotAvailable;
    if (presence.isValid()) {
        switch (presence.getFlag()) {
        case VeskPresence::Available:
            code = VeskGaduStatus::Available;
            break;
        case VeskPresence::Away:
            code = VeskGaduStatus::Busy;
            break;
        case VeskPresence::Invisible:
            code = VeskGaduStatus::Invisible;
            break;
        case VeskPresence::Extra:
            if (presence.getId() == QLatin1String("chat"))
                code = VeskGaduStatus::FreeForChat;
            else if (presence.getId() == QLatin1String("dnd"))
                code = VeskGaduStatus::DoNotDisturb;
            break;
        default:
            break;
        }
    }
    return VeskGaduStatus(code, presence.getDescription());
}

VeskPresence presenceFromStatus(VeskGaduProtocolNew *protocol, const VeskGaduStatus &status)
{
    // Reverses statusFromPresence: Busy comes back as Away. Blocked gives an invalid presence, and
    // an unknown code gives an extra presence that keeps the description.
    switch (status.code) {
    case VeskGaduStatus::NotAvailable:
        return protocol->presenceWithFlag(VeskPresence::Unavailable, status.description);
    case VeskGaduStatus::Available:
        return protocol->presenceWithFlag(VeskPresence::Available, status.description);
    case VeskGaduStatus::Busy:
        return protocol->presenceWithFlag(VeskPresence::Away, status.description);
    case VeskGaduStatus::Invisible:
        return protocol->presenceWithFlag(VeskPresence::Invisible, status.description);
    case VeskGaduStatus::FreeForChat:
        return protocol->presenceWithId(QStringLiteral("chat"), status.description);
    case VeskGaduStatus::DoNotDisturb:
        return protocol->presenceWithId(QStringLiteral("dnd"), status.description);
    case VeskGaduStatus::Blocked:
        return VeskPresence();
    default:
        return protocol->presenceWithFlag(VeskPresence::Extra, status.description);
    }
}

VeskGaduProtocolNew::VeskGaduProtocolNew()
{
    // The ids "chat" and "dnd" registered here are the ones both mapping functions above match.
    addPresenceType(getProtocolPresenceIcon(QStringLiteral("avail.png")), VeskPresence::Available);
    addPresenceType(translated("Lets talk", "presence type"), QStringLiteral("chat"),
                    getProtocolPresenceIcon(QStringLiteral("chatty.png")), 9);
    addPresenceType(getProtocolPresenceIcon(QStringLiteral("away.png")), VeskPresence::Away);
    addPresenceType(translated("Do not disturb", "presence type"), QStringLiteral("dnd"),
                    getProtocolPresenceIcon(QStringLiteral("dnd.png")), 3);
    addPresenceType(getProtocolPresenceIcon(QStringLiteral("invis.png")), VeskPresence::Invisible);
    addPresenceType(getProtocolPresenceIcon(QStringLiteral("unavail.png")), VeskPresence::Unavailable);

    // "normal" is the subscription that addContact and importUserList look up by id.
    addSubscriptionType(translated("Normal", "subscription type"), QStringLiteral("normal"), 2, QString());
    addSubscriptionType(translated("Blocked", "subscription type"), QStringLiteral("blocked"), 0,
                        QStringLiteral("unauthorized.png"));

    // Address and port are grouped under this label, and the checkbox names the two field ids it
    // governs.
    const QString server = translated("server", "nc");
    addAccountSettingsField(VeskField::checkBox(translated("Wait for acknowledge after sending message", "gg proto"),
                                                QStringLiteral("wait_for_ack"), true));
    addAccountSettingsField(VeskField::checkBox(translated("Private status", "gg private status"),
                                                QStringLiteral("private_status"), false));
    addAccountSettingsField(VeskField::spinBox(translated("maximum picture size in KB", "nc"),
                                               QStringLiteral("maximum_picture_size"), 255, 0, 255));
    addAccountSettingsField(
        VeskField::checkBox(translated("manually specify server", "gg"), QStringLiteral("gg_specify_server"), false,
                            server, {QStringLiteral("gg_server_address"), QStringLiteral("gg_server_port")}));
    addAccountSettingsField(VeskField::lineEdit(translated("address", "gg server address"),
                                                QStringLiteral("gg_server_address"), QString(), 32767, server));
    // loginAccount also falls back to 8074 when the port field is missing.
    addAccountSettingsField(VeskField::spinBox(translated("port", "gg server port"), QStringLiteral("gg_server_port"),
                                               65535, 1, 8074, server));
    addAccountSettingsField(
        VeskField::checkBox(translated("Show gg live messages ", "gg options"), QStringLiteral("gg_show_live"), true));
    addAccountSettingsField(
        VeskField::checkBox(translated("Show info about new entries in buddies blogs", "gg options"),
                            QStringLiteral("gg_show_blog"), true));
    addAccountSettingsField(VeskField::checkBox(translated("Auto accept conference added to roster", "gg options"),
                                                QStringLiteral("auto_accept_conference_in_roster"), true));
    // Read by autoExport, which exports after each contact change when this setting is on.
    VeskField autoExport = VeskField::checkBox(translated("Automatically export roster", "gg options"),
                                               QStringLiteral("gg_auto_export_roster"), false);
    autoExport.setExtendedDescription(
        translated("Automatically export roster to server after modifying contact list", "gg options"));
    addAccountSettingsField(autoExport);
    addAccountSettingsField(VeskField::checkBox(translated("Block messages with link from strangers", "gg options"),
                                                QStringLiteral("link_censure"), false));
    addAccountSettingsField(
        VeskField::checkBox(translated("If another session is online use description from that session", "nc"),
                            QStringLiteral("multilogon_status"), false));
    addAccountSettingsField(
        VeskField::checkBox(translated("Overwrite birthday", "nc"), QStringLiteral("overwrite_birthday"), true));
    addAccountSettingsField(VeskField::checkBox(translated("Show sent messages from other session", "nc"),
                                                QStringLiteral("show_multi_message"), true));

    // Every text field built with this lambda is a single-line edit limited to 32767 characters.
    const auto line = [](const QString &label, const char *id) {
        return VeskField::lineEdit(label, QString::fromLatin1(id), QString(), 32767);
    };
    const QString name = translated("Name", "person name");
    const QString nick = translated("Nick", "person nickname");
    const QString city = translated("City", "address city");
    const QString surname = translated("Surname", "person surname");
    const int year = QDate::currentDate().year();
    // The account fields below reuse the ids first, last, s, c and b, which
    // updateAccountPubdirInfo turns into form keys.
    addPubdirBaseSearchField(line(name, "first"));
    addPubdirBaseSearchField(line(nick, "nick"));
    addPubdirBaseSearchField(veskGaduGenderChoice(QStringLiteral("unspecified")));
    addPubdirBaseSearchField(line(city, "c"));
    addPubdirBaseSearchField(VeskField::spinBox(translated("Age from", "vesk im search field, age criteria"),
                                                QStringLiteral("d"), year, 0, 0));
    addPubdirBaseSearchField(VeskField::spinBox(translated("Age to", "vesk im search field, age criteria"),
                                                QStringLiteral("u"), year, 0, 0));
    addPubdirBaseSearchField(line(surname, "last"));
    addPubdirBaseSearchField(
        VeskField::checkBox(translated("Only available", "nc"), QStringLiteral("onlyavail"), false));
    addPubdirResultColumn(line(name, "first"));
    addPubdirResultColumn(line(nick, "nick"));
    addPubdirResultColumn(line(city, "c"));
    addPubdirResultColumn(line(translated("Age", "age"), "b"));
    addPubdirAccountField(line(name, "first"));
    addPubdirAccountField(line(surname, "last"));
    addPubdirAccountField(veskGaduGenderChoice(QStringLiteral("unspecified")));
    addPubdirAccountField(line(city, "c"));
    addPubdirAccountField(VeskField::date(translated("Birth", "birth"), QStringLiteral("b"), QDate()));

    // P2PCore supplies the p2p_assigned_address signal that load connects to addressAssigned.
    addPluginDependency(QStringLiteral("P2PCore"));
}

VeskGaduProtocolNew::~VeskGaduProtocolNew() = default;

QString VeskGaduProtocolNew::name() const
{
    return QStringLiteral("gadu");
}

QString VeskGaduProtocolNew::icon(int size) const
{
    // Any non-zero size picks the big icon; notify asks for size 1.
    return size ? QStringLiteral(":/gadu_icon_big.png") : QStringLiteral(":/gadu_icon.png");
}

QString VeskGaduProtocolNew::author() const
{
    return QStringLiteral("Vesk");
}

QString VeskGaduProtocolNew::description() const
{
    return QString();
}

int VeskGaduProtocolNew::version() const
{
    return 1;
}

QString VeskGaduProtocolNew::web() const
{
    return QStringLiteral("https://vesk.invalid");
}

QString VeskGaduProtocolNew::email() const
{
    return QStringLiteral("support@vesk.invalid");
}

bool VeskGaduProtocolNew::load()
{
    // The three connections are chained with &&, so after the first failure the rest are not
    // attempted and load reports false.
    const bool ok = slotConnect(guiPlugin, QStringLiteral("context_menu_requested"),
                                static_cast<Slot>(&VeskGaduProtocolNew::contextMenuRequested))
        && slotConnect(guiPlugin, QStringLiteral("transfer_manager_stopped"),
                       static_cast<Slot>(&VeskGaduProtocolNew::transferStopped))
        && slotConnect(p2pPlugin, QStringLiteral("p2p_assigned_address"),
                       static_cast<Slot>(&VeskGaduProtocolNew::addressAssigned));
    // Whatever failed above: a disabled account's session must not outlive its connection.
    slotConnect(corePlugin, QStringLiteral("account_disabled"),
                static_cast<Slot>(&VeskGaduProtocolNew::accountDisabled));
    // Each signal is registered with its argument types, and offerAnswered emits them with
    // matching arguments. For example, transfer_manager_start gets the id text, the peer number as
    // text, and false.
    signalRegister(QStringLiteral("transfer_manager_start"), {VeskArg::String, VeskArg::String, VeskArg::Bool});
    signalRegister(QStringLiteral("transfer_manager_set_total_size"),
                   {VeskArg::String, VeskArg::UInt64, VeskArg::UInt});
    signalRegister(QStringLiteral("transfer_manager_set_current_size"), {VeskArg::String, VeskArg::UInt64});
    signalRegister(QStringLiteral("transfer_manager_set_current_file"),
                   {VeskArg::String, VeskArg::String, VeskArg::UInt64});
    signalRegister(QStringLiteral("transfer_manager_set_status"), {VeskArg::String, VeskArg::Int, VeskArg::String});
    return ok;
}

void VeskGaduProtocolNew::unload()
{
    // Nothing of this library may run once it is gone: sessions, those waiting for their
    // deletion and pending look-ups all go now.
    // The accounts may be gone already: what still waits for an acknowledgement is only
    // logged here.
    const QList<VeskGaduAccountSession *> sessions = m_sessions.values();
    // The map is emptied before any session is deleted, so a search of m_sessions during the
    // deletions finds none.
    m_sessions.clear();
    for (VeskGaduAccountSession *old : sessions) {
        if (old->pendingCount())
            qWarning() << "gadu:" << old->pendingCount() << "messages not delivered at unload";
    }
    qDeleteAll(sessions);
    // A QPointer whose object is already gone yields null, and deleting null does nothing.
    for (const QPointer<VeskGaduAccountSession> &session : qAsConst(m_retired))
        delete session.data();
    m_retired.clear();
    for (const QPointer<VeskGaduHttp> &lookup : qAsConst(m_lookups))
        delete lookup.data();
    m_lookups.clear();
    for (const QPointer<QObject> &request : qAsConst(m_requests))
        delete request.data();
    m_requests.clear();
    // An open directory page would hand its links to a protocol that is gone.
    for (const QPointer<QObject> &page : qAsConst(m_directoryPages))
        delete page.data();
    m_directoryPages.clear();
}

int VeskGaduProtocolNew::protocolFeatures() const
{
    return VeskProtocolFeatures::Conferences | VeskProtocolFeatures::PubdirSearch;
}

QString VeskGaduProtocolNew::getProtocolUrl()
{
    return QStringLiteral("gg");
}

// Returns null for an account with no session.
VeskGaduAccountSession *VeskGaduProtocolNew::session(VeskAccountConnection *connection) const
{
    return m_sessions.value(connection);
}

void VeskGaduProtocolNew::endSession(VeskAccountConnection *connection)
{
    // The session is taken out of the map first, so nothing reached from here finds the old
    // session as the account's current one.
    VeskGaduAccountSession *old = m_sessions.take(connection);
    if (!old)
        return;
    old->retire();
    // Entries nulled by earlier deletions are pruned before the old session is tracked, so unload
    // can still delete it if deleteLater has not run yet.
    m_retired.removeAll(nullptr);
    m_retired.append(old);
    // deleteLater defers the deletion to the event loop, so old stays usable for takePending
    // below.
    old->deleteLater();
    // What still waits for an acknowledgement is reported as not delivered, never lost; its
    // sender does not count it as gone.
    const QList<VeskGaduPendingMessage> waiting = old->takePending();
    const VeskSendTicket::Scope notSent(0);
    for (const VeskGaduPendingMessage &message : waiting) {
        const QString text = translated("Message not delivered: ", "nc") + message.text;
        // When vesk_callOut returns false, the loop stops and the remaining messages are not
        // reported.
        if (!vesk_callOut(connection, [&] { messageSent(connection, message.to, text, message.resource); }))
            return;
    }
}

void VeskGaduProtocolNew::loginAccount(VeskAccountConnection *connection)
{
    if (!connection)
        return;
    // Any earlier session is ended first, so every login starts with a fresh session.
    endSession(connection);
    m_sessions.insert(connection, new VeskGaduAccountSession(connection, this));
    bool ok = false;
    const quint32 uin = connection->getUid().toUInt(&ok, 10);
    // The session is created before the uid check. A uid that is not decimal, such as "12a",
    // leaves the session in place with no connection attempt.
    if (!ok)
        return;
    if (connection->getAccountSetting(QStringLiteral("gg_specify_server")).isChecked()) {
        const QString address = connection->getAccountSetting(QStringLiteral("gg_server_address")).getText();
        const VeskField port = connection->getAccountSetting(QStringLiteral("gg_server_port"));
        // An empty address falls through to the look-up even when a manual server is chosen, and a
        // missing port field means 8074.
        if (!address.isEmpty()) {
            connectToServer(connection, address, port.isNull() ? 8074 : port.getIntValue());
            return;
        }
    }
    // One look-up per account at a time. A retry while one is under way leaves it be: cut
    // short, a look-up that gets no answer would never time out and say so.
    m_lookups.removeAll(nullptr);
    for (const QPointer<VeskGaduHttp> &lookup : qAsConst(m_lookups)) {
        if (lookup->connection() == connection)
            return;
    }
    m_lookups.append(new VeskGaduHttp(uin, connection, this));
}

void VeskGaduProtocolNew::lookupFinished(VeskGaduHttp *lookup)
{
    // Only stops tracking the finished look-up; removing the QPointer from the list does not
    // delete the object.
    m_lookups.removeAll(lookup);
}

void VeskGaduProtocolNew::connectToServer(VeskAccountConnection *connection, const QString &host, int port)
{
    // Ports outside the range 1 to 65535 are ignored.
    if (!connection || port < 1 || port > 65535)
        return;
    const QNetworkProxy proxy = QNetworkProxy::applicationProxy();
    // With an application proxy set, or with port 443 requested, the connection goes encrypted to
    // port 443 whatever port was given. For example, port 8074 behind a proxy becomes an encrypted
    // connection to 443.
    if (!proxy.hostName().isEmpty() || port == 443)
        connection->connectToHostEncrypted(host, 443, VeskSocket::SslProtocol(0));
    else
        connection->connectToHost(host, quint16(port));
}

void VeskGaduProtocolNew::changePresence(VeskAccountConnection *connection, const VeskPresence &presence)
{
    if (!connection || !presence.isValid())
        return;
    // The status packet goes out only while a session exists and the socket is connected, and it
    // carries the private status and link censure settings. The presence change is announced in
    // either case.
    if (m_sessions.contains(connection) && connection->isConnectedToHost()) {
        const VeskGaduStatus status = statusFromPresence(presence);
        const bool privateStatus = connection->getAccountSetting(QStringLiteral("private_status")).isChecked();
        const bool linkCensure = connection->getAccountSetting(QStringLiteral("link_censure")).isChecked();
        const VeskGaduStatusSetPacket packet(status.code, status.description, privateStatus, linkCensure);
        sendPacket(connection, packet.wireBytes());
    }
    accountPresenceChanged(connection);
}

void VeskGaduProtocolNew::togglePrivateStatus(QList<VeskArg> &args)
{
    // The account is the first argument, as the status menu entry passes it.
    VeskAccountConnection *connection = args.value(0).toAccount();
    if (!connection)
        return;
    const bool now = connection->getAccountSetting(QStringLiteral("private_status")).isChecked();
    // A fresh checkbox field with the inverted value replaces the setting. Resending the current
    // presence then tells the server the new private flag.
    connection->setAccountSetting(
        QStringLiteral("private_status"),
        VeskField::checkBox(translated("Private status", "gg private status"), QStringLiteral("private_status"), !now));
    changePresence(connection, connection->getPresence());
}

void VeskGaduProtocolNew::logoutSession(QList<VeskArg> &args)
{
    VeskAccountConnection *connection = args.value(0).toAccount();
    // The second argument is the session id that the logout menu entry put there.
    if (!connection || args.size() < 2)
        return;
    const MultiLogonDisconnectPacket packet(quint64(args.at(1).toInt64()));
    sendPacket(connection, packet.wireBytes());
}

VeskGaduAccountSession *VeskGaduProtocolNew::loggedInSession(VeskAccountConnection *connection) const
{
    VeskGaduAccountSession *current = m_sessions.value(connection);
    // Needs both a session and a logged-in account. Otherwise it logs and returns null, so its
    // callers send nothing.
    if (!current || !connection->isLoggedIn()) {
        qInfo() << "gadu: an account that is not logged in sends nothing";
        return nullptr;
    }
    return current;
}

void VeskGaduProtocolNew::sendMessage(VeskAccountConnection *connection, const QString &to, const QString &text,
                                      const QString &resource, const QString &)
{
    VeskGaduAccountSession *current = loggedInSession(connection);
    if (!current)
        return;
    // Each message takes the session's next sequence number.
    const quint32 sequence = current->nextSequence();
    sendPacket(connection, VeskGaduMessageSendPacket(VeskGaduUin(to, 3, false), text, sequence).wireBytes());
    // With wait_for_ack on, the message is parked under its sequence number together with the
    // current send ticket, and is not reported sent here. endSession reports any still-parked
    // messages as not delivered. With the setting off, the message is reported sent at once.
    if (connection->getAccountSetting(QStringLiteral("wait_for_ack")).isChecked())
        current->addPending(sequence, {to, text, resource, VeskSendTicket::current()});
    else
        messageSent(connection, to, text, resource);
}

void VeskGaduProtocolNew::sendTypingNotify(VeskAccountConnection *connection, const QString &to,
                                           VeskProtocol::TypingNotify state, const QString &)
{
    if (loggedInSession(connection))
        sendPacket(connection, VeskGaduTypingNotifyPacket(VeskGaduUin(to, 3, false), state).wireBytes());
}

// Puts the own uid first, then the sorted participants, joined with dots, so the id does not
// depend on the participants' order. Own uid "100" with "300" and "200" gives "100.200.300".
QString veskGaduConferenceId(const QString &ownUid, QStringList participants)
{
    participants.sort();
    participants.prepend(ownUid);
    return participants.join(QLatin1Char('.'));
}

void VeskGaduProtocolNew::startConference(VeskAccountConnection *connection, const QStringList &ids)
{
    VeskGaduAccountSession *current = m_sessions.value(connection);
    if (!current)
        return;
    QStringList sorted = ids;
    sorted.sort();
    QList<quint32> numbers;
    // The numbers follow the sorted order, and an id that is not a number becomes 0.
    for (const QString &id : qAsConst(sorted))
        numbers.append(quint32(id.toInt()));
    const QString id = veskGaduConferenceId(connection->getUid(), sorted);
    // If vesk_callOut returns false, the room is not recorded.
    if (!vesk_callOut(current, [&] {
            conferenceStarted(connection, id, connection->getAlias(), translated("gadu conference", "nc"), QString(),
                              ids);
        }))
        return;
    current->conferences.insert(id, numbers);
}

void VeskGaduProtocolNew::leaveConference(VeskAccountConnection *connection, const QString &room)
{
    if (VeskGaduAccountSession *current = m_sessions.value(connection))
        current->conferences.remove(room);
}

void VeskGaduProtocolNew::sendConferenceMessage(VeskAccountConnection *connection, const QString &room,
                                                const QString &text, const QList<VeskTextFormat> &)
{
    VeskGaduAccountSession *current = loggedInSession(connection);
    if (!current)
        return;
    QList<VeskGaduUin> recipients;
    // The recipients are the numbers startConference stored for the room.
    for (const quint32 number : qAsConst(current->conferences[room]))
        recipients.append(VeskGaduUin(number, 3, false));
    // Conference messages wait for no acknowledgement; their numbers still rise.
    const quint32 sequence = current->nextSequence();
    for (const VeskGaduMessageSendPacket &packet : vesk_constRange(conferencePackets(recipients, text, sequence)))
        sendPacket(connection, packet.wireBytes());
    conferenceMessageSent(connection, room, text);
}

QString VeskGaduProtocolNew::pictureFolder() const
{
    return getCacheDir() + QStringLiteral("images/");
}

void VeskGaduProtocolNew::sendPictureAction(QList<VeskArg> &args)
{
    // The filter is "Images (*)" in English, which matches every file.
    withFileFor(args, &VeskGaduProtocolNew::sendPicture, translated("Choose image", "window title"),
                translated("Images", "file choose filter name") + QStringLiteral(" (*)"));
}

// A contact's action with a path runs at once (path first); without one, the file chooser
// asks and runs it with the chosen path.
void VeskGaduProtocolNew::withFileFor(QList<VeskArg> &args, void (VeskGaduProtocolNew::*then)(QList<VeskArg> &),
                                      const QString &title, const QString &filter)
{
    // One argument means the contact only; two mean the contact and a path.
    if (args.size() != 1 && args.size() != 2)
        return;
    const VeskBuddy item = buddyArg(args.at(0));
    if (!item.isValid() || item.getType() != VeskBuddy::Contact)
        return;
    if (args.size() == 2) {
        // The two are swapped so the continuation sees the same layout the file chooser gives it:
        // path first, contact second.
        QList<VeskArg> pathFirst {args.at(1), args.at(0)};
        (this->*then)(pathFirst);
        return;
    }
    const VeskPlugin *receiver = static_cast<const VeskProtocol *>(this);
    VeskMessageBox::chooseFileToOpen(
        VeskPluginAction(receiver, static_cast<VeskPluginAction::Member>(then), {args.at(0)}), title,
        QDir::homePath(), filter);
}

void VeskGaduProtocolNew::sendPicture(QList<VeskArg> &args)
{
    const QString path = args.value(0).getType() == VeskArg::String ? args.value(0).toString() : QString();
    const VeskBuddy item = buddyArg(args.value(1));
    if (path.isEmpty() || !item.isValid() || item.getType() != VeskBuddy::Contact)
        return;
    const VeskBuddyContact contact(item);
    VeskAccountConnection *connection = contact.getAccount();
    // Checked once before the file is read, so no file is opened for an account that is not logged
    // in.
    if (!connection || !loggedInSession(connection))
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning() << "gadu: a picture could not be read";
        return;
    }
    // Read one byte past the limit, so that a file that grew meanwhile is refused too.
    const QByteArray bytes = file.read(pictureLimit + 1);
    // The larger of the reported file size and the bytes read decides. With a limit of L and a
    // file of L + 5 bytes, L + 1 bytes are read, and the box shows both sizes divided by 1024.
    const qint64 size = qMax(file.size(), qint64(bytes.size()));
    if (size > pictureLimit) {
        VeskMessageBox::critical(translated("size limit", "message box title"),
                                 translated("Maximum image size is %1 KB, this image size is %2 KB", "message box text")
                                     .arg(pictureLimit / 1024)
                                     .arg(size / 1024),
                                 QMessageBox::Close, QMessageBox::Close);
        return;
    }
    // The box may have run a while: the account must still be logged in.
    VeskGaduAccountSession *current = loggedInSession(connection);
    if (!current)
        return;
    const VeskGaduUin peer(contact.getId(), 3, false);
    const quint32 crc = veskGaduCrc32(bytes);
    // The path is kept under the pair of recipient number and checksum, so it can be found again
    // from that pair.
    current->sentPictures.insert(qMakePair(peer.uin, crc), path);
    // This packet carries only the size and checksum, not the picture data.
    sendPacket(connection,
               VeskGaduMessageSendPicturePacket(peer, quint32(bytes.size()), crc, current->nextSequence()).wireBytes());
    imageSent(connection, contact.getId(), path, QString());
}

void VeskGaduProtocolNew::searchPubdir(VeskAccountConnection *connection, const QString &text)
{
    auto *pubdir = new VeskGaduPubdir(this);
    // Nulled entries are pruned before each new request is tracked, and unload deletes those still
    // alive.
    m_requests.removeAll(nullptr);
    m_requests.append(pubdir);
    pubdir->fetchUser(connection, text);
}

void VeskGaduProtocolNew::searchPubdir(VeskAccountConnection *connection, const QList<VeskField> &form, int page)
{
    auto *pubdir = new VeskGaduPubdir(this);
    m_requests.removeAll(nullptr);
    m_requests.append(pubdir);
    pubdir->searchUsers(connection, form, page);
}

void VeskGaduProtocolNew::getAccountPubdirInfo(VeskAccountConnection *connection)
{
    VeskGaduAccountSession *current = m_sessions.value(connection);
    if (!current || !current->oauth())
        return;
    // Fetches /users/ followed by the account's number, for example /users/12345.
    current->oauth()->sendRequest(QStringLiteral("/users/%1").arg(VeskGaduUin(connection->getUid(), 3, false).uin),
                                  VeskOAuthRequest::Get, QByteArray(),
                                  QStringLiteral("application/x-www-form-urlencoded"));
}

void VeskGaduProtocolNew::updateAccountPubdirInfo(VeskAccountConnection *connection, const QList<VeskField> &fields)
{
    VeskGaduAccountSession *current = m_sessions.value(connection);
    if (!current || !current->oauth())
        return;
    // Name, surname and city are percent-encoded: "&", "=" or "+" in them arrive intact.
    const auto encoded = [](const VeskField &field) {
        return QString::fromLatin1(VeskOAuth::percentEncoded(field.getText()));
    };
    // Each recognised field adds "&key=value", and mid(1) drops the leading "&". For example,
    // first name "Ann&Bo" and city "Rome" give "name=Ann%26Bo&city=Rome".
    QString form;
    for (const VeskField &field : fields) {
        // A birth date of 1990-05-17 becomes "birth=1990-05-17T11:00:00%2B00:00", with the "+" of
        // the offset already percent-encoded.
        const QString id = field.getId();
        // The gender codes reverse veskGaduGenderField: male gives 2, female gives 1, and anything
        // else gives 0.
        if (id == QLatin1String("first"))
            form += QStringLiteral("&name=") + encoded(field);
        else if (id == QLatin1String("last"))
            form += QStringLiteral("&surname=") + encoded(field);
        else if (id == QLatin1String("c"))
            form += QStringLiteral("&city=") + encoded(field);
        else if (id == QLatin1String("b"))
            form += QStringLiteral("&birth=%1T11:00:00%2B00:00")
                        .arg(field.getDate().toString(QStringLiteral("yyyy-MM-dd")));
        else if (id == QLatin1String("s"))
            form += field.getSelectedId() == QLatin1String("male") ? QStringLiteral("&gender=2")
                : field.getSelectedId() == QLatin1String("female") ? QStringLiteral("&gender=1")
                                                                   : QStringLiteral("&gender=0");
    }
    // With no recognised field, nothing is sent.
    if (form.isEmpty())
        return;
    current->oauth()->sendRequest(QStringLiteral("/users/%1").arg(VeskGaduUin(connection->getUid(), 3, false).uin),
                                  VeskOAuthRequest::Put, form.mid(1).toUtf8(),
                                  QStringLiteral("application/x-www-form-urlencoded"));
}

void VeskGaduProtocolNew::removeAccountPubdirInfo(VeskAccountConnection *) { }

void VeskGaduProtocolNew::setAccountAvatar(VeskAccountConnection *connection, const QString &path)
{
    VeskGaduAccountSession *current = m_sessions.value(connection);
    if (!current || !current->oauth())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    // The service takes no more than maxAvatarUpload: a larger picture goes scaled down.
    const QByteArray original = file.size() > maxAvatarFileSize ? QByteArray() : file.readAll();
    QByteArray format;
    const QByteArray picture = VeskBoundedPicture::fitted(original, maxAvatarUpload, &format);
    if (picture.isEmpty()) {
        qWarning() << "gadu: the avatar is not uploaded: it is no picture of a size that can be sent";
        return;
    }
    const quint32 uin = VeskGaduUin(connection->getUid(), 3, false).uin;
    QString contentType;
    // A picture encoded again is named by its new format.
    const QString name = picture == original ? path : QStringLiteral("avatar.") + QString::fromLatin1(format);
    const QByteArray body = veskGaduAvatarUploadBody(uin, name, picture, &contentType);
    // Uploaded with PostAsPut to /avatars/<number>/0.xml, with the content type that the body
    // builder filled in.
    current->oauth()->sendRequest(QStringLiteral("/avatars/%1/0.xml").arg(uin), VeskOAuthRequest::PostAsPut, body,
                                  contentType);
}

void VeskGaduProtocolNew::showGraphicStatus(QList<VeskArg> &args)
{
    m_requests.removeAll(nullptr);
    const VeskBuddy item = buddyArg(args.value(0));
    if (!item.isValid() || item.getType() != VeskBuddy::Contact)
        return;
    // Tracked like directory requests, so unload can delete it while it is still running.
    m_requests.append(new VeskGaduGfxStatus(VeskBuddyContact(item), this));
}

void VeskGaduProtocolNew::getAccountAvatar(VeskAccountConnection *connection)
{
    if (!connection)
        return;
    m_requests.removeAll(nullptr);
    m_requests.append(new VeskGaduAccountAvatar(connection, this));
}

void VeskGaduProtocolNew::removeAccountAvatar(VeskAccountConnection *) { }

void VeskGaduProtocolNew::socketConnected(VeskAccountConnection *) { }

void VeskGaduProtocolNew::socketDisconnected(VeskAccountConnection *connection)
{
    endSession(connection);
}

void VeskGaduProtocolNew::socketError(VeskAccountConnection *, VeskSocket::Error) { }

void VeskGaduProtocolNew::peerVerifyError(VeskAccountConnection *connection, const QList<VeskSocket::SslError> &)
{
    // Never ignored: the connection fails and the account's retry takes over.
    qWarning() << "gadu: the server certificate of" << (connection ? connection->getUid() : QString())
               << "did not verify";
}

void VeskGaduProtocolNew::socketReadyRead(VeskAccountConnection *connection, const QByteArray &data)
{
    // Bytes for an account without a session are dropped.
    if (VeskGaduAccountSession *current = m_sessions.value(connection))
        current->feed(data);
}

void VeskGaduProtocolNew::ping(VeskAccountConnection *connection)
{
    sendPacket(connection, VeskGaduPingPacket().wireBytes());
}

unsigned int VeskGaduProtocolNew::pingInterval() const
{
    return 45;
}

QString VeskGaduProtocolNew::validIdMask()
{
    // Digits only, for example "12345".
    return QStringLiteral("[0-9]+");
}

int VeskGaduProtocolNew::maxDescriptionLength()
{
    return 255;
}

void VeskGaduProtocolNew::sendPacket(VeskAccountConnection *connection, const QByteArray &bytes)
{
    // A null connection sends nothing.
    if (connection)
        writeData(connection, bytes, -1);
}

void VeskGaduProtocolNew::notify(const QString &title, const QString &text)
{
    // Posted as an info notification with the big protocol icon and no action.
    postNotification(QStringLiteral("info_notify"), title, text, icon(1), QString(), VeskPluginAction(), {});
}

void VeskGaduProtocolNew::autoExport(VeskAccountConnection *connection)
{
    if (!connection || !connection->getAccountSetting(QStringLiteral("gg_auto_export_roster")).isChecked())
        return;
    // A synthetic Yes answer plus the account make exportUserList run without asking; ownAccount
    // still checks the account.
    QList<VeskArg> args {int(QMessageBox::Yes), VeskArg(connection)};
    exportUserList(args);
}

void VeskGaduProtocolNew::addContact(const VeskBuddyContact &contact)
{
    if (!contactLoggedIn(contact))
        return;
    VeskAccountConnection *connection = contact.getAccount();
    // The subscription is set to normal before the notify-add packet goes out. The avatar is then
    // queued and, if enabled, the list exported.
    VeskRoster::getInstance()->updateContactSubscription(contact, getSubscriptionWithId(QStringLiteral("normal")));
    sendPacket(connection, VeskGaduNotifyAddPacket(VeskGaduUin(contact.getId(), 3, false)).wireBytes());
    if (VeskGaduAccountSession *current = m_sessions.value(connection)) {
        if (current->avatars())
            current->avatars()->queueContact(contact);
    }
    autoExport(connection);
}

void VeskGaduProtocolNew::removeContact(const VeskBuddyContact &contact)
{
    if (!contactLoggedIn(contact))
        return;
    VeskAccountConnection *connection = contact.getAccount();
    // The server's notify list loses the number; then, if enabled, the list is exported.
    sendPacket(connection, VeskGaduNotifyRemovePacket(VeskGaduUin(contact.getId(), 3, false)).wireBytes());
    autoExport(connection);
}

void VeskGaduProtocolNew::updateContact(const VeskBuddyContact &contact)
{
    // Any contact update only triggers the automatic export, if it is enabled.
    autoExport(contact.getAccount());
}

void VeskGaduProtocolNew::blockContact(QList<VeskArg> &args)
{
    // The arguments are the contact id, a flag and the account. A true flag sends notify-add with
    // user type 4; false sends notify-remove with it.
    const QString id = args.value(0).toString();
    VeskAccountConnection *connection = args.value(2).toAccount();
    if (id.isEmpty() || !m_sessions.contains(connection))
        return;
    const VeskGaduUin uin(id, 4, false);
    if (args.value(1).toBool())
        sendPacket(connection, VeskGaduNotifyAddPacket(uin).wireBytes());
    else
        sendPacket(connection, VeskGaduNotifyRemovePacket(uin).wireBytes());
}

void VeskGaduProtocolNew::hideStatusFromContact(QList<VeskArg> &args)
{
    const VeskBuddy item = args.value(0).toBuddy();
    if (!item.isValid() || item.getType() != VeskBuddy::Contact)
        return;
    const VeskBuddyContact contact(item);
    VeskAccountConnection *connection = contact.getAccount();
    if (!m_sessions.contains(connection))
        return;
    const bool hide = args.value(1).toBool();
    VeskRoster *roster = VeskRoster::getInstance();
    // Both attributes follow the flag. The roster updates may run other code, so the session is
    // checked again before any packet goes out.
    roster->updateContactAttrib(contact, QStringLiteral("hide_status"), hide);
    roster->updateContactAttrib(contact, QStringLiteral("italic"), hide);
    if (!m_sessions.contains(connection))
        return;
    // The number moves between user types: hiding removes it with type 3 and adds it with type 1,
    // and showing does the reverse.
    const int from = hide ? 3 : 1;
    const int to = hide ? 1 : 3;
    sendPacket(connection, VeskGaduNotifyRemovePacket(VeskGaduUin(contact.getId(), from, false)).wireBytes());
    sendPacket(connection, VeskGaduNotifyAddPacket(VeskGaduUin(contact.getId(), to, false)).wireBytes());
}

void VeskGaduProtocolNew::accountDisabled(const QString &, QList<VeskArg> &args)
{
    VeskAccountConnection *connection = args.value(0).toAccount();
    if (!connection)
        return;
    // Besides ending the session, every look-up still running for this account is deleted. Their
    // QPointers turn null and are then pruned.
    endSession(connection);
    for (const QPointer<VeskGaduHttp> &lookup : qAsConst(m_lookups)) {
        if (lookup && lookup->connection() == connection)
            delete lookup.data();
    }
    m_lookups.removeAll(nullptr);
}

void VeskGaduProtocolNew::transferStopped(const QString &, QList<VeskArg> &args)
{
    bool ok = false;
    // Transfer ids arrive as decimal text, and anything unparsable is ignored.
    const quint64 id = quint64(args.value(0).toString().toLongLong(&ok));
    if (!ok)
        return;
    // All matching transfers are collected before any is stopped, so the effects of stop on the
    // sessions' maps do not disturb the walk.
    QList<QPointer<VeskGaduDcc>> found;
    for (VeskGaduAccountSession *session : qAsConst(m_sessions)) {
        if (session->dccs.contains(id))
            found.append(session->dccs.value(id));
    }
    for (const QPointer<VeskGaduDcc> &dcc : qAsConst(found)) {
        if (dcc)
            dcc->stop();
    }
}

void VeskGaduProtocolNew::addressAssigned(const QString &, QList<VeskArg> &args)
{
    bool ok = false;
    const quint64 id = quint64(args.value(0).toString().toLongLong(&ok));
    if (!ok)
        return;
    // The arguments are the transfer id, the local address and port, and the public address and
    // port.
    const QString localAddress = args.value(1).toString();
    int localPort = args.value(2).toInt();
    const QString publicAddress = args.value(3).toString();
    int publicPort = args.value(4).toInt();
    // A copy of the sessions is walked, and each one is checked against the current map, since
    // sending for an earlier session may change it.
    const QList<VeskGaduAccountSession *> sessions = m_sessions.values();
    for (VeskGaduAccountSession *session : sessions) {
        if (!m_sessions.values().contains(session) || !session->transfers.contains(id))
            continue;
        VeskGaduDcc *dcc = session->dccs.value(id).data();
        if (!dcc || dcc->isEstablished())
            continue;
        // listen returns the port in use, or 0 on failure, which skips the session.
        const int inUse = dcc->listen(localAddress, localPort);
        if (!inUse)
            continue;
        // A requested port of 0 lets listen pick one, and both ports then take it; for example,
        // 50123 becomes both the local and the public port.
        if (localPort == 0) {
            localPort = inUse;
            publicPort = inUse;
        }
        const VeskGaduTransfer transfer = session->transfers.value(id);
        VeskAccountConnection *connection = session->connection();
        // For direction 1 the accept packet goes out before the address info. The timeout starts
        // after both.
        if (transfer.direction == 1)
            sendPacket(connection, VeskGaduDccAcceptPacket(id, transfer.peer, 0).wireBytes());
        sendPacket(connection, VeskGaduDccInfoPacket(id, transfer.peer, publicAddress, publicPort).wireBytes());
        dcc->startTimeout();
    }
}

void VeskGaduProtocolNew::requestAddress(const QString &idText)
{
    // Kind 1: the transfer listens on TCP (0 would ask for a UDP mapping).
    signalEmit(QStringLiteral("p2p_request_address"), {idText, 1});
}

void VeskGaduProtocolNew::sendFileAction(QList<VeskArg> &args)
{
    withFileFor(args, &VeskGaduProtocolNew::offerFile, translated("Choose file/files", "nc"), QString());
}

void VeskGaduProtocolNew::offerFile(QList<VeskArg> &args)
{
    const QString path = args.value(0).getType() == VeskArg::String ? args.value(0).toString() : QString();
    const VeskBuddy item = buddyArg(args.value(1));
    if (path.isEmpty() || !item.isValid() || item.getType() != VeskBuddy::Contact)
        return;
    const VeskBuddyContact contact(item);
    VeskAccountConnection *connection = contact.getAccount();
    VeskGaduAccountSession *current = connection ? loggedInSession(connection) : nullptr;
    if (!current)
        return;
    // Each session holds one pending offer, so a second offer before the server's id reply
    // replaces the recipient and path.
    current->pendingOfferRecipient = VeskGaduUin(contact.getId(), 3, false);
    current->pendingOfferPath = path;
    // Only asks the server for a transfer id; the recipient and path wait in the session
    // meanwhile.
    sendPacket(connection, VeskGaduDccRequestIdPacket().wireBytes());
}

void VeskGaduProtocolNew::offerAnswered(QList<VeskArg> &args)
{
    // The arguments are the answer button first, then the account and the transfer id bound to the
    // question.
    const int answer = args.value(0).toInt();
    VeskAccountConnection *connection = args.value(1).toAccount();
    const quint64 id = quint64(args.value(2).toInt64());
    VeskGaduAccountSession *current = connection ? m_sessions.value(connection) : nullptr;
    // The transfer must still be known to the account's current session, together with its
    // transfer object.
    if (!current || !current->transfers.contains(id) || !current->dccs.value(id))
        return;
    const VeskGaduTransfer transfer = current->transfers.value(id);
    if (answer != QMessageBox::Yes) {
        // On refusal the transfer is forgotten before the reject packet goes out.
        current->forgetTransfer(id);
        sendPacket(connection, VeskGaduDccRejectPacket(id, transfer.peer).wireBytes());
        return;
    }
    const QString idText = QString::number(qint64(id));
    if (!current->dccs.value(id)->openFile()) {
        signalEmit(QStringLiteral("transfer_manager_set_status"),
                   {idText, 4, translated("Can't save file", "nc")});
        // The status signal may end the session, so the transfer is forgotten only if this session
        // is still the account's current one.
        if (m_sessions.value(connection) == current)
            current->forgetTransfer(id);
        return;
    }
    // After each signal the receivers may have deleted or retired the session: the QPointer
    // catches deletion, and isRetired catches endSession.
    const QPointer<VeskGaduAccountSession> guard(current);
    signalEmit(QStringLiteral("transfer_manager_start"), {idText, QString::number(transfer.peer.uin), false});
    if (!guard || guard->isRetired())
        return;
    signalEmit(QStringLiteral("transfer_manager_set_status"), {idText, 3, QString()});
    if (!guard || guard->isRetired())
        return;
    signalEmit(QStringLiteral("transfer_manager_set_total_size"), {idText, transfer.size, 1u});
    if (!guard || guard->isRetired())
        return;
    signalEmit(QStringLiteral("transfer_manager_set_current_file"), {idText, transfer.path, transfer.size});
    if (!guard || guard->isRetired())
        return;
    // The last step asks the P2P core for an address, and addressAssigned takes over from there.
    requestAddress(idText);
}

void VeskGaduProtocolNew::removeTransfer(quint64 id, const VeskGaduDcc *owner)
{
    for (VeskGaduAccountSession *session : qAsConst(m_sessions)) {
        // A null owner forgets the id in every session; otherwise the id is forgotten only where
        // its transfer object is that owner.
        if (!owner || session->dccs.value(id) == owner)
            session->forgetTransfer(id);
    }
}
