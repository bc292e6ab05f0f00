/*
 * Wraps one account's public-directory fields as a custom Qt event: the constructor keeps the
 * connection pointer and a copy of the field list, and the getters hand both back unchanged.
 */
#include "veskpubdiraccountreceivedevent.h"

VeskPubdirAccountReceivedEvent::VeskPubdirAccountReceivedEvent(VeskAccountConnection *account,
                                                               const QList<VeskField> &data)
    : QEvent(eventType)
    , m_account(account)
    , m_data(data)
{ }

VeskPubdirAccountReceivedEvent::VeskPubdirAccountReceivedEvent(const VeskPubdirAccountReceivedEvent &other) = default;

VeskPubdirAccountReceivedEvent &
VeskPubdirAccountReceivedEvent::operator=(const VeskPubdirAccountReceivedEvent &other) = default;

VeskPubdirAccountReceivedEvent::~VeskPubdirAccountReceivedEvent() = default;

VeskAccountConnection *VeskPubdirAccountReceivedEvent::getAccount() const
{
    return m_account;
}

// Returns the list by value, so a caller can keep it after the event is deleted.
QList<VeskField> VeskPubdirAccountReceivedEvent::getData() const
{
    return m_data;
}
