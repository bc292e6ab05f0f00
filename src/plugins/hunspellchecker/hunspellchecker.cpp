// The library's entry points: its one plug-in object.
#include "veskhunspellcheckerplugin.h"
#include "veskpluginexports.h"

VESK_PLUGIN_EXPORTS(VeskHunSpellCheckerPlugin)
