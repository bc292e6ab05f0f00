/*
 * Defines the bound callback: construction stores the receiver, member and data, calls go through
 * vesk_callMember, and equality compares all three.
 */
#include "veskpluginaction.h"

#include "veskmembercall.h"

VeskPluginAction::VeskPluginAction()
    : m_receiver(nullptr)
    , m_member(nullptr)
{ }

VeskPluginAction::VeskPluginAction(VeskPlugin *receiver, Member member, const QList<VeskArg> &data)
    : m_receiver(receiver)
    , m_member(member)
    , m_data(data)
{ }

VeskPluginAction::VeskPluginAction(const VeskPlugin *receiver, Member member, const QList<VeskArg> &data)
    : VeskPluginAction(const_cast<VeskPlugin *>(receiver), member, data)
{ }

void VeskPluginAction::operator()(QList<VeskArg> &args)
{
    if (!isValid())
        return;
    if (args.isEmpty())
        vesk_callMember(m_receiver, m_member, m_data);
    else
        vesk_callMember(m_receiver, m_member, args);
}

void VeskPluginAction::operator()()
{
    // An empty list makes the call above pass the bound data.
    QList<VeskArg> none;
    (*this)(none);
}

bool VeskPluginAction::operator==(const VeskPluginAction &other) const
{
    return m_receiver == other.m_receiver && m_member == other.m_member && m_data == other.m_data;
}
