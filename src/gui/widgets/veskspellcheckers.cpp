/*
 * Builds a new list at each call from the plug-in manager's "spell" plug-ins, keeping those whose
 * dynamic type is a spell-checker plug-in.
 */
#include "veskspellcheckers.h"

#include "veskpluginmanager.h"
#include "veskspellcheckerplugin.h"

QList<VeskSpellCheckerPlugin *> veskSpellCheckers()
{
    QList<VeskSpellCheckerPlugin *> checkers;
    const QList<VeskPlugin *> plugins =
        VeskPluginManager::getInstance()->getPluginsWithService(QStringLiteral("spell"));
    for (VeskPlugin *plugin : plugins) {
        if (auto *checker = dynamic_cast<VeskSpellCheckerPlugin *>(plugin))
            checkers << checker;
    }
    return checkers;
}
