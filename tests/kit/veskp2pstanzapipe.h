#pragma once

#include "vesktestxmlprotocol.h"

#include <QPointer>

#include <functional>

class VeskP2PConnection;

// The home network between two sides of a peer-to-peer attempt: a protocol named "VeskNet"
// whose writeData hands each negotiation element, with "from" set to the writer, to the
// other side's connection object, as the core does. An offer to a side without an object
// makes one through makeWaiting. Elements travel through the event loop, never within the
// writer's call, and can be dropped or rewritten on the way.
class VeskP2PStanzaPipe : public VeskTestXmlProtocol
{
public:
    VeskP2PStanzaPipe();

    // Side 1 drives, side 2 waits; their accounts are made on first use (a profile must be
    // loaded and the pipe registered).
    VeskAccountConnection *account(int side);
    static QString idOf(int side);
    void setConnection(int side, VeskP2PConnection *connection);
    VeskP2PConnection *connectionOf(int side) const;

    // Makes the waiting side's object for an offer; the pipe then feeds it the offer.
    std::function<VeskP2PConnection *(const VeskXmlNode &offer)> makeWaiting;
    // Sees each element on its way from side from; false drops it.
    std::function<bool(VeskXmlNode &element, int from)> rewrite;

    // Each element as written, "<from side> <element>", in order.
    QStringList written;

    void writeData(VeskAccountConnection *connection, const VeskXmlNode &node) override;
    using VeskTestXmlProtocol::writeData;

private:
    int sideOf(VeskAccountConnection *connection);
    void deliver(int to, const VeskXmlNode &element);

    QPointer<VeskP2PConnection> m_sides[3];
    // Deliveries still queued die with the pipe.
    QObject m_context;
};
