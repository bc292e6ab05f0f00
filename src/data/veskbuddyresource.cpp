/*
 * Resource accessors: the name and icon come from the shared resource type and the priority from
 * the resource's own presence. Without a type they answer empty strings or -1.
 */
#include "veskbuddyresource.h"

#include "veskbuddyresourcetype.h"

VeskBuddyResource::VeskBuddyResource() = default;

VeskBuddyResource::VeskBuddyResource(VeskBuddyResourceType *type, const VeskPresence &presence)
    : m_type(type)
    , m_presence(presence)
{ }

QString VeskBuddyResource::getName() const
{
    return m_type ? m_type->name : QString();
}

QString VeskBuddyResource::getIcon() const
{
    return m_type ? m_type->icon : QString();
}

int VeskBuddyResource::getPriority() const
{
    return m_type ? static_cast<int>(m_presence.getPriority()) : -1;
}
