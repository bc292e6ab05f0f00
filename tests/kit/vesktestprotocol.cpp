#include "vesktestprotocol.h"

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
    VeskPluginManagerPrivate *manager = VeskPluginManagerPrivate::instance;
    if (!manager)
        return;
    if (manager->pluginsById.value(getPluginId()) == this)
        manager->pluginsById.remove(getPluginId());
    if (manager->protocols.value(name().toLower()) == this)
        manager->protocols.remove(name().toLower());
}
