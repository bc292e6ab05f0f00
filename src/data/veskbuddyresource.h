#pragma once

#include "vesk_data_export.h"

#include "veskpresence.h"

#include <QString>

class VeskBuddyResourceType;
class VeskProtocol;

// One of a contact's simultaneous connections, with its own presence.
class VESK_DATA_EXPORT VeskBuddyResource
{
public:
    VeskBuddyResource();
    VeskBuddyResource(const VeskBuddyResource &other) = default;
    VeskBuddyResource &operator=(const VeskBuddyResource &other) = default;
    ~VeskBuddyResource() = default;

    bool isValid() const { return m_type != nullptr; }
    VeskPresence getPresence() const { return m_presence; }
    QString getName() const;
    QString getIcon() const;
    // -1 for an invalid resource, so that any valid one ranks above it.
    int getPriority() const;

    // The same connection kind; the presences are not compared.
    bool operator==(const VeskBuddyResource &other) const { return m_type == other.m_type; }
    bool operator!=(const VeskBuddyResource &other) const { return !(*this == other); }

private:
    friend class VeskProtocol;
    VeskBuddyResource(VeskBuddyResourceType *type, const VeskPresence &presence);

    VeskBuddyResourceType *m_type = nullptr;
    VeskPresence m_presence;
};
