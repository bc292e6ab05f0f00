/*
 * Records what an XML test protocol writes and receives. writeData collects each connection's
 * outgoing bytes in written. The node, root and error callbacks append a one-line event to events,
 * such as "node 1 " followed by the node, and then run afterEvent. Connections are numbered from 1
 * in the order that connection creates them, and nameOf maps a pointer back to its number.
 * registerProtocol enters the protocol in the plug-in manager's tables, and the destructor removes
 * it through unregisterProtocol.
 */
#include "vesktestxmlprotocol.h"

#include "veskaccountmanager.h"
#include "veskpluginmanager.h"
#include "veskpluginmanager_p.h"
#include "veskxmlnode.h"

namespace {
// Serialised on one line, without the declaration QDom would not write anyway.
QString oneLine(const VeskXmlNode &node)
{
    return QString::fromUtf8(node.toByteArray(-1));
}
} // namespace

VeskTestXmlProtocol::VeskTestXmlProtocol(const QString &name, bool namespaceProcessing)
    : VeskQuietProtocol(name, namespaceProcessing)
{ }

VeskTestXmlProtocol::~VeskTestXmlProtocol()
{
    unregisterProtocol();
}

void VeskTestXmlProtocol::writeData(VeskAccountConnection *connection, const QByteArray &data, qint64 length)
{
    // A negative length means the whole buffer; otherwise only the first length bytes are kept, so
    // length 3 with "abcdef" appends "abc".
    written[connection] += length < 0 ? data : data.left(length);
}

void VeskTestXmlProtocol::registerProtocol()
{
    VeskPluginManagerPrivate *manager = VeskPluginManager::getInstance()->d;
    manager->pluginsById.insert(getPluginId(), this);
    manager->protocolRegister(this);
}

void VeskTestXmlProtocol::unregisterProtocol()
{
    VeskPluginManagerPrivate *manager = VeskPluginManagerPrivate::instance;
    // Returns when there is no manager or the id entry belongs to another plug-in, so a protocol
    // that was never registered changes nothing.
    if (!manager || manager->pluginsById.value(getPluginId()) != this)
        return;
    // protocolUnregister runs only when the name table, keyed by the lower-cased name, holds this
    // object.
    if (manager->protocols.value(name().toLower()) == this)
        manager->protocolUnregister(this);
    manager->pluginsById.remove(getPluginId());
}

VeskAccountConnection *VeskTestXmlProtocol::connection(int number)
{
    // Creates accounts "user1", "user2" and so on up to number, so connection(3) on a new protocol
    // makes three accounts and returns the third. number must be at least 1.
    while (m_connections.size() < number) {
        const QString uid = QStringLiteral("user%1").arg(m_connections.size() + 1);
        VeskAccountConnection *created = VeskAccountManager::getInstance()->createAccount(
            uid, uid, QString(), false, this, VeskPresence(), QList<VeskField>());
        Q_ASSERT(created);
        m_connections.append(created);
    }
    // The slot of a dropped connection holds nullptr, so asking for its number again returns null
    // rather than a new account.
    return m_connections.at(number - 1);
}

QString VeskTestXmlProtocol::nameOf(VeskAccountConnection *connection) const
{
    const int index = m_connections.indexOf(connection);
    // A connection this protocol did not create is named "?".
    return index < 0 ? QStringLiteral("?") : QString::number(index + 1);
}

void VeskTestXmlProtocol::dropConnection(int number)
{
    // number must name an existing slot; at() does not grow the list.
    VeskAccountConnection *dropped = m_connections.at(number - 1);
    // A later connection may be made where this one was.
    m_connections[number - 1] = nullptr;
    // The slot is cleared before the account is disabled, so any event raised while it is disabled
    // names the connection "?".
    VeskAccountManager::getInstance()->disableAccount(dropped->getUid(), dropped->getProtocolName());
}

void VeskTestXmlProtocol::onNode(const VeskXmlNode &node, VeskAccountConnection *connection)
{
    // Both the event line and the node itself are kept, so tests can compare the text or inspect
    // the node.
    events << QStringLiteral("node %1 %2").arg(nameOf(connection), oneLine(node));
    nodes << node;
    if (afterEvent)
        afterEvent(connection);
}

void VeskTestXmlProtocol::onRootOpen(const VeskXmlNode &root, VeskAccountConnection *connection)
{
    events << QStringLiteral("open %1 %2").arg(nameOf(connection), oneLine(root));
    roots << root;
    if (afterEvent)
        afterEvent(connection);
}

void VeskTestXmlProtocol::onRootClose(const VeskXmlNode &root, VeskAccountConnection *connection)
{
    // A close event carries only the root's name, not its attributes.
    events << QStringLiteral("close %1 %2").arg(nameOf(connection), root.name());
    if (afterEvent)
        afterEvent(connection);
}

void VeskTestXmlProtocol::onError(VeskXmlProtocol::Error error, VeskAccountConnection *connection)
{
    // The error is logged as its enum number.
    events << QStringLiteral("error %1 %2").arg(nameOf(connection)).arg(int(error));
    if (afterEvent)
        afterEvent(connection);
}
