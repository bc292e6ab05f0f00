/*
 * Asks each plug-in that the plug-in manager lists for the service "blocking" whether it blocks
 * the contact; the first one that says yes ends the search.
 */
#include "veskblockinginterface.h"

#include "veskplugin.h"
#include "veskpluginmanager.h"

VeskBlockingInterface::~VeskBlockingInterface() = default;

bool VeskBlockingInterface::blockedByAnyPlugin(VeskAccountConnection *account, const QString &contactId)
{
    const QList<VeskPlugin *> blockers =
        VeskPluginManager::getInstance()->getPluginsWithService(QStringLiteral("blocking"));
    for (VeskPlugin *plugin : blockers) {
        auto *blocker = dynamic_cast<VeskBlockingInterface *>(plugin);
        if (blocker && blocker->isBlocked(account, contactId))
            return true;
    }
    return false;
}
