#pragma once

#include "veskplugin.h"

// The base of spell-checker plug-ins, which offer the service "spell". The text edit calls
// them directly, not over the bus.
class VESK_PLUGIN_EXPORT VeskSpellCheckerPlugin : public VeskPlugin
{
public:
    QList<VeskService> getProvidedServices() const override;

    // True when the word is misspelt.
    virtual bool check(const QString &word) = 0;
    // Replacements in the order to show them; none by default.
    virtual QStringList suggest(const QString &word);

protected:
    VeskSpellCheckerPlugin() = default;
    ~VeskSpellCheckerPlugin() override;
};
