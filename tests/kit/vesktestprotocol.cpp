/*
 * Implements the test protocol's out-of-line operations: each contact operation and the XML
 * receiver appends its name to calls and its argument to a list of its own. enterTable and
 * leaveTable add this object to the plug-in manager's private tables and take it out again.
 * leaveTable also runs from the destructor, so a deleted test protocol leaves no entry that points
 * at it.
 */
#include "vesktestprotocol.h"

#include "veskbuddycontact.h"
#include "veskpluginmanager.h"
#include "veskpluginmanager_p.h"

VeskTestProtocol::VeskTestProtocol(const QString &name, bool xml)
    : VeskProtocol(xml ? static_cast<VeskPlugin::Slot>(&VeskTestProtocol::onXmlNode) : nullptr)
    , m_name(name)
{ }

VeskTestProtocol::~VeskTestProtocol()
{
    leaveTable();
}

void VeskTestProtocol::onXmlNode(const QString &ownerId, QList<VeskArg> &args)
{
    calls << QStringLiteral("onXmlNode:") + ownerId;
    xmlNodes.append(args);
}

void VeskTestProtocol::enterTable()
{
    VeskPluginManager::getInstance()->d->pluginsById.insert(getPluginId(), this);
}

void VeskTestProtocol::leaveTable()
{
    // Reads the static instance, so leaveTable does nothing when no manager instance exists, as
    // can happen in a late destructor.
    VeskPluginManagerPrivate *manager = VeskPluginManagerPrivate::instance;
    if (!manager)
        return;
    // An entry is removed only when it points at this object, so another protocol under the same
    // id or name keeps its place.
    if (manager->pluginsById.value(getPluginId()) == this)
        manager->pluginsById.remove(getPluginId());
    // The protocol table is keyed by the lower-cased name, so a protocol named "Test" is looked up
    // as "test".
    if (manager->protocols.value(name().toLower()) == this)
        manager->protocols.remove(name().toLower());
}

QString VeskTestProtocol::toFullId(const QString &id)
{
    // An id that already has "@" is kept: with fullIdDomain "host", "bob" becomes "bob@host" and
    // "bob@other" stays as it is.
    if (fullIdDomain.isEmpty() || id.contains(QLatin1Char('@')))
        return id;
    return id + QLatin1Char('@') + fullIdDomain;
}

QString VeskTestProtocol::validIdMask()
{
    // The test is for null, not empty, so an idMask deliberately set to "" is still returned.
    return idMask.isNull() ? VeskProtocol::validIdMask() : idMask;
}

void VeskTestProtocol::requestAuthorization(const VeskBuddyContact &contact)
{
    calls << QStringLiteral("requestAuthorization");
    authorizationRequests << contact.getId();
}

void VeskTestProtocol::addContact(const VeskBuddyContact &contact)
{
    calls << QStringLiteral("addContact");
    addedContacts << contact.getId();
}

void VeskTestProtocol::exportAdditionalContactsInfo(VeskProtocol::InfoType type, VeskAccountConnection *connection)
{
    // arg formats the enum as its number, so the entry reads "exportAdditionalContactsInfo:"
    // followed by that number.
    calls << QStringLiteral("exportAdditionalContactsInfo:%1").arg(type);
    exports << qMakePair(type, connection);
}

void VeskTestProtocol::updateContact(const VeskBuddyContact &contact)
{
    calls << QStringLiteral("updateContact");
    updatedContacts << contact.getId();
}

void VeskTestProtocol::removeContact(const VeskBuddyContact &contact)
{
    calls << QStringLiteral("removeContact");
    removedContacts << contact.getId();
}

void VeskTestProtocol::addStandardTypes()
{
    addPresenceType(QStringLiteral("avail.png"), VeskPresence::Available);
    addPresenceType(QStringLiteral("away.png"), VeskPresence::Away);
    addPresenceType(QStringLiteral("unavail.png"), VeskPresence::Unavailable);
    addSubscriptionType(QStringLiteral("Both"), QStringLiteral("both"), 1, QStringLiteral("both.png"));
    addSubscriptionType(QStringLiteral("None"), QStringLiteral("none"), 0, QStringLiteral("none.png"));
}
