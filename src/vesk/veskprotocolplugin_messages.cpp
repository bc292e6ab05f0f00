// One-to-one messages, typing notices and alerts, and the service messages that arrive
// as messages: notices, SMS replies, the anti-spam robot and the server's acknowledgements.
#include "veskprotocolplugin.h"

#include "veskaccountconnection.h"
#include "vesknetdefaults.h"
#include "veskprotocolplugin_p.h"

#include <QDate>
#include <QDateTime>
#include <QLoggingCategory>
#include <QTime>

// Sends and receives one-to-one chat traffic. Outgoing text is encoded, split into parts that
// decode on their own, and written as one "message" per part; typing notices and alerts go out as
// short "m" elements. Incoming "m" notices and "message" stanzas are sorted by their "tp" or
// "type" attribute. Untyped messages are split into SMS replies, dropped adverts and ordinary
// chat. Stanzas waiting for a server acknowledgement are kept both in awaitingAck, by id, and in
// resendList, as the same shared entries. Each function adds to or removes from both, so the two
// hold the same entries.
Q_DECLARE_LOGGING_CATEGORY(lcVeskNet)

namespace {

// Upper bound, in encoded characters, for one outgoing message part.
const int messagePartLength = 3000;

QString address(const QString &id, const QString &resource)
{
    return resource.isEmpty() ? id : id + QLatin1Char('/') + resource;
}

// "id/resource/more" gives id and resource; the rest is dropped.
void splitSender(const QString &from, QString &id, QString &resource)
{
    const QStringList parts = from.split(QLatin1Char('/'));
    id = parts.at(0);
    resource = parts.value(1);
}

QString bodyOf(const VeskXmlNode &node)
{
    const VeskXmlNode body = node.getChild(QStringLiteral("body"));
    return body.isNull() ? QString() : body.getData();
}

VeskXmlNode notice(const QString &to, const QString &kind)
{
    VeskXmlNode m(QStringLiteral("m"));
    m.setAttribute(QStringLiteral("to"), to);
    m.setAttribute(QStringLiteral("tp"), kind);
    return m;
}

} // namespace

// Text no longer than limit, or a limit below 3, comes back as a single part. Otherwise each
// window is cut just after its last "+". Failing that, it is cut before a trailing "%" or "%X".
// For example, with limit 5, "abc%2F" gives "abc" and "%2F", and "a+b%2F" gives "a+" and then
// "b%2F".
QStringList VeskProtocolPlugin::splitEncoded(const QString &coded, int limit)
{
    if (coded.size() <= limit || limit < 3)
        return {coded};
    QStringList parts;
    int at = 0;
    while (at < coded.size()) {
        if (coded.size() - at <= limit) {
            parts.append(coded.mid(at));
            break;
        }
        const QStringRef window = coded.midRef(at, limit);
        int length = window.lastIndexOf(QLatin1Char('+')) + 1;
        if (length == 0) {
            // A part must decode on its own: a "%" or "%X" at the window's end moves to the next.
            length = limit;
            if (window.at(limit - 1) == QLatin1Char('%'))
                length = limit - 1;
            else if (window.at(limit - 2) == QLatin1Char('%'))
                length = limit - 2;
        }
        parts.append(coded.mid(at, length));
        at += length;
    }
    return parts;
}

QString VeskProtocolPlugin::offlineStamp(const QString &stamp)
{
    // Date and time apart: the digits are only rearranged, so no local-time rule may
    // reject a moment (a clock change's missing hour).
    if (stamp.size() != 17 || stamp.at(8) != QLatin1Char('T'))
        return QString();
    const QDate date = QDate::fromString(stamp.left(8), QStringLiteral("yyyyMMdd"));
    const QTime time = QTime::fromString(stamp.mid(9), QStringLiteral("HH:mm:ss"));
    if (!date.isValid() || !time.isValid())
        return QString();
    // A 17-character "yyyyMMddTHH:mm:ss" becomes 14 digits: day, month, year, then hours, minutes,
    // seconds. A wrong length, a missing "T" or an invalid field gives an empty string.
    return date.toString(QStringLiteral("ddMMyyyy")) + time.toString(QStringLiteral("HHmmss"));
}

void VeskProtocolPlugin::sendMessage(VeskAccountConnection *connection, const QString &to, const QString &text,
                                     const QString &resource, const QString &)
{
    if (!connection)
        return;
    // Announcing a message that went nowhere would have it archived and shown as sent.
    if (!connection->isLoggedIn()) {
        qCWarning(lcVeskNet).noquote() << "account" << connection->getUid() << "is not connected; a message to" << to
                                       << "is not sent";
        return;
    }
    const StreamGuard guard(this, connection);
    // Encoding happens before splitting, so limits and cut points apply to the encoded form.
    const QStringList parts = splitEncoded(encodeString(text), messagePartLength);
    for (const QString &part : parts) {
        VeskXmlNode message(QStringLiteral("message"));
        message.setAttribute(QStringLiteral("to"), address(to, resource));
        message.setAttribute(QStringLiteral("type"), QStringLiteral("chat"));
        message.addChild(QStringLiteral("body")).insertData(part);
        writeData(connection, message);
        if (!guard.alive())
            return;
    }
    // Reported once, with the original text, only after every part has been written and the
    // connection is still alive.
    messageSent(connection, to, text, resource);
}

void VeskProtocolPlugin::sendTypingNotify(VeskAccountConnection *connection, const QString &to,
                                          VeskProtocol::TypingNotify state, const QString &resource)
{
    // Any other typing state sends nothing.
    if (!connection || (state != VeskProtocol::TypingStarted && state != VeskProtocol::TypingStopped))
        return;
    writeData(connection,
              notice(address(to, resource),
                     state == VeskProtocol::TypingStarted ? QStringLiteral("t") : QStringLiteral("u")));
}

void VeskProtocolPlugin::sendAlert(VeskAccountConnection *connection, const QString &to, const QString &resource)
{
    if (connection)
        writeData(connection, notice(address(to, resource), QStringLiteral("a")));
}

void VeskProtocolPlugin::notifyReceived(const VeskXmlNode &node, VeskAccountConnection *connection)
{
    // The "tp" letters match those written by sendTypingNotify and sendAlert. Any other "tp" is
    // ignored.
    if (!connection || node.name() != QLatin1String("m"))
        return;
    QString sender;
    QString resource;
    splitSender(node.getAttribute(QStringLiteral("f")), sender, resource);
    const QString kind = node.getAttribute(QStringLiteral("tp"));
    if (kind == QLatin1String("a"))
        alertReceived(connection, sender, resource);
    else if (kind == QLatin1String("u"))
        typingNotifyReceived(connection, sender, VeskProtocol::TypingStopped, resource);
    else if (kind == QLatin1String("t"))
        typingNotifyReceived(connection, sender, VeskProtocol::TypingStarted, resource);
}

void VeskProtocolPlugin::parseMessageNode(const VeskXmlNode &node, VeskAccountConnection *connection)
{
    if (!connection || node.name() != QLatin1String("message"))
        return;
    const QString type = node.getAttribute(QStringLiteral("type"));
    if (type == QLatin1String("chat") || type == QLatin1String("normal")) {
        chatMessageReceived(node, connection);
        return;
    }
    if (type == QLatin1String("server-ack")) {
        // The acknowledged stanza leaves both awaitingAck and resendList. An unknown id changes
        // nothing.
        const std::shared_ptr<UnconfirmedStanza> entry = awaitingAck.take(node.getAttribute(QStringLiteral("id")));
        if (entry)
            resendList.removeAll(entry);
        return;
    }
    // Any other non-empty type is dropped.
    if (!type.isEmpty())
        return;

    const QString from = node.getAttribute(QStringLiteral("from"));
    const QString smsSuffix = VeskNetDefaults::smsSuffix();
    if (from.endsWith(smsSuffix)) {
        QString number = from;
        // Every occurrence of the suffix is removed, leaving the number. The body is decoded
        // before being emitted.
        number.remove(smsSuffix);
        signalEmit(QStringLiteral("vesk_sms_received"), {VeskArg(number), VeskArg(decodeString(bodyOf(node)))});
    } else if (from == VeskNetDefaults::advertsAddress()) {
        // Adverts are not shown.
    } else {
        chatMessageReceived(node, connection);
    }
}

void VeskProtocolPlugin::chatMessageReceived(const VeskXmlNode &node, VeskAccountConnection *connection)
{
    QString sender;
    QString resource;
    splitSender(node.getAttribute(QStringLiteral("from")), sender, resource);
    // Only the service's own address speaks for the service; its notices come as they are.
    if (sender == VeskNetDefaults::systemAddress()) {
        // Only here is the body passed on undecoded.
        signalEmit(QStringLiteral("system_message_received"), {VeskArg(connection), VeskArg(bodyOf(node))});
        return;
    }
    QString text = decodeString(bodyOf(node));
    const VeskXmlNode offline = node.getChild(QStringLiteral("x"));
    const QString stamp = offline.isNull() ? QString() : offlineStamp(offline.getAttribute(QStringLiteral("stamp")));

    const StreamGuard guard(this, connection);
    // Any incoming message ends the sender's typing notice first.
    typingNotifyReceived(connection, sender, VeskProtocol::TypingStopped, resource);
    if (!guard.alive())
        return;
    // Unless the robot's text starts with "---", three action lines naming this account are
    // appended to it.
    if (sender.compare(VeskNetDefaults::antiSpamRobot(), Qt::CaseInsensitive) == 0
        && !text.startsWith(QLatin1String("---"))) {
        const QString uid = connection->getUid();
        text += QStringLiteral("boorgard://remove/") + uid + QLatin1Char('\n');
        text += QStringLiteral("boorgard://save/") + uid + QLatin1Char('\n');
        text += QStringLiteral("boorgard://skip/") + uid + QLatin1Char('\n');
    }
    messageReceived(connection, sender, text, stamp, resource, QString());
}

void VeskProtocolPlugin::awaitAcknowledgement(VeskAccountConnection *connection, const QString &id,
                                              const VeskXmlNode &stanza)
{
    // Without an id the stanza could never be matched to an acknowledgement, so it is not kept.
    if (id.isEmpty())
        return;
    auto entry = std::make_shared<UnconfirmedStanza>();
    entry->connection = connection;
    entry->stanza = stanza;
    entry->sent = QDateTime::currentSecsSinceEpoch();
    // Reusing an id replaces the older entry in both containers.
    if (const std::shared_ptr<UnconfirmedStanza> replaced = awaitingAck.value(id))
        resendList.removeAll(replaced);
    awaitingAck.insert(id, entry);
    resendList.append(entry);
}

void VeskProtocolPlugin::forgetUnconfirmed(VeskAccountConnection *connection)
{
    for (auto it = awaitingAck.begin(); it != awaitingAck.end();) {
        // A null connection clears every waiting stanza; otherwise only that connection's stanzas
        // are cleared.
        if (!connection || (*it)->connection == connection) {
            resendList.removeAll(*it);
            it = awaitingAck.erase(it);
        } else {
            ++it;
        }
    }
}
