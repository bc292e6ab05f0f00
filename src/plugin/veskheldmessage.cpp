/*
 * Copies a message event off the bus, blanks the bus's own list so later receivers drop it, and
 * later replays it through the account's protocol. hold() keeps the signal name, the arguments and
 * a life watch on argument 0's account. account() and deliver() check that watch and the account
 * manager's list before they use the connection. isMessage() checks the argument types against the
 * two signals that can be replayed.
 */
#include "veskheldmessage.h"

#include "veskaccountconnection.h"
#include "veskaccountmanager.h"
#include "veskargfit.h"
#include "veskprotocol.h"
#include "vesksendticket.h"

#include <QDateTime>

namespace {
const QString receivedSignal = QStringLiteral("message_received");
const QString sentSignal = QStringLiteral("message_sent");

// True when the list has an argument at index and it is a string; every positional read goes
// through this check.
bool isText(const QList<VeskArg> &args, int index)
{
    return args.size() > index && args.at(index).getType() == VeskArg::String;
}
} // namespace

VeskHeldMessage VeskHeldMessage::hold(const QString &signal, QList<VeskArg> &args)
{
    VeskHeldMessage held;
    held.m_signal = signal;
    held.m_args = args;
    if (!args.isEmpty() && args.at(0).getType() == VeskArg::Account)
        held.m_account = vesk_watch(args.at(0).toAccount());
    // Without a stamp a message is taken as coming at its delivery: it keeps the time it came.
    if (held.m_signal == receivedSignal && isText(held.m_args, 3) && held.m_args.at(3).toString().isEmpty())
        held.m_args[3] = VeskArg(QDateTime::currentDateTimeUtc().toString(QStringLiteral("ddMMyyyyHHmmss")));
    // Blanked only after the copy, so the held copy keeps the party id.
    blank(args);
    return held;
}

void VeskHeldMessage::blank(QList<VeskArg> &args)
{
    if (args.size() > 1)
        args[1] = VeskArg(QString());
}

bool VeskHeldMessage::isBlanked(const QList<VeskArg> &args)
{
    return isText(args, 1) && args.at(1).toString().isEmpty();
}

QString VeskHeldMessage::party() const
{
    return isText(m_args, 1) ? m_args.at(1).toString() : QString();
}

QString VeskHeldMessage::text() const
{
    return isText(m_args, 2) ? m_args.at(2).toString() : QString();
}

bool VeskHeldMessage::isMessage() const
{
    // A received message is an account followed by five texts (party, text, stamp, resource,
    // extra); a sent one is an account followed by three texts (party, text, resource).
    if (m_signal == receivedSignal)
        return vesk_argsFit(
            "VeskHeldMessage", m_args,
            {VeskArg::Account, VeskArg::String, VeskArg::String, VeskArg::String, VeskArg::String, VeskArg::String});
    if (m_signal == sentSignal)
        return vesk_argsFit("VeskHeldMessage", m_args,
                            {VeskArg::Account, VeskArg::String, VeskArg::String, VeskArg::String});
    return false;
}

namespace {
bool isListed(VeskAccountConnection *account)
{
    // A connection that is not among the manager's loaded, enabled ones is refused.
    return account && VeskAccountManager::getInstance()->getAccounts().contains(account);
}
} // namespace

VeskAccountConnection *VeskHeldMessage::account() const
{
    // The held pointer is read only while the connection it named still exists.
    if (!m_account.isAlive())
        return nullptr;
    VeskAccountConnection *held = m_args.at(0).toAccount();
    return isListed(held) ? held : nullptr;
}

bool VeskHeldMessage::deliver(const QString &text, VeskAccountConnection *through) const
{
    if (!isMessage())
        return false;
    // An account given explicitly replaces the held one, but it must still be listed.
    VeskAccountConnection *account = through ? through : this->account();
    if (!isListed(account))
        return false;
    VeskProtocol *protocol = account->getProtocol();
    if (!protocol)
        return false;
    const QString party = m_args.at(1).toString();
    // Its send, if any, was reported when the message was held.
    const VeskSendTicket::Scope noSend(0);
    if (m_signal == receivedSignal)
        protocol->messageReceived(account, party, text, m_args.at(3).toString(), m_args.at(4).toString(),
                                  m_args.at(5).toString());
    else
        protocol->messageSent(account, party, text, m_args.at(3).toString());
    return true;
}
