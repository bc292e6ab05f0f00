/*
 * Keeps one process-wide set of waiting send tickets, guarded by a single mutex, and one current
 * ticket per thread that Scope sets and restores. issue adds a ticket to the set, release and
 * reportCurrent remove one, and isWaiting asks whether a ticket is still there.
 */
#include "vesksendticket.h"

#include <QMutex>
#include <QMutexLocker>
#include <QSet>

namespace {

// Because the ticket is thread-local, one thread's send never sees another thread's current
// ticket.
thread_local quint64 currentTicket = 0;

struct Tickets
{
    QMutex lock;
    quint64 last = 0;
    QSet<quint64> waiting;
};

Tickets &tickets()
{
    static Tickets all;
    return all;
}

} // namespace

quint64 VeskSendTicket::issue()
{
    Tickets &all = tickets();
    const QMutexLocker locker(&all.lock);
    // The pre-increment makes the first ticket 1, so 0 can mean "no send".
    const quint64 ticket = ++all.last;
    all.waiting.insert(ticket);
    return ticket;
}

quint64 VeskSendTicket::current()
{
    return currentTicket;
}

void VeskSendTicket::reportCurrent()
{
    release(currentTicket);
}

bool VeskSendTicket::isWaiting(quint64 ticket)
{
    Tickets &all = tickets();
    const QMutexLocker locker(&all.lock);
    return all.waiting.contains(ticket);
}

void VeskSendTicket::release(quint64 ticket)
{
    // Ticket 0 belongs to no send, so it is ignored.
    if (!ticket)
        return;
    Tickets &all = tickets();
    const QMutexLocker locker(&all.lock);
    all.waiting.remove(ticket);
}

// The outer ticket is saved so that the destructor restores it, letting nested scopes unwind in
// order.
VeskSendTicket::Scope::Scope(quint64 ticket)
    : m_outer(currentTicket)
{
    currentTicket = ticket;
}

VeskSendTicket::Scope::~Scope()
{
    currentTicket = m_outer;
}
