// One-to-one messages, chat states and attention.
#include "veskxmppplugin.h"

#include "veskaccountconnection.h"
#include "veskconstrange.h"
#include "veskroster.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTimeZone>

namespace {

// Any child in this namespace marks its sender as a peer that understands chat states. Outgoing
// composing and paused elements use it too.
const QString chatStatesNs = QStringLiteral("http://jabber.org/protocol/chatstates");
const QString attentionNs = QStringLiteral("urn:xmpp:attention:0");

// Joins a bare id and a resource: "a@b" and "phone" give "a@b/phone", and an empty resource leaves
// the bare id.
QString address(const QString &id, const QString &resource)
{
    return resource.isEmpty() ? id : id + QLatin1Char('/') + resource;
}

// An empty type leaves the attribute out, which makes the stanza a normal message.
VeskXmlNode makeMessage(const QString &to, const QString &type)
{
    VeskXmlNode message(QStringLiteral("message"));
    message.setAttributeExact(QStringLiteral("to"), to);
    if (!type.isEmpty())
        message.setAttributeExact(QStringLiteral("type"), type);
    return message;
}

} // namespace

// Turns a delay stamp into UTC as ddMMyyyyHHmmss. It returns an empty string when neither pattern
// matches or the fields do not form a real date and time. Fractional seconds are matched but
// dropped.
QString VeskXmppPlugin::delayStamp(const QString &stamp)
{
    // XEP-0203: CCYY-MM-DDThh:mm:ss[.sss](Z|+hh:mm|-hh:mm); XEP-0091: CCYYMMDDThh:mm:ss, UTC.
    static const QRegularExpression modern(QStringLiteral(
        "^(\\d{4})-(\\d{2})-(\\d{2})T(\\d{2}):(\\d{2}):(\\d{2})(?:\\.\\d{1,9})?(?:(Z)|([+-])(\\d{2}):(\\d{2}))$"));
    static const QRegularExpression legacy(QStringLiteral("^(\\d{4})(\\d{2})(\\d{2})T(\\d{2}):(\\d{2}):(\\d{2})$"));
    QRegularExpressionMatch match = modern.match(stamp);
    int offset = 0;
    if (match.hasMatch()) {
        // Group 7 holds "Z". When it is empty, the pattern guarantees a sign and an offset
        // instead. For example, 10:30:00-05:30 gives 330 minutes, an offset of -19800 s and
        // 16:00:00 UTC.
        if (match.captured(7).isEmpty()) {
            const int minutes = match.captured(9).toInt() * 60 + match.captured(10).toInt();
            if (match.captured(9).toInt() > 23 || match.captured(10).toInt() > 59)
                return QString();
            offset = (match.captured(8) == QLatin1String("-") ? -1 : 1) * minutes * 60;
        }
    } else {
        // The legacy form carries no offset, so it is read as UTC.
        match = legacy.match(stamp);
        if (!match.hasMatch())
            return QString();
    }
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    const QTime time(match.captured(4).toInt(), match.captured(5).toInt(), match.captured(6).toInt());
    if (!date.isValid() || !time.isValid())
        return QString();
    // The parsed wall time is tied to its offset and then shifted to UTC before formatting.
    const QDateTime local(date, time, Qt::OffsetFromUTC, offset);
    return local.toUTC().toString(QStringLiteral("ddMMyyyyHHmmss"));
}

// A non-empty extra is sent as the subject of a message with no type; otherwise the message is a
// chat. messageSent is called only after the stanza was written and the connection survived.
void VeskXmppPlugin::sendMessage(VeskAccountConnection *connection, const QString &to, const QString &text,
                                 const QString &resource, const QString &extra)
{
    if (!accountExists(connection))
        return;
    // Archiving a message that never left would tell the user it was sent.
    if (!connection->isLoggedIn() || !streams.value(connection).loggedIn) {
        qWarning() << "xmpp: message to" << to << "not sent: the account is not logged in";
        return;
    }
    VeskXmlNode message = makeMessage(address(to, resource), extra.isEmpty() ? QStringLiteral("chat") : QString());
    if (!extra.isEmpty())
        message.addChild(QStringLiteral("subject")).insertData(extra);
    message.addChild(QStringLiteral("body")).insertData(text);
    const VeskLifeWatch watch = vesk_watch(connection);
    writeData(connection, message);
    if (!watch.isAlive())
        return;
    messageSent(connection, to, text, resource);
}

// Tells whether a typing state may go to id. An online contact always gets it and an offline
// contact with a "both" or "to" subscription never does. Anyone else gets it only after sending a
// chat state themselves, which onMessageNode records in chatStatePeers.
bool VeskXmppPlugin::hearsChatStates(VeskAccountConnection *connection, const QString &id)
{
    const VeskBuddyContact contact(VeskRoster::getInstance()->getContactById(id, connection));
    if (contact.isValid()) {
        if (contact.getPresence().getFlag() != VeskPresence::Unavailable)
            return true;
        // With a subscription the contact's presence is known: offline.
        const QString subscription = contact.getSubscription().getId();
        if (subscription == QLatin1String("both") || subscription == QLatin1String("to"))
            return false;
    }
    // Peers are stored lower-cased, so the lookup ignores case.
    return streams.value(connection).chatStatePeers.contains(id.toLower());
}

void VeskXmppPlugin::sendTypingNotify(VeskAccountConnection *connection, const QString &to,
                                      VeskProtocol::TypingNotify state, const QString &resource)
{
    if (!accountExists(connection) || !streams.value(connection).loggedIn)
        return;
    // The server keeps what an offline contact cannot take and hands it over at the next
    // login, where a stale state would show the user as typing (XEP-0085 5.1).
    if (!hearsChatStates(connection, to))
        return;
    VeskXmlNode message = makeMessage(address(to, resource), QStringLiteral("chat"));
    // Any state other than TypingStarted is sent as paused.
    message.addChild(state == TypingStarted ? QStringLiteral("composing") : QStringLiteral("paused"), chatStatesNs);
    writeData(connection, message);
}

void VeskXmppPlugin::sendAlert(VeskAccountConnection *connection, const QString &to, const QString &resource)
{
    if (!accountExists(connection) || !streams.value(connection).loggedIn)
        return;
    VeskXmlNode message = makeMessage(address(to, resource), QStringLiteral("chat"));
    message.addChild(QStringLiteral("attention"), attentionNs);
    // An empty body goes along with the attention element.
    message.addChild(QStringLiteral("body"));
    writeData(connection, message);
}

// Handles only chat and normal messages, so groupchat, headline and error types are dropped. A
// message without a body is read for typing states, and one with a body as text with an optional
// delay and subject. An attention child raises an alert in either case.
void VeskXmppPlugin::onMessageNode(const VeskXmlNode &node, VeskAccountConnection *connection)
{
    // A message without a type is a normal one.
    const QString type = node.hasAttribute(QStringLiteral("type")) ? node.getAttribute(QStringLiteral("type"))
                                                                   : QStringLiteral("normal");
    if (type != QLatin1String("chat") && type != QLatin1String("normal"))
        return;
    const QString from = node.getAttribute(QStringLiteral("from"));
    // For example, "a@b/x/y" gives the id "a@b" and the resource "x/y".
    const int slash = from.indexOf(QLatin1Char('/'));
    // A resource may itself hold "/": everything after the first one is the resource.
    const QString id = slash < 0 ? from : from.left(slash);
    const QString resource = slash < 0 ? QString() : from.mid(slash + 1);
    if (id.isEmpty())
        return;

    auto stream = streams.find(connection);
    // One chat-state child is enough to mark the sender, so the loop stops at the first.
    for (const VeskXmlNode &child : vesk_constRange(node.getChildNodes())) {
        if (stream != streams.end() && !child.isNull() && child.namespaceUri() == chatStatesNs) {
            stream->chatStatePeers.insert(id.toLower());
            break;
        }
    }
    const VeskLifeWatch watch = vesk_watch(connection);
    const VeskXmlNode body = node.getChild(QStringLiteral("body"));
    if (body.isNull()) {
        // The states are looked up by name only. A message carrying both fires composing and then
        // paused.
        if (!node.getChild(QStringLiteral("composing")).isNull())
            typingNotifyReceived(connection, id, TypingStarted, resource);
        if (!watch.isAlive())
            return;
        if (!node.getChild(QStringLiteral("paused")).isNull())
            typingNotifyReceived(connection, id, TypingStopped, resource);
    } else {
        QString stamp;
        // The modern delay element wins. Otherwise the last jabber:x:delay child sets the stamp,
        // which stays empty when neither is present or parsable.
        const VeskXmlNode delay = node.getChild(QStringLiteral("delay"));
        if (!delay.isNull()) {
            stamp = delayStamp(delay.getAttribute(QStringLiteral("stamp")));
        } else {
            for (const VeskXmlNode &child : vesk_constRange(node.getChildNodes())) {
                if (!child.isNull() && child.name() == QLatin1String("x")
                    && child.namespaceUri() == QLatin1String("jabber:x:delay"))
                    stamp = delayStamp(child.getAttribute(QStringLiteral("stamp")));
            }
        }
        const VeskXmlNode subject = node.getChild(QStringLiteral("subject"));
        const QString text = body.getData();
        const QString subjectText = subject.isNull() ? QString() : subject.getData();
        // The arrived text ends the sender's typing, so that state is cleared before the message
        // is passed on.
        typingNotifyReceived(connection, id, TypingStopped, resource);
        if (!watch.isAlive())
            return;
        messageReceived(connection, id, text, stamp, resource, subjectText);
    }
    if (!watch.isAlive())
        return;
    if (!node.getChild(QStringLiteral("attention")).isNull())
        alertReceived(connection, id, resource);
}
