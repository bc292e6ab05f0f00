#include "veskcallout.h"

VeskLife::VeskLife()
    : m_token(std::make_shared<const char>('\0'))
{ }

VeskLife::VeskLife(const VeskLife &)
    : VeskLife()
{ }

VeskLife &VeskLife::operator=(const VeskLife &)
{
    // An object's life is its own: assigning another object's state does not take it.
    return *this;
}

VeskLife::~VeskLife() = default;

VeskLifeWatch::VeskLifeWatch(const QObject *object)
    : m_object(object)
{ }

VeskLifeWatch::VeskLifeWatch(const VeskLife &life)
    : m_life(life.m_token)
{ }

bool VeskLifeWatch::isAlive() const
{
    return !m_object.isNull() || !m_life.expired();
}
