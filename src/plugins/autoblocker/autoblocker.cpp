// The library's entry points: its one plug-in object.
#include "veskautoblockerplugin.h"
#include "veskpluginexports.h"

VESK_PLUGIN_EXPORTS(VeskAutoBlockerPlugin)
