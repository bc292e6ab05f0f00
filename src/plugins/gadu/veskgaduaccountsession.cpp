/*
 * Handles the events the packet reader decodes from one account's server stream: welcome and
 * login, contact status, messages and their acknowledgements, conference messages, pictures, file
 * offers and direct transfers, and other sessions of the account. Replies go out through the
 * protocol's sendPacket, and results go to the roster and to protocol calls. Once retired, the
 * session drops fed bytes and each handler returns at its live() check. After each vesk_callOut,
 * which may run other code, the session checks again whether it is still live. Questions to the
 * user are queued and asked one at a time from the event loop, never inside the reader's dispatch.
 */
#include "veskgaduaccountsession.h"

#include "veskaccountconnection.h"
#include "veskblockinginterface.h"
#include "veskbuddycontact.h"
#include "veskbuddycustom.h"
#include "veskcallout.h"
#include "veskconstrange.h"
#include "veskformat.h"
#include "veskgaduavatars.h"
#include "veskgadudcc.h"
#include "veskgadumessagepackets.h"
#include "veskgadupacket.h"
#include "veskgadupacketreader.h"
#include "veskgaduprotocolnew.h"
#include "veskmessagebox.h"
#include "veskoauth.h"
#include "veskpluginmanager.h"
#include "veskroster.h"
#include "vesksendticket.h"
#include "vesksettingsmanager.h"
#include "vesktimescale.h"
#include "veskxmlnode.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QSaveFile>

#include <algorithm>

namespace {

// The owner whose custom roster entries acceptedByRoster searches for saved conferences.
const QString guiPlugin = QStringLiteral("__VeskPluginGui");
// Pictures this side asks for are at most this large.
const quint32 maxRequestedPicture = 1024 * 1024;

QString translated(const char *text, const char *comment)
{
    return QCoreApplication::translate("translation", text, comment);
}

QString stampText(quint32 time)
{
    // Seconds since the epoch in UTC as day, month, year, hour, minute, second: 0 gives
    // "01011970000000".
    return QDateTime::fromSecsSinceEpoch(qint64(time), Qt::UTC).toString(QStringLiteral("ddMMyyyyHHmmss"));
}

QString pictureKey(quint32 peer, quint32 size, quint32 crc)
{
    // A picture request's key: peer 1234, size 5000 and checksum 77 give "1234:5000:77". The
    // request and the arriving data must agree on all three.
    return QStringLiteral("%1:%2:%3").arg(peer).arg(size).arg(crc);
}

// The cache name of a received picture: the peer's name reduced to one harmless file
// name, under its checksum so that two peers' pictures of one name never meet, plus the
// detected format when the name shows none.
QString pictureFileName(const QString &peerName, quint32 crc, const QByteArray &data)
{
    QString name = peerName;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Backslashes become slashes first, so only what follows the last separator of either kind is
    // kept: "a\b/c.png" gives "c.png".
    name = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
    QString clean;
    for (const QChar c : qAsConst(name)) {
        if (c.category() != QChar::Other_Control && c.category() != QChar::Other_Format)
            clean.append(c);
    }
    clean = clean.left(100);
    // Names that would mean the folder itself or its parent become "picture".
    if (clean.isEmpty() || clean == QLatin1String(".") || clean == QLatin1String(".."))
        clean = QStringLiteral("picture");
    // The extension is looked for anywhere in the name, not only at its end.
    if (!clean.contains(QLatin1String(".jpg")) && !clean.contains(QLatin1String(".png"))
        && !clean.contains(QLatin1String("jpeg"))) {
        QBuffer buffer;
        buffer.setData(data);
        buffer.open(QIODevice::ReadOnly);
        // The format is detected from the content. When it is not recognised, the format is empty
        // and no extension is added.
        const QByteArray format = QImageReader::imageFormat(&buffer);
        if (!format.isEmpty())
            clean += QLatin1Char('.') + QString::fromLatin1(format);
    }
    // The checksum as eight hex digits with leading zeros: 255 and "x.png" give "000000ff_x.png".
    return QStringLiteral("%1_").arg(crc, 8, 16, QLatin1Char('0')) + clean;
}

bool isBlocked(VeskAccountConnection *account, const QString &id)
{
    // A contact counts as blocked if any plug-in offering the "blocking" service says so.
    const QList<VeskPlugin *> blockers =
        VeskPluginManager::getInstance()->getPluginsWithService(QStringLiteral("blocking"));
    for (VeskPlugin *plugin : blockers) {
        // Plug-ins that offer the service without implementing the interface are skipped.
        auto *blocker = dynamic_cast<VeskBlockingInterface *>(plugin);
        if (blocker && blocker->isBlocked(account, id))
            return true;
    }
    return false;
}

quint32 ownNumber(VeskAccountConnection *account)
{
    // The account's own number, compared against a contact's number in contactStatusReceived.
    return VeskGaduUin(account->getUid(), 3, false).uin;
}

// A name another client chose: no control or direction characters reach our texts.
QString cleanName(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            continue;
        out.append(c);
    }
    return out;
}

} // namespace

VeskGaduAccountSession::VeskGaduAccountSession(VeskAccountConnection *connection, VeskGaduProtocolNew *protocol)
    : m_reader(new VeskGaduPacketReader(this, this))
    , m_connection(connection)
    , m_protocol(protocol)
    , m_avatars(new VeskGaduAvatars(protocol))
{
    // Parented so the avatars go with the session if retire has not already removed them.
    m_avatars->setParent(this);
    QObject::connect(m_reader, &VeskGaduPacketReader::protocolError, this, &VeskGaduAccountSession::readerFailed);
}

VeskGaduAccountSession::~VeskGaduAccountSession()
{
    // The handler is cleared before the reader goes, so no decoded packet reaches a session being
    // destroyed.
    m_reader->setHandler(nullptr);
    delete m_reader;
    delete m_oauth;
    // endTransfers only schedules deletion. The loops below delete now, because nothing of a
    // transfer may wait for a loop that runs after the session is gone.
    endTransfers();
    // Nothing of a transfer may outlive its session.
    for (const QPointer<VeskGaduDcc> &dcc : qAsConst(dccs))
        delete dcc.data();
    for (const QPointer<VeskGaduDcc> &dcc : qAsConst(leavingDccs))
        delete dcc.data();
}

void VeskGaduAccountSession::feed(const QByteArray &bytes)
{
    // Bytes fed after retire are dropped.
    if (!m_retired)
        m_reader->feed(bytes);
}

void VeskGaduAccountSession::retire()
{
    // Set first, so each handler reached from here on returns at its live() check.
    m_retired = true;
    endTransfers();
    m_reader->setHandler(nullptr);
    if (m_oauth) {
        // Its replies may be on their way: they go nowhere now, and it goes with the loop, or
        // with this session when an unload deletes it first (nothing of the library may wait
        // for a loop that runs after the library is gone).
        m_oauth->setReceiver(nullptr);
        m_oauth->setParent(this);
        m_oauth->deleteLater();
        m_oauth = nullptr;
    }
    if (m_avatars) {
        // m_avatars is nulled, so the avatar loop in loginSucceeded skips it.
        m_avatars->deleteLater();
        m_avatars = nullptr;
    }
}

bool VeskGaduAccountSession::live() const
{
    return !m_retired;
}

void VeskGaduAccountSession::readerFailed()
{
    // The stream cannot be read any further; the account's retry starts afresh.
    if (live() && m_connection->isConnectedToHost())
        m_connection->disconnectFromHost();
}

void VeskGaduAccountSession::welcomeReceived(quint32 seed)
{
    if (!live())
        return;
    // The login status comes from the presence the user wants, plus the private and multilogon
    // account settings.
    VeskGaduStatus status = statusFromPresence(m_connection->getDesiredPresence());
    status.privateStatus = m_connection->getAccountSetting(QStringLiteral("private_status")).isChecked();
    status.multilogonFlag = m_connection->getAccountSetting(QStringLiteral("multilogon_status")).isChecked();
    const bool linkCensure = m_connection->getAccountSetting(QStringLiteral("link_censure")).isChecked();
    const VeskField pictureSize = m_connection->getAccountSetting(QStringLiteral("maximum_picture_size"));
    // Without the setting the limit is 255; otherwise the stored number is used as it is.
    const int maximumPictureSize = pictureSize.isNull() ? 255 : pictureSize.getIntValue();
    // The seed from the welcome packet and the UTF-8 password go into the login packet.
    const VeskGaduLoginPacket login(ownNumber(m_connection), m_connection->getPassword().toUtf8(), seed, status,
                                    maximumPictureSize, linkCensure);
    m_protocol->sendPacket(m_connection, login.wireBytes());
}

void VeskGaduAccountSession::loginSucceeded()
{
    if (!live())
        return;
    QList<VeskGaduUin> notifyList;
    const QList<VeskBuddy> items = VeskRoster::getInstance()->getBuddiesForAccount(m_connection);
    for (const VeskBuddy &item : items) {
        if (!item.isValid() || item.getType() != VeskBuddy::Contact)
            continue;
        const VeskBuddyContact contact(item);
        // User type: 4 for a contact a blocking plug-in blocks, 1 for one whose hide_status is a
        // true Bool, 3 otherwise. Blocking wins over hiding.
        int userType = 3;
        if (isBlocked(m_connection, contact.getId())) {
            userType = 4;
        } else {
            const VeskArg hidden = contact.getAttrib(QStringLiteral("hide_status"));
            if (hidden.getType() == VeskArg::Bool && hidden.toBool())
                userType = 1;
        }
        const VeskGaduUin uin(contact.getId(), userType, false);
        // Ids that do not read as a number (uin 0) are left out of the list.
        if (uin.uin != 0)
            notifyList.append(uin);
    }
    m_protocol->sendPacket(m_connection, notifyListBytes(notifyList));
    // Each login replaces the previous OAuth object.
    delete m_oauth;
    m_oauth = new VeskOAuth(m_connection->getUid(), m_connection->getPassword(), this);
    // loggedIn may run other code. If the session was retired meanwhile, nothing more is sent.
    if (!vesk_callOut(this, [&] { m_protocol->loggedIn(m_connection); }) || !live())
        return;
    // With no contacts to notify, the contact list stored on the server is asked for instead.
    if (notifyList.isEmpty()) {
        const VeskGaduUserlistRequestPacket get(VeskGaduUserlistRequestPacket::Get, QByteArray());
        m_protocol->sendPacket(m_connection, get.wireBytes());
    }
    // The contacts' avatars are brought up to date, one at a time.
    for (const VeskBuddy &item : vesk_constRange(VeskRoster::getInstance()->getBuddiesForAccount(m_connection))) {
        if (m_avatars && item.isValid() && item.getType() == VeskBuddy::Contact)
            m_avatars->queueContact(VeskBuddyContact(item));
    }
}

void VeskGaduAccountSession::loginFailed()
{
    if (live())
        m_protocol->authorizationError(m_connection);
}

void VeskGaduAccountSession::apiReplyReceived(const VeskXmlNode &root)
{
    if (!live())
        return;
    const VeskXmlNode users = root.getChild(QStringLiteral("users"));
    if (users.isNull() || !users.hasChildNodes())
        return;
    // The first element; text between elements is no user.
    VeskXmlNode user;
    // The first non-null child is taken as the user.
    for (const VeskXmlNode &node : vesk_constRange(users.getChildNodes())) {
        if (!node.isNull()) {
            user = node;
            break;
        }
    }
    if (user.isNull())
        return;
    const auto text = [&user](const char *name) { return user.getChild(QString::fromLatin1(name)).getData(); };
    const QString birth = text("birth");
    // Fixed positions: "1990-05-17" gives 17 May 1990; a text of another shape may give an invalid
    // date.
    const QDate date(birth.mid(0, 4).toInt(), birth.mid(5, 2).toInt(), birth.mid(8, 2).toInt());
    const QList<VeskField> fields {
        VeskField::lineEdit(QString(), QStringLiteral("first"), text("name"), 32767),
        VeskField::lineEdit(QString(), QStringLiteral("last"), text("surname"), 32767),
        VeskField::date(QString(), QStringLiteral("b"), date),
        VeskField::lineEdit(QString(), QStringLiteral("c"), text("city"), 32767),
        veskGaduGenderField(text("gender")),
    };
    m_protocol->accountPubdirInfoReceived(m_connection, fields);
}

void VeskGaduAccountSession::contactStatusReceived(const VeskGaduUin &contact, const VeskGaduStatus &status)
{
    if (!live())
        return;
    // A status for the account's own number, sent by another session of it, sets this account's
    // presence.
    if (contact.uin == ownNumber(m_connection)) {
        m_connection->setPresence(presenceFromStatus(m_protocol, status));
        return;
    }
    VeskRoster *roster = VeskRoster::getInstance();
    const VeskBuddy item = roster->getContactById(QString::number(contact.uin), m_connection);
    if (!item.isValid() || item.getType() != VeskBuddy::Contact)
        return;
    const VeskBuddyContact buddy(item);
    // The contact's flag is kept as its "ciphered" attribute. The update may run other code, so
    // the session stops if retired.
    if (!vesk_callOut(this, [&] { roster->updateContactAttrib(buddy, QStringLiteral("ciphered"), contact.flag); })
        || !live())
        return;
    // A blocked status changes the subscription only; the presence is left as it was.
    if (status.code == VeskGaduStatus::Blocked) {
        roster->updateContactSubscription(buddy, m_protocol->subscription(QStringLiteral("blocked")));
        return;
    }
    // Read again, because the attribute update may have changed the entry.
    const VeskBuddy current = roster->getContactById(QString::number(contact.uin), m_connection);
    if (!current.isValid() || current.getType() != VeskBuddy::Contact)
        return;
    const VeskBuddyContact fresh(current);
    // Any status other than blocked puts a non-normal subscription back to normal before the
    // presence is set.
    if (fresh.getSubscription().getId() != QLatin1String("normal")) {
        if (!vesk_callOut(
                this,
                [&] { roster->updateContactSubscription(fresh, m_protocol->subscription(QStringLiteral("normal"))); })
            || !live())
            return;
    }
    roster->updateContactPresence(fresh, presenceFromStatus(m_protocol, status), VeskBuddyResource());
}

quint32 VeskGaduAccountSession::nextSequence()
{
    const quint32 clock = veskGaduClockSequence();
    // Strictly increasing: with last 100, a clock of 90 gives 101 and a clock of 150 gives 150.
    m_lastSequence = clock > m_lastSequence ? clock : m_lastSequence + 1;
    return m_lastSequence;
}

void VeskGaduAccountSession::addPending(quint32 sequence, const VeskGaduPendingMessage &message)
{
    // Several messages may share one sequence number; each is kept.
    m_pending.insert(sequence, message);
}

QList<VeskGaduPendingMessage> VeskGaduAccountSession::takePending()
{
    // Sorted by sequence. For each number, values() lists the newest first, so reversing restores
    // the order in which they were added.
    QList<quint32> numbers = m_pending.uniqueKeys();
    std::sort(numbers.begin(), numbers.end());
    QList<VeskGaduPendingMessage> out;
    for (const quint32 number : qAsConst(numbers)) {
        QList<VeskGaduPendingMessage> entries = m_pending.values(number);
        std::reverse(entries.begin(), entries.end());
        out += entries;
    }
    m_pending.clear();
    return out;
}

void VeskGaduAccountSession::messageAckReceived(const VeskGaduUin &, quint32 status, quint32 sequence)
{
    if (!live())
        return;
    // Settled whatever "wait_for_ack" says now: only what was made to wait is here.
    const QList<VeskGaduPendingMessage> entries = m_pending.values(sequence);
    // Removed before the status is looked at, so even a status that reports nothing clears the
    // wait.
    m_pending.remove(sequence);
    QString prefix;
    // Statuses 2 and 3 report the text as sent unchanged. Statuses 1, 4 and 6 add a prefix. Any
    // other status reports nothing.
    switch (status) {
    case 1:
        prefix = translated("Message blocked: ", "nc");
        break;
    case 2:
    case 3:
        break;
    case 4:
        prefix = translated("Message box full. Message not delivered: ", "nc");
        break;
    case 6:
        prefix = translated("Message not delivered: ", "nc");
        break;
    default:
        return;
    }
    // Local copies, with the call out made on the connection, so the loop reads no member of this
    // session once a report has run other code.
    VeskGaduProtocolNew *protocol = m_protocol;
    VeskAccountConnection *connection = m_connection;
    for (const VeskGaduPendingMessage &entry : entries) {
        // Each report runs inside its own message's send ticket.
        const VeskSendTicket::Scope send(entry.ticket);
        if (!vesk_callOut(connection,
                          [&] { protocol->messageSent(connection, entry.to, prefix + entry.text, entry.resource); }))
            return;
    }
}

void VeskGaduAccountSession::messageReceived(const VeskGaduUin &sender, const QString &text, quint32 time,
                                             quint32 packetType)
{
    if (!live())
        return;
    const QString from = QString::number(sender.uin);
    if (packetType == 0x5a) {
        // Sent by this account from another session: shown as sent to that contact.
        if (m_connection->getAccountSetting(QStringLiteral("show_multi_message")).isChecked())
            m_protocol->messageSent(m_connection, from, text, QString());
        return;
    }
    // The server time becomes the message stamp; there is no resource and no extra text.
    m_protocol->messageReceived(m_connection, from, text, stampText(time), QString(), QString());
}

void VeskGaduAccountSession::typingReceived(const VeskGaduUin &peer, int typingValue)
{
    if (live())
        m_protocol->typingNotifyReceived(m_connection, QString::number(peer.uin),
                                         VeskProtocol::TypingNotify(typingValue), QString());
}

bool VeskGaduAccountSession::acceptedByRoster(const QString &id) const
{
    // With auto-accept off, no conference counts as accepted.
    if (!m_connection->getAccountSetting(QStringLiteral("auto_accept_conference_in_roster")).isChecked())
        return false;
    const QList<VeskBuddyCustom> items = VeskRoster::getInstance()->getCustomBuddiesByOwner(guiPlugin);
    for (const VeskBuddyCustom &item : items) {
        if (item.getSubType() != QLatin1String("conference"))
            continue;
        QStringList buddies = item.getAttribs().value(QStringLiteral("buddies")).toStringList();
        // An entry matches when its second id is this protocol's name and the others joined with
        // dots equal the id: ["a","gg","b"] gives "a.b".
        if (buddies.size() < 2 || buddies.at(1) != m_protocol->name())
            continue;
        buddies.removeAt(1);
        if (buddies.join(QLatin1Char('.')) == id)
            return true;
    }
    return false;
}

bool VeskGaduAccountSession::openConference(const QString &id, const QStringList &sortedIds,
                                            const QList<quint32> &numbers)
{
    const QString room = translated("gadu conference", "nc");
    if (!vesk_callOut(this,
                      [&] {
                          m_protocol->conferenceStarted(m_connection, id, m_connection->getAlias(), room, QString(),
                                                        sortedIds);
                      })
        || !live())
        return false;
    // Recorded as open only after conferenceStarted has returned with the session still live.
    conferences.insert(id, numbers);
    joinedConferences.append(id);
    return true;
}

void VeskGaduAccountSession::conferenceMessageReceived(const VeskGaduUin &sender, const QList<VeskGaduUin> &recipients,
                                                       const QString &text, quint32 time)
{
    if (!live())
        return;
    // Sender first, then recipients: this order builds the conference id, and the sorted copy goes
    // to conferenceStarted.
    QList<VeskGaduUin> all {sender};
    all += recipients;
    QStringList ids;
    QStringList names;
    QList<quint32> numbers;
    VeskRoster *roster = VeskRoster::getInstance();
    for (const VeskGaduUin &uin : qAsConst(all)) {
        const QString id = QString::number(uin.uin);
        ids.append(id);
        numbers.append(uin.uin);
        const VeskBuddy item = roster->getContactById(id, m_connection);
        names.append(item.isValid() && item.getType() == VeskBuddy::Contact ? VeskBuddyContact(item).getDisplay() : id);
    }
    QStringList sorted = ids;
    sorted.sort();
    const QString id = veskGaduConferenceId(m_connection->getUid(), ids);
    // The sender's id is first in ids.
    const HeldMessage message {ids.first(), text, stampText(time)};
    // Messages of a declined conference are dropped without a word.
    if (declinedConferences.contains(id))
        return;
    if (m_questions.contains(id)) {
        // The question waits: kept in order until it is answered.
        QList<HeldMessage> &held = m_questions[id].held;
        // While its question waits, a conference holds at most maxHeldConferenceMessages messages.
        if (held.size() >= maxHeldConferenceMessages) {
            qInfo() << "gadu: a conference message was dropped while its question waits";
            return;
        }
        held.append(message);
        return;
    }
    if (!conferences.contains(id)) {
        // A conference that is not open yet opens at once if the roster accepts it or it was
        // joined before; otherwise the user is asked.
        if (!acceptedByRoster(id) && !joinedConferences.contains(id)) {
            // Only conference questions count toward this limit; file offers have their own.
            if (queued(false) >= maxQueuedConferences) {
                qInfo() << "gadu: a message of a new conference was dropped: too many questions wait";
                return;
            }
            // Asked after this packet's dispatch, never inside the reader.
            m_questions.insert(id, ConferenceQuestion {names, sorted, numbers, {message}});
            QueuedQuestion question;
            question.text = id;
            m_questionQueue.append(question);
            scheduleQuestion();
            return;
        }
        // Opening may fail or retire the session; then the message goes nowhere.
        if (!openConference(id, sorted, numbers))
            return;
    }
    m_protocol->conferenceMessageReceived(m_connection, id, message.from, message.text, message.stamp, {});
}

void VeskGaduAccountSession::askConference(const QString &id)
{
    // The question may already be gone by the time its turn comes.
    if (!live() || !m_questions.contains(id))
        return;
    QStringList escaped;
    // Peer-chosen names are escaped before they go into the question text.
    for (const QString &name : qAsConst(m_questions[id].names))
        escaped.append(name.toHtmlEscaped());
    QMessageBox::StandardButton answer = QMessageBox::No;
    if (!vesk_callOut(
            this,
            [&] {
                answer = VeskMessageBox::question(
                    translated("Join conference", "nc"),
                    translated("Do you want to join conference with: %1", "nc").arg(escaped.join(QStringLiteral(", "))),
                    QMessageBox::StandardButtons(QMessageBox::Yes | QMessageBox::No), QMessageBox::No);
            })
        || !live())
        return;
    // Taken after the answer, so messages held while the box was open come with the question.
    const ConferenceQuestion question = m_questions.take(id);
    if (answer != QMessageBox::Yes) {
        declinedConferences.append(id);
        // The declined list is trimmed from its oldest end down to maxDeclinedConferences.
        while (declinedConferences.size() > maxDeclinedConferences)
            declinedConferences.removeFirst();
        return;
    }
    if (!openConference(id, question.sortedIds, question.numbers))
        return;
    // Held messages are delivered in the order they arrived; delivery stops if the session
    // retires.
    for (const HeldMessage &message : question.held) {
        if (!vesk_callOut(this,
                          [&] {
                              m_protocol->conferenceMessageReceived(m_connection, id, message.from, message.text,
                                                                    message.stamp, {});
                          })
            || !live())
            return;
    }
}

int VeskGaduAccountSession::queued(bool offers) const
{
    // Counts either the file offers or the conference questions in the queue.
    return int(std::count_if(m_questionQueue.cbegin(), m_questionQueue.cend(),
                             [offers](const QueuedQuestion &question) { return question.offer == offers; }));
}

void VeskGaduAccountSession::scheduleQuestion()
{
    // At most one queued call is ever pending, and none while a box is open.
    if (m_questionScheduled || m_asking || m_questionQueue.isEmpty())
        return;
    m_questionScheduled = true;
    // A queued call runs askNext from the event loop, after the current packet's dispatch has
    // ended.
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_questionScheduled = false;
            askNext();
        },
        Qt::QueuedConnection);
}

void VeskGaduAccountSession::askNext()
{
    if (!live() || m_asking || m_questionQueue.isEmpty())
        return;
    const QueuedQuestion question = m_questionQueue.takeFirst();
    // m_asking keeps scheduleQuestion and askNext idle while the box's own loop runs.
    m_asking = true;
    if (!vesk_callOut(this, [&] {
            if (question.offer)
                askOffer(question.transferId, question.text);
            else
                askConference(question.text);
        }))
        return;
    // After an answer the next question is scheduled, so questions come strictly one at a time.
    m_asking = false;
    scheduleQuestion();
}

void VeskGaduAccountSession::expirePictureRequests()
{
    for (auto it = m_pictureRequests.begin(); it != m_pictureRequests.end();) {
        // erase hands back the next entry, so the loop neither skips nor revisits one.
        if (it.value().hasExpired())
            it = m_pictureRequests.erase(it);
        else
            ++it;
    }
}

int VeskGaduAccountSession::pendingPictureCount() const
{
    return int(std::count_if(m_pictureRequests.cbegin(), m_pictureRequests.cend(),
                             [](const QDeadlineTimer &expiry) { return !expiry.hasExpired(); }));
}

void VeskGaduAccountSession::imageReferenceReceived(const VeskGaduUin &sender, quint32 size, quint32 crc)
{
    if (!live())
        return;
    // A peer that announces and never delivers holds a request only for a while.
    expirePictureRequests();
    // Sizes from 1 to 1 MiB, and no more than maxPictureRequests entries counted after the expired
    // ones are dropped.
    if (size < 1 || size > maxRequestedPicture || m_pictureRequests.size() >= maxPictureRequests) {
        qInfo() << "gadu: a picture reference was not requested";
        return;
    }
    // Each request lives for pictureRequestLifetime, scaled by VeskTimeScale.
    m_pictureRequests.insert(pictureKey(sender.uin, size, crc),
                             QDeadlineTimer(VeskTimeScale::interval(pictureRequestLifetime)));
    m_protocol->sendPacket(m_connection, VeskGaduMessageRequestPicturePacket(sender, size, crc).wireBytes());
}

void VeskGaduAccountSession::imageRequestReceived(const VeskGaduUin &sender, quint32 size, quint32 crc)
{
    if (!live())
        return;
    // Only the peer the picture went to may have it.
    const QString path = sentPictures.value(qMakePair(sender.uin, crc));
    if (path.isEmpty())
        return;
    QFile file(path);
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly))
        bytes = file.read(VeskGaduProtocolNew::pictureLimit + 1);
    if (bytes.size() > VeskGaduProtocolNew::pictureLimit) {
        qWarning() << "gadu: a requested picture has grown past the limit and is not sent";
        return;
    }
    const VeskGaduMessageSendRequestedPicturePacket answer(QFileInfo(path).fileName(), bytes, sender, size, crc);
    m_protocol->sendPacket(m_connection, answer.wireBytes());
}

void VeskGaduAccountSession::imageDataReceived(const VeskGaduUin &sender, const QString &fileName,
                                               const QByteArray &data)
{
    if (!live())
        return;
    // The checksum and size come from the data itself, so data that differs from what was
    // announced finds no request.
    const quint32 crc = veskGaduCrc32(data);
    expirePictureRequests();
    // remove gives the count removed; 0 means nothing was asked for.
    if (!m_pictureRequests.remove(pictureKey(sender.uin, quint32(data.size()), crc))) {
        qInfo() << "gadu: picture data nobody asked for, or with a wrong checksum, was dropped";
        return;
    }
    const QString folder = m_protocol->pictureFolder();
    const QString path = folder + pictureFileName(fileName, crc, data);
    // QSaveFile replaces the target only on commit, so a failed write leaves no partial file.
    QSaveFile file(path);
    if (!QDir().mkpath(folder) || !file.open(QIODevice::WriteOnly) || file.write(data) != data.size()
        || !file.commit()) {
        qWarning() << "gadu: a received picture could not be stored";
        return;
    }
    m_protocol->imageReceived(m_connection, QString::number(sender.uin), path, QString(), QString());
}

void VeskGaduAccountSession::endTransfers()
{
    // Each remaining transfer is abandoned and scheduled for deletion. The map keeps its pointers
    // so the destructor can still delete them.
    for (const QPointer<VeskGaduDcc> &dcc : qAsConst(dccs)) {
        if (dcc) {
            dcc->abandon();
            dcc->deleteLater();
        }
    }
    transfers.clear();
}

void VeskGaduAccountSession::forgetTransfer(quint64 id)
{
    if (VeskGaduDcc *dcc = dccs.take(id).data()) {
        // Entries already deleted are cleared before adding, so the list does not grow without
        // end.
        leavingDccs.removeAll(nullptr);
        // Kept here so the destructor can delete it if the loop has not yet.
        leavingDccs.append(dcc);
        dcc->deleteLater();
    }
    transfers.remove(id);
}

void VeskGaduAccountSession::dccIdReceived(quint64 transferId, quint32 kind)
{
    // Only the id of the file offer this session asked for.
    if (!live() || kind != 4 || pendingOfferPath.isEmpty() || transfers.contains(transferId))
        return;
    VeskGaduTransfer transfer;
    transfer.peer = pendingOfferRecipient;
    transfer.id = transferId;
    transfer.path = pendingOfferPath;
    // A missing file gives a size of -1, which becomes 0.
    transfer.size = quint64(qMax<qint64>(0, QFileInfo(pendingOfferPath).size()));
    transfer.direction = 0;
    // Cleared before any call out, so a repeated id cannot start a second transfer.
    pendingOfferPath.clear();
    const QString idText = QString::number(qint64(transferId));
    // Four transfer-manager signals in turn; after each one, the session stops if it has been
    // retired.
    if (!vesk_callOut(this,
                      [&] {
                          m_protocol->transferSignal(QStringLiteral("transfer_manager_start"),
                                                     {idText, QString::number(transfer.peer.uin), true});
                      })
        || !live()
        || !vesk_callOut(this,
                         [&] {
                             m_protocol->transferSignal(QStringLiteral("transfer_manager_set_status"),
                                                        {idText, 0, QString()});
                         })
        || !live()
        || !vesk_callOut(this,
                         [&] {
                             m_protocol->transferSignal(QStringLiteral("transfer_manager_set_total_size"),
                                                        {idText, transfer.size, 1u});
                         })
        || !live()
        || !vesk_callOut(this,
                         [&] {
                             m_protocol->transferSignal(QStringLiteral("transfer_manager_set_current_file"),
                                                        {idText, transfer.path, transfer.size});
                         })
        || !live())
        return;
    // The transfer object is made only once every signal has gone through.
    auto *dcc = new VeskGaduDcc(transfer, m_protocol);
    transfers.insert(transferId, transfer);
    dccs.insert(transferId, dcc);
    // If the file cannot be opened, the transfer is reported with status 4 and a reason, and
    // forgotten while the session is live.
    if (!dcc->openFile()) {
        m_protocol->transferSignal(QStringLiteral("transfer_manager_set_status"),
                                   {idText, 4, translated("Can't open file", "nc")});
        if (live())
            forgetTransfer(transferId);
        return;
    }
    bool ok = false;
    // A uid that is not a decimal number gives 0.
    const VeskGaduUin own(m_connection->getUid().toUInt(&ok, 10), 3, false);
    const VeskGaduDccNewPacket offer(transferId, transfer.path, own, transfer.peer);
    m_protocol->sendPacket(m_connection, offer.wireBytes());
}

void VeskGaduAccountSession::dccOfferReceived(quint64 transferId, const VeskGaduUin &sender, const QString &fileName,
                                              quint64 fileSize)
{
    // A transfer id already known is ignored.
    if (!live() || transfers.contains(transferId))
        return;
    // When too many offers wait, the offer is rejected at once with a reject packet.
    if (queued(true) >= maxQueuedOffers) {
        qInfo() << "gadu: a file offer was refused: too many questions wait";
        m_protocol->sendPacket(m_connection, VeskGaduDccRejectPacket(transferId, sender).wireBytes());
        return;
    }
    const QString name = veskGaduOfferedFileName(fileName);
    VeskGaduTransfer transfer;
    transfer.peer = sender;
    transfer.id = transferId;
    // The download folder, under the name veskGaduOfferedFileName makes of the peer's file name.
    transfer.path = QDir(VeskSettingsManager::getInstance()->getDownloadDir()).filePath(name);
    transfer.size = fileSize;
    transfer.direction = 1;
    // The transfer and its object exist from now on, before the user has answered.
    transfers.insert(transferId, transfer);
    dccs.insert(transferId, new VeskGaduDcc(transfer, m_protocol));
    // Never inside the reader: the box runs its own loop.
    QueuedQuestion question;
    question.offer = true;
    question.transferId = transferId;
    question.text = name;
    m_questionQueue.append(question);
    scheduleQuestion();
}

void VeskGaduAccountSession::askOffer(quint64 id, const QString &shownName)
{
    if (!live() || !transfers.contains(id))
        return;
    const VeskGaduTransfer transfer = transfers.value(id);
    QString text = translated("Do you want to receive file %1 (%2) from %3?", "nc")
                       .arg(shownName.toHtmlEscaped(), formatSize(transfer.size).toHtmlEscaped(),
                            QString::number(transfer.peer.uin));
    // The user is warned when the answer would overwrite an existing file.
    if (QFileInfo::exists(transfer.path))
        text += translated(". The file already exists and will be overwritten!", "nc");
    QMessageBox::StandardButton answer = QMessageBox::No;
    // A file from anyone: no default button.
    if (!vesk_callOut(this,
                      [&] {
                          answer = VeskMessageBox::question(
                              translated("receiving file", "gg"), text,
                              QMessageBox::StandardButtons(QMessageBox::Yes | QMessageBox::No), QMessageBox::NoButton);
                      })
        || !live())
        return;
    // The answer goes to offerAnswered as (answer, connection, transfer id).
    QList<VeskArg> args {int(answer), VeskArg(m_connection), qint64(id)};
    m_protocol->offerAnswered(args);
}

void VeskGaduAccountSession::dccAcceptReceived(quint64 transferId, const VeskGaduUin &peer, quint32)
{
    if (!live() || !transfers.contains(transferId))
        return;
    const VeskGaduTransfer &transfer = transfers[transferId];
    // Only the recipient of our own offer accepts it.
    if (transfer.direction != 0 || transfer.peer.uin != peer.uin)
        return;
    // The transfer id as text asks the protocol for an address for the connection.
    m_protocol->requestAddress(QString::number(qint64(transferId)));
}

void VeskGaduAccountSession::dccRejectReceived(quint64 transferId, const VeskGaduUin &)
{
    if (live())
        m_protocol->transferSignal(QStringLiteral("transfer_manager_set_status"),
                                   {QString::number(qint64(transferId)), 1, QString()});
}

void VeskGaduAccountSession::dccAbortedReceived(quint64 transferId)
{
    if (live())
        m_protocol->transferSignal(QStringLiteral("transfer_manager_set_status"),
                                   {QString::number(qint64(transferId)), 4, QString()});
}

void VeskGaduAccountSession::dccPeerAddressReceived(quint64 transferId, const VeskGaduUin &peer,
                                                    const QString &address, int port)
{
    // The sender must be the transfer's peer, and the port must lie between 1 and 65535.
    if (!live() || !transfers.contains(transferId) || transfers[transferId].peer.uin != peer.uin || port <= 0
        || port > 65535)
        return;
    if (VeskGaduDcc *dcc = dccs.value(transferId).data()) {
        // The connection attempt starts, and so does the transfer's timeout.
        dcc->connectTo(address, port);
        dcc->startTimeout();
    }
}

void VeskGaduAccountSession::dccRelayRequested(quint64 transferId, const VeskGaduUin &peer)
{
    if (!live() || !transfers.contains(transferId) || transfers[transferId].peer.uin != peer.uin)
        return;
    VeskGaduDcc *dcc = dccs.value(transferId).data();
    if (!dcc)
        return;
    const VeskGaduTransfer transfer = transfers.value(transferId);
    // The info packet says whether this side is sending (direction 0) before the relay is set up.
    m_protocol->sendPacket(m_connection,
                           VeskGaduDccInfoPacket(transferId, transfer.peer, transfer.direction == 0).wireBytes());
    new VeskGaduDccRelay(transferId, dcc);
    dcc->startTimeout();
}

// Raw packets are ignored.
void VeskGaduAccountSession::rawPacketReceived(quint32, const QByteArray &) { }

void VeskGaduAccountSession::multilogonInfoReceived(const QList<VeskGaduSessionInfo> &sessions)
{
    if (!live())
        return;
    m_otherSessions.clear();
    for (VeskGaduSessionInfo info : sessions) {
        // A text another client chose loses its control and format characters before it is stored
        // or shown.
        info.text = cleanName(info.text);
        m_otherSessions.append(info);
    }
    // The list is replaced every time; an empty list brings no notice.
    if (m_otherSessions.isEmpty())
        return;
    QString joined;
    for (const VeskGaduSessionInfo &info : qAsConst(m_otherSessions))
        joined += QLatin1Char('\n') + info.text;
    m_protocol->notify(QCoreApplication::translate("translation", "Gadu", "message box title"),
                       QCoreApplication::translate("translation", "Other gg sessions: %1", "gg").arg(joined));
}

void VeskGaduAccountSession::disconnectingReceived()
{
    // The description stays for the status the user sets again.
    if (live())
        m_connection->setPresence(VeskPresence::Unavailable, m_connection->getDesiredPresence().getDescription());
}
