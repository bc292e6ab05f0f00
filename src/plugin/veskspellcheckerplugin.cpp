/*
 * Offers the service "spell" with empty texts and no action; by default, suggest ignores the word
 * and returns nothing.
 */
#include "veskspellcheckerplugin.h"

VeskSpellCheckerPlugin::~VeskSpellCheckerPlugin() = default;

QList<VeskService> VeskSpellCheckerPlugin::getProvidedServices() const
{
    return {VeskService(QStringLiteral("spell"), QString(), QString(), QString(), VeskPluginAction())};
}

QStringList VeskSpellCheckerPlugin::suggest(const QString &word)
{
    Q_UNUSED(word)
    return {};
}
