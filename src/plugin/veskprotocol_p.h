#pragma once

#include "veskprotocol.h"

#include "veskbuddyresourcetype.h"
#include "veskpresencetype.h"
#include "veskservice.h"

#include <QHash>
#include <QPair>

// The forms, the presence vocabulary and the services of a protocol.
class VESK_PLUGIN_EXPORT VeskProtocolPrivate
{
public:
    using BusSignal = QPair<QString, QList<VeskArg::Type>>;

    VeskProtocolPrivate() = default;

    ~VeskProtocolPrivate() = default;

    // The signals every protocol owns, with their argument types, in the order they are
    // registered; the two XML signals only for an XML protocol.
    static QList<BusSignal> busSignals(bool xmlProtocol);

    QList<VeskField> protocolSettings;
    QList<VeskField> accountSettings;
    QList<VeskField> pubdirAccountFields;
    QList<VeskField> pubdirBaseSearchFields;
    QList<VeskField> pubdirAdvancedSearchFields;
    QList<VeskField> pubdirResultColumns;
    // The type objects are never freed: presence and resource values anywhere in the
    // program may point at them after the protocol is gone.
    QHash<QString, VeskBuddyResourceType *> resourceTypes;
    static constexpr int maxResourceTypes = 1024;
    static constexpr const char *overflowResourceName = "other";
    // Set once the table is full; the overflow type is made at its first use.
    bool resourceTypesFull = false;
    VeskBuddyResourceType *overflowResourceType = nullptr;
    QHash<QString, VeskService> services;
    QList<VeskPresenceType *> presenceTypeList;
    QHash<QString, VeskPresenceType *> presenceTypes;
    QList<VeskSubscriptionType *> subscriptionTypes;
    QList<VeskField> buddyExtraInfo;
    bool xmlProtocol = false;
    // The XML protocol's receiver of its own "xml_protocol_on_node".
    VeskPlugin::Slot xmlNodeReceiver = nullptr;

private:
    Q_DISABLE_COPY(VeskProtocolPrivate)
};
