#pragma once

#include "vesk_data_export.h"

#include <QString>

class VeskProtocol;

// A kind of contact connection (a client, a device) registered by a protocol.
class VESK_DATA_EXPORT VeskBuddyResourceType
{
public:
    ~VeskBuddyResourceType() = default;

private:
    friend class VeskBuddyResource;
    friend class VeskProtocol;
    VeskBuddyResourceType(const QString &name, const QString &icon);

    QString name;
    QString icon;
};
