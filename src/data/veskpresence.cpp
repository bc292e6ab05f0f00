/*
 * Presence getters read through the registered type and fall back to an empty text, zero priority
 * or NoFlag when the presence has no type.
 */
#include "veskpresence.h"

#include "veskpresencetype.h"

VeskPresence::VeskPresence() = default;

VeskPresence::VeskPresence(VeskPresenceType *type, const QString &description)
    : m_type(type)
    , m_description(description)
{ }

QString VeskPresence::getDisplay() const
{
    return m_type ? m_type->display : QString();
}

QString VeskPresence::getId() const
{
    return m_type ? m_type->id : QString();
}

QString VeskPresence::getIcon() const
{
    return m_type ? m_type->icon : QString();
}

unsigned int VeskPresence::getPriority() const
{
    return m_type ? m_type->priority : 0;
}

VeskPresence::Flag VeskPresence::getFlag() const
{
    return m_type ? m_type->flag : NoFlag;
}

bool VeskPresence::operator==(const VeskPresence &other) const
{
    // Types compare by address, so two presences match only when they point at the same registered
    // type.
    return m_type == other.m_type && m_marker == other.m_marker && m_description == other.m_description;
}
