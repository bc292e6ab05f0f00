#pragma once

#include "vesk_plugin_export.h"

#include "veskarg.h"
#include "veskcallout.h"

#include <QList>
#include <QString>

class VeskAccountConnection;

// A protocol event that a plug-in takes off the bus to deliver later (a message whose
// sender must first answer a question, one whose linked picture is being fetched). It
// keeps the list as it arrived, with texts of its own, and the name of its signal; holding
// blanks argument 1 of the bus's own list, the other party's id, so every later receiver
// drops the event. Delivery goes through the account's protocol again, and only while the
// account still exists and the account manager lists it.
class VESK_PLUGIN_EXPORT VeskHeldMessage
{
public:
    VeskHeldMessage() = default;

    // Copies the list, then blanks argument 1 of args. signal is the event's bus signal,
    // e.g. "message_received"; a received message without a time stamp gets the current
    // time (UTC, "ddMMyyyyHHmmss") in the copy.
    static VeskHeldMessage hold(const QString &signal, QList<VeskArg> &args);
    // Replaces argument 1 with an empty text; a list without one is left alone.
    static void blank(QList<VeskArg> &args);
    // Whether an earlier receiver already blanked the event: argument 1 an empty text.
    static bool isBlanked(const QList<VeskArg> &args);

    bool isNull() const { return m_signal.isEmpty(); }
    QString signal() const { return m_signal; }
    // The list as it arrived.
    const QList<VeskArg> &arguments() const { return m_args; }
    // Argument 1: the sender of a received event, the recipient of a sent one.
    QString party() const;
    // Argument 2 when it is a text; empty otherwise (an alert's resource is no text).
    QString text() const;
    // A held message ("message_received" or "message_sent") can be delivered again.
    bool isMessage() const;
    // The held account while it still exists and the account manager lists it; else null.
    VeskAccountConnection *account() const;

    // Delivers the message again with the text given, through the account given (the held
    // one when null): "message_received" with its time stamp, resource and extra,
    // "message_sent" with its resource. False, and nothing emitted, for other events and
    // for an account that is gone or no longer listed.
    bool deliver(const QString &text, VeskAccountConnection *through = nullptr) const;
    bool deliver() const { return deliver(text()); }

private:
    QString m_signal;
    QList<VeskArg> m_args;
    VeskLifeWatch m_account;
};
