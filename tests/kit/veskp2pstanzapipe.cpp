/*
 * Relays negotiation elements between two sides. writeData, called for a side's account, re-parses
 * the written node, stamps it as coming from the writer and extracts the query element. It then
 * logs the element, lets rewrite drop or change it, and queues deliver for the other side through
 * the event loop. deliver creates the waiting side's connection object for an offer marked s="1"
 * when none exists and makeWaiting is set.
 */
#include "veskp2pstanzapipe.h"

#include "veskp2pconnection.h"

#include <QTimer>

VeskP2PStanzaPipe::VeskP2PStanzaPipe()
    : VeskTestXmlProtocol(QStringLiteral("VeskNet"))
{ }

VeskAccountConnection *VeskP2PStanzaPipe::account(int side)
{
    return connection(side);
}

QString VeskP2PStanzaPipe::idOf(int side)
{
    return QStringLiteral("user%1@vesk/home").arg(side);
}

void VeskP2PStanzaPipe::setConnection(int side, VeskP2PConnection *connection)
{
    // Only sides 1 and 2 are kept; slot 0 is never used.
    if (side == 1 || side == 2)
        m_sides[side] = connection;
}

VeskP2PConnection *VeskP2PStanzaPipe::connectionOf(int side) const
{
    return side == 1 || side == 2 ? m_sides[side].data() : nullptr;
}

int VeskP2PStanzaPipe::sideOf(VeskAccountConnection *connection)
{
    for (int side : {1, 2}) {
        if (this->connection(side) == connection)
            return side;
    }
    // 0 means the account belongs to neither side, and writeData then drops the node.
    return 0;
}

void VeskP2PStanzaPipe::writeData(VeskAccountConnection *connection, const VeskXmlNode &node)
{
    const int from = sideOf(connection);
    if (!from)
        return;
    // A copy of its own, as the peer's parser would make.
    VeskXmlNode iq;
    iq.setContent(node.toString());
    iq.setAttribute(QStringLiteral("from"), idOf(from));
    VeskXmlNode element = vesk_p2pQueryElement(iq);
    if (element.isNull())
        return;
    // The element is logged before rewrite sees it, so dropped elements still appear in written.
    written << QString::number(from) + QLatin1Char(' ') + element.toString().trimmed();
    if (rewrite && !rewrite(element, from))
        return;
    // 3 - from turns 1 into 2 and 2 into 1.
    const int to = 3 - from;
    // The element is captured by value after rewrite, so its changes are what the other side
    // receives.
    QTimer::singleShot(0, &m_context, [this, to, element] { deliver(to, element); });
}

void VeskP2PStanzaPipe::deliver(int to, const VeskXmlNode &element)
{
    // The QPointer turns null once a side's object is deleted, so a later offer can make a fresh
    // one.
    if (!m_sides[to] && element.getAttribute(QStringLiteral("s")) == QLatin1String("1") && makeWaiting)
        m_sides[to] = makeWaiting(element);
    if (m_sides[to])
        m_sides[to]->processNode(element);
}
