#include "veskgaduaccountsession.h"

#include "veskaccountconnection.h"
#include "veskblockinginterface.h"
#include "veskbuddycontact.h"
#include "veskcallout.h"
#include "veskgadupacket.h"
#include "veskgadupacketreader.h"
#include "veskgaduprotocolnew.h"
#include "veskpluginmanager.h"
#include "veskroster.h"

#include <QCoreApplication>

namespace {

bool isBlocked(VeskAccountConnection *account, const QString &id)
{
    const QList<VeskPlugin *> blockers =
        VeskPluginManager::getInstance()->getPluginsWithService(QStringLiteral("blocking"));
    for (VeskPlugin *plugin : blockers) {
        auto *blocker = dynamic_cast<VeskBlockingInterface *>(plugin);
        if (blocker && blocker->isBlocked(account, id))
            return true;
    }
    return false;
}

quint32 ownNumber(VeskAccountConnection *account)
{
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
{
    QObject::connect(m_reader, &VeskGaduPacketReader::protocolError, this, &VeskGaduAccountSession::readerFailed);
}

VeskGaduAccountSession::~VeskGaduAccountSession()
{
    m_reader->setHandler(nullptr);
    delete m_reader;
}

void VeskGaduAccountSession::feed(const QByteArray &bytes)
{
    if (!m_retired)
        m_reader->feed(bytes);
}

void VeskGaduAccountSession::retire()
{
    m_retired = true;
    m_reader->setHandler(nullptr);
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
    VeskGaduStatus status = statusFromPresence(m_connection->getDesiredPresence());
    status.privateStatus = m_connection->getAccountSetting(QStringLiteral("private_status")).isChecked();
    status.multilogonFlag = m_connection->getAccountSetting(QStringLiteral("multilogon_status")).isChecked();
    const bool linkCensure = m_connection->getAccountSetting(QStringLiteral("link_censure")).isChecked();
    const VeskField pictureSize = m_connection->getAccountSetting(QStringLiteral("maximum_picture_size"));
    const int maximumPictureSize = pictureSize.isNull() ? 255 : pictureSize.getIntValue();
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
        int userType = 3;
        if (isBlocked(m_connection, contact.getId())) {
            userType = 4;
        } else {
            const VeskArg hidden = contact.getAttrib(QStringLiteral("hide_status"));
            if (hidden.getType() == VeskArg::Bool && hidden.toBool())
                userType = 1;
        }
        const VeskGaduUin uin(contact.getId(), userType, false);
        if (uin.uin != 0)
            notifyList.append(uin);
    }
    m_protocol->sendPacket(m_connection, notifyListBytes(notifyList));
    if (!vesk_callOut(this, [&] { m_protocol->loggedIn(m_connection); }) || !live())
        return;
    if (notifyList.isEmpty()) {
        const VeskGaduUserlistRequestPacket get(VeskGaduUserlistRequestPacket::Get, QByteArray());
        m_protocol->sendPacket(m_connection, get.wireBytes());
    }
}

void VeskGaduAccountSession::loginFailed()
{
    if (live())
        m_protocol->authorizationError(m_connection);
}

void VeskGaduAccountSession::apiReplyReceived(const VeskXmlNode &) { }

void VeskGaduAccountSession::contactStatusReceived(const VeskGaduUin &contact, const VeskGaduStatus &status)
{
    if (!live())
        return;
    if (contact.uin == ownNumber(m_connection)) {
        m_connection->setPresence(presenceFromStatus(m_protocol, status));
        return;
    }
    VeskRoster *roster = VeskRoster::getInstance();
    const VeskBuddy item = roster->getContactById(QString::number(contact.uin), m_connection);
    if (!item.isValid() || item.getType() != VeskBuddy::Contact)
        return;
    const VeskBuddyContact buddy(item);
    if (!vesk_callOut(this, [&] { roster->updateContactAttrib(buddy, QStringLiteral("ciphered"), contact.flag); })
        || !live())
        return;
    if (status.code == VeskGaduStatus::Blocked) {
        roster->updateContactSubscription(buddy, m_protocol->subscription(QStringLiteral("blocked")));
        return;
    }
    const VeskBuddy current = roster->getContactById(QString::number(contact.uin), m_connection);
    if (!current.isValid() || current.getType() != VeskBuddy::Contact)
        return;
    const VeskBuddyContact fresh(current);
    if (fresh.getSubscription().getId() != QLatin1String("normal")) {
        if (!vesk_callOut(
                this,
                [&] { roster->updateContactSubscription(fresh, m_protocol->subscription(QStringLiteral("normal"))); })
            || !live())
            return;
    }
    roster->updateContactPresence(fresh, presenceFromStatus(m_protocol, status), VeskBuddyResource());
}

// Messages, conferences, pictures, the user list, transfers and notices are answered by
// their own parts of the session; until then their packets are read and left.
void VeskGaduAccountSession::messageReceived(const VeskGaduUin &, const QString &, quint32, quint32) { }
void VeskGaduAccountSession::conferenceMessageReceived(const VeskGaduUin &, const QList<VeskGaduUin> &, const QString &,
                                                       quint32)
{ }
void VeskGaduAccountSession::userlistReplyReceived(const QByteArray &) { }
void VeskGaduAccountSession::imageReferenceReceived(const VeskGaduUin &, quint32, quint32) { }
void VeskGaduAccountSession::imageRequestReceived(const VeskGaduUin &, quint32, quint32) { }
void VeskGaduAccountSession::imageDataReceived(const VeskGaduUin &, const QString &, const QByteArray &) { }
void VeskGaduAccountSession::messageAckReceived(const VeskGaduUin &, quint32, quint32) { }
void VeskGaduAccountSession::dccIdReceived(quint64, quint32) { }
void VeskGaduAccountSession::dccOfferReceived(quint64, const VeskGaduUin &, const QString &, quint64) { }
void VeskGaduAccountSession::dccAcceptReceived(quint64, const VeskGaduUin &, quint32) { }
void VeskGaduAccountSession::dccRejectReceived(quint64, const VeskGaduUin &) { }
void VeskGaduAccountSession::dccAbortedReceived(quint64) { }
void VeskGaduAccountSession::dccPeerAddressReceived(quint64, const VeskGaduUin &, const QString &, int) { }
void VeskGaduAccountSession::dccRelayRequested(quint64, const VeskGaduUin &) { }
void VeskGaduAccountSession::xmlActionReceived(const QByteArray &) { }
void VeskGaduAccountSession::typingReceived(const VeskGaduUin &, int) { }
void VeskGaduAccountSession::userDataReceived(const QByteArray &) { }

void VeskGaduAccountSession::rawPacketReceived(quint32, const QByteArray &) { }

void VeskGaduAccountSession::multilogonInfoReceived(const QList<VeskGaduSessionInfo> &sessions)
{
    if (!live())
        return;
    m_otherSessions.clear();
    for (VeskGaduSessionInfo info : sessions) {
        info.text = cleanName(info.text);
        m_otherSessions.append(info);
    }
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
    if (live())
        m_connection->setPresence(VeskPresence::Unavailable, QString());
}
