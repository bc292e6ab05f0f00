#pragma once

#include "vesk_plugin_export.h"

#include <QtGlobal>

// A message handed to a protocol is known by a ticket until the protocol reports it sent
// ("message_sent"), whatever plug-ins later do to its text and however long they hold the
// report. The ticket of the send under way rides down the call stack in a Scope; a
// protocol that reports later, on the server's confirmation, keeps the ticket with the
// message and reports inside a Scope of its own. Work that is no part of a send (what
// arrives from the network, a held message delivered again) runs in a Scope of ticket 0.
class VESK_PLUGIN_EXPORT VeskSendTicket
{
public:
    // A new ticket, waiting for its report; never 0.
    static quint64 issue();
    // The ticket of the send under way on this thread; 0 outside any.
    static quint64 current();
    // The protocol base calls this as it announces a sent message.
    static void reportCurrent();
    // Issued, and neither reported nor released yet.
    static bool isWaiting(quint64 ticket);
    // Its sender waits no more.
    static void release(quint64 ticket);

    class VESK_PLUGIN_EXPORT Scope
    {
    public:
        explicit Scope(quint64 ticket);
        ~Scope();
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;

    private:
        quint64 m_outer;
    };
};
